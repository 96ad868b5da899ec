/*
 * Draws a string of beads, at rest or with one bead crossing over, and single beads as thumbnails.
 * RealTasbihPainter::placements turns size and progress into centres, radii and opacities; paint
 * draws the string and hands each placement to _drawBead, which places a cached picture of the
 * bead. BeadMaterial renders a bead in layers, shadow first, then body, then gloss, with the soft
 * ones going through drawBlurred and its own cache. Both caches are static and have no lock, so
 * painting has to stay on one thread.
 */
#include "ui/features/tasbih/views/bead_string_painter.h"

#include "ui/core/theme/color_utils.h"
#include "ui/features/tasbih/view_models/tasbih_counter_state.h"

#include <QConicalGradient>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

QColor withAlpha(const QColor& color, int alpha)
{
    QColor result = color;
    result.setAlpha(std::clamp(alpha, 0, 255));
    return result;
}

// The alpha in the colour value is replaced by the one passed beside it.
QColor argb(QRgb value, int alpha) { return withAlpha(QColor::fromRgba(value), alpha); }

// A radial gradient placed in the bead's bounding square: `cx`, `cy` in -1..1
// of the square, `fraction` of its side.
QRadialGradient beadGradient(const QPointF& centre, double radius, double cx, double cy, double fraction)
{
    // With a radius of 20, a cx of -0.38 moves the centre 7.6 to the left and a fraction of 1.05
    // gives a gradient radius of 42.
    return QRadialGradient(centre + QPointF(cx * radius, cy * radius), fraction * 2 * radius);
}

// A sweep that turns once clockwise on screen from the positive x axis, its
// colours evenly spaced. Qt's conical gradient turns the other way, so the
// stops run backwards.
QConicalGradient clockwiseSweep(const QPointF& centre, const QList<QColor>& colors)
{
    QConicalGradient sweep(centre, 0);
    const int last = int(colors.size()) - 1;
    // Five colours land at 1, 0.75, 0.5, 0.25 and 0. The first and last meet on the x axis, so
    // callers repeat the first colour at the end to hide the seam. At least two colours are
    // needed, as one would divide by zero.
    for (int i = 0; i <= last; ++i)
        sweep.setColorAt(1.0 - double(i) / last, colors[i]);
    return sweep;
}

void fillCircle(QPainter& canvas, const QPointF& centre, double radius, const QBrush& brush)
{
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(brush);
    canvas.drawEllipse(centre, radius, radius);
}

// One pass of a Gaussian along lines of `length` pixels, `step` bytes apart;
// `lines` lines start `lineStep` bytes apart. Outside the image is transparent.
void blurPass(uchar* bits, int lines, qsizetype lineStep, int length, qsizetype step, const std::vector<float>& weights,
              std::vector<float>& line)
{
    const int reach = int(weights.size() / 2);
    for (int n = 0; n < lines; ++n) {
        uchar* start = bits + n * lineStep;
        std::fill(line.begin(), line.begin() + qsizetype(length) * 4, 0.0f);
        // The sums go into a separate line and are written back only when it is complete, because
        // later pixels still need their neighbours' unblurred values.
        for (int i = 0; i < length; ++i) {
            // The window is cut at the ends of the line while the weights keep their place: with a
            // reach of 3, pixel 1 starts at pixel 0 with weight 2, one before the middle weight 3.
            const int from = std::max(0, i - reach);
            const int to = std::min(length - 1, i + reach);
            float sums[4] = {0, 0, 0, 0};
            const uchar* source = start + from * step;
            for (int j = from; j <= to; ++j, source += step) {
                const float weight = weights[size_t(j - i + reach)];
                sums[0] += weight * source[0];
                sums[1] += weight * source[1];
                sums[2] += weight * source[2];
                sums[3] += weight * source[3];
            }
            std::copy(sums, sums + 4, line.begin() + qsizetype(i) * 4);
        }
        uchar* target = start;
        for (int i = 0; i < length; ++i, target += step)
            for (int c = 0; c < 4; ++c)
                target[c] = uchar(std::clamp(std::lround(line[size_t(i * 4 + c)]), 0L, 255L));
    }
}

