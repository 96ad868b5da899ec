#pragma once

#include "engine/curve.h"

#include <QColor>
#include <QEasingCurve>
#include <QObject>

#include <functional>

class QVariantAnimation;
class QWidget;

// Animations of the building blocks. Tests switch motion off so that every
// change lands at once and renders deterministically.
class Motion {
public:
    static bool enabled();
    static void setEnabled(bool enabled);

    // Fades `target` in from transparent along `curve` and leaves no effect
    // behind once done (Qt draws no child's effect inside a parent's). The
    // running fade (tests drive it with setCurrentTime; it deletes itself when
    // it ends); none with motion off.
    static QVariantAnimation* fadeIn(QWidget* target, int durationMs, Curve curve = Curve::linear());
};

// A value in 0..1 that moves to its target over a duration; the owner repaints
// on `onStep`. With motion off it jumps.
class Tween final : public QObject {
    Q_OBJECT
public:
    Tween(int durationMs, QEasingCurve curve, QObject* owner, std::function<void()> onStep);

    double value() const { return _value; }
    double target() const { return _target; }
    void setImmediate(double value);
    void animateTo(double target);
    // Runs from..to over and over (forward and back when `mirror`).
    void repeat(double from, double to, bool mirror);
    void stop();
    bool isRunning() const;

private:
    void _run(double from, double to, bool mirror, int loops);

    QVariantAnimation* _animation;
    std::function<void()> _onStep;
    QEasingCurve _curve;
    int _durationMs;
    double _from = 0;
    double _to = 0;
    bool _mirror = false;
    double _value = 0;
    double _target = 0;
};

// A colour that animates between two states; a child of its owner.
class ColorTween final : public QObject {
    Q_OBJECT
public:
    ColorTween(int durationMs, QObject* owner, std::function<void()> onStep);
    QColor value() const;
    QColor target() const { return _to; }
    void setImmediate(const QColor& color);
    void animateTo(const QColor& color);

private:
    Tween* _progress;
    QColor _from;
    QColor _to;
};
