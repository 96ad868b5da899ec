/*
 * Checks the desktop palette from three sides: a golden table fixes the resolved colours, the
 * colour arithmetic is tested on its own, and the rules that choose a colour are tested at their
 * thresholds. Data runs from a theme's light or dark set through DesktopPalette::resolve to 17
 * roles, and from there through DesktopDesign::palette into the general AppThemeColors. Many
 * expected values are rebuilt with ColorUtils, so a change in its rounding shows up across the
 * tests. A deliberate change to a palette rule needs new golden rows as well as new rule tests.
 */
#include "lib/design/design_test_support.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/features/desktop/desktop_design.h"

#include <gtest/gtest.h>

namespace {

// Every role of every theme, light and dark, as AARRGGBB in field order
// (base … negative). Computed by an independent model of the palette rules
// with channel rounding to nearest, halves up.
struct GoldenRow {
    // Looked up with getThemeById and also passed to resolve, where "emerald_teal" selects rules
    // of its own.
    const char* themeId;
    bool isDark;
    // Position carries the meaning: entry i is compared with rolesOf()[i] and reported under
    // kRoleNames[i].
    std::array<const char*, 17> roles;
};

// Themes come in pairs, light row first. The alpha digits can be checked by hand: positiveSoft is
// 12 % in light rows (30.6 → 31 = 1F) and 16 % in dark ones (40.8 → 41 = 29). Apart from
// emerald_teal dark, positive and positiveStrong are equal within a row.
const GoldenRow kGolden[] = {
    {"emerald_teal", false, {"FFF4F1E9", "FFECE8DD", "FFFFFFFF", "FFFAF8F3", "0F16201B", "1416201B", "2916201B", "FF16201B", "FF56635B", "FF6F7A72", "FF8A6528", "1A9C7433", "FFFFFFFF", "FF0A4D4E", "FF0A4D4E", "1F0A4D4E", "FF9C3F35"}},
    {"emerald_teal", true, {"FF0B110F", "FF0E1512", "FF131C18", "FF1A2520", "0FFFFFFF", "12FFFFFF", "24FFFFFF", "FFEEF2EC", "FFA3B0A8", "FF7A8880", "FFE3C07E", "1AE3C07E", "FF0B110F", "FF5A9496", "FFA4C4C5", "295A9496", "FFF0A79B"}},
    {"midnight_indigo", false, {"FFF8F9FC", "FFEEF1F8", "FFFFFFFF", "FFF4F4F9", "1A1A237E", "141A1A2E", "291A1A2E", "FF1A1A2E", "FF4A4A6A", "FF8888A8", "FF737373", "1A737373", "FFFFFFFF", "FF1A237E", "FF1A237E", "1F1A237E", "FFC62828"}},
    {"midnight_indigo", true, {"FF0D0D1A", "FF1A1A2E", "FF16162A", "FF1E203C", "2E5C6BC0", "1CEEEEFF", "38EEEEFF", "FFEEEEFF", "FFAAAACC", "FF7777AA", "FFE8E8E8", "29E8E8E8", "FF000000", "FF7481C9", "FF7481C9", "297481C9", "FFD45E5E"}},
    {"desert_sand", false, {"FFFDF8F3", "FFF5EDE4", "FFFFFFFF", "FFF9F7F4", "1A8B5A2B", "143E2723", "293E2723", "FF3E2723", "FF5D4037", "FF8D6E63", "FF8A6B4B", "1A8A6B4B", "FFFFFFFF", "FF8B5A2B", "FF8B5A2B", "1F8B5A2B", "FFC62828"}},
    {"desert_sand", true, {"FF1A1410", "FF2D2520", "FF241E1A", "FF392E25", "2ED4A574", "1CF5EDE4", "38F5EDE4", "FFF5EDE4", "FFCDBDAD", "FF9D8D7D", "FFF5DEB3", "29F5DEB3", "FF000000", "FFD4A574", "FFD4A574", "29D4A574", "FFD76969"}},
    {"ocean_blue", false, {"FFF5FAFC", "FFE3F2FD", "FFFFFFFF", "FFF2F8FA", "1A006994", "1401579B", "2901579B", "FF01579B", "FF0277BD", "FF4FC3F7", "FF2E7D87", "1A2E7D87", "FFFFFFFF", "FF006994", "FF006994", "1F006994", "FFC62828"}},
    {"ocean_blue", true, {"FF0A1929", "FF132F4C", "FF0F2744", "FF173A59", "2E4FC3F7", "1CE3F2FD", "38E3F2FD", "FFE3F2FD", "FF90CAF9", "FF64B5F6", "FF80DEEA", "2980DEEA", "FF000000", "FF4FC3F7", "FF4FC3F7", "294FC3F7", "FFDA7373"}},
    {"rose_gold", false, {"FFFFF8F8", "FFFCF0F0", "FFFFFFFF", "FFFBF8F8", "1AB76E79", "144A3032", "294A3032", "FF4A3032", "FF7A5A5C", "FFAA8A8C", "FF8A7224", "1A8A7224", "FFFFFFFF", "FFA5636D", "FFA5636D", "1FA5636D", "FFC62828"}},
    {"rose_gold", true, {"FF1A1416", "FF2D2426", "FF241C1E", "FF392C2E", "2ED4A5A5", "1CFCF0F0", "38FCF0F0", "FFFCF0F0", "FFD4A5A5", "FFAA7A7C", "FFE6C888", "29E6C888", "FF000000", "FFD4A5A5", "FFD4A5A5", "29D4A5A5", "FFD76969"}},
    {"forest_green", false, {"FFF5FAF5", "FFE8F5E9", "FFFFFFFF", "FFF5F9F5", "1A2E7D32", "141B3D1E", "291B3D1E", "FF1B3D1E", "FF4E6B52", "FF81A784", "FF5B765C", "1A5B765C", "FFFFFFFF", "FF2E7D32", "FF2E7D32", "1F2E7D32", "FFC62828"}},
    {"forest_green", true, {"FF0F1A10", "FF1A2E1C", "FF152417", "FF223824", "2E81C784", "1CE8F5E9", "38E8F5E9", "FFE8F5E9", "FFA5D6A7", "FF81C784", "FFC8E6C9", "29C8E6C9", "FF000000", "FF81C784", "FF81C784", "2981C784", "FFD76969"}},
    {"royal_purple", false, {"FFFAF5FC", "FFF3E5F5", "FFFFFFFF", "FFF8F4FA", "1A6A1B9A", "142E1A3D", "292E1A3D", "FF2E1A3D", "FF5E4A6D", "FF9E7AAD", "FF906797", "1A906797", "FFFFFFFF", "FF6A1B9A", "FF6A1B9A", "1F6A1B9A", "FFC62828"}},
    {"royal_purple", true, {"FF150A1A", "FF2A1A30", "FF1F1226", "FF34213B", "2ECE93D8", "1CF3E5F5", "38F3E5F5", "FFF3E5F5", "FFCE93D8", "FFBA68C8", "FFE1BEE7", "29E1BEE7", "FF000000", "FFCE93D8", "FFCE93D8", "29CE93D8", "FFD45E5E"}},
    {"sunset_amber", false, {"FFFFFAF5", "FFFFF3E0", "FFFFFFFF", "FFFEF6F2", "1AE65100", "143E2723", "293E2723", "FF3E2723", "FF6D4C41", "FFA1887F", "FF996E2E", "1A996E2E", "FF000000", "FFCF4900", "FFCF4900", "1FCF4900", "FFC62828"}},
    {"sunset_amber", true, {"FF1A120A", "FF2D1F15", "FF241810", "FF3E2B17", "2EFFB74D", "1CFFF3E0", "38FFF3E0", "FFFFF3E0", "FFFFCC80", "FFFFB74D", "FFFFE0B2", "29FFE0B2", "FF000000", "FFFFB74D", "FFFFB74D", "29FFB74D", "FFD45E5E"}},
    {"slate_gray", false, {"FFFAFAFA", "FFECEFF1", "FFFFFFFF", "FFF6F7F7", "1A455A64", "14263238", "29263238", "FF263238", "FF546E7A", "FF90A4AE", "FF65737A", "1A65737A", "FFFFFFFF", "FF455A64", "FF455A64", "1F455A64", "FFC62828"}},
    {"slate_gray", true, {"FF121212", "FF1E1E1E", "FF1A1A1A", "FF282B2C", "2E90A4AE", "1CECEFF1", "38ECEFF1", "FFECEFF1", "FFB0BEC5", "FF78909C", "FFB0BEC5", "29B0BEC5", "FF000000", "FF90A4AE", "FF90A4AE", "2990A4AE", "FFD45E5E"}},
    {"maroon_classic", false, {"FFFCF8F8", "FFF5EEEE", "FFFFFFFF", "FFF9F2F4", "1A800020", "142D1A1A", "292D1A1A", "FF2D1A1A", "FF5D4A4A", "FF9D8A8A", "FF8A7224", "1A8A7224", "FFFFFFFF", "FF800020", "FF800020", "1F800020", "FFC62828"}},
    {"maroon_classic", true, {"FF1A1010", "FF2D2020", "FF241818", "FF382020", "2ECD5C5C", "1CF5EEEE", "38F5EEEE", "FFF5EEEE", "FFD4AAAA", "FFAA8888", "FFE6C888", "29E6C888", "FF000000", "FFD06464", "FFD06464", "29D06464", "FFD45E5E"}},
    {"emerald_mihrab", false, {"FFF7FAF7", "FFEAF2EC", "FFFFFFFF", "FFF3F7F5", "1A0B5D3B", "14122820", "29122820", "FF122820", "FF4E6459", "FF8FA69B", "FF8D711B", "1A8D711B", "FFFFFFFF", "FF0B5D3B", "FF0B5D3B", "1F0B5D3B", "FFC62828"}},
    {"emerald_mihrab", true, {"FF0C1512", "FF16241E", "FF111D18", "FF152F24", "2E34B27B", "1CEAF4EE", "38EAF4EE", "FFEAF4EE", "FFA9C2B5", "FF6F8C7F", "FFE3C666", "29E3C666", "FF000000", "FF34B27B", "FF34B27B", "2934B27B", "FFD45E5E"}},
    {"midnight_kaaba", false, {"FFFAF9F6", "FFF0EEE8", "FFFFFFFF", "FFF4F4F4", "1A1C1C24", "1417171C", "2917171C", "FF17171C", "FF4E4E58", "FF93939E", "FF8D711B", "1A8D711B", "FFFFFFFF", "FF1C1C24", "FF1C1C24", "1F1C1C24", "FFC62828"}},
    {"midnight_kaaba", true, {"FF0A0A0D", "FF16161C", "FF121217", "FF29251B", "2ED4AF37", "1CF2F0E8", "38F2F0E8", "FFF2F0E8", "FFBDBAAE", "FF807D72", "FFEFE1B0", "29EFE1B0", "FF000000", "FFD4AF37", "FFD4AF37", "29D4AF37", "FFD15353"}},
    {"verse_ink", false, {"FFFBF7EF", "FFF3EDDF", "FFFFFDF8", "FFF4F2EF", "1A1F2A44", "141E2433", "291E2433", "FF1E2433", "FF4E566B", "FF9199AA", "FF9C3E2E", "1A9C3E2E", "FFFFFFFF", "FF1F2A44", "FF1F2A44", "1F1F2A44", "FFC62828"}},
    {"verse_ink", true, {"FF10131C", "FF1B2030", "FF171C29", "FF262D3E", "2E93A7D4", "1CEDEBE2", "38EDEBE2", "FFEDEBE2", "FFAFB6C8", "FF747C90", "FFD08770", "29D08770", "FF000000", "FF93A7D4", "FF93A7D4", "2993A7D4", "FFD45E5E"}},
};

// Flattens the palette so that the golden test can walk it by index. The order must stay that of
// GoldenRow::roles; two swapped entries would compare a right colour with the wrong expectation.
std::array<QColor, 17> rolesOf(const DesktopPalette& p)
{
    // The same 17 positions are named in kRoleNames, so a new role has to be added in both lists
    // and in all golden rows.
    return {p.base, p.sidebar, p.card, p.raised, p.fill, p.line, p.lineStrong, p.text, p.text2, p.text3, p.highlight,
        p.highlightSoft, p.onHighlight, p.positive, p.positiveStrong, p.positiveSoft, p.negative};
}

// Used for failure messages, indexed by the same i as the roles, so it needs at least as many
// entries as rolesOf returns.
const char* const kRoleNames[] = {"base", "sidebar", "card", "raised", "fill", "line", "lineStrong", "text", "text2",
    "text3", "highlight", "highlightSoft", "onHighlight", "positive", "positiveStrong", "positiveSoft", "negative"};

} // namespace