// A separable Gaussian over every channel of a premultiplied image.
void gaussianBlur(QImage& image, double sigma)
{
    if (sigma <= 0)
        return;
    // Beyond three sigma a Gaussian adds next to nothing. A sigma of 2 gives a reach of 6 and 13
    // weights.
    const int reach = int(std::ceil(3 * sigma));
    std::vector<float> weights(size_t(2 * reach + 1));
    float sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += weights[size_t(i + reach)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    // The weights have to add up to 1, or an evenly filled area would come out lighter or denser
    // than it went in.
    for (float& weight : weights)
        weight /= sum;
    const int w = image.width();
    const int h = image.height();
    // Shared by both passes, so it is sized for the longer side, with four channels per pixel.
    std::vector<float> line(size_t(std::max(w, h)) * 4);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Rows first, then columns with the two steps swapped. Two passes give the same result as a
    // square kernel at far less cost: 26 weights per pixel instead of 169 at a reach of 6.
    blurPass(bits, h, stride, w, 4, weights, line);
    blurPass(bits, w, 4, h, stride, weights, line);
}

// A blurred touch, rendered once per shape, colour, radius and pixel ratio.
// Shapes are drawn around (0, 0), the bead's centre, within 1.25 radii.
struct BlurredTouch {
    QImage image;
    double halfSide = 0; // logical
};

QHash<QString, BlurredTouch>& blurCache()
{
    static QHash<QString, BlurredTouch> cache;
    return cache;
}

// Finished beads, kept apart from the blurred layers. A miss here renders the bead through
// drawBlurred and so may fill the other cache too.
QHash<QString, QImage>& beadCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

// Quarter pixels keep the moving bead's growing radius from filling the cache.
double quantisedRadius(double radius) { return std::max(0.25, std::round(radius * 4) / 4); }

void drawBlurred(QPainter& canvas, const QPointF& centre, double radius, double sigmaOfRadius, const QString& key,
                 const std::function<void(QPainter&, double)>& shape)
{
    const double r = quantisedRadius(radius);
    const double ratio = canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0;
    // The sigma factor and whatever the shape captures are not part of this, so a touch that
    // differs in either needs its own key. The gloss puts its alpha into the name for that reason.
    const QString cacheKey = key + QLatin1Char('|') + QString::number(r) + QLatin1Char('|') + QString::number(ratio);
    QHash<QString, BlurredTouch>& cache = blurCache();
    auto found = cache.find(cacheKey);
    if (found == cache.end()) {
        // The cache is emptied as a whole. The iterator this makes invalid is replaced by the
        // insert below.
        if (cache.size() > 512)
            cache.clear();
        const double sigma = sigmaOfRadius * r;
        BlurredTouch touch;
        // Room for the shape, for the blur's reach of three sigma and one unit to spare. A radius
        // of 20 with a factor of 0.22 gives 25 + 13.2 + 1 = 39.2.
        touch.halfSide = 1.25 * r + 3 * sigma + 1;
        const int side = int(std::ceil(2 * touch.halfSide * ratio));
        // gaussianBlur relies on this format: four bytes per pixel, and colour already multiplied
        // by alpha, so transparent pixels do not pull a dark fringe into the blur.
        touch.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        touch.image.fill(Qt::transparent);
        QPainter p(&touch.image);
        p.setRenderHint(QPainter::Antialiasing);
        // After these two steps the shape draws in logical units around (0, 0), whatever the pixel
        // ratio.
        p.scale(ratio, ratio);
        p.translate(touch.halfSide, touch.halfSide);
        shape(p, r);
        // The painter has to be finished before the blur writes to the same pixels.
        p.end();
        // The blur counts in device pixels, so the logical sigma is scaled by the ratio.
        gaussianBlur(touch.image, sigma * ratio);
        found = cache.insert(cacheKey, touch);
    }
    const double half = found->halfSide;
    // The image carries no pixel ratio of its own; the target rectangle brings it back to logical
    // size.
    canvas.drawImage(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), found->image);
}

} // namespace

