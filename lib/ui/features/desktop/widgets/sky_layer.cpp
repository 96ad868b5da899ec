/*
 * Paints a sky gradient, then stars, then a glowing orb on an arc, and keeps the result in an
 * image. paintEvent copies that image to the screen and renders it again through paintSky when the
 * scene or the pixel size no longer matches the cache key. setScene and the cache share one
 * comparison, drawsAlike, to decide whether a scene counts as changed.
 */
#include "ui/features/desktop/widgets/sky_layer.h"

#include "ui/core/theme/color_utils.h"
#include "ui/features/desktop/widgets/sky_painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t layerStarSeed = 7;
constexpr int layerStarCount = 46;

// Only these inputs show in the layer; the scene's alignment does not.
bool drawsAlike(const SkyScene& a, const SkyScene& b)
{
    // Any further scene field that paintSky comes to use has to be compared here too, or setScene
    // and the cache would keep showing the old picture.
    return a.stops == b.stops && a.arcPosition == b.arcPosition && a.nightness == b.nightness && a.orb == b.orb
        && a.moon == b.moon;
}

void paintLayerStars(QPainter& p, double w, double h, const SkyScene& scene)
{
    if (scene.nightness <= 0.01)
        return;
    // The seed is fixed and a star takes four draws whatever the scene, so stars keep their
    // relative places when the size or nightness changes.
    SkyPainting::Draws draws(layerStarSeed);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < layerStarCount; ++i) {
        const double x = draws.next() * w;
        const double y = draws.next() * h * 0.7;
        const double radius = draws.next() * 1.1 + 0.5;
        const double a = std::clamp((draws.next() * 0.6 + 0.25) * scene.nightness, 0.0, 1.0);
        p.setBrush(QColor(255, 255, 255, static_cast<int>(std::lround(a * 255))));
        p.drawEllipse(QPointF(x, y), radius, radius);
    }
}

void paintLayerOrb(QPainter& p, const QSizeF& size, const SkyScene& scene)
{
    const QPointF c = SkyLayer::arcPoint(size, std::clamp(scene.arcPosition, 0.0, 1.0));
    const auto circle = [c](double r) { return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r); };
    SkyPainting::blurredEllipse(p, circle(34), ColorUtils::withAlpha(scene.orb, 0.3), 26);
    SkyPainting::blurredEllipse(p, circle(16), ColorUtils::withAlpha(scene.orb, 0.55), 10);
    // Set again because paintLayerStars returns before touching the pen when nightness is low.
    p.setPen(Qt::NoPen);
    p.setBrush(scene.orb);
    p.drawEllipse(c, 9, 9);
    if (scene.moon) {
        // A smaller disc shifted up and to the right covers part of the orb and leaves a crescent
        // at the lower left. This needs at least two entries in stops.
        p.setBrush(scene.stops[1]);
        p.drawEllipse(c + QPointF(3.5, -2.5), 7.5, 7.5);
    }
}

} // namespace

SkyLayer::SkyLayer(QWidget* parent)
    : SkyLayer(skySceneFor(QString()), parent)
{
}

SkyLayer::SkyLayer(const SkyScene& scene, QWidget* parent)
    : QWidget(parent)
    , _scene(scene)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SkyLayer::setScene(const SkyScene& scene)
{
    if (drawsAlike(scene, _scene))
        return;
    _scene = scene;
    update();
}

QPointF SkyLayer::arcPoint(const QSizeF& size, double t)
{
    const double w = size.width();
    const double h = size.height();
    const double u = 1 - t;
    // Quadratic curve from (−20, 0.88h) over (w/2, 0.18h) to (w + 20, 0.88h).
    return {u * u * -20 + 2 * u * t * (w / 2) + t * t * (w + 20), u * u * 0.88 * h + 2 * u * t * 0.18 * h + t * t * 0.88 * h};
}

void SkyLayer::paintSky(QPainter& painter, const QSizeF& size, const SkyScene& scene)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), skyGradient(scene, QRectF(QPointF(0, 0), size)));
    paintLayerStars(painter, size.width(), size.height(), scene);
    paintLayerOrb(painter, size, scene);
    painter.restore();
}

void SkyLayer::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = size() * dpr;
    if (!_cacheKey || !drawsAlike(_cacheKey->first, _scene) || _cacheKey->second != pixels) {
        _cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that paintSky can work in logical units while the image
        // holds device pixels.
        _cache.setDevicePixelRatio(dpr);
        QPainter p(&_cache);
        paintSky(p, size(), _scene);
        _cacheKey = std::make_pair(_scene, pixels);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), _cache);
}
