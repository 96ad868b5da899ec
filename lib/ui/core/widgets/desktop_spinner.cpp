/*
 * Advances a phase on a timer and repaints the spinner from it, with the timer running only
 * between show and hide events.
 */
#include "ui/core/widgets/desktop_spinner.h"

#include "ui/core/widgets/painting.h"

#include <QPainter>

#include <cmath>

DesktopSpinner::DesktopSpinner(QColor color, QWidget* parent) : QWidget(parent), _color(std::move(color))
{
    setFixedSize(28, 28);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // Each 16 ms tick adds about 0.018, so a cycle takes about 900 ms; fmod keeps the phase
        // below 1.
        _phase = std::fmod(_phase + 16.0 / 900.0, 1.0);
        update();
    });
    setAccessibleName(QStringLiteral("Loading"));
}

void DesktopSpinner::showEvent(QShowEvent*) { _timer.start(); }

void DesktopSpinner::hideEvent(QHideEvent*) { _timer.stop(); }

void DesktopSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::spinner(p, QRectF(rect()).adjusted(2, 2, -2, -2), _color, 2.5, _phase);
}
