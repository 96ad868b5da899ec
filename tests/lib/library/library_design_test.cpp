/*
 * Checks the colour and text rules shared by the library views, and how the trail card lays out
 * its button. Small four-colour themes go into libraryAccent, and the result is matched against
 * the blends between primary and text colour, with contrast measured on both page and card. The
 * shipped themes then go through the same contrast check. Button text, text style and card
 * wrapping are tested separately, and the card test registers the fonts first because it lays out
 * a real widget.
 */
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/theme/color_utils.h"
#include "ui/features/content/views/library_design.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Sets just the four colours these tests measure. The values are 0xAARRGGBB and fromRgba keeps the
// alpha, so each needs its leading FF to be opaque.
AppThemeColors designTheme(QRgb primary, QRgb background, QRgb card, QRgb text)
{
    AppThemeColors colors;
    colors.primary = QColor::fromRgba(primary);
    colors.background = QColor::fromRgba(background);
    colors.backgroundCard = QColor::fromRgba(card);
    colors.textPrimary = QColor::fromRgba(text);
    return colors;
}

bool readsOnBoth(const QColor& color, const AppThemeColors& colors)
{
    return ColorUtils::contrast(color, colors.background) >= 4.5 && ColorUtils::contrast(color, colors.backgroundCard) >= 4.5;
}

TEST(LibraryDesign, AccentIsTheFirstStepTowardsTheTextColourThatReadsOnPageAndCard)
{
    struct Case {
        const char* what;
        AppThemeColors colors;
    };
    const Case cases[] = {
        { "dark green on white", designTheme(0xFF1B5E20, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF111111) },
        { "yellow on white", designTheme(0xFFFFEB3B, 0xFFFFFFFF, 0xFFF5F5F5, 0xFF111111) },
        { "navy on a dark page", designTheme(0xFF1A237E, 0xFF101010, 0xFF1E1E1E, 0xFFF0F0F0) },
        // Teal reads on the white page, not on the grey card: the card decides.
        { "teal on a white page, mid-grey card", designTheme(0xFF00897B, 0xFFFFFFFF, 0xFF9E9E9E, 0xFF000000) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QColor accent = libraryAccent(c.colors);
        // The loop tries the eleven blends from 0.0 to 1.0 and keeps the lowest match, so -1
        // afterwards means the accent is not one of them.
        int step = -1;
        for (int i = 0; i <= 10 && step < 0; ++i)
            if (ColorUtils::lerp(c.colors.primary, c.colors.textPrimary, i / 10.0) == accent)
                step = i;
        ASSERT_GE(step, 0) << "the accent is one of the steps";
        EXPECT_TRUE(readsOnBoth(accent, c.colors));
        // Step 0 is the primary itself and has no earlier blend. For a later step the blend one
        // tenth before it must fail, so an accent that goes a step too far is caught.
        if (step > 0)
            EXPECT_FALSE(readsOnBoth(ColorUtils::lerp(c.colors.primary, c.colors.textPrimary, (step - 1) / 10.0), c.colors))
                << "an earlier step already read, step " << step;
    }
    EXPECT_EQ(libraryAccent(cases[0].colors), cases[0].colors.primary) << "a primary that reads is kept";
    EXPECT_NE(libraryAccent(cases[1].colors), cases[1].colors.primary);
}

TEST(LibraryDesign, AccentFallsBackToTheTextColourWhenNothingReads)
{
    const AppThemeColors cases[] = {
        // Grey text on a grey page: no step reaches 4.5.
        designTheme(0xFF8A8A8A, 0xFF777777, 0xFF7A7A7A, 0xFF999999),
        // A white page and a black card: what reads on one fails on the other.
        designTheme(0xFF00897B, 0xFFFFFFFF, 0xFF000000, 0xFF808080),
    };
    for (const AppThemeColors& colors : cases)
        EXPECT_EQ(libraryAccent(colors), colors.textPrimary);
}

TEST(LibraryDesign, EveryShippedThemeGetsAnAccentThatReads)
{
    for (const AppTheme& theme : AppThemes::themes()) {
        for (const AppThemeColors& colors : { theme.light, theme.dark }) {
            SCOPED_TRACE(theme.id.toStdString());
            const QColor accent = libraryAccent(colors);
            // The text colour is accepted even below 4.5, because libraryAccent falls back to it
            // when no blend reads.
            EXPECT_TRUE(readsOnBoth(accent, colors) || accent == colors.textPrimary);
        }
    }
}

TEST(LibraryDesign, ButtonTextIsBlackOnLightFillsAndWhiteOnDarkOnes)
{
    struct Case {
        QRgb fill;
        QRgb text;
    };
    // By the WCAG formula, black and white contrast equally with a fill of luminance of about
    // 0.179, so the two neighbouring greys pin the switch from both sides.
    const Case cases[] = {
        { 0xFFFFFFFF, 0xFF000000 },
        { 0xFF000000, 0xFFFFFFFF },
        { 0xFF767676, 0xFF000000 }, // luminance 0.181: just above the line
        { 0xFF757575, 0xFFFFFFFF }, // 0.178: just below it
        { 0xFFFFEB3B, 0xFF000000 },
        { 0xFF1B5E20, 0xFFFFFFFF },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ColorUtils::hexArgb(QColor::fromRgba(c.fill)).toStdString());
        EXPECT_EQ(libraryButtonText(QColor::fromRgba(c.fill)), QColor::fromRgba(c.text));
    }
}

TEST(LibraryDesign, TextIsPoppinsOnALineOneAndAHalfTimesItsSize)
{
    const TextStyle style = libraryText(Qt::red, 20, 600);
    EXPECT_EQ(style.family, AppFonts::poppins);
    EXPECT_EQ(style.weight, 600);
    EXPECT_DOUBLE_EQ(style.lineHeight(), 30);
    EXPECT_EQ(style.color, QColor(Qt::red));
    EXPECT_EQ(libraryText(Qt::red, 12).weight, 400);
}

TEST(LibraryDesign, TheTrailButtonWrapsUnderTheTextOnANarrowCard)
{
    AppFonts::registerAll();
    const LibraryTrail trail { QStringLiteral("patience"), QStringLiteral("The long road of patience through hardship"),
        QStringLiteral("الصبر"), QStringLiteral("Three passages on bearing what comes"), {} };
    int taps = 0;
    LibraryTrailCard card(trail, [&taps] { ++taps; });
    // The card is shown without a window on the screen, so that the two resizes lay it out as they
    // would for a visible card.
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(420, 260);
    card.show();
    EXPECT_FALSE(card.buttonWrapped());
    card.resize(220, 320);
    EXPECT_TRUE(card.buttonWrapped());
    EXPECT_GE(card.button()->geometry().top(), 20) << "the button sits under the line of text";
    // Both calls must reach the one callback given to the card, which is why the count ends at 2.
    card.button()->tap();
    card.tap();
    EXPECT_EQ(taps, 2) << "the button does what the card does";
}

} // namespace
