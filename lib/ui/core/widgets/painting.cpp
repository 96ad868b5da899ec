#include "ui/core/widgets/painting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Painting {

void boxShadow(QPainter& painter, const QRectF& rect, double radius, const BoxShadow& shadow)
{
    if (shadow.color.alpha() == 0)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF base = rect.translated(shadow.offset).adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    const int layers = std::max(1, static_cast<int>(shadow.blur));
    // Concentric layers whose alphas add up to the shadow's alpha at the core.
    for (int i = layers; i >= 1; --i) {
        const double grow = shadow.blur * (static_cast<double>(i) / layers) * 0.5;
        QColor c = shadow.color;
        c.setAlphaF(shadow.color.alphaF() / layers);
        painter.setBrush(c);
        const QRectF r = base.adjusted(-grow, -grow, grow, grow);
        painter.drawRoundedRect(r, std::min(radius + grow, r.height() / 2), std::min(radius + grow, r.height() / 2));
    }
    painter.restore();
}

void boxShadows(QPainter& painter, const QRectF& rect, double radius, const QList<BoxShadow>& shadows)
{
    for (const BoxShadow& shadow : shadows)
        boxShadow(painter, rect, radius, shadow);
}

void roundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border, double borderWidth)
{
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    painter.save();
    painter.setPen(Qt::NoPen);
    if (fill.isValid() && fill.alpha() > 0) {
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, r, r);
    }
    if (border.isValid() && border.alpha() > 0 && borderWidth > 0) {
        const double half = borderWidth / 2;
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        const double ir = std::max(0.0, std::min(radius, std::min(inner.width(), inner.height()) / 2));
        painter.setPen(QPen(border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, ir, ir);
    }
    painter.restore();
}

void spinner(QPainter& painter, const QRectF& rect, const QColor& color, double stroke, double phase)
{
    painter.save();
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF arc = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt angles run counter-clockwise in 1/16 degree; turn clockwise on screen.
    const int start = static_cast<int>(-phase * 360 * 16) + 90 * 16;
    painter.drawArc(arc, start, -270 * 16);
    painter.restore();
}

} // namespace Painting
