/*
 * Defines the colour themes as one constant list and gives access to them by position, by id and
 * through the widget tree. Each theme is assembled from plain hexadecimal colours, once for light
 * and once for dark, and the list is built on first use. Lookups return references into that list,
 * so a theme is shared and not copied. The single-colour helpers take another path: they ask the
 * provider found from a widget for its current colour set and pick one field from it, so they
 * follow the theme in use and not a particular entry of the list.
 */
#include "ui/core/theme/app_themes.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/color_utils.h"

namespace {

// The literals below are written as 0xRRGGBB, but fromRgba reads the top byte as alpha. Forcing
// that byte to 0xFF turns 0x0A4D4E into 0xFF0A4D4E; without it the alpha would be 0 and every
// colour in the table fully transparent.
QColor rgb(QRgb value) { return QColor::fromRgba(0xFF000000u | value); }

// The status colours are the same in every set.
AppThemeColors makeColors(std::array<QColor, 11> c, std::array<QColor, 2> gradient)
{
    // Purely positional: c[0] to c[10] fill the fields from primary to textTertiary in declaration
    // order, then come success, warning, error and info, then the gradient. Reordering the fields
    // of AppThemeColors would therefore recolour every theme without a compile error. A list with
    // fewer than eleven colours also compiles and leaves invalid QColors at the end, while a
    // longer one is rejected. In the light emerald_teal set, c[0] is 0x0A4D4E, the primary, and
    // c[7] is 0xFFFFFF, the card.
    return AppThemeColors{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10],
        rgb(0x2E7D32), rgb(0xF57F17), rgb(0xC62828), rgb(0x0277BD), gradient};
}

