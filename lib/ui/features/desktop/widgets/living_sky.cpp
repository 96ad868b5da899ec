#include "ui/features/desktop/widgets/living_sky.h"

#include "ui/core/theme/color_utils.h"
#include "ui/features/desktop/widgets/sky_painting.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

const SkyScene fajr{{QColor(0x0A0F2E), QColor(0x232A63), QColor(0x6E4A86), QColor(0xC97B8B)},
    -0.62, 0.72, QColor(0xF5C9C0), 0.07, 0.75, false};
const SkyScene dhuhr{{QColor(0x2E71C2), QColor(0x4A90D9), QColor(0x86BCE8), QColor(0xC8E4F5)},
    0.0, -0.45, QColor(0xFFF3D6), 0.46, 0.0, false};
const SkyScene asr{{QColor(0x2E5580), QColor(0x5B7BA6), QColor(0xC79A6B), QColor(0xE9B36A)},
    0.48, 0.05, QColor(0xFFDDA1), 0.64, 0.0, false};
const SkyScene maghrib{{QColor(0x191547), QColor(0x52356E), QColor(0xA84A4E), QColor(0xE8934C)},
    0.72, 0.78, QColor(0xFF9E5E), 0.86, 0.25, false};
const SkyScene isha{{QColor(0x04060D), QColor(0x0A0F26), QColor(0x141C3E), QColor(0x1F2A52)},
    0.55, -0.5, QColor(0xE8ECF8), 0.97, 1.0, true};

constexpr std::array<double, 4> stopPositions{0, 0.45, 0.78, 1};

// Stars of the card: fixed seed, count and draw order keep them in place.
constexpr std::uint32_t starSeed = 11;
constexpr int starCount = 40;

// Clouds as fractions of the card: left, top, width, height.
constexpr std::array<std::array<double, 4>, 3> clouds{{
    {0.05, 0.80, 0.25, 0.16},
    {0.18, 0.70, 0.30, 0.18},
    {0.40, 0.76, 0.26, 0.15},
}};
constexpr double cloudOpacity = 0.28;
constexpr double cloudSigma = 26;

constexpr double haloReach = 4.2;
constexpr double mosqueBoxWidth = 300;
constexpr double mosqueBoxHeight = 110;

void paintStars(QPainter& p, double w, double h, const SkyScene& scene)
{
    if (scene.nightness <= 0.01)
        return;
    SkyPainting::Draws draws(starSeed);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < starCount; ++i) {
        const double a = std::clamp((draws.next() * 0.55 + 0.2) * scene.nightness, 0.0, 1.0);
        const double x = draws.next() * w;
        const double y = draws.next() * h * 0.55;
        const double radius = draws.next() * 1.1 + 0.6;
        p.setBrush(ColorUtils::withAlpha(Qt::white, a));
        p.drawEllipse(QPointF(x, y), radius, radius);
    }
}

void paintClouds(QPainter& p, double w, double h, const SkyScene& scene)
{
    if (scene.nightness != 0)
        return;
    const QColor white = ColorUtils::withAlpha(Qt::white, cloudOpacity);
    for (const auto& c : clouds)
        SkyPainting::blurredEllipse(p, QRectF(c[0] * w, c[1] * h, c[2] * w, c[3] * h), white, cloudSigma);
}

void paintOrb(QPainter& p, QPointF center, double r, const SkyScene& scene)
{
    p.setPen(Qt::NoPen);
    QRadialGradient halo(center, haloReach * r);
    halo.setColorAt(0, ColorUtils::withAlpha(scene.orb, scene.moon ? 0.22 : 0.5));
    halo.setColorAt(1, ColorUtils::withAlpha(scene.orb, 0));
    p.setBrush(halo);
    p.drawEllipse(center, haloReach * r, haloReach * r);

    QRadialGradient disc(center, r);
    disc.setColorAt(0, Qt::white);
    disc.setColorAt(0.1, Qt::white);
    disc.setColorAt(1, scene.orb);
    p.setBrush(disc);
    p.drawEllipse(center, r, r);

    if (scene.moon) {
        // Covered in the sky's own colour, what stays of the disc is a crescent.
        p.setBrush(ColorUtils::lerp(scene.stops[0], scene.stops[1], 0.5));
        p.drawEllipse(center + QPointF(0.42 * r, -0.28 * r), 0.86 * r, 0.86 * r);
    }
}

// The silhouette in its 300 × 110 design box, y downwards. Every outline runs
// the same way round, so the winding fill paints the overlaps once.
QPainterPath mosquePath()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(0, 110);
    path.lineTo(0, 96);
    path.lineTo(60, 96);
    path.arcTo(QRectF(60, 80, 32, 32), 180, -180);
    path.lineTo(100, 96);
    path.lineTo(100, 70);
    path.cubicTo(100, 34, 142, 22, 149, 10);
    path.lineTo(149, 2);
    path.lineTo(151, 2);
    path.lineTo(151, 10);
    path.cubicTo(158, 22, 200, 34, 200, 70);
    path.lineTo(200, 96);
    path.lineTo(208, 96);
    path.arcTo(QRectF(208, 80, 32, 32), 180, -180);
    path.lineTo(300, 96);
    path.lineTo(300, 110);
    path.closeSubpath();
    for (const double x0 : {40.0, 248.0}) {
        path.moveTo(x0, 110);
        path.lineTo(x0, 40);
        path.lineTo(x0 + 6, 20);
        path.lineTo(x0 + 12, 40);
        path.lineTo(x0 + 12, 110);
        path.closeSubpath();
        path.addRect(QRectF(QPointF(x0 - 3, 52), QPointF(x0 + 15, 56)));
    }
    return path;
}

