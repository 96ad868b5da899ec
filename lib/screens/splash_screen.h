#pragma once

#include <QWidget>

class OnboardingSky;
class QPainter;
class QPointF;
class QVariantAnimation;

// The two-second opening scene before the main screen: the basmala written in
// from right to left over the pre-dawn sky. When it ends it stores when, and
// the main screen takes its place.
class SplashScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int revealMs = 2000;

    explicit SplashScreen(QWidget* parent = nullptr);

    // The reveal's eased value, 0..1 (tests drive it with setCurrentTime).
    double revealValue() const;
    QVariantAnimation* reveal() const { return _reveal; }

    // Paints the calligraphy `width` wide, centred on `centre`, revealed up to `value`.
    static void paintCalligraphy(QPainter& painter, const QPointF& centre, double width, double value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _finish();

    OnboardingSky* _sky;
    QWidget* _ink;
    QVariantAnimation* _reveal;
    bool _finished = false;
};
