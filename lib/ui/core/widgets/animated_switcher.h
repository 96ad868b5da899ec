#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

// Holds one child. When what it shows is replaced (pages rebuild their
// content, so the old child is gone by then), `switchFrom` plays the change
// from a picture of the old one: the new child fades in, sliding in from
// `slideShare` of the width to the right, while the picture fades out the
// reverse way. Emphasized curve both ways; with motion off it does nothing.
class AnimatedSwitcher final : public QWidget {
    Q_OBJECT
public:
    AnimatedSwitcher(QWidget* child, int durationMs, double slideShare = 0, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }
    void switchFrom(const QPixmap& previous);
    // The running switch (tests drive it with setCurrentTime); none when settled.
    QVariantAnimation* animation() const { return _animation; }
    // How far the switch has come, 0..1 through the curve; 1 when settled.
    double progress() const { return _progress; }
    // The new child's opacity and sideways offset in pixels, as drawn now.
    double childOpacity() const;
    int childOffset() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _step(double raw);
    void _finish();

    QWidget* _child;
    int _durationMs;
    double _slideShare;
    QPixmap _previous;
    QGraphicsOpacityEffect* _effect = nullptr;
    QPointer<QVariantAnimation> _animation;
    double _progress = 1;
};
