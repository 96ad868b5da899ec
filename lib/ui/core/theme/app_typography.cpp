/*
 * Defines the Latin and Arabic text styles. A small builder per script fixes the family and, for
 * Arabic headers, the line height; a macro then generates one accessor per style, each keeping its
 * own constant.
 */
#include "ui/core/theme/app_typography.h"

#include "ui/core/theme/app_fonts.h"

TextStyle AppTypography::_base(int weight, double size, std::optional<double> height, std::optional<double> letterSpacing)
{
    // Without a height or letter spacing the field stays unset, which differs from zero. The label
    // styles pass nullopt for the height just to reach the spacing.
    return TextStyle{AppFonts::poppins, size, weight, height, letterSpacing, {}};
}

// The local static builds the style on the first call and returns the same object afterwards. The
// preprocessor splits arguments at commas inside braces but not inside parentheses, which is why
// the _body expression below is wrapped in an extra pair.
#define VELUNOR_STYLE(owner, name, expr) \
    const TextStyle& owner::name()       \
    {                                    \
        static const TextStyle style = expr; \
        return style;                    \
    }

VELUNOR_STYLE(AppTypography, displayLarge, _base(700, 48, 1.1))
VELUNOR_STYLE(AppTypography, displaySmall, _base(700, 28, 1.2))
VELUNOR_STYLE(AppTypography, headlineLarge, _base(700, 24, 1.25))
VELUNOR_STYLE(AppTypography, headlineMedium, _base(700, 20, 1.3))
VELUNOR_STYLE(AppTypography, headlineSmall, _base(600, 18, 1.35))
VELUNOR_STYLE(AppTypography, titleLarge, _base(600, 17, 1.4))
VELUNOR_STYLE(AppTypography, titleMedium, _base(600, 15, 1.4))
VELUNOR_STYLE(AppTypography, titleSmall, _base(600, 13, 1.4))
VELUNOR_STYLE(AppTypography, bodyMedium, _base(400, 14, 1.5))
VELUNOR_STYLE(AppTypography, bodySmall, _base(400, 12, 1.45))
VELUNOR_STYLE(AppTypography, labelLarge, _base(600, 14, std::nullopt, 0.1))
VELUNOR_STYLE(AppTypography, labelMedium, _base(600, 12, std::nullopt, 0.2))
VELUNOR_STYLE(AppTypography, labelSmall, _base(600, 10, std::nullopt, 0.3))

TextStyle AppArabicTypography::_header(int weight, double size)
{
    return TextStyle{AppFonts::reemKufi, size, weight, 1.6, std::nullopt, {}};
}

VELUNOR_STYLE(AppArabicTypography, displayLarge, _header(700, 56))
VELUNOR_STYLE(AppArabicTypography, displaySmall, _header(600, 32))
VELUNOR_STYLE(AppArabicTypography, headlineLarge, _header(700, 28))
VELUNOR_STYLE(AppArabicTypography, headlineMedium, _header(600, 24))
VELUNOR_STYLE(AppArabicTypography, titleMedium, _header(600, 18))
VELUNOR_STYLE(AppArabicTypography, labelMedium, _header(600, 14))
VELUNOR_STYLE(AppArabicTypography, _body, (TextStyle{AppFonts::amiri, 14, 400, 1.7, std::nullopt, {}}))

#undef VELUNOR_STYLE
