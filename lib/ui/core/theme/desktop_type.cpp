/*
 * Builds the desktop text styles by filling the TextStyle fields in order: family, size, weight,
 * height, letter spacing, colour. Sizes go in as written, since the global text scale is only
 * applied when TextStyle::font or lineHeight is called.
 */
#include "ui/core/theme/desktop_type.h"

#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"

TextStyle DesktopType::sans(double size, std::optional<double> height, int weight)
{
    return TextStyle{AppFonts::inter, size, weight, height, std::nullopt, {}};
}

// Letter spacing is a negative share of the size: at 40 px it is -0.6 px.
TextStyle DesktopType::serif(double size, double height)
{
    return TextStyle{AppFonts::instrumentSerif, size, 400, height, -0.015 * size, {}};
}

// At the default size 11 the spacing is 1.76 px.
TextStyle DesktopType::eyebrow(double size)
{
    return TextStyle{AppFonts::inter, size, 600, std::nullopt, 0.16 * size, {}};
}

TextStyle DesktopType::numeral(double size, int weight)
{
    return TextStyle{AppFonts::interTabular, size, weight, 1.1, -0.03 * size, {}};
}

TextStyle DesktopType::arabic(double size)
{
    return TextStyle{AppFonts::reemKufi, size, 700, 1.35, std::nullopt, {}};
}

TextStyle DesktopType::arabicDate(double size)
{
    return TextStyle{AppFonts::amiri, size, 400, 1.3, std::nullopt, {}};
}

TextStyle DesktopType::bodySmall() { return _sans(AppTypography::bodySmall()); }

// Size, height, letter spacing and colour carry over from the given style.
TextStyle DesktopType::_sans(const TextStyle& style)
{
    TextStyle copy = style;
    copy.family = AppFonts::inter;
    copy.weight = 400;
    return copy;
}
