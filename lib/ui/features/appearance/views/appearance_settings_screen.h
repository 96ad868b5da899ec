#pragma once

#include "screens/phone_page_kit.h"

#include <QCoro/QCoroTask>

class QComboBox;
class QSlider;

// The four appearance choices of the phone layout: colour theme (through the
// gallery), display mode, text size and home presentation. Every change takes
// effect and is stored at once.
class AppearanceSettingsScreen final : public PhonePage {
    Q_OBJECT
public:
    // The slider's five positions run 0.80 to 1.00.
    static constexpr double fontStep = 0.05;

    explicit AppearanceSettingsScreen(QWidget* parent = nullptr);

    QString homePresentation() const { return _homePresentation; }
    bool canDecreaseFont() const;
    bool canIncreaseFont() const;
    void stepFont(int steps);
    QComboBox* modeField() const { return _mode; }
    QSlider* fontSlider() const { return _slider; }

    QCoro::Task<> choosePresentation(QString value);
    void openThemeGallery();

protected:
    void build(QVBoxLayout* body, const AppThemeColors& colors) override;

private:
    QCoro::Task<> _loadHomeVariant();

    QString _homePresentation = QStringLiteral("immersive");
    QComboBox* _mode = nullptr;
    QSlider* _slider = nullptr;
};
