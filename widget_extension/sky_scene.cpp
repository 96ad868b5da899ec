/*
 * Paints the sky behind a widget in layers: a four-stop gradient, stars or clouds, the sun or
 * moon, then a mosque outline. SkyScene::named() picks the colours and positions for a prayer, and
 * SkyBackground::paint() places them as fractions of the given rectangle. paintCached() runs
 * paint() into an image and reuses it while the look, size and pixel ratio stay the same.
 * paintMoonPhase() stands apart and draws a moon disc from its lit fraction.
 */
#include "widget_extension/sky_scene.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

const SkyScene kWidgetFajrSky{{0x0A0F2E, 0x232A63, 0x6E4A86, 0xC97B8B}, 0xF5C9C0, -0.62, 0.72, 0.75, false};
const SkyScene kWidgetDhuhrSky{{0x2E71C2, 0x4A90D9, 0x86BCE8, 0xC8E4F5}, 0xFFF3D6, 0.0, -0.45, 0.0, false};
const SkyScene kWidgetAsrSky{{0x2E5580, 0x5B7BA6, 0xC79A6B, 0xE9B36A}, 0xFFDDA1, 0.48, 0.05, 0.0, false};
const SkyScene kWidgetMaghribSky{{0x191547, 0x52356E, 0xA84A4E, 0xE8934C}, 0xFF9E5E, 0.72, 0.78, 0.25, false};
const SkyScene kWidgetIshaSky{{0x04060D, 0x0A0F26, 0x141C3E, 0x1F2A52}, 0xE8ECF8, 0.55, -0.5, 1.0, true};

// Undoes the sRGB curve for one channel: 0 to 255 becomes linear light from 0 to 1, which the
// luminance weights in horizonIsLight() need.
double widgetLinearChannel(std::uint32_t byte)
{
    const double v = byte / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

void fillCloud(QPainter& painter, const QRectF& box)
{
    QRadialGradient glow(box.center(), box.width() / 2);
    glow.setColorAt(0, QColor(255, 255, 255, qRound(0.28 * 255)));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(glow);
    painter.drawEllipse(box);
}

} // namespace

QColor mix(std::uint32_t a, std::uint32_t b, double t)
{
    auto channel = [&](int shift) {
        const double from = (a >> shift) & 0xFF;
        const double to = (b >> shift) & 0xFF;
        return std::clamp((from + (to - from) * t) / 255.0, 0.0, 1.0);
    };
    return QColor::fromRgbF(static_cast<float>(channel(16)), static_cast<float>(channel(8)), static_cast<float>(channel(0)));
}

QColor widgetColor(std::uint32_t rgb, double opacity)
{
    QColor c(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

const SkyScene& SkyScene::named(const QString& name)
{
    if (name == QLatin1String("Fajr"))
        return kWidgetFajrSky;
    if (name == QLatin1String("Dhuhr") || name == QLatin1String("Jummah"))
        return kWidgetDhuhrSky;
    if (name == QLatin1String("Asr"))
        return kWidgetAsrSky;
    if (name == QLatin1String("Maghrib"))
        return kWidgetMaghribSky;
    return kWidgetIshaSky;
}

bool SkyScene::horizonIsLight() const
{
    // The last stop is the bottom of the sky. Dhuhr's 0xC8E4F5 comes to about 0.74 and Asr's
    // 0xE9B36A to about 0.51, so both count as light; Maghrib's 0xE8934C, at about 0.39, does not.
    const std::uint32_t rgb = stops[3];
    const double luminance = 0.2126 * widgetLinearChannel((rgb >> 16) & 0xFF)
        + 0.7152 * widgetLinearChannel((rgb >> 8) & 0xFF) + 0.0722 * widgetLinearChannel(rgb & 0xFF);
    return luminance > 0.45;
}

std::array<SkyBackground::Star, 26> SkyBackground::stars()
{
    // A fixed linear congruential sequence, so every widget and reload shows the same sky.
    std::uint32_t x = 11;
    // The sequence relies on unsigned arithmetic wrapping at 32 bits; bits 16 to 30 give a value
    // from 0 to 1. Starting from 11, the first draw is 21381 / 32767, about 0.65.
    auto draw = [&x] {
        x = x * 1103515245u + 12345u;
        return ((x >> 16) & 0x7FFF) / 32767.0;
    };
    std::array<Star, 26> result{};
    for (Star& star : result) {
        // The order of the four draws is part of the picture: adding, dropping or swapping one
        // changes the whole sky. Star centres stay within the top 0.55 of the height.
        const double u1 = draw();
        const double u2 = draw();
        const double u3 = draw();
        const double u4 = draw();
        star = Star{u1, 0.55 * u2, 0.6 + u3, 0.2 + 0.55 * u4};
    }
    return result;
}

QPointF SkyBackground::orbCentreFraction() const
{
    // A low sun is drawn near the middle.
    double fx = scene.orbY > 0.3 ? (scene.orbX + 1) * 0.04 + 0.56 : scene.orbX * 0.36 + 0.5;
    fx = std::max(fx, orbMinX);
    // An orbY of -1 is the top edge and 1 the bottom, so Fajr's 0.72 lands at 0.86 of the height.
    // Its orbX of -0.62 gives about 0.575 across, unless orbMinX pushes it further right.
    return {fx, scene.orbY * 0.5 + 0.5};
}

void SkyBackground::paint(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    const double locations[] = {0, 0.45, 0.78, 1};
    for (int i = 0; i < 4; ++i)
        gradient.setColorAt(locations[i], widgetColor(scene.stops[i]));
    painter.fillRect(rect, gradient);

    const double w = rect.width();
    const double h = rect.height();
    const QPointF o = rect.topLeft();
    // Stars need a nightness above 0.01 and clouds one of zero or less, so no scene gets both.
    // Maghrib's 0.25 draws its stars at a quarter of their opacity.
    if (scene.nightness > 0.01) {
        for (const Star& star : stars()) {
            painter.setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(std::min(1.0, star.opacity * scene.nightness))));
            painter.drawEllipse(QPointF(o.x() + w * star.fx, o.y() + h * star.fy), star.radius, star.radius);
        }
    } else if (scene.nightness <= 0) {
        fillCloud(painter, QRectF(o.x() + 0.05 * w, o.y() + 0.80 * h, 0.25 * w, 0.16 * h));
        fillCloud(painter, QRectF(o.x() + 0.18 * w, o.y() + 0.70 * h, 0.30 * w, 0.18 * h));
        fillCloud(painter, QRectF(o.x() + 0.40 * w, o.y() + 0.76 * h, 0.26 * w, 0.15 * h));
    }

    if (drawOrb) {
        const QPointF f = orbCentreFraction();
        const QPointF c(o.x() + f.x() * w, o.y() + f.y() * h);
        const double r = std::min(0.12 * h, 46.0);
        QRadialGradient glow(c, 4.2 * r);
        glow.setColorAt(0, widgetColor(scene.orb, scene.moon ? 0.22 : 0.5));
        glow.setColorAt(1, widgetColor(scene.orb, 0));
        painter.setBrush(glow);
        painter.drawEllipse(c, 4.2 * r, 4.2 * r);
        QRadialGradient disc(c, r);
        disc.setColorAt(0, Qt::white);
        disc.setColorAt(1, widgetColor(scene.orb));
        painter.setBrush(disc);
        painter.drawEllipse(c, r, r);
        if (scene.moon) {
            // An opaque disc in the upper sky's colour, shifted up and to the right, covers part
            // of the bright one and leaves a crescent.
            painter.setBrush(mix(scene.stops[0], scene.stops[1], 0.5));
            painter.drawEllipse(QPointF(c.x() + 0.42 * r, c.y() - 0.28 * r), 0.86 * r, 0.86 * r);
        }
    }

    if (silhouette) {
        const double s = std::min(0.34 * h, 130.0) / 110.0;
        QColor colour = mix(scene.stops[0], 0x000000, 0.45);
        colour.setAlphaF(scene.horizonIsLight() ? 0.38f : 0.78f);
        QTransform place;
        // The path is 300 by 110 units. This puts its right edge 0.025 of the width in from the
        // right and its base one unit below the bottom, so no gap shows; points are scaled first,
        // then shifted.
        place.translate(o.x() + w - 300 * s - 0.025 * w, o.y() + h - 110 * s + 1);
        place.scale(s, s);
        painter.setBrush(colour);
        painter.drawPath(place.map(mosquePath()));
    }
    painter.restore();
}