const QList<BeadStyle>& beadStyles()
{
    static const QList<BeadStyle> styles{
        {QStringLiteral("Rosewood"), QColor::fromRgba(0xFF9C5A2A), QColor::fromRgba(0xFF3E2211), QColor::fromRgba(0xFFE0B080),
         QStringLiteral("solid")},
        {QStringLiteral("Amber"), QColor::fromRgba(0xFFD68A24), QColor::fromRgba(0xFF6E3A05), QColor::fromRgba(0xFFFFE2A8),
         QStringLiteral("amber")},
        {QStringLiteral("Emerald"), QColor::fromRgba(0xFF17835A), QColor::fromRgba(0xFF06301F), QColor::fromRgba(0xFF86E3B2),
         QStringLiteral("solid")},
        {QStringLiteral("Sapphire"), QColor::fromRgba(0xFF2456B5), QColor::fromRgba(0xFF0A1E52), QColor::fromRgba(0xFF9CC2F5),
         QStringLiteral("solid")},
        {QStringLiteral("Pearl"), QColor::fromRgba(0xFFEDEDF2), QColor::fromRgba(0xFFB9B9C6), QColor::fromRgba(0xFFFFFFFF),
         QStringLiteral("pearl")},
        {QStringLiteral("Onyx & Gold"), QColor::fromRgba(0xFF1E2026), QColor::fromRgba(0xFF07080B),
         QColor::fromRgba(0xFF6A6E7A), QStringLiteral("onyx")},
    };
    // The counter limits its stored index by beadStyleCount, so the table and that constant have
    // to change together.
    Q_ASSERT(styles.size() == TasbihCounterState::beadStyleCount);
    return styles;
}

// Answers where the beads sit, with places given as fractions of the string's length. At rest
// these are the fixed places of both groups. During a move three beads of each group shift one
// place to the next, one fades in at the first left place, one fades out at the last right place,
// and one crosses the gap between the groups.
QList<BeadPlacement> RealTasbihPainter::placements(const QSizeF& size, double progress, bool animating)
{
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return {};
    // The control point only pulls the curve. Its middle lies at 0.25 * 0.6 + 0.5 * 0.12 + 0.25 *
    // 0.6 = 0.36 of the height, not at 0.12.
    QPainterPath string(QPointF(0.04 * w, 0.6 * h));
    string.quadTo(QPointF(0.5 * w, 0.12 * h), QPointF(0.96 * w, 0.6 * h));
    const double length = string.length();
    if (length <= 0)
        return {};
    // A percentage on a curved path does not grow evenly with distance, so the length is converted
    // first. Otherwise the gaps between beads would be stretched or squeezed along the curve.
    const auto at = [&](double place) { return string.pointAtPercent(string.percentAtLength(place * length)); };
    const double r = radiusOfWidth * w;

    QList<BeadPlacement> beads;
    if (!animating) {
        for (double place : leftPlaces)
            beads.append({at(place), r, 1});
        for (double place : rightPlaces)
            beads.append({at(place), r, 1});
        return beads;
    }
    const double t = progress;
    // A bead with an opacity of 0.05 or less is left out, here while fading in and further down
    // while fading out.
    if (t > 0.05)
        beads.append({at(leftPlaces[0]), r, t});
    for (int i = 0; i < 3; ++i)
        beads.append({at(leftPlaces[i] + (leftPlaces[i + 1] - leftPlaces[i]) * t), r, 1});
    for (int i = 0; i < 3; ++i)
        beads.append({at(rightPlaces[i] + (rightPlaces[i + 1] - rightPlaces[i]) * t), r, 1});
    // "1 − t > 0.05", written so that t = 0.95 does not pass through rounding.
    if (t < 0.95)
        beads.append({at(rightPlaces[3]), r, 1 - t});
    // The crossing bead runs from 0.26 to 0.74 of the string and passes the middle at half time.
    const double p = 0.26 + 0.48 * t;
    // The bead swells towards the middle: at p = 0.5 it has 1.25 radii, at either end 1 - 4 * 0.24
    // = 0.04 leaves 1.01. It is added last and so painted over its neighbours.
    beads.append({at(p), r * (1 + 0.25 * std::clamp(1 - 4 * std::abs(p - 0.5), 0.0, 1.0)), 1});
    return beads;
}