void paintMosque(QPainter& p, double w, double h, const SkyScene& scene)
{
    // One per thread: the first sky is drawn on a worker, and a path keeps caches it fills while drawn.
    static thread_local const QPainterPath silhouette = mosquePath();
    const double s = LivingSky::mosqueScaleFor(h);
    QColor ink = ColorUtils::lerp(scene.stops[0], Qt::black, 0.45);
    ink = ColorUtils::withAlpha(ink, skyHorizonIsLight(scene) ? 0.38 : 0.78);
    QTransform place;
    place.translate(w - 0.025 * w - mosqueBoxWidth * s, h + 1 - mosqueBoxHeight * s);
    place.scale(s, s);
    const QPainterPath shape = place.map(silhouette);
    // The building stands in front of the sky: the bare gradient first, so no sun or cloud shows through its ink.
    p.fillPath(shape, skyGradient(scene, QRectF(0, 0, w, h)));
    p.fillPath(shape, ink);
}

// Shortest distance from `point` to `rect` (0 inside).
double distanceTo(const QRectF& rect, const QPointF& point)
{
    const double dx = std::max({rect.left() - point.x(), 0.0, point.x() - rect.right()});
    const double dy = std::max({rect.top() - point.y(), 0.0, point.y() - rect.bottom()});
    return std::hypot(dx, dy);
}

constexpr double orbClearance = 8;
constexpr double orbSearchStep = 6;

} // namespace

const SkyScene& skySceneFor(const QString& name)
{
    if (name == QLatin1String("Fajr"))
        return fajr;
    if (name == QLatin1String("Dhuhr"))
        return dhuhr;
    if (name == QLatin1String("Asr"))
        return asr;
    if (name == QLatin1String("Maghrib"))
        return maghrib;
    return isha;
}

QLinearGradient skyGradient(const SkyScene& scene, const QRectF& rect)
{
    QLinearGradient gradient(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
    for (size_t i = 0; i < scene.stops.size(); ++i)
        gradient.setColorAt(stopPositions[i], scene.stops[i]);
    return gradient;
}

bool skyHorizonIsLight(const SkyScene& scene) { return ColorUtils::luminance(scene.stops.back()) > 0.45; }

LivingSky::LivingSky(QWidget* parent)
    : QWidget(parent)
    , _sceneObject(&skySceneFor(QString()))
    , _scene(*_sceneObject)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void LivingSky::setScene(const SkyScene& scene)
{
    // The value check also guards against a temporary reusing an old address.
    if (&scene == _sceneObject && scene == _scene)
        return;
    _sceneObject = &scene;
    _scene = scene;
    update();
}

void LivingSky::setCornerRadius(qreal radius)
{
    if (radius == _cornerRadius)
        return;
    _cornerRadius = radius;
    update();
}

void LivingSky::setRightInset(qreal inset)
{
    if (inset == _rightInset)
        return;
    _rightInset = inset;
    update();
}

void LivingSky::setOrbAlignment(std::optional<QPointF> alignment)
{
    if (alignment == _orbAlignment)
        return;
    _orbAlignment = alignment;
    update();
}

QPointF LivingSky::orbCenter() const { return orbCenterFor(size(), _scene, _rightInset, _orbAlignment); }

void LivingSky::setKeepClear(const QList<QRectF>& areas)
{
    if (areas == _keepClear)
        return;
    _keepClear = areas;
    update();
}

std::optional<LivingSky::OrbPlace> LivingSky::orbPlace() const
{
    return orbPlaceFor(size(), _scene, _rightInset, _orbAlignment, _keepClear);
}

std::optional<LivingSky::OrbPlace> LivingSky::orbPlaceFor(const QSizeF& size, const SkyScene& scene, qreal rightInset,
    std::optional<QPointF> orbAlignment, const QList<QRectF>& keepClear)
{
    const QPointF preferred = orbCenterFor(size, scene, rightInset, orbAlignment);
    const double full = orbRadiusFor(size.height());
    for (const double scale : {1.0, 0.75, 0.5}) {
        const double r = full * scale;
        const auto free = [&](const QPointF& c) {
            return std::all_of(keepClear.cbegin(), keepClear.cend(),
                [&](const QRectF& area) { return distanceTo(area, c) >= r + orbClearance; });
        };
        if (free(preferred))
            return OrbPlace{preferred, r};
        // The nearest free place inside the sky, left of the width kept for content.
        std::optional<QPointF> best;
        double bestDistance = 0;
        for (double y = r; y <= size.height() - r; y += orbSearchStep) {
            for (double x = r; x <= size.width() - rightInset - r; x += orbSearchStep) {
                const QPointF c(x, y);
                const double d = std::hypot(x - preferred.x(), y - preferred.y());
                if ((!best || d < bestDistance) && free(c)) {
                    best = c;
                    bestDistance = d;
                }
            }
        }
        if (best)
            return OrbPlace{*best, r};
    }
    return std::nullopt;
}

QPointF LivingSky::orbCenterFor(const QSizeF& size, const SkyScene& scene, qreal rightInset, std::optional<QPointF> orbAlignment)
{
    const double w = size.width();
    const double h = size.height();
    if (orbAlignment)
        return {w / 2 + orbAlignment->x() * w / 2, h / 2 + orbAlignment->y() * h / 2};
    const double y = h * (scene.orbY * 0.5 + 0.5);
    // A low orb sits near the silhouette; a high one centres in the free width.
    const double x = scene.orbY > 0.3 ? w * ((scene.orbX + 1) * 0.04 + 0.56) : (w - rightInset) * (scene.orbX * 0.36 + 0.5);
    return {x, y};
}

qreal LivingSky::orbRadiusFor(qreal height) { return std::min(0.12 * height, 46.0); }

qreal LivingSky::mosqueScaleFor(qreal height) { return std::min(0.34 * height, 130.0) / mosqueBoxHeight; }

void LivingSky::paintSky(QPainter& painter, const QSizeF& size, const SkyScene& scene, qreal rightInset,
    std::optional<QPointF> orbAlignment, const QList<QRectF>& keepClear)
{
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), skyGradient(scene, QRectF(QPointF(0, 0), size)));
    paintStars(painter, w, h, scene);
    paintClouds(painter, w, h, scene);
    if (const std::optional<OrbPlace> orb = orbPlaceFor(size, scene, rightInset, orbAlignment, keepClear))
        paintOrb(painter, orb->center, orb->radius, scene);
    paintMosque(painter, w, h, scene);
    painter.restore();
}

