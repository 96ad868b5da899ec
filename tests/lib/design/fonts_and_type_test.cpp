/*
 * Checks that the bundled fonts are registered, that the names used in the designs reach them, and
 * that the type styles carry the expected numbers. The suite set-up in DesignTest registers the
 * fonts first; without that, Qt would substitute system fonts and the measurements would concern
 * other faces. Styles are compared as TextStyle values, while name resolution and digit widths go
 * through real QFont objects.
 */
#include "design_test_support.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/features/desktop/desktop_platform.h"

#include <QFontInfo>
#include <QFontMetricsF>

using FontsTest = DesignTest;

TEST_F(FontsTest, EveryShippedFamilyIsRegistered)
{
    // The fixture has already registered the fonts, so even this call is a repeat and must still
    // return the full list.
    const QStringList families = AppFonts::registerAll();
    for (const char* family : {"Inter", "Inter Tabular", "Instrument Serif", "Poppins", "Reem Kufi", "Amiri", "Amiri Quran"})
        EXPECT_TRUE(families.contains(QLatin1String(family))) << family << " in " << families.join(", ").toStdString();
    // A second call registers nothing new.
    EXPECT_EQ(AppFonts::registerAll(), families);
}

// A QFont reports the family it was asked for, even when Qt has substituted another. QFontInfo
// reports the face that was matched, which is what counts here: tanzilHafs, for instance, has to
// end up at Amiri.
TEST_F(FontsTest, NamesUsedByTheDesignsResolveToShippedFaces)
{
    const struct {
        QString requested;
        const char* resolved;
    } cases[] = {
        {AppFonts::reemKufi, "Reem Kufi"},
        {AppFonts::tanzilHafs, "Amiri"},
        {DesktopPlatform::sansFont(), "Inter"},
        {AppFonts::interTabular, "Inter Tabular"},
        {AppFonts::instrumentSerif, "Instrument Serif"},
        {AppFonts::amiri, "Amiri"},
        {AppFonts::poppins, "Poppins"},
    };
    for (const auto& c : cases) {
        QFont font(c.requested);
        font.setPixelSize(20);
        EXPECT_EQ(QFontInfo(font).family(), QLatin1String(c.resolved)) << c.requested.toStdString();
    }
}

// Digits of equal width keep a changing number from shifting sideways. Each weight is tested
// because it can have advances of its own.
TEST_F(FontsTest, NumeralDigitsHaveEqualAdvances)
{
    for (int weight : {300, 400, 500, 600, 700}) {
        const QFontMetricsF metrics(DesktopType::numeral(38, weight).font());
        const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << "weight " << weight << " digit " << digit;
    }
    // Plain Inter is proportional, which is why the tabular family exists.
    const QFontMetricsF sans(DesktopType::sans(38).font());
    EXPECT_NE(sans.horizontalAdvance(QLatin1Char('1')), sans.horizontalAdvance(QLatin1Char('0')));
}