void RealTasbihPainter::paint(QPainter& canvas, const QSizeF& size) const
{
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    // Has to be the same curve as in placements, or the beads would sit beside the string.
    QPainterPath string(QPointF(0.04 * w, 0.6 * h));
    string.quadTo(QPointF(0.5 * w, 0.12 * h), QPointF(0.96 * w, 0.6 * h));
    canvas.setPen(QPen(stringColor, stringWidth, Qt::SolidLine, Qt::RoundCap));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPath(string);
    for (const BeadPlacement& bead : placements(size, progress, animating))
        _drawBead(canvas, bead.centre, bead.radius, bead.opacity);
    canvas.restore();
}

bool RealTasbihPainter::shouldRepaint(const RealTasbihPainter& old) const
{
    return count != old.count || progress != old.progress || animating != old.animating || primary != old.primary ||
           beadType != old.beadType;
}

void RealTasbihPainter::_drawBead(QPainter& canvas, const QPointF& centre, double radius, double opacity) const
{
    // A whole bead is rendered once per material, colours and radius; every frame then only places copies.
    const double r = quantisedRadius(radius);
    const double ratio = canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0;
    // Holds what changes the picture of a bead. Opacity is missing on purpose: it is applied when
    // the picture is placed, so a fading bead uses the same one as a solid bead.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(beadType)
                            .arg(primary.rgba())
                            .arg(secondary.rgba())
                            .arg(highlight.rgba())
                            .arg(r)
                            .arg(ratio);
    QHash<QString, QImage>& cache = beadCache();
    auto found = cache.find(key);
    // The shadow reaches furthest downwards: 0.14 radii of offset, 0.96 of its own radius and 0.66
    // of blur make 1.76.
    const double half = 1.8 * r + 2; // the shadow's blur reaches furthest
    if (found == cache.end()) {
        if (cache.size() > 256)
            cache.clear();
        const int side = int(std::ceil(2 * half * ratio));
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // Set before painting starts, so the material draws in logical units and drawBlurred reads
        // the same ratio from this image as from the canvas.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        BeadMaterial::_paintBeadMaterial(p, QPointF(half, half), beadType, highlight, primary, secondary, r);
        // Ended before the image is copied into the cache, so no painter is still active on it.
        p.end();
        found = cache.insert(key, image);
    }
    canvas.save();
    // Multiplied into the canvas's opacity instead of replacing it, so a canvas that is already
    // faded stays so.
    canvas.setOpacity(canvas.opacity() * std::clamp(opacity, 0.0, 1.0));
    // The picture's radius is rounded to quarters but its centre is not, so a moving bead glides
    // while its size changes in small steps.
    canvas.drawImage(QPointF(centre.x() - half, centre.y() - half), *found);
    canvas.restore();
}

void BeadThumbnailPainter::paint(QPainter& canvas, const QSizeF& size) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    // Sits 3 percent of the height above the middle, at 47 of 100, which leaves more room for the
    // shadow falling below.
    const QPointF centre(0.5 * size.width(), 0.5 * size.height() - 0.03 * size.height());
    // Painted straight onto the canvas without the bead cache; its blurred layers still come from
    // the blur cache.
    BeadMaterial::_paintBeadMaterial(canvas, centre, beadType, highlight, primary, secondary, 0.43 * size.width());
    canvas.restore();
}

bool BeadThumbnailPainter::shouldRepaint(const BeadThumbnailPainter& old) const
{
    return beadType != old.beadType || primary != old.primary || secondary != old.secondary || highlight != old.highlight;
}

BeadMaterial::Body BeadMaterial::bodyOf(const QString& beadType)
{
    if (beadType == QLatin1String("amber"))
        return Body::amber;
    if (beadType == QLatin1String("pearl"))
        return Body::pearl;
    if (beadType == QLatin1String("onyx"))
        return Body::onyx;
    // Any other name ends here, including the "solid" that three of the styles carry.
    return Body::gem;
}

