#pragma once

#include <QWidget>

#include <functional>

// Sits invisibly in the home and, once per run and only until the user
// answered it, opens the note about the live sky 900 ms after the home shows.
class ImmersiveIntroNotice final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* seenKey = "seen_immersive_intro_v1";
    static constexpr qint64 delayMs = 900;

    explicit ImmersiveIntroNotice(QWidget* home);

    static void resetForTesting();
};

// The note itself: "Got it" or the way to the appearance settings.
class ImmersiveIntroDialog final : public QWidget {
    Q_OBJECT
public:
    // `context` gives the colours (the home it is shown over).
    ImmersiveIntroDialog(std::function<void()> onGotIt, std::function<void()> onOpenSettings,
                         const QWidget* context = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _colors;
};
