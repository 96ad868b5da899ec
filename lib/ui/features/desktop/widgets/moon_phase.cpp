/*
 * Paints a moon disc by filling a circle in the shadow colour and laying the lit shape over it.
 * The shape follows from the day number alone: illuminatedFraction gives the lit share and litPath
 * turns it into two arcs. The widget keeps the day and colour set for paintEvent, while the static
 * functions also serve callers that bring their own painter.
 */
#include "ui/features/desktop/widgets/moon_phase.h"

#include "ui/core/theme/color_utils.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

constexpr double synodicMonth = 29.53;

} // namespace

MoonPhase::MoonPhase(int day, bool dark, int size, QWidget* parent)
    : QWidget(parent)
    , _day(day)
    , _dark(dark)
    , _size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size, size);
}

void MoonPhase::setDay(int day)
{
    if (day == _day)
        return;
    _day = day;
    update();
}

void MoonPhase::setDark(bool dark)
{
    if (dark == _dark)
        return;
    _dark = dark;
    update();
}

QSize MoonPhase::sizeHint() const { return {_size, _size}; }

QColor MoonPhase::shadowColor(bool dark) { return dark ? QColor(0x1A2520) : QColor(0xE6E1D5); }

QColor MoonPhase::lightColor(bool dark) { return dark ? QColor(0xEFE6CF) : QColor(0xD2B677); }

// A cosine over the month: day 0 gives 0, day 7 about 0.46, day 8 about 0.57 and day 15 nearly 1.
double MoonPhase::illuminatedFraction(int day) { return (1 - std::cos(2 * std::numbers::pi * day / synodicMonth)) / 2; }

QPainterPath MoonPhase::litPath(int day, double width)
{
    const double r = width / 2;
    const QPointF c(r, r);
    const double k = illuminatedFraction(day);
    const bool waxing = isWaxing(day);
    // Half the width of the ellipse that forms the terminator. On day 7 with a width of 100 this
    // is about 4, so the inner edge is almost a straight line.
    const double b = std::abs((2 * k - 1) * r);
    // Qt's arc angles run anticlockwise on screen, so a clockwise screen sweep
    // is a negative Qt sweep. Top of the disc is 90°, bottom −90°.
    const double discSweep = waxing ? -180 : 180;
    // The terminator bulges to the unlit side for a gibbous moon, into the lit
    // side for a crescent.
    const double screenDirection = (waxing ? 1 : -1) * (k >= 0.5 ? 1 : -1);
    const double terminatorSweep = -180 * screenDirection;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 90, discSweep);
    path.arcTo(QRectF(c.x() - b, c.y() - r, 2 * b, 2 * r), -90, terminatorSweep);
    path.closeSubpath();
    return path;
}

void MoonPhase::paint(QPainter& painter, double width, int day, const QColor& shadow, const QColor& light)
{
    const double r = width / 2;
    const QPointF c(r, r);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(c, r, r);
    painter.setBrush(light);
    painter.drawPath(litPath(day, width));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so a radius half a pixel smaller keeps the 1-pixel rim inside
    // the disc.
    painter.setPen(QPen(ColorUtils::lerp(shadow, Qt::black, 0.12), 1));
    painter.drawEllipse(c, r - 0.5, r - 0.5);
    painter.restore();
}

void MoonPhase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, width(), _day, shadowColor(_dark), lightColor(_dark));
}