void BeadMaterial::_paintBeadMaterial(QPainter& canvas, const QPointF& centre, const QString& beadType,
                                      const QColor& highlight, const QColor& primary, const QColor& secondary, double radius,
                                      double opacity)
{
    if (radius <= 0 || opacity <= 0)
        return;
    canvas.save();
    // Every stated alpha is scaled by the bead's opacity: one painter opacity does it.
    canvas.setOpacity(canvas.opacity() * std::clamp(opacity, 0.0, 1.0));
    // Painted first and shifted down and to the right, so the body covers all but the part that
    // shows past its edge.
    drawBlurred(canvas, centre + QPointF(0.06 * radius, 0.14 * radius), radius, 0.22, QStringLiteral("shadow"),
                [](QPainter& p, double r) { fillCircle(p, {}, 0.96 * r, argb(0xFF000000, 55)); });
    const Body body = bodyOf(beadType);
    switch (body) {
    case Body::amber:
        _paintAmberBody(canvas, centre, highlight, primary, secondary, radius);
        break;
    case Body::pearl:
        _paintPearlBody(canvas, centre, highlight, primary, secondary, radius);
        break;
    case Body::onyx:
        _paintOnyxBody(canvas, centre, highlight, primary, secondary, radius);
        break;
    case Body::gem:
        _paintGemBody(canvas, centre, highlight, primary, secondary, radius);
        break;
    }
    // Comes last because its lights lie on top of the body, and it takes the body kind since pearl
    // and onyx use other strengths.
    _paintGloss(canvas, centre, body, radius);
    canvas.restore();
}

void BeadMaterial::_paintGemBody(QPainter& canvas, const QPointF& centre, const QColor& highlight, const QColor& primary,
                                 const QColor& secondary, double radius)
{
    const QColor deep = ColorUtils::lerp(secondary, ColorUtils::black, 0.5);
    // The light sits about 0.58 radii up and to the left, and the gradient spans 2.1 radii. The
    // opposite edge of the bead is 1.58 radii away and so lands near 0.75, just before the
    // secondary colour's stop.
    QRadialGradient body = beadGradient(centre, radius, -0.38, -0.44, 1.05);
    body.setColorAt(0, withAlpha(highlight, 255));
    body.setColorAt(0.4, withAlpha(primary, 255));
    body.setColorAt(0.78, withAlpha(secondary, 255));
    body.setColorAt(1, withAlpha(deep, 255));
    fillCircle(canvas, centre, radius, body);
    QRadialGradient depth = beadGradient(centre, radius, 0.3, 0.4, 1.0);
    // Clear up to 0.72 of a span of 2 radii, so only points more than 1.44 radii from this
    // gradient's centre are darkened. The edge opposite that centre, 1.5 radii away, is among
    // them.
    depth.setColorAt(0.72, QColor(0, 0, 0, 0));
    depth.setColorAt(1, withAlpha(deep, 120));
    fillCircle(canvas, centre, radius, depth);
}

void BeadMaterial::_paintAmberBody(QPainter& canvas, const QPointF& centre, const QColor& highlight, const QColor& primary,
                                   const QColor& secondary, double radius)
{
    // Centred close to the middle of the bead, unlike the gem's light at the upper left, so the
    // brightness seems to come from inside.
    QRadialGradient body = beadGradient(centre, radius, -0.15, 0.05, 0.95);
    body.setColorAt(0, withAlpha(highlight, 255));
    body.setColorAt(0.55, withAlpha(primary, 255));
    body.setColorAt(1, withAlpha(secondary, 255));
    fillCircle(canvas, centre, radius, body);
    // Laid over the body. Its colour and strength are fixed, so one key serves whatever colours
    // the bead has.
    drawBlurred(canvas, centre + QPointF(-0.08 * radius, 0.1 * radius), radius, 0.35, QStringLiteral("amber-glow"),
                [](QPainter& p, double r) { fillCircle(p, {}, 0.42 * r, argb(0xFFFFEFC9, 110)); });
}

