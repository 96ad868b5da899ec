/*
 * Plays a cross-fade between a picture of the old content and the live child. switchFrom starts
 * one animation, whose values go through _step to set the child's opacity and position and to
 * repaint the picture, until _finish restores the resting state. The curve is applied in _step, so
 * the animation itself runs linearly from 0 to 1.
 */
#include "ui/core/widgets/animated_switcher.h"

#include "engine/curve.h"
#include "ui/core/widgets/motion.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

AnimatedSwitcher::AnimatedSwitcher(QWidget* child, int durationMs, double slideShare, QWidget* parent)
    : QWidget(parent)
    , _child(child)
    , _durationMs(durationMs)
    , _slideShare(slideShare)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(child);
}

void AnimatedSwitcher::switchFrom(const QPixmap& previous)
{
    if (previous.isNull() || !Motion::enabled() || _durationMs <= 0)
        return;
    _previous = previous;
    // The child takes ownership of the effect, so _effect is only a borrowed pointer.
    _effect = new QGraphicsOpacityEffect(_child);
    _child->setGraphicsEffect(_effect);
    _animation = new QVariantAnimation(this);
    _animation->setDuration(_durationMs);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { _step(value.toDouble()); });
    connect(_animation, &QAbstractAnimation::finished, this, &AnimatedSwitcher::_finish);
    // Puts the child at its starting place, transparent, before the first frame is drawn.
    _step(0);
    _animation->start(QAbstractAnimation::DeleteWhenStopped);
}

double AnimatedSwitcher::childOpacity() const { return _effect ? _effect->opacity() : 1.0; }

// With width 400, share 0.05 and progress 0.25 the offset is 0.75 × 0.05 × 400 = 15 px.
int AnimatedSwitcher::childOffset() const
{
    return static_cast<int>(std::lround((1 - _progress) * _slideShare * width()));
}

void AnimatedSwitcher::_step(double raw)
{
    _progress = Curve::emphasized(raw);
    if (_effect)
        _effect->setOpacity(_progress);
    _child->move(childOffset(), _child->y());
    update();
}

void AnimatedSwitcher::_finish()
{
    _progress = 1;
    _previous = QPixmap();
    // A settled child carries no effect: Qt draws no child's effect inside a parent's.
    _child->setGraphicsEffect(nullptr);
    // Removing the effect above deleted it, so the pointer must be cleared for childOpacity to
    // return 1.
    _effect = nullptr;
    _child->move(0, _child->y());
    update();
}

// Qt paints a parent before its children, so the picture lies beneath the incoming child.
void AnimatedSwitcher::paintEvent(QPaintEvent*)
{
    if (_previous.isNull())
        return;
    QPainter p(this);
    p.setOpacity(1 - _progress);
    p.drawPixmap(QPointF(_progress * _slideShare * width(), 0), _previous);
}
