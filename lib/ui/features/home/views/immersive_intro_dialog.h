#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

// Sits invisibly in the home and, once per run and only until the user
// answered it, opens the note about the live sky 900 ms after the home shows,
// when the home is then the page in front (never over another page).
class ImmersiveIntroNotice final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* seenKey = "seen_immersive_intro_v1";
    static constexpr qint64 delayMs = 900;

    explicit ImmersiveIntroNotice(QWidget* home);

    static void resetForTesting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The note itself: "Got it" or the way to the appearance settings.
class ImmersiveIntroDialog final : public QWidget {
    Q_OBJECT
public:
    // `context` gives the colours (the home it is shown over).
    ImmersiveIntroDialog(std::function<void()> onGotIt, std::function<void()> onOpenSettings,
                         const QWidget* context = nullptr, QWidget* parent = nullptr);

    static constexpr int entranceMs = 400;
    // The entrance while it runs (tests drive it with setCurrentTime); none once it ended.
    QVariantAnimation* entrance() const { return _entrance; }
    // The size (share of the full size) and opacity the dialog is drawn at now.
    double scale() const { return _scale; }
    double opacity() const { return _opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class GrowEffect;
    void _grow(double t);

    QColor _colors;
    QPointer<QVariantAnimation> _entrance;
    GrowEffect* _effect = nullptr;
    bool _entered = false;
    double _scale = 1;
    double _opacity = 1;
};