TEST(DesktopPaletteGolden, EveryThemeBrightnessAndRole)
{
    // 13 themes times two brightnesses. The loop sees just the rows that are present, so without
    // this count a deleted row would go unnoticed.
    ASSERT_EQ(std::size(kGolden), 26u);
    for (const GoldenRow& row : kGolden) {
        const AppTheme& theme = AppThemes::getThemeById(QString::fromLatin1(row.themeId));
        // Stops the test if the lookup answers with another theme; going on would report up to 17
        // colour mismatches that hide the real cause.
        ASSERT_EQ(theme.id, QLatin1String(row.themeId));
        // The flag and the colour set are separate arguments and have to agree: resolve is given
        // the dark set together with true, the light set with false.
        const DesktopPalette palette = DesktopPalette::resolve(row.isDark, row.isDark ? theme.dark : theme.light, theme.id);
        EXPECT_EQ(palette.isDark, row.isDark) << row.themeId;
        const auto roles = rolesOf(palette);
        // Comparing as text makes a failure print both colours in the notation of the table. The
        // comparison is case-sensitive, so the table must keep its upper-case digits.
        for (size_t i = 0; i < roles.size(); ++i)
            EXPECT_EQ(ColorUtils::hexArgb(roles[i]), QLatin1String(row.roles[i]))
                << row.themeId << (row.isDark ? " dark " : " light ") << kRoleNames[i];
    }
}

