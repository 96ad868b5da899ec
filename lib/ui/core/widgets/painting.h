#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

// A box shadow in logical pixels.
struct BoxShadow {
    QColor color;
    QPointF offset;
    double blur = 0;
    double spread = 0;
    bool operator==(const BoxShadow&) const = default;
};

namespace Painting {

// Paints `shadow` under a rounded rectangle (blur approximated by layers). A
// shadow drawn before at the same size, sub-pixel position and look comes from
// an image kept for it.
void boxShadow(QPainter& painter, const QRectF& rect, double radius, const BoxShadow& shadow);
// The same layers drawn directly, without the kept images.
void boxShadowLayers(QPainter& painter, const QRectF& rect, double radius, const BoxShadow& shadow);
void boxShadows(QPainter& painter, const QRectF& rect, double radius, const QList<BoxShadow>& shadows);
// A pill or rounded box filled and optionally outlined; the border sits inside `rect`.
void roundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
    const QColor& border = {}, double borderWidth = 0);
// An indeterminate spinner arc at `phase` (0..1 of a turn).
void spinner(QPainter& painter, const QRectF& rect, const QColor& color, double stroke, double phase);

} // namespace Painting
