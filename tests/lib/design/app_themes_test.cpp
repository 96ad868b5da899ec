/*
 * Pins down the theme table: its order and ids, the lookup by id, the colours shared between
 * themes and a few values of single themes. Colours are compared as 0xAARRGGBB numbers, so a wrong
 * alpha fails as well. A new or reordered theme needs the expected list and the count here changed
 * with it.
 */
#include "ui/core/theme/app_themes.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(AppThemes, ListInPickerOrderWithUniqueIds)
{
    const QStringList expected = {"emerald_teal", "midnight_indigo", "desert_sand", "ocean_blue", "rose_gold",
        "forest_green", "royal_purple", "sunset_amber", "slate_gray", "maroon_classic", "emerald_mihrab",
        "midnight_kaaba", "verse_ink"};
    QStringList ids;
    for (const AppTheme& theme : AppThemes::themes())
        ids << theme.id;
    EXPECT_EQ(ids, expected);
    // The comparison above fixes the order; putting the ids in a set proves that no id occurs
    // twice, since a duplicate would leave fewer than 13.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 13);
    EXPECT_EQ(AppThemes::themes().front().name, QStringLiteral("Emerald Teal"));
    EXPECT_EQ(AppThemes::themes().back().name, QStringLiteral("Verse Ink"));
    EXPECT_EQ(AppThemes::themes().back().description, QStringLiteral("Manuscript ink on warm paper"));
}

// The id must match exactly: other capitals, a leading space or an empty string all lead to the
// default theme instead of an error, so callers get a usable theme for a stored id that no longer
// exists.
TEST(AppThemes, LookUpByExactIdFallsBackToEmeraldTeal)
{
    const struct {
        const char* id;
        const char* expected;
    } cases[] = {
        {"verse_ink", "verse_ink"},
        {"midnight_kaaba", "midnight_kaaba"},
        {"Verse_Ink", "emerald_teal"},
        {"VERSE_INK", "emerald_teal"},
        {"", "emerald_teal"},
        {"no_such_theme", "emerald_teal"},
        {" verse_ink", "emerald_teal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppThemes::getThemeById(QString::fromLatin1(c.id)).id, QLatin1String(c.expected)) << c.id;
}

TEST(AppThemes, ColourSetsHoldTheFixedStatusColours)
{
    int notWhiteCards = 0;
    for (const AppTheme& theme : AppThemes::themes()) {
        // Goes through the light and the dark set by pointer, so status colours are held to the
        // same values in both without copying the sets.
        for (const AppThemeColors* set : {&theme.light, &theme.dark}) {
            EXPECT_EQ(set->success.rgba(), 0xFF2E7D32u) << theme.id.toStdString();
            EXPECT_EQ(set->warning.rgba(), 0xFFF57F17u);
            EXPECT_EQ(set->error.rgba(), 0xFFC62828u);
            EXPECT_EQ(set->info.rgba(), 0xFF0277BDu);
        }
        // Counts instead of failing at once, because one theme may differ. The total of 1 and the
        // check of verse_ink after the loop together show that it is this theme and no other.
        if (theme.light.backgroundCard.rgba() != 0xFFFFFFFFu)
            ++notWhiteCards;
    }
    EXPECT_EQ(notWhiteCards, 1);
    EXPECT_EQ(AppThemes::getThemeById(QStringLiteral("verse_ink")).light.backgroundCard.rgba(), 0xFFFFFDF8u);
}

TEST(AppThemes, SpotValuesOfBothSets)
{
    const AppTheme& kaaba = AppThemes::getThemeById(QStringLiteral("midnight_kaaba"));
    EXPECT_EQ(kaaba.light.gradient[1].rgba(), 0xFF3A3A46u);
    EXPECT_EQ(kaaba.dark.primary.rgba(), 0xFFD4AF37u);
    EXPECT_EQ(kaaba.dark.textTertiary.rgba(), 0xFF807D72u);
    EXPECT_EQ(kaaba.arabicName, QStringLiteral("ليل الكعبة"));
    // toString gives the type name, a dot and the value name, so renaming either one breaks these
    // comparisons.
    EXPECT_EQ(toString(kaaba.typographyTrack), QStringLiteral("AppTypographyTrack.commissioned"));
    EXPECT_EQ(toString(kaaba.feel.shadow), QStringLiteral("AppFeelShadow.crisp"));
    const AppTheme& ink = AppThemes::getThemeById(QStringLiteral("verse_ink"));
    EXPECT_EQ(toString(ink.feel.radius), QStringLiteral("AppFeelRadius.sharp"));
    EXPECT_EQ(toString(ink.feel.shadow), QStringLiteral("AppFeelShadow.none"));
    EXPECT_EQ(toString(ink.typographyTrack), QStringLiteral("AppTypographyTrack.scholarly"));
    const AppTheme& ocean = AppThemes::getThemeById(QStringLiteral("ocean_blue"));
    EXPECT_EQ(ocean.light.textPrimary.rgba(), 0xFF01579Bu);
    EXPECT_EQ(ocean.dark.backgroundCard.rgba(), 0xFF0F2744u);
}

TEST(AppColors, WithOpacityReplacesAlpha)
{
    const QColor translucentPrimary = QColor::fromRgba(0x330A4D4Eu);
    // The old alpha must not count: 0.1 of 255 is 25.5, rounded to 26 or 0x1A. Multiplying by the
    // old alpha of 51 would give about 5. Red, green and blue stay as they are.
    EXPECT_EQ(AppColors::withOpacity(translucentPrimary, 0.1).rgba(), 0x1A0A4D4Eu);
}