// Alpha is interpolated like the colour channels, which the two rows starting from 0x00000000
// show: t = 0 returns the first colour whole and t = 1 the second.
TEST(ColorUtils, LerpRoundsEachChannelToNearestHalfUp)
{
    struct Case {
        QRgb from, to;
        double t;
        QRgb expected;
    };
    // In the slate row 144, 164 and 174 each keep 70 % and round to 101, 115 and 122, which is 65
    // 73 7A. The same colour is the light highlight of slate_gray in the golden table.
    const Case cases[] = {
        {0xFF000000, 0xFFFFFFFF, 0.5, 0xFF808080}, // 127.5 rounds up
        {0xFF90A4AE, 0xFF000000, 0.3, 0xFF65737A}, // 100.8, 114.8, 121.8
        {0xFF000000, 0xFF030303, 0.5, 0xFF020202}, // 1.5 rounds up
        {0x00000000, 0xFFFFFFFF, 0.0, 0x00000000},
        {0x00000000, 0xFFFFFFFF, 1.0, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorUtils::lerp(argb(c.from), argb(c.to), c.t).rgba(), c.expected)
            << std::hex << c.from << " → " << c.to << " at " << c.t;
    }
    // 0x1A + (0xFF − 0x1A)·0.28 = 26 + 64.12 → 90; 107 + 41.44 → 148; 109 + 40.88 → 150.
    EXPECT_EQ(ColorUtils::lerp(argb(0xFF1A6B6D), argb(0xFFFFFFFF), 0.28).rgba(), 0xFF5A9496u);
}

