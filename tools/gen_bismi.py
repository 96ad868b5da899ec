#!/usr/bin/env python3
"""Draws the basmala ligature (U+FDFD) of the bundled Amiri Regular into
assets/images/bismi.svg, a single filled path in black on nothing; the splash
screen tints it white.

Inputs: assets/fonts/amiri/Amiri-Regular.ttf (SIL Open Font License 1.1).
Needs fontTools (Debian python3-fonttools); run with the system python3."""
import pathlib

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

ROOT = pathlib.Path(__file__).resolve().parent.parent
FONT = ROOT / "assets" / "fonts" / "amiri" / "Amiri-Regular.ttf"
TARGET = ROOT / "assets" / "images" / "bismi.svg"
MARGIN = 20


def main():
    font = TTFont(FONT)
    glyph_name = font.getBestCmap()[0xFDFD]
    glyphs = font.getGlyphSet()
    bounds = BoundsPen(glyphs)
    glyphs[glyph_name].draw(bounds)
    x_min, y_min, x_max, y_max = bounds.bounds
    width = x_max - x_min + 2 * MARGIN
    height = y_max - y_min + 2 * MARGIN
    pen = SVGPathPen(glyphs)
    # Font units grow upwards; SVG units grow downwards.
    flipped = TransformPen(pen, (1, 0, 0, -1, MARGIN - x_min, y_max + MARGIN))
    glyphs[glyph_name].draw(flipped)
    TARGET.parent.mkdir(parents=True, exist_ok=True)
    TARGET.write_text(
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d" width="%d" height="%d">'
        '<path fill="#000" d="%s"/></svg>\n' % (round(width), round(height), round(width), round(height), pen.getCommands())
    )


if __name__ == "__main__":
    main()