// Letter spacing is stored in pixels and grows with the size: serif has −0.015 of it (56 → −0.84,
// 20 → −0.3), numeral −0.03 (26 → −0.78) and eyebrow 0.16 (11 → 1.76). An empty height or spacing
// means that the style leaves it unset.
TEST_F(FontsTest, DesktopTypeStyles)
{
    const struct {
        const char* name;
        TextStyle style;
        TextStyle expected;
    } cases[] = {
        {"sans", DesktopType::sans(14), {"Inter", 14, 400, std::nullopt, std::nullopt, {}}},
        {"sans weighted", DesktopType::sans(13, 1.4, 600), {"Inter", 13, 600, 1.4, std::nullopt, {}}},
        {"serif", DesktopType::serif(56, 1.0), {"Instrument Serif", 56, 400, 1.0, -0.84, {}}},
        {"serif default height", DesktopType::serif(20), {"Instrument Serif", 20, 400, 1.1, -0.3, {}}},
        {"eyebrow", DesktopType::eyebrow(), {"Inter", 11, 600, std::nullopt, 1.76, {}}},
        {"numeral", DesktopType::numeral(26), {"Inter Tabular", 26, 300, 1.1, -0.78, {}}},
        {"arabic", DesktopType::arabic(22), {"ReemKufi", 22, 700, 1.35, std::nullopt, {}}},
        {"arabicDate", DesktopType::arabicDate(16), {"Amiri", 16, 400, 1.3, std::nullopt, {}}},
        {"bodySmall", DesktopType::bodySmall(), {"Inter", 12, 400, 1.45, std::nullopt, {}}},
        {"_sans", DesktopType::_sans(AppTypography::labelMedium()), {"Inter", 12, 400, std::nullopt, 0.2, {}}},
    };
    // The presence of an optional is compared before its value, and the value is read if one is
    // expected. The `_sans` row shows a conversion: labelMedium keeps its size 12 and spacing 0.2
    // but changes from Poppins 600 to Inter 400.
    for (const auto& c : cases) {
        EXPECT_EQ(c.style.family, c.expected.family) << c.name;
        EXPECT_DOUBLE_EQ(c.style.size, c.expected.size) << c.name;
        EXPECT_EQ(c.style.weight, c.expected.weight) << c.name;
        EXPECT_EQ(c.style.height.has_value(), c.expected.height.has_value()) << c.name;
        if (c.expected.height)
            EXPECT_DOUBLE_EQ(*c.style.height, *c.expected.height) << c.name;
        EXPECT_EQ(c.style.letterSpacing.has_value(), c.expected.letterSpacing.has_value()) << c.name;
        if (c.expected.letterSpacing)
            EXPECT_NEAR(*c.style.letterSpacing, *c.expected.letterSpacing, 1e-9) << c.name;
    }
}

TEST_F(FontsTest, PhoneScaleIsPoppinsAndBuiltOnce)
{
    // Equal addresses show that both calls return one stored object. Callers may therefore keep a
    // reference, as the table below does.
    EXPECT_EQ(&AppTypography::headlineLarge(), &AppTypography::headlineLarge());
    const struct {
        const TextStyle& style;
        double size;
        int weight;
    } cases[] = {
        {AppTypography::displayLarge(), 48, 700}, {AppTypography::displaySmall(), 28, 700},
        {AppTypography::headlineLarge(), 24, 700}, {AppTypography::headlineMedium(), 20, 700},
        {AppTypography::headlineSmall(), 18, 600}, {AppTypography::titleLarge(), 17, 600},
        {AppTypography::titleMedium(), 15, 600}, {AppTypography::titleSmall(), 13, 600},
        {AppTypography::bodyMedium(), 14, 400}, {AppTypography::bodySmall(), 12, 400},
        {AppTypography::labelLarge(), 14, 600}, {AppTypography::labelMedium(), 12, 600},
        {AppTypography::labelSmall(), 10, 600},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.style.family, QStringLiteral("Poppins"));
        EXPECT_DOUBLE_EQ(c.style.size, c.size);
        EXPECT_EQ(c.style.weight, c.weight);
    }
    // The Arabic styles carry the name "ReemKufi" without a space;
    // NamesUsedByTheDesignsResolveToShippedFaces covers the step from the requested name to the
    // registered "Reem Kufi".
    EXPECT_EQ(AppArabicTypography::displayLarge().family, QStringLiteral("ReemKufi"));
    EXPECT_DOUBLE_EQ(AppArabicTypography::displayLarge().size, 56);
    EXPECT_DOUBLE_EQ(*AppArabicTypography::titleMedium().height, 1.6);
    EXPECT_EQ(AppArabicTypography::_body().family, QStringLiteral("Amiri"));
    EXPECT_DOUBLE_EQ(*AppArabicTypography::_body().height, 1.7);
}

TEST_F(FontsTest, HalfPixelSizesSurvive)
{
    // The arguments are weight, then size: 700 is the weight and 10.5 the pixel size.
    const QFont font = AppTypography::_base(700, 10.5).font();
    EXPECT_NEAR(QFontInfo(font).pixelSize(), 10.5, 0.6);
}