LivingSky::CacheKey LivingSky::_currentKey() const
{
    const qreal dpr = devicePixelRatioF();
    return CacheKey{_scene, QSizeF(size()), dpr, _cornerRadius, _rightInset, _orbAlignment, _keepClear};
}

// Its first painting waits for a window round trip after the size is known:
// the sky is drawn meanwhile on a worker thread. Later skies are painted at once.
void LivingSky::resizeEvent(QResizeEvent*)
{
    const CacheKey key = _currentKey();
    if (_cacheKey || (_aheadKey == key && _ahead.isValid()) || key.size.isEmpty())
        return;
    _aheadKey = key;
    _ahead = QtConcurrent::run([key] { return drawCard(key); });
}

void LivingSky::paintEvent(QPaintEvent*)
{
    const CacheKey key = _currentKey();
    if (_cacheKey != key) {
        _cache = (_aheadKey == key && _ahead.isValid()) ? _ahead.result() : drawCard(key);
        _cacheKey = key;
    }
    // A sky drawn ahead for a size since left is dropped; its worker only holds its own copy.
    _ahead = {};
    _aheadKey.reset();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), _cache);
}

QImage LivingSky::drawCard(const CacheKey& key)
{
    const qreal dpr = key.devicePixelRatio;
    const QSize pixels = (key.size * dpr).toSize();
    // The card covers whole pixels: the opaque gradient paints every one,
    // and the rounded edge only ever falls in the corners.
    const bool whole = key.size * dpr == QSizeF(pixels);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    if (!whole)
        image.fill(Qt::transparent);
    QPainter p(&image);
    paintSky(p, key.size, key.scene, key.rightInset, key.orbAlignment, key.keepClear);
    roundCorners(p, image, key, whole);
    return image;
}

// Cuts the corners with an antialiased mask, so content reaching into a corner
// is trimmed as smoothly as the edge. Only the corner squares change, so only
// they are masked when the card covers whole pixels.
void LivingSky::roundCorners(QPainter& p, const QImage& image, const CacheKey& key, bool whole)
{
    if (key.cornerRadius <= 0)
        return;
    const qreal dpr = image.devicePixelRatio();
    const QSize pixels = image.size();
    const int corner = int(std::ceil(key.cornerRadius * dpr)) + 1;
    const bool cornersApart = 2 * corner <= pixels.width() && 2 * corner <= pixels.height();
    QList<QRect> areas;
    if (whole && cornersApart) {
        for (const int x : {0, pixels.width() - corner}) {
            for (const int y : {0, pixels.height() - corner})
                areas << QRect(x, y, corner, corner);
        }
    } else {
        areas << QRect(QPoint(0, 0), pixels);
    }
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    for (const QRect& area : areas) {
        QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        mask.fill(Qt::transparent);
        {
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.setPen(Qt::NoPen);
            m.setBrush(Qt::black);
            m.translate(-QPointF(area.topLeft()) / dpr);
            m.drawRoundedRect(QRectF(QPointF(0, 0), key.size), key.cornerRadius, key.cornerRadius);
        }
        p.drawImage(QPointF(area.topLeft()) / dpr, mask);
    }
}
