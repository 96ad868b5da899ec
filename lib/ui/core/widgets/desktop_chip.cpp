/*
 * Paints a small pill with a label, optionally preceded by a dot and a glyph. contentGeometry()
 * works out the horizontal positions from left to right, and both the size hints and paintEvent()
 * build on it, so measuring and drawing agree. Setters that affect the size call updateGeometry()
 * as well as update(); a change of colors only repaints.
 */
#include "ui/core/widgets/desktop_chip.h"

#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/painting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kPadX = 8;
constexpr double kPadY = 3;
constexpr double kDot = 6;
constexpr double kDotGap = 5;
constexpr double kGlyphGap = 3;

} // namespace

DesktopChip::DesktopChip(const QString& label, const QColor& background, const QColor& foreground, QWidget* parent)
    : QWidget(parent)
    , _label(label)
    , _background(background)
    , _foreground(foreground)
{
    setAccessibleName(label);
    // Maximum lets a layout make the chip narrower than its hint but not wider; the label is then
    // shortened when painted.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void DesktopChip::setLabel(const QString& label)
{
    _label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void DesktopChip::setColors(const QColor& background, const QColor& foreground)
{
    _background = background;
    _foreground = foreground;
    update();
}

void DesktopChip::setGlyph(std::optional<Glyph> glyph)
{
    _glyph = std::move(glyph);
    updateGeometry();
    update();
}

void DesktopChip::setDot(bool dot)
{
    _dot = dot;
    updateGeometry();
    update();
}

void DesktopChip::setFontSize(double size)
{
    _fontSize = size;
    updateGeometry();
    update();
}

// With a dot, a glyph and a font size of 11: the dot is at 8, the glyph at 8 + 6 + 5 = 19 and the
// label at 19 + 13 + 3 = 35. With neither, the label starts at 8.
DesktopChip::Geometry DesktopChip::contentGeometry() const
{
    Geometry g;
    double x = kPadX;
    if (_dot) {
        g.dotX = x;
        x += kDot + kDotGap;
    }
    if (_glyph) {
        g.glyphX = x;
        x += _fontSize + 2 + kGlyphGap;
    }
    g.labelX = x;
    return g;
}

QSize DesktopChip::sizeHint() const
{
    // Must be the same font as in paintEvent(), or a chip at its hinted width could cut its label.
    const QFontMetricsF fm(DesktopType::sans(_fontSize, std::nullopt, 600).font());
    const double width = contentGeometry().labelX + fm.horizontalAdvance(_label) + kPadX;
    // The tallest of text, glyph and dot sets the height; parts that are absent count as 0.
    const double height = std::max({fm.height(), _glyph ? _fontSize + 2 : 0.0, _dot ? kDot : 0.0}) + 2 * kPadY;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// Without dot or glyph the minimum width is 8 + 8 + 12 = 28; the height doesn't shrink.
QSize DesktopChip::minimumSizeHint() const
{
    // The label may shrink down to its ellipsis.
    return {static_cast<int>(contentGeometry().labelX + kPadX + 12), sizeHint().height()};
}

void DesktopChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), 999, _background);
    const Geometry g = contentGeometry();
    const double cy = height() / 2.0;
    if (_dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(_foreground);
        p.drawEllipse(QRectF(g.dotX, cy - kDot / 2, kDot, kDot));
    }
    if (_glyph) {
        const double side = _fontSize + 2;
        GlyphIcon::paint(p, QRectF(g.glyphX, cy - side / 2, side, side), *_glyph, GlyphStyle::regular, _foreground);
    }
    const QFont font = DesktopType::sans(_fontSize, std::nullopt, 600).font();
    p.setFont(font);
    p.setPen(_foreground);
    // What is left for the label after the leading parts and the right padding; a label wider than
    // this ends in an ellipsis.
    const double available = width() - g.labelX - kPadX;
    const QString text = QFontMetricsF(font).elidedText(_label, Qt::ElideRight, available);
    // The rectangle is one pixel wider than the width used for eliding, which leaves slack for
    // text that just fits.
    p.drawText(QRectF(g.labelX, 0, available + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}
