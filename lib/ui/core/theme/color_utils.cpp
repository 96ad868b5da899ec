/*
 * Implements the colour arithmetic on 8-bit channels: mixing, alpha, luminance, contrast and hex
 * text.
 */
#include "ui/core/theme/color_utils.h"

#include <algorithm>
#include <cmath>

namespace {

int roundChannel(double value)
{
    return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

double linearChannel(int channel)
{
    const double c = channel / 255.0;
    // Undoes the sRGB curve, which is linear near black and a power function above; luminance
    // weights are only valid on linear values.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

namespace ColorUtils {

QColor lerp(const QColor& a, const QColor& b, double t)
{
    const QRgb x = a.rgba();
    const QRgb y = b.rgba();
    auto mix = [t](int from, int to) { return roundChannel(from + (to - from) * t); };
    return QColor::fromRgba(qRgba(mix(qRed(x), qRed(y)), mix(qGreen(x), qGreen(y)),
        mix(qBlue(x), qBlue(y)), mix(qAlpha(x), qAlpha(y))));
}

QColor withAlpha(const QColor& color, double alpha)
{
    const QRgb c = color.rgba();
    return QColor::fromRgba(qRgba(qRed(c), qGreen(c), qBlue(c), roundChannel(std::clamp(alpha, 0.0, 1.0) * 255.0)));
}

double luminance(const QColor& color)
{
    const QRgb c = color.rgba();
    return 0.2126 * linearChannel(qRed(c)) + 0.7152 * linearChannel(qGreen(c)) + 0.0722 * linearChannel(qBlue(c));
}

// Near 0.179 black and white contrast equally with the fill, about 4.58 to 1 each.
QColor textOn(const QColor& background) { return luminance(background) > 0.179 ? black : white; }

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Argument order does not matter. The 0.05 also prevents division by zero: white on black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString hexRgb(const QColor& color)
{
    // Masks off alpha and pads, so 0x0A4D4E keeps its leading zero as "0a4d4e".
    return QStringLiteral("%1").arg(color.rgba() & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

QString hexArgb(const QColor& color)
{
    return QStringLiteral("%1").arg(color.rgba(), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace ColorUtils
