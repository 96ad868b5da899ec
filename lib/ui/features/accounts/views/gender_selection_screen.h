#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class OnboardingStepScaffold;
class Tween;

// Step 3 of the phone-style onboarding: brother or sister. A sister is
// offered cycle tracking; the onboarding then goes on to the city choice.
class GenderSelectionScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 pauseBeforeSavingMs = 300;
    static constexpr QRgb errorRed = 0xFFC62828;

    explicit GenderSelectionScreen(QWidget* parent = nullptr);

    // "male" or "female"; none until a card is chosen.
    const std::optional<QString>& selected() const { return _selected; }
    bool isSaving() const { return _saving; }
    QWidget* card(const QString& value) const;
    OnboardingStepScaffold* scaffold() const { return _scaffold; }

    // A tap on a card; ignored while a choice is being saved.
    QCoro::Task<> choose(QString value);

    // The cycle-tracking question: true for "Enable", false for "Not now".
    static QCoro::Task<bool> askCycleTracking(QWidget* context);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _refreshCards();

    std::optional<QString> _selected;
    bool _saving = false;
    bool _pausing = false;
    OnboardingStepScaffold* _scaffold;
    QWidget* _brother;
    QWidget* _sister;
    QWidget* _body;
    Tween* _fadeIn;
};
