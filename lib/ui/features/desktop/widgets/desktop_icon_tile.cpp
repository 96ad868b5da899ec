/*
 * Paints a fixed-size rounded tile with a centred duotone glyph, reading the palette at each paint
 * so that no colour is stored.
 */
#include "ui/features/desktop/widgets/desktop_icon_tile.h"

#include "ui/core/theme/desktop_palette.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/theme_binding.h"

#include <QPainter>

DesktopIconTile::DesktopIconTile(Glyph glyph, QWidget* parent)
    : QWidget(parent)
    , _glyph(std::move(glyph))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(side, side);
    new ThemeBinding(this);
}

QSize DesktopIconTile::sizeHint() const { return {side, side}; }

void DesktopIconTile::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), cornerRadius, palette.fill);
    // The margin is (34 - 20) / 2 = 7, so the glyph spans 7 to 27 both ways.
    const QRectF glyphRect((side - glyphSize) / 2, (side - glyphSize) / 2, glyphSize, glyphSize);
    GlyphIcon::paint(p, glyphRect, _glyph, GlyphStyle::duotone, palette.text2);
}
