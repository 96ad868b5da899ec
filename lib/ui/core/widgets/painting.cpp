#include "ui/core/widgets/painting.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace Painting {

// Concentric layers whose alphas add up to the shadow's alpha at the core.
void boxShadowLayers(QPainter& painter, const QRectF& rect, double radius, const BoxShadow& shadow)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF base = rect.translated(shadow.offset).adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    const int layers = std::max(1, static_cast<int>(shadow.blur));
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

namespace {

// Shadows drawn as images, by everything that decides their pixels: a window
// repaints the same few shadows again and again, and each of their many
// translucent layers is a large antialiased fill.
QCache<QByteArray, QImage>& shadowImages()
{
    static thread_local QCache<QByteArray, QImage> images(8 * 1024 * 1024);
    return images;
}

QByteArray shadowKey(const QSizeF& size, const QPointF& fraction, double radius, const BoxShadow& shadow, qreal dpr,
    bool antialiased)
{
    const double numbers[] = {size.width(), size.height(), fraction.x(), fraction.y(), radius, shadow.offset.x(),
        shadow.offset.y(), shadow.blur, shadow.spread, dpr};
    QByteArray key(reinterpret_cast<const char*>(numbers), sizeof numbers);
    const QRgb colour = shadow.color.rgba();
    key.append(reinterpret_cast<const char*>(&colour), sizeof colour);
    key.append(antialiased ? '1' : '0');
    return key;
}

} // namespace

void boxShadow(QPainter& painter, const QRectF& rect, double radius, const BoxShadow& shadow)
{
    if (shadow.color.alpha() == 0)
        return;
    const QTransform device = painter.deviceTransform();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Only a plain shift with ordinary blending maps the image back pixel for pixel.
    if (device.type() > QTransform::TxScale || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.opacity() != 1.0 || !qFuzzyCompare(device.m11(), dpr) || !qFuzzyCompare(device.m22(), dpr)) {
        boxShadowLayers(painter, rect, radius, shadow);
        return;
    }
    // Everything the layers can touch, with a pixel for the antialiased edge.
    const double reach = shadow.blur * 0.5 + shadow.spread + 1;
    const QRectF bounds = rect.translated(shadow.offset).adjusted(-reach, -reach, reach, reach);
    const QPointF at = device.map(bounds.topLeft());
    const QPoint origin(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    const QPointF fraction = at - QPointF(origin);
    const QByteArray key = shadowKey(rect.size(), fraction, radius, shadow, dpr, painter.testRenderHint(QPainter::Antialiasing));
    QImage* image = shadowImages().object(key);
    if (!image) {
        const QSize pixels(static_cast<int>(std::ceil(bounds.width() * dpr + fraction.x())) + 1,
            static_cast<int>(std::ceil(bounds.height() * dpr + fraction.y())) + 1);
        auto made = std::make_unique<QImage>(pixels, QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        made->setDevicePixelRatio(dpr);
        {
            QPainter layers(made.get());
            layers.setRenderHints(painter.renderHints());
            // The image's own ratio scales logical pixels; the fraction is in device pixels.
            layers.translate(fraction / dpr);
            layers.translate(-bounds.topLeft());
            boxShadowLayers(layers, rect, radius, shadow);
        }
        image = made.get();
        const qsizetype bytes = made->sizeInBytes();
        if (!shadowImages().insert(key, made.release(), static_cast<int>(std::min<qsizetype>(bytes, INT_MAX))))
            image = nullptr;
    }
    if (!image) {
        // Larger than the whole cache: drawn directly.
        boxShadowLayers(painter, rect, radius, shadow);
        return;
    }
    painter.save();
    // Pixel for pixel at a whole device pixel: nothing to filter.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(device.inverted().map(QPointF(origin)), *image);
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