void BeadMaterial::_paintPearlBody(QPainter& canvas, const QPointF& centre, const QColor& highlight, const QColor& primary,
                                   const QColor& secondary, double radius)
{
    QRadialGradient body = beadGradient(centre, radius, -0.35, -0.4, 0.95);
    body.setColorAt(0, withAlpha(highlight, 255));
    body.setColorAt(0.35, withAlpha(primary, 255));
    body.setColorAt(0.8, withAlpha(secondary, 255));
    body.setColorAt(1, withAlpha(ColorUtils::lerp(secondary, QColor::fromRgba(0xFF8A8A99), 0.6), 255));
    fillCircle(canvas, centre, radius, body);
    // A tint over the finished body: alphas of 30 to 34 out of 255 let about 12 to 13 percent of
    // each hue through. The first colour returns at the end to close the circle.
    fillCircle(canvas, centre, radius,
               clockwiseSweep(centre, {argb(0xFFF6C7CE, 34), argb(0xFFBFD8F5, 34), argb(0xFFC5E8CF, 30),
                                       argb(0xFFF7EFC9, 30), argb(0xFFF6C7CE, 34)}));
}

void BeadMaterial::_paintOnyxBody(QPainter& canvas, const QPointF& centre, const QColor& highlight, const QColor& primary,
                                  const QColor& secondary, double radius)
{
    QRadialGradient body = beadGradient(centre, radius, -0.38, -0.44, 1.05);
    body.setColorAt(0, withAlpha(highlight, 255));
    body.setColorAt(0.38, withAlpha(primary, 255));
    body.setColorAt(1, withAlpha(secondary, 255));
    fillCircle(canvas, centre, radius, body);
    const QConicalGradient gold = clockwiseSweep(
        centre, {argb(0xFFF5E08C, 230), argb(0xFF9A7414, 230), argb(0xFFF1D97A, 230), argb(0xFF7C5D0B, 230), argb(0xFFF5E08C, 230)});
    // The pen is centred on its line, so the gold band runs from 0.62 to 0.74 of the radius.
    canvas.setPen(QPen(QBrush(gold), 0.12 * radius));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawEllipse(centre, 0.68 * radius, 0.68 * radius);
}

void BeadMaterial::_paintGloss(QPainter& canvas, const QPointF& centre, Body body, double radius)
{
    const int rimAlpha = body == Body::pearl ? 60 : 40;
    drawBlurred(canvas, centre, radius, 0.08, QStringLiteral("rim-%1").arg(rimAlpha), [rimAlpha](QPainter& p, double r) {
        // 0.35 rad sweeping 1.35 rad clockwise on screen; Qt's arc angles run the other way.
        const double rim = 0.88 * r;
        QPainterPath arc;
        // Without this move arcTo would first draw a line from the origin to the arc. The arc goes
        // from 0.35 to 1.70 rad, about 20 to 97 degrees clockwise from the right, so the light
        // follows the lower right edge.
        arc.arcMoveTo(QRectF(-rim, -rim, 2 * rim, 2 * rim), -0.35 * kDegreesPerRadian);
        arc.arcTo(QRectF(-rim, -rim, 2 * rim, 2 * rim), -0.35 * kDegreesPerRadian, -1.35 * kDegreesPerRadian);
        p.setPen(QPen(argb(0xFFFFFFFF, rimAlpha), 0.1 * r, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
    });
    const int spotAlpha = body == Body::onyx ? 70 : 55;
    // The offset goes into the centre and not into the shape, so the cached spot stays centred in
    // its image and within the room drawBlurred allows.
    drawBlurred(canvas, centre + QPointF(-0.34 * radius, -0.38 * radius), radius, 0.22,
                QStringLiteral("spot-%1").arg(spotAlpha),
                [spotAlpha](QPainter& p, double r) { fillCircle(p, {}, 0.28 * r, argb(0xFFFFFFFF, spotAlpha)); });
    // The sharp glint needs no blur and is drawn directly. It is an upright ellipse turned by
    // about 34 degrees, and the save and restore keep that turn away from whatever is painted
    // next.
    canvas.save();
    canvas.translate(centre + QPointF(-0.36 * radius, -0.42 * radius));
    canvas.rotate(-0.6 * kDegreesPerRadian); // anticlockwise on screen
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(argb(0xFFFFFFFF, body == Body::pearl ? 235 : 205));
    canvas.drawEllipse(QPointF(), 0.09 * radius, 0.18 * radius);
    canvas.restore();
}

// Loses nothing but time, as the next paint renders again what it needs. It must not run while a
// bead is being drawn, because drawBlurred and _drawBead hold iterators into these tables.
void BeadMaterial::clearCache()
{
    blurCache().clear();
    beadCache().clear();
}
