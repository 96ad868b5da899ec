/*
 * Renders SVG icons as single-colour images and paints them in the widget or, through the static
 * functions, on any painter. Glyph and style give a file path, tintedFile() renders that file with
 * a cached renderer and recolours it, and paint() draws the result at the target's pixel ratio.
 * The widget holds only the settings, and each setter asks for a repaint that takes this path
 * again.
 */
#include "ui/core/widgets/glyph_icon.h"

#include "platform/paths/app_paths.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/widgets/theme_binding.h"

#include <QCache>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace {

QString styleName(GlyphStyle style)
{
    switch (style) {
    case GlyphStyle::fill:
        return QStringLiteral("fill");
    case GlyphStyle::duotone:
        return QStringLiteral("duotone");
    case GlyphStyle::regular:
        break;
    }
    return QStringLiteral("regular");
}

} // namespace

GlyphIcon::GlyphIcon(const Glyph& glyph, double size, QWidget* parent)
    : QWidget(parent)
    , _glyph(glyph)
    , _size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new ThemeBinding(this);
}

void GlyphIcon::setGlyph(const Glyph& glyph)
{
    _glyph = glyph;
    update();
}

void GlyphIcon::setIconSize(double size)
{
    _size = size;
    updateGeometry();
    update();
}

void GlyphIcon::setColor(const QColor& color)
{
    _color = color;
    update();
}

void GlyphIcon::setDuotone(bool duotone)
{
    _duotone = duotone;
    update();
}

void GlyphIcon::setFill(bool fill)
{
    _fill = fill;
    update();
}

// Looked up at each paint, so an icon without its own colour follows the palette.
QColor GlyphIcon::effectiveColor() const { return _color.isValid() ? _color : DesktopPalette::of(this).text2; }

QSize GlyphIcon::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(_size));
    return {side, side};
}

GlyphStyle GlyphIcon::styleFor(bool duotone, bool fill)
{
    if (fill)
        return GlyphStyle::fill;
    return duotone ? GlyphStyle::duotone : GlyphStyle::regular;
}

QString GlyphIcon::assetPath(const Glyph& glyph, GlyphStyle style)
{
    return AppPaths::assets() + QStringLiteral("/icons/desktop/") + styleName(style) + QLatin1Char('/') + glyph.name
        + QStringLiteral(".svg");
}

QImage GlyphIcon::tinted(const Glyph& glyph, GlyphStyle style, double size, const QColor& color, double devicePixelRatio)
{
    return tintedFile(assetPath(glyph, style), size, color, devicePixelRatio);
}

QImage GlyphIcon::tintedFile(const QString& path, double size, const QColor& color, double devicePixelRatio)
{
    // Renderers are cheap to keep and costly to parse on every paint.
    static QCache<QString, QSvgRenderer> renderers(128);
    QSvgRenderer* renderer = renderers.object(path);
    if (!renderer) {
        // A missing file is not remembered, so the next call looks for it again.
        if (!QFile::exists(path))
            return {};
        renderer = new QSvgRenderer(path);
        // The cache owns the renderer from here and drops the least recently used beyond 128. Each
        // entry costs 1, so the new one always fits and the pointer stays valid below.
        renderers.insert(path, renderer);
    }
    // Rounded up to whole device pixels: 15.5 at a ratio of 1.5 is 23.25, so 24. The minimum of 1
    // avoids an empty image.
    const int side = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer->render(&p, QRectF(0, 0, side, side));
    // SourceIn keeps the alpha already drawn and replaces the colour, so soft edges and
    // half-transparent parts survive.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    p.end();
    // Set last, since the drawing above counts in device pixels. A 32-pixel image at ratio 2 then
    // covers 16 logical pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void GlyphIcon::paint(QPainter& painter, const QRectF& rect, const Glyph& glyph, GlyphStyle style, const QColor& color)
{
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Only the width of the rectangle counts, as the image is square.
    const QImage image = tinted(glyph, style, rect.width(), color, dpr);
    if (!image.isNull())
        painter.drawImage(rect.topLeft(), image);
}

void GlyphIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF box((width() - _size) / 2, (height() - _size) / 2, _size, _size);
    paint(painter, box, _glyph, style(), effectiveColor());
}
