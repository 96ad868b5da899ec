/*
 * Turns a resolved DesktopPalette into an AppThemeColors set, which the desktop provider returns
 * from colors() after feeding in the base provider's own colours.
 */
#include "ui/features/desktop/desktop_design.h"

#include "ui/core/theme/color_utils.h"

AppThemeColors DesktopDesign::palette(bool isDark, const AppThemeColors& colors, const QString& themeId)
{
    const DesktopPalette r = DesktopPalette::resolve(isDark, colors, themeId);
    const QColor white = QColor::fromRgba(0xFFFFFFFFu);
    const QColor black = QColor::fromRgba(0xFF000000u);
    // Filled by position, so the order must match the fields of AppThemeColors; two swapped
    // colours would still compile.
    return AppThemeColors{
        r.positive,
        ColorUtils::lerp(r.positive, white, 0.3),
        ColorUtils::lerp(r.positive, black, 0.3),
        r.highlight,
        r.highlightSoft,
        r.base,
        r.sidebar,
        r.card,
        r.text,
        r.text2,
        r.text3,
        QColor::fromRgba(0xFF2E7D32u),
        QColor::fromRgba(0xFFF57F17u),
        r.negative,
        QColor::fromRgba(0xFF0277BDu),
        {r.positive, r.positive},
    };
}

AppThemeColors DesktopThemeProvider::colors() const
{
    // The qualified call is needed: plain colors() would enter this override again without end.
    return DesktopDesign::palette(isDarkMode(), ThemeProvider::colors(), effectiveTheme().id);
}