// Position and id both carry meaning here. The first entry is what defaultTheme() returns and so
// the fallback for unknown ids, and the list order is the order of the pickers. Ids must stay
// unique, because lookup stops at the first match and AppTheme equality compares nothing but the
// id. The id "emerald_teal" is also tested literally in DesktopPalette::resolve, so renaming it
// here alone would move that theme from its hand-made desktop palettes to the derived ones.
QList<AppTheme> buildThemes()
{
    // In each entry the light set comes before the dark one. Both have the same type, so swapping
    // them compiles; the backgrounds are the quickest check, 0xFAFAFA against 0x121212 for
    // emerald_teal. Each gradient starts with the primary of its own set, written out a second
    // time, so a changed primary has to be changed in both places. The last three entries are the
    // ones that leave the standard typography track, and only the last two also change the feel.
    return {
        AppTheme{QStringLiteral("emerald_teal"), QStringLiteral("Emerald Teal"), QStringLiteral("Tranquil and spiritual"),
            QStringLiteral("الزمرد"),
            makeColors({rgb(0x0A4D4E), rgb(0x1A6B6D), rgb(0x053334), rgb(0xB8941F), rgb(0xA4BEA9), rgb(0xFAFAFA), rgb(0xF0F4F4), rgb(0xFFFFFF), rgb(0x1A2C29), rgb(0x536662), rgb(0x90A4AE)}, {rgb(0x0A4D4E), rgb(0x11998E)}),
            makeColors({rgb(0x1A6B6D), rgb(0x2A8B8D), rgb(0x0A4D4E), rgb(0xD4AF37), rgb(0xB8941F), rgb(0x121212), rgb(0x1E293B), rgb(0x1E1E1E), rgb(0xF5F5F5), rgb(0xB0BEC5), rgb(0x78909C)}, {rgb(0x1A6B6D), rgb(0x11998E)}),
            AppTypographyTrack::standard, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("midnight_indigo"), QStringLiteral("Midnight Indigo"), QStringLiteral("Perfect for night prayers"),
            QStringLiteral("نيلي منتصف الليل"),
            makeColors({rgb(0x1A237E), rgb(0x3949AB), rgb(0x0D1757), rgb(0xC0C0C0), rgb(0xE8E8E8), rgb(0xF8F9FC), rgb(0xEEF1F8), rgb(0xFFFFFF), rgb(0x1A1A2E), rgb(0x4A4A6A), rgb(0x8888A8)}, {rgb(0x1A237E), rgb(0x3F51B5)}),
            makeColors({rgb(0x5C6BC0), rgb(0x7986CB), rgb(0x3949AB), rgb(0xE8E8E8), rgb(0xC0C0C0), rgb(0x0D0D1A), rgb(0x1A1A2E), rgb(0x16162A), rgb(0xEEEEFF), rgb(0xAAAACC), rgb(0x7777AA)}, {rgb(0x5C6BC0), rgb(0x7986CB)}),
            AppTypographyTrack::standard, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("desert_sand"), QStringLiteral("Desert Sand"), QStringLiteral("Warm and earthy tones"),
            QStringLiteral("رمال الصحراء"),
            makeColors({rgb(0x8B5A2B), rgb(0xAD7A4D), rgb(0x6B4423), rgb(0xD4A574), rgb(0xE8C9A8), rgb(0xFDF8F3), rgb(0xF5EDE4), rgb(0xFFFFFF), rgb(0x3E2723), rgb(0x5D4037), rgb(0x8D6E63)}, {rgb(0x8B5A2B), rgb(0xCD853F)}),
            makeColors({rgb(0xD4A574), rgb(0xE8C9A8), rgb(0xAD7A4D), rgb(0xF5DEB3), rgb(0xD4A574), rgb(0x1A1410), rgb(0x2D2520), rgb(0x241E1A), rgb(0xF5EDE4), rgb(0xCDBDAD), rgb(0x9D8D7D)}, {rgb(0xD4A574), rgb(0xE8C9A8)}),
            AppTypographyTrack::standard, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("ocean_blue"), QStringLiteral("Ocean Blue"), QStringLiteral("Calm and peaceful waves"),
            QStringLiteral("أزرق المحيط"),
            makeColors({rgb(0x006994), rgb(0x0288D1), rgb(0x004D6E), rgb(0x4DD0E1), rgb(0x80DEEA), rgb(0xF5FAFC), rgb(0xE3F2FD), rgb(0xFFFFFF), rgb(0x01579B), rgb(0x0277BD), rgb(0x4FC3F7)}, {rgb(0x006994), rgb(0x0288D1)}),
            makeColors({rgb(0x4FC3F7), rgb(0x81D4FA), rgb(0x29B6F6), rgb(0x80DEEA), rgb(0x4DD0E1), rgb(0x0A1929), rgb(0x132F4C), rgb(0x0F2744), rgb(0xE3F2FD), rgb(0x90CAF9), rgb(0x64B5F6)}, {rgb(0x4FC3F7), rgb(0x81D4FA)}),
            AppTypographyTrack::standard, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("rose_gold"), QStringLiteral("Rose Gold"), QStringLiteral("Elegant and refined"),
            QStringLiteral("ذهب وردي"),
            makeColors({rgb(0xB76E79), rgb(0xD4A5A5), rgb(0x8E4A55), rgb(0xD4AF37), rgb(0xE6C888), rgb(0xFFF8F8), rgb(0xFCF0F0), rgb(0xFFFFFF), rgb(0x4A3032), rgb(0x7A5A5C), rgb(0xAA8A8C)}, {rgb(0xB76E79), rgb(0xD4A5A5)}),
            makeColors({rgb(0xD4A5A5), rgb(0xE8C4C4), rgb(0xB76E79), rgb(0xE6C888), rgb(0xD4AF37), rgb(0x1A1416), rgb(0x2D2426), rgb(0x241C1E), rgb(0xFCF0F0), rgb(0xD4A5A5), rgb(0xAA7A7C)}, {rgb(0xD4A5A5), rgb(0xE8C4C4)}),
            AppTypographyTrack::standard, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("forest_green"), QStringLiteral("Forest Green"), QStringLiteral("Nature and harmony"),
            QStringLiteral("أخضر الغابة"),
            makeColors({rgb(0x2E7D32), rgb(0x4CAF50), rgb(0x1B5E20), rgb(0xA5D6A7), rgb(0xC8E6C9), rgb(0xF5FAF5), rgb(0xE8F5E9), rgb(0xFFFFFF), rgb(0x1B3D1E), rgb(0x4E6B52), rgb(0x81A784)}, {rgb(0x2E7D32), rgb(0x66BB6A)}),
            makeColors({rgb(0x81C784), rgb(0xA5D6A7), rgb(0x66BB6A), rgb(0xC8E6C9), rgb(0xA5D6A7), rgb(0x0F1A10), rgb(0x1A2E1C), rgb(0x152417), rgb(0xE8F5E9), rgb(0xA5D6A7), rgb(0x81C784)}, {rgb(0x81C784), rgb(0xA5D6A7)}),
            AppTypographyTrack::standard, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("royal_purple"), QStringLiteral("Royal Purple"), QStringLiteral("Majestic and noble"),
            QStringLiteral("أرجواني ملكي"),
            makeColors({rgb(0x6A1B9A), rgb(0x8E24AA), rgb(0x4A0072), rgb(0xCE93D8), rgb(0xE1BEE7), rgb(0xFAF5FC), rgb(0xF3E5F5), rgb(0xFFFFFF), rgb(0x2E1A3D), rgb(0x5E4A6D), rgb(0x9E7AAD)}, {rgb(0x6A1B9A), rgb(0xAB47BC)}),
            makeColors({rgb(0xCE93D8), rgb(0xE1BEE7), rgb(0xBA68C8), rgb(0xE1BEE7), rgb(0xCE93D8), rgb(0x150A1A), rgb(0x2A1A30), rgb(0x1F1226), rgb(0xF3E5F5), rgb(0xCE93D8), rgb(0xBA68C8)}, {rgb(0xCE93D8), rgb(0xE1BEE7)}),
            AppTypographyTrack::standard, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("sunset_amber"), QStringLiteral("Sunset Amber"), QStringLiteral("Warm Maghrib vibes"),
            QStringLiteral("كهرمان الغروب"),
            makeColors({rgb(0xE65100), rgb(0xFF8A65), rgb(0xBF360C), rgb(0xFFB74D), rgb(0xFFE0B2), rgb(0xFFFAF5), rgb(0xFFF3E0), rgb(0xFFFFFF), rgb(0x3E2723), rgb(0x6D4C41), rgb(0xA1887F)}, {rgb(0xE65100), rgb(0xFF9800)}),
            makeColors({rgb(0xFFB74D), rgb(0xFFCC80), rgb(0xFFA726), rgb(0xFFE0B2), rgb(0xFFB74D), rgb(0x1A120A), rgb(0x2D1F15), rgb(0x241810), rgb(0xFFF3E0), rgb(0xFFCC80), rgb(0xFFB74D)}, {rgb(0xFFB74D), rgb(0xFFCC80)}),
            AppTypographyTrack::standard, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("slate_gray"), QStringLiteral("Slate Gray"), QStringLiteral("Minimal and modern"),
            QStringLiteral("رمادي أردوازي"),
            makeColors({rgb(0x455A64), rgb(0x607D8B), rgb(0x37474F), rgb(0x90A4AE), rgb(0xB0BEC5), rgb(0xFAFAFA), rgb(0xECEFF1), rgb(0xFFFFFF), rgb(0x263238), rgb(0x546E7A), rgb(0x90A4AE)}, {rgb(0x455A64), rgb(0x78909C)}),
            makeColors({rgb(0x90A4AE), rgb(0xB0BEC5), rgb(0x78909C), rgb(0xB0BEC5), rgb(0x90A4AE), rgb(0x121212), rgb(0x1E1E1E), rgb(0x1A1A1A), rgb(0xECEFF1), rgb(0xB0BEC5), rgb(0x78909C)}, {rgb(0x90A4AE), rgb(0xB0BEC5)}),
            AppTypographyTrack::standard, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("maroon_classic"), QStringLiteral("Maroon Classic"), QStringLiteral("Traditional elegance"),
            QStringLiteral("كستنائي كلاسيكي"),
            makeColors({rgb(0x800020), rgb(0xA52A2A), rgb(0x5C0015), rgb(0xD4AF37), rgb(0xE6C888), rgb(0xFCF8F8), rgb(0xF5EEEE), rgb(0xFFFFFF), rgb(0x2D1A1A), rgb(0x5D4A4A), rgb(0x9D8A8A)}, {rgb(0x800020), rgb(0xA52A2A)}),
            makeColors({rgb(0xCD5C5C), rgb(0xE08080), rgb(0xA52A2A), rgb(0xE6C888), rgb(0xD4AF37), rgb(0x1A1010), rgb(0x2D2020), rgb(0x241818), rgb(0xF5EEEE), rgb(0xD4AAAA), rgb(0xAA8888)}, {rgb(0xCD5C5C), rgb(0xE08080)}),
            AppTypographyTrack::standard, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("emerald_mihrab"), QStringLiteral("Emerald Mihrab"), QStringLiteral("Deep prayer-niche green with kiswah gold"),
            QStringLiteral("المحراب الزمردي"),
            makeColors({rgb(0x0B5D3B), rgb(0x178A55), rgb(0x06402A), rgb(0xC9A227), rgb(0xE3C666), rgb(0xF7FAF7), rgb(0xEAF2EC), rgb(0xFFFFFF), rgb(0x122820), rgb(0x4E6459), rgb(0x8FA69B)}, {rgb(0x0B5D3B), rgb(0x15966B)}),
            makeColors({rgb(0x34B27B), rgb(0x56C494), rgb(0x1B7A55), rgb(0xE3C666), rgb(0xC9A227), rgb(0x0C1512), rgb(0x16241E), rgb(0x111D18), rgb(0xEAF4EE), rgb(0xA9C2B5), rgb(0x6F8C7F)}, {rgb(0x34B27B), rgb(0x56C494)}),
            AppTypographyTrack::modernist, AppFeel{AppFeelRadius::rounded, AppFeelShadow::ambient}},
        AppTheme{QStringLiteral("midnight_kaaba"), QStringLiteral("Midnight Kaaba"), QStringLiteral("Kiswah black embroidered in gold"),
            QStringLiteral("ليل الكعبة"),
            makeColors({rgb(0x1C1C24), rgb(0x3A3A46), rgb(0x0D0D12), rgb(0xC9A227), rgb(0xE6C888), rgb(0xFAF9F6), rgb(0xF0EEE8), rgb(0xFFFFFF), rgb(0x17171C), rgb(0x4E4E58), rgb(0x93939E)}, {rgb(0x1C1C24), rgb(0x3A3A46)}),
            makeColors({rgb(0xD4AF37), rgb(0xE6C888), rgb(0xB8941F), rgb(0xEFE1B0), rgb(0xD4AF37), rgb(0x0A0A0D), rgb(0x16161C), rgb(0x121217), rgb(0xF2F0E8), rgb(0xBDBAAE), rgb(0x807D72)}, {rgb(0xD4AF37), rgb(0xE6C888)}),
            AppTypographyTrack::commissioned, AppFeel{AppFeelRadius::rounded, AppFeelShadow::crisp}},
        AppTheme{QStringLiteral("verse_ink"), QStringLiteral("Verse Ink"), QStringLiteral("Manuscript ink on warm paper"),
            QStringLiteral("حبر الآيات"),
            makeColors({rgb(0x1F2A44), rgb(0x3D4A6B), rgb(0x121A2E), rgb(0x9C3E2E), rgb(0xC46B5A), rgb(0xFBF7EF), rgb(0xF3EDDF), rgb(0xFFFDF8), rgb(0x1E2433), rgb(0x4E566B), rgb(0x9199AA)}, {rgb(0x1F2A44), rgb(0x3D4A6B)}),
            makeColors({rgb(0x93A7D4), rgb(0xB3C2E4), rgb(0x6B80B0), rgb(0xD08770), rgb(0xE0A890), rgb(0x10131C), rgb(0x1B2030), rgb(0x171C29), rgb(0xEDEBE2), rgb(0xAFB6C8), rgb(0x747C90)}, {rgb(0x93A7D4), rgb(0xB3C2E4)}),
            AppTypographyTrack::scholarly, AppFeel{AppFeelRadius::sharp, AppFeelShadow::none}},
    };
}

} // namespace

