#pragma once

#include <QColor>

// The one set of colour rules of the app. Colours are 32-bit ARGB.
//
// Rounding: every interpolated or scaled channel is rounded to the nearest
// integer, halves away from zero (std::lround), then clamped to 0..255.
namespace ColorUtils {

// Opaque white and black, as the colour rules mix them.
inline const QColor white = QColor::fromRgba(0xFFFFFFFFu);
inline const QColor black = QColor::fromRgba(0xFF000000u);

// Channel-wise a + (b − a)·t over alpha, red, green and blue.
QColor lerp(const QColor& a, const QColor& b, double t);

// `color` with its alpha replaced by `alpha` (0..1); red, green, blue kept.
QColor withAlpha(const QColor& color, double alpha);

// WCAG 2.0 relative luminance, 0..1 (alpha ignored).
double luminance(const QColor& color);

// WCAG 2.0 contrast ratio, 1..21.
double contrast(const QColor& a, const QColor& b);

// Black or white, whichever reads on a fill of `background`.
QColor textOn(const QColor& background);

// Six lower-case hexadecimal digits, red green blue (what the native bridges carry).
QString hexRgb(const QColor& color);
// "AARRGGBB" in upper case, for tables and logs.
QString hexArgb(const QColor& color);

} // namespace ColorUtils
