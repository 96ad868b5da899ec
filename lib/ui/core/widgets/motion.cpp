/*
 * Drives the widgets' animations from one process-wide switch. Tween runs a plain 0 to 1 animation
 * and maps each step onto its own range and easing, then calls the owner's onStep. ColorTween
 * keeps two colours and uses a Tween as the mix between them. With motion off, fadeIn creates
 * nothing and the tweens land on their value at once, still calling onStep.
 */
#include "ui/core/widgets/motion.h"

#include "ui/core/theme/color_utils.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

namespace {
bool g_motion = true;
}

bool Motion::enabled() { return g_motion; }
void Motion::setEnabled(bool enabled) { g_motion = enabled; }

QVariantAnimation* Motion::fadeIn(QWidget* target, int durationMs, Curve curve)
{
    if (!g_motion || durationMs <= 0)
        return nullptr;
    auto* effect = new QGraphicsOpacityEffect(target);
    effect->setOpacity(0);
    target->setGraphicsEffect(effect);
    auto* fade = new QVariantAnimation(target);
    fade->setDuration(durationMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The effect is the connection's context, so replacing it on the target also ends these
    // updates.
    QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
        [effect, curve](const QVariant& value) { effect->setOpacity(curve.transform(value.toDouble())); });
    QObject::connect(fade, &QAbstractAnimation::finished, target, [target, effect] {
        // Another effect may have been set during the fade; only the fade's own is removed.
        if (target->graphicsEffect() == effect)
            target->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return fade;
}

Tween::Tween(int durationMs, QEasingCurve curve, QObject* owner, std::function<void()> onStep)
    : QObject(owner)
    , _animation(new QVariantAnimation(this))
    , _onStep(std::move(onStep))
    , _curve(curve)
    , _durationMs(durationMs)
{
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        double raw = v.toDouble();
        // The first half runs forward and the second back: raw 0.25 and 0.75 both give 0.5. _run
        // doubles the duration so that each leg keeps the full time.
        if (_mirror)
            raw = raw <= 0.5 ? raw * 2 : 2 - raw * 2;
        _value = _from + (_to - _from) * _curve.valueForProgress(raw);
        if (_onStep)
            _onStep();
    });
}

void Tween::_run(double from, double to, bool mirror, int loops)
{
    _animation->stop();
    _from = from;
    _to = to;
    _mirror = mirror;
    _animation->setDuration(mirror ? _durationMs * 2 : _durationMs);
    _animation->setLoopCount(loops);
    _animation->start();
}

void Tween::setImmediate(double value)
{
    _animation->stop();
    _value = _target = value;
    if (_onStep)
        _onStep();
}

void Tween::animateTo(double target)
{
    // Asking again for the target already under way must not restart the run.
    if (target == _target)
        return;
    if (!Motion::enabled()) {
        setImmediate(target);
        return;
    }
    _target = target;
    _run(_value, target, false, 1);
}

void Tween::repeat(double from, double to, bool mirror)
{
    if (!Motion::enabled()) {
        setImmediate(from);
        return;
    }
    _target = to;
    // A loop count of -1 repeats until something stops it.
    _run(from, to, mirror, -1);
}

void Tween::stop() { _animation->stop(); }

bool Tween::isRunning() const { return _animation->state() == QAbstractAnimation::Running; }

ColorTween::ColorTween(int durationMs, QObject* owner, std::function<void()> onStep)
    : QObject(owner)
    , _progress(new Tween(durationMs, QEasingCurve::Linear, this, std::move(onStep)))
{
}

QColor ColorTween::value() const { return ColorUtils::lerp(_from, _to, _progress->value()); }

void ColorTween::setImmediate(const QColor& color)
{
    _from = _to = color;
    _progress->setImmediate(1);
}

void ColorTween::animateTo(const QColor& color)
{
    if (color == _to)
        return;
    // Read the blended colour before _to changes, so a fade interrupted halfway goes on from what
    // is on screen.
    _from = value();
    _to = color;
    // Going back to 0 also resets the tween's target; with it still at 1, animateTo(1) would
    // return without running.
    _progress->setImmediate(0);
    _progress->animateTo(1);
}