const QList<AppTheme>& AppThemes::themes()
{
    // A local static is initialised on the first call, and the language makes that safe when
    // several threads arrive at once. The list is constant and never rebuilt, so references to its
    // themes stay good until static objects are destroyed at exit.
    static const QList<AppTheme> list = buildThemes();
    return list;
}

// Relies on the list not being empty, since front() has no result for an empty one. With the
// present order this is emerald_teal.
const AppTheme& AppThemes::defaultTheme() { return themes().front(); }

// The comparison is case-sensitive and the id is not trimmed: "ocean_blue" finds its theme,
// "Ocean_Blue" does not. A caller that must know whether the id was recognised has to compare it
// with the id of the returned theme, because the fallback looks like any other result.
const AppTheme& AppThemes::getThemeById(const QString& id)
{
    for (const AppTheme& theme : themes())
        if (theme.id == id)
            return theme;
    // An empty id ends up here as well, since no theme has one.
    return defaultTheme();
}

// The set comes back by value, so the caller keeps the colours it read even if the theme changes
// afterwards. Each getter below repeats the provider lookup and copies a whole set to return one
// colour; code that needs several can call this once and read the fields, which also guarantees
// they belong to the same set.
AppThemeColors ThemeColors::_getColors(const QWidget* context) { return ThemeProvider::of(context)->colors(); }
QColor ThemeColors::getPrimary(const QWidget* context) { return _getColors(context).primary; }
QColor ThemeColors::getBackground(const QWidget* context) { return _getColors(context).background; }
QColor ThemeColors::getBackgroundCard(const QWidget* context) { return _getColors(context).backgroundCard; }
QColor ThemeColors::getTextPrimary(const QWidget* context) { return _getColors(context).textPrimary; }
QColor ThemeColors::getTextSecondary(const QWidget* context) { return _getColors(context).textSecondary; }
QColor ThemeColors::getTextTertiary(const QWidget* context) { return _getColors(context).textTertiary; }
QColor ThemeColors::getError(const QWidget* context) { return _getColors(context).error; }
QColor ThemeColors::getPrimaryWithOpacity(const QWidget* context)
{
    // The alpha is replaced, not multiplied, so it does not depend on the alpha the primary had.
    // 0.1 of 255 is 25.5, which rounds up to 26: the light emerald_teal primary 0xFF0A4D4E becomes
    // 0x1A0A4D4E.
    return AppColors::withOpacity(getPrimary(context), 0.1);
}

// Forwards to ColorUtils so that these tints and the desktop palette share one clamping and
// rounding rule. An opacity of 1.5 counts as 1 and a negative one as 0.
QColor AppColors::withOpacity(const QColor& color, double opacity) { return ColorUtils::withAlpha(color, opacity); }