void SkyBackground::paintCached(QPainter& painter, const QRectF& rect) const
{
    static QHash<QString, QImage> cache;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The top and bottom colours stand for the whole scene, since they differ between all five. A
    // new input to paint() has to join the key, or an image made without it is reused. Position is
    // left out because the image is painted at the origin.
    const QString key = QStringLiteral("%1/%2/%3/%4/%5/%6x%7@%8")
                            .arg(scene.stops[0])
                            .arg(scene.stops[3])
                            .arg(orbMinX)
                            .arg(drawOrb)
                            .arg(silhouette)
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(ratio);
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        // Checked before inserting, so at most 33 images are held before all are dropped and
        // painted again on demand.
        if (cache.size() > 32)
            cache.clear();
        QImage image((rect.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter imagePainter(&image);
        paint(imagePainter, QRectF(QPointF(0, 0), rect.size()));
        imagePainter.end();
        found = cache.insert(key, image);
    }
    painter.drawImage(rect.topLeft(), *found);
}

QPainterPath mosquePath()
{
    QPainterPath path;
    // The parts all run clockwise, so winding fill merges the minarets and their bands with the
    // body; odd-even fill would cut holes where they overlap.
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
    for (const double left : {40.0, 248.0}) {
        path.moveTo(left, 110);
        path.lineTo(left, 40);
        path.lineTo(left + 6, 20);
        path.lineTo(left + 12, 40);
        path.lineTo(left + 12, 110);
        path.closeSubpath();
        path.addRect(QRectF(left - 3, 52, 18, 4));
    }
    return path;
}

void paintMoonPhase(QPainter& painter, const QRectF& rect, double illumination, bool waxing, const QColor& light,
    const QColor& shadow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double r = std::min(rect.width(), rect.height()) / 2;
    const QPointF c = rect.center();
    const QRectF disc(c.x() - r, c.y() - r, 2 * r, 2 * r);
    painter.setBrush(shadow);
    painter.drawEllipse(disc);

    QPainterPath half;
    half.moveTo(c.x(), c.y() - r);
    half.arcTo(disc, 90, waxing ? -180 : 180);
    half.closeSubpath();
    painter.setBrush(light);
    painter.drawPath(half);

    // A NaN would pass through clamp unchanged, so it is turned into a full disc first.
    const double k = std::isnan(illumination) ? 1.0 : std::clamp(illumination, 0.0, 1.0);
    // Half-width of the ellipse that bends the straight edge of the lit half. At 0.75 it is half
    // of r and light, adding a quarter of the disc; at 0.25 it is as wide but in shadow, taking a
    // quarter away.
    const double e = std::abs(2 * k - 1) * r;
    if (e > 0.1) {
        painter.setBrush(k > 0.5 ? light : shadow);
        painter.drawEllipse(c, e, r);
    }
    painter.restore();
}
