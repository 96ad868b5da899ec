#pragma once

// The desktop design kit: palette, type, the theme provider of the desktop
// build and the building blocks the desktop sections are made of.
#include "providers/theme_provider.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_card.h"
#include "ui/core/widgets/desktop_chip.h"
#include "ui/core/widgets/desktop_page.h"
#include "ui/core/widgets/desktop_segmented.h"
#include "ui/core/widgets/glyph_icon.h"

class DesktopDesign {
public:
    // A resolved desktop palette re-expressed as a theme colour set, so
    // phone-style views follow the desktop palette too.
    static AppThemeColors palette(bool isDark, const AppThemeColors& colors, const QString& themeId);
};

// The provider the desktop UI root creates: `colors` answers the desktop-derived set.
class DesktopThemeProvider final : public ThemeProvider {
    Q_OBJECT
public:
    using ThemeProvider::ThemeProvider;
    AppThemeColors colors() const override;
};