// The fraction sets the alpha and does not scale the old one: 0x80 at 0.1 becomes 1A, where
// multiplying would have given 0D.
TEST(ColorUtils, AlphaReplacesOnlyTheAlphaChannel)
{
    EXPECT_EQ(ColorUtils::withAlpha(argb(0x800A4D4E), 0.1).rgba(), 0x1A0A4D4Eu); // 25.5 → 26
    // A fully transparent result still carries its colour channels, so a later withAlpha can bring
    // the colour back, as the next check does.
    EXPECT_EQ(ColorUtils::withAlpha(argb(0xFF123456), 0.0).rgba(), 0x00123456u);
    EXPECT_EQ(ColorUtils::withAlpha(argb(0x00123456), 1.0).rgba(), 0xFF123456u);
    // Fractions above 1 are clamped; 1.7 · 255 = 433.5 would not fit into a channel.
    EXPECT_EQ(ColorUtils::withAlpha(argb(0xFF123456), 1.7).rgba(), 0xFF123456u);
    // hexRgb drops the alpha and writes lower-case digits without a leading #, unlike hexArgb with
    // its eight upper-case digits.
    EXPECT_EQ(ColorUtils::hexRgb(argb(0xFF0A4D4E)), QStringLiteral("0a4d4e"));
}

// The palette rules compare these luminances with fixed limits such as 0.18, so an error here
// would move colours across a limit and change whole roles.
TEST(ColorUtils, LuminanceAndContrastFollowWcag)
{
    EXPECT_DOUBLE_EQ(ColorUtils::luminance(argb(0xFF000000)), 0.0);
    EXPECT_DOUBLE_EQ(ColorUtils::luminance(argb(0xFFFFFFFF)), 1.0);
    EXPECT_NEAR(ColorUtils::luminance(argb(0xFF1A6B6D)), 0.118, 0.001);
    EXPECT_NEAR(ColorUtils::luminance(argb(0xFF0A4D4E)), 0.059, 0.001);
    // (1.0 + 0.05) / (0.0 + 0.05) = 21. The swapped call gives the same, so callers need not know
    // which of the two colours is lighter.
    EXPECT_DOUBLE_EQ(ColorUtils::contrast(argb(0xFF000000), argb(0xFFFFFFFF)), 21.0);
    EXPECT_DOUBLE_EQ(ColorUtils::contrast(argb(0xFFFFFFFF), argb(0xFF000000)), 21.0);
}

// Both functions switch at 0.18 but treat equality differently, so the exact value is tested for
// each. Either choice reads there: black gives 0.23 / 0.05 = 4.6 and white 1.05 / 0.23 ≈ 4.57,
// both above the 4.5 that _reads asks for.
TEST(DesktopPaletteRules, ThresholdsOnTheirBoundaries)
{
    // Target: black at ≥ 0.18; content on the highlight: black only at > 0.18.
    EXPECT_EQ(DesktopPalette::_readableTarget(0.18).rgba(), 0xFF000000u);
    EXPECT_EQ(DesktopPalette::_readableTarget(0.1799999).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(DesktopPalette::_contentOn(0.18).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(DesktopPalette::_contentOn(0.1800001).rgba(), 0xFF000000u);
    // A contrast of exactly 4.5 reads.
    EXPECT_TRUE(DesktopPalette::_reads(4.5));
    EXPECT_FALSE(DesktopPalette::_reads(4.4999999));
}

// _readableOn moves the colour in steps of 5 % towards black or white, as the background's
// luminance decides, and returns the first step that reads. In the golden table sunset_amber light
// shows a short walk: E65100 becomes CF4900 after two steps, 10 % towards black.
TEST(DesktopPaletteRules, ReadableOnWalksTowardsTheTarget)
{
    // Already readable: unchanged (step 0).
    EXPECT_EQ(DesktopPalette::_readableOn(argb(0xFF455A64), argb(0xFFFFFFFF)).rgba(), 0xFF455A64u);
    // Slate accent on white first reads at step 6, 30 % of the way to black.
    EXPECT_EQ(DesktopPalette::_readableOn(argb(0xFF90A4AE), argb(0xFFFFFFFF)),
        ColorUtils::lerp(argb(0xFF90A4AE), argb(0xFF000000), 0.3));
    // Step 5 must still fail, or the walk would have gone further than needed: 25 % towards black
    // gives 6C7B83 with a contrast of about 4.4 on white, while 30 % gives about 4.9.
    EXPECT_LT(ColorUtils::contrast(ColorUtils::lerp(argb(0xFF90A4AE), argb(0xFF000000), 0.25), argb(0xFFFFFFFF)), 4.5);
    // The pure target always reads: white on the darkest background just under 0.18, black on 0.18.
    for (QRgb background : {0xFF767676u, 0xFF777777u, 0xFF808080u, 0xFF000000u, 0xFFFFFFFFu}) {
        // The background itself is the worst starting colour, with a contrast of 1, so the result
        // has to come from the walk.
        const QColor result = DesktopPalette::_readableOn(argb(background), argb(background));
        EXPECT_GE(ColorUtils::contrast(result, argb(background)), 4.5) << std::hex << background;
    }
}

// emerald_teal has fixed colours for most roles, so three fields of the set are replaced by
// glaring values and the whole palettes compared: a single role that picked one of them up would
// make them differ.
TEST(DesktopPaletteRules, EmeraldTealUsesOnlyThePrimaryOfTheSet)
{
    AppThemeColors odd = AppThemes::defaultTheme().dark;
    odd.background = argb(0xFFFF0000);
    odd.accent = argb(0xFF00FF00);
    odd.error = argb(0xFF0000FF);
    EXPECT_EQ(DesktopPalette::resolve(true, odd, QStringLiteral("emerald_teal")),
        DesktopPalette::resolve(true, AppThemes::defaultTheme().dark, QStringLiteral("emerald_teal")));
    // Dark primary 0xFF1A6B6D is under 0.2 luminance, so it is lightened 28 %.
    const DesktopPalette dark = DesktopPalette::resolve(true, AppThemes::defaultTheme().dark, QStringLiteral("emerald_teal"));
    EXPECT_EQ(dark.positive, ColorUtils::lerp(argb(0xFF1A6B6D), argb(0xFFFFFFFF), 0.28));
    // The strong variant starts from the lightened positive, not from the raw primary: 5A9496
    // moves 45 % towards white, 90 + 165 · 0.45 = 164.25 → A4, and ends as the A4C4C5 of the
    // golden row.
    EXPECT_EQ(dark.positiveStrong, ColorUtils::lerp(dark.positive, argb(0xFFFFFFFF), 0.45));
    // A bright primary on the light side is darkened 35 %.
    AppThemeColors bright = AppThemes::defaultTheme().light;
    // Yellow has a luminance of about 0.93, far above any limit for a light palette; 255 · 0.65 =
    // 165.75 rounds to 166, so the result is A6A600.
    bright.primary = argb(0xFFFFFF00);
    EXPECT_EQ(DesktopPalette::resolve(false, bright, QStringLiteral("emerald_teal")).positive,
        ColorUtils::lerp(argb(0xFFFFFF00), argb(0xFF000000), 0.35));
}

// Raised and fill are tints and take the theme's primary as it is, while positive may be moved
// until it reads. The light row of sunset_amber shows both: its fill keeps E65100 but its positive
// is CF4900.
TEST(DesktopPaletteRules, DerivedPaletteKeepsRawPrimaryForRaisedAndFill)
{
    const AppTheme& slate = AppThemes::getThemeById(QStringLiteral("slate_gray"));
    const DesktopPalette p = DesktopPalette::resolve(false, slate.light, slate.id);
    // White moves 5 % towards 455A64: 245.7, 246.75 and 247.25 round to F6F7F7, the raised colour
    // of the golden row.
    EXPECT_EQ(p.raised, ColorUtils::lerp(argb(0xFFFFFFFF), slate.light.primary, 0.05));
    EXPECT_EQ(p.fill, ColorUtils::withAlpha(slate.light.primary, 0.10));
    const AppTheme& amber = AppThemes::getThemeById(QStringLiteral("sunset_amber"));
    const DesktopPalette d = DesktopPalette::resolve(true, amber.dark, amber.id);
    // Accent and primary of this dark set read without any step, so both arrive unchanged.
    EXPECT_EQ(d.highlight, amber.dark.accent);
    EXPECT_EQ(d.positive, amber.dark.primary);
    // The red of the light palettes is too dark here and is lightened until it reads. The golden
    // row has D45E5E, which is C62828 moved 25 % towards white: 198 + 14.25 → 212 and 40 + 53.75 →
    // 94.
    EXPECT_NE(d.negative, argb(0xFFC62828));
    EXPECT_GT(ColorUtils::luminance(d.negative), ColorUtils::luminance(argb(0xFFC62828)));
}

// DesktopDesign::palette translates the roles into the fields that general widgets read. Running
// over all themes and both brightnesses shows that the mapping has no exception for a theme.
TEST(DesktopDesign, PaletteAsThemeColors)
{
    for (const AppTheme& theme : AppThemes::themes()) {
        for (bool dark : {false, true}) {
            const DesktopPalette r = DesktopPalette::resolve(dark, dark ? theme.dark : theme.light, theme.id);
            const AppThemeColors c = DesktopDesign::palette(dark, dark ? theme.dark : theme.light, theme.id);
            EXPECT_EQ(c.primary, r.positive);
            // The lighter and darker primaries are derived from the resolved positive, so they
            // follow it when it was moved for contrast.
            EXPECT_EQ(c.primaryLight, ColorUtils::lerp(r.positive, argb(0xFFFFFFFF), 0.3));
            EXPECT_EQ(c.primaryDark, ColorUtils::lerp(r.positive, argb(0xFF000000), 0.3));
            EXPECT_EQ(c.accent, r.highlight);
            EXPECT_EQ(c.accentSecondary, r.highlightSoft);
            EXPECT_EQ(c.background, r.base);
            // Surface is the sidebar colour; the card colour goes to backgroundCard.
            EXPECT_EQ(c.surface, r.sidebar);
            EXPECT_EQ(c.backgroundCard, r.card);
            EXPECT_EQ(c.textPrimary, r.text);
            EXPECT_EQ(c.textSecondary, r.text2);
            EXPECT_EQ(c.textTertiary, r.text3);
            // Success, warning and info are the same constants for all themes and both
            // brightnesses, whereas error follows the resolved negative.
            EXPECT_EQ(c.success.rgba(), 0xFF2E7D32u);
            EXPECT_EQ(c.warning.rgba(), 0xFFF57F17u);
            EXPECT_EQ(c.error, r.negative);
            EXPECT_EQ(c.info.rgba(), 0xFF0277BDu);
            // Both stops are the same colour, so a gradient painted from them looks flat.
            EXPECT_EQ(c.gradient[0], r.positive);
            EXPECT_EQ(c.gradient[1], r.positive);
        }
    }
}
