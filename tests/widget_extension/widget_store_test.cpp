/*
 * Checks how the text kept in the store turns into strings, times and colours, and how two colours
 * blend. The first test goes through a real file: the fixture points the process-wide store path
 * at a temporary directory, and Preferences plays the host that writes it. The date and palette
 * tests build a WidgetStore::Snapshot from literal pairs instead, so they need no file. The date
 * test also needs the fake clock, which supplies the London zone in which stored times are read.
 */
#include "tests/widget_extension/widget_test_support.h"
#include "widget_extension/sky_scene.h"
#include "widget_extension/widget_store.h"

#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

class WidgetStoreFileTest : public ::testing::Test {
protected:
    WidgetStoreFileTest() { WidgetStore::setPath(path); }
    // The path is shared by the process, so it is reset before the temporary directory is
    // destroyed.
    ~WidgetStoreFileTest() override { WidgetStore::setPath(QString()); }

    TempDir dir;
    // Uses dir in its initialiser and so must be declared after it.
    QString path = dir.file(QStringLiteral("group.com.quillmark.velunor.sqlite"));
};

} // namespace

TEST_F(WidgetStoreFileTest, AMissingStoreReadsEmptyAndEachReadSeesTheLatestSave)
{
    // These reads must come before the first writer, or the check that the file still does not
    // exist would prove nothing.
    EXPECT_EQ(WidgetStore::string(QStringLiteral("user_city")), QString());
    EXPECT_FALSE(WidgetStore::date(QStringLiteral("fajr_time_raw")).has_value());
    // Reading never creates the file: the host is its only writer.
    EXPECT_FALSE(QFile::exists(path));

    {
        // The inner scope closes the writer before the value is read back.
        Preferences writer(path);
        writer.setString(QStringLiteral("user_city"), QStringLiteral("London"));
    }
    EXPECT_EQ(WidgetStore::string(QStringLiteral("user_city")), QStringLiteral("London"));
    {
        // Saves a second value under the same key; a reader that kept the first answer would still
        // return London.
        Preferences writer(path);
        writer.setString(QStringLiteral("user_city"), QStringLiteral("Leeds"));
    }
    EXPECT_EQ(WidgetStore::string(QStringLiteral("user_city")), QStringLiteral("Leeds"));
    EXPECT_EQ(WidgetStore::string(QStringLiteral("absent")), QString());
}

TEST(WidgetStoreDate, OnlyTheExactStoredFormReadsAsALocalTime)
{
    FakeClock clock(QDateTime(QDate(2025, 3, 14), QTime(1, 0), QTimeZone::utc()), widgettest::london());
    struct Case {
        const char* text;
        // Empty means that the text must be rejected.
        std::optional<QDateTime> expected;
    };
    // The first two are accepted. Most of the others stray from the form in a single way, such as
    // missing or too few milliseconds, a trailing Z, a one-digit month, a day that does not exist,
    // or a space for the T.
    const Case cases[] = {
        {"2025-03-14T05:07:00.000", QDateTime(QDate(2025, 3, 14), QTime(5, 7), widgettest::london())},
        // Summer time: the same clock reading is an hour earlier in UTC.
        {"2025-07-01T12:30:15.250", QDateTime(QDate(2025, 7, 1), QTime(11, 30, 15, 250), QTimeZone::utc())},
        {"2025-03-14T05:07:00", std::nullopt},
        {"2025-03-14T05:07:00.00", std::nullopt},
        {"2025-03-14T05:07:00.000Z", std::nullopt},
        {"2025-3-14T05:07:00.000", std::nullopt},
        {"2025-02-30T05:07:00.000", std::nullopt},
        {"2025-03-14 05:07:00.000", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const WidgetStore::Snapshot store({{QStringLiteral("k"), QString::fromLatin1(c.text)}});
        const auto read = store.date(QStringLiteral("k"));
        // Stops the test on a mismatch, so the expected value below is only dereferenced when both
        // sides hold one.
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.text;
        // Compares instants, not clock readings, so a London time can equal a UTC one:
        // 12:30:15.250 in July is 11:30:15.250 UTC.
        if (read)
            EXPECT_EQ(read->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.text;
    }
}

TEST(WidgetPaletteTest, StoredColoursApplyOnlyForAPublishedThemeOtherThanTheDefault)
{
    struct Case {
        const char* name;
        QHash<QString, QString> store;
        bool dark;
        std::uint32_t text;
        std::uint32_t card;
    };
    // Without a usable stored colour, text and card are 0xEEF2EC and 0x131C18 in dark, 0x16201B
    // and 0xFFFFFF in light. Each role falls back by itself: the short card value leaves the valid
    // text colour in force.
    const Case cases[] = {
        {"no theme published", {{"desktop_text_dark", "a1b2c3"}}, true, 0xEEF2EC, 0x131C18},
        {"theme with a dark text colour",
            {{"desktop_theme_id", "midnight_indigo"}, {"desktop_text_dark", "a1b2c3"}}, true, 0xA1B2C3, 0x131C18},
        {"upper-case digits",
            {{"desktop_theme_id", "midnight_indigo"}, {"desktop_text_dark", "A1B2C3"}}, true, 0xA1B2C3, 0x131C18},
        {"the default theme keeps the fallbacks",
            {{"desktop_theme_id", "emerald_teal"}, {"desktop_text_dark", "a1b2c3"}}, true, 0xEEF2EC, 0x131C18},
        {"a light palette never reads the dark keys",
            {{"desktop_theme_id", "midnight_indigo"}, {"desktop_text_dark", "a1b2c3"}}, false, 0x16201B, 0xFFFFFF},
        {"a short value falls back, other roles still apply",
            {{"desktop_theme_id", "midnight_indigo"}, {"desktop_card_light", "fff"}, {"desktop_text_light", "102030"}},
            false, 0x102030, 0xFFFFFF},
        {"not hexadecimal", {{"desktop_theme_id", "x"}, {"desktop_text_dark", "12345g"}}, true, 0xEEF2EC, 0x131C18},
        {"a sign is not a digit", {{"desktop_theme_id", "x"}, {"desktop_text_dark", "+12345"}}, true, 0xEEF2EC, 0x131C18},
    };
    for (const Case& c : cases) {
        const WidgetPalette palette(c.dark, WidgetStore::Snapshot(c.store));
        EXPECT_EQ(palette.text(), c.text) << c.name;
        EXPECT_EQ(palette.card(), c.card) << c.name;
    }
    // An empty snapshot shows the light fallbacks of the roles the table leaves out.
    const WidgetPalette light(false, WidgetStore::Snapshot());
    EXPECT_EQ(light.text2(), 0x56635Bu);
    EXPECT_EQ(light.text3(), 0x6F7A72u);
    EXPECT_EQ(light.highlight(), 0x8A6528u);
    EXPECT_EQ(light.positive(), 0x2E7D5Au);
}

TEST(WidgetColourMix, BlendsEachChannelWithoutClampingT)
{
    const QColor half = mix(0x000000, 0xFFFFFF, 0.5);
    // The tolerance is far below one 8-bit step (about 0.004), so a result rounded to 127 or 128
    // would fail.
    EXPECT_NEAR(half.redF(), 127.5 / 255, 1e-4);
    EXPECT_NEAR(half.greenF(), 127.5 / 255, 1e-4);
    // The mask drops the alpha byte that rgb() puts on top.
    EXPECT_EQ(mix(0x123456, 0xFFFFFF, 0).rgb() & 0xFFFFFF, 0x123456u);
    const QColor silhouette = mix(0x2E71C2, 0x000000, 0.45);
    // Blue 0xC2 is 194; 55 percent of it is 106.7, or about 0.418 of full scale.
    EXPECT_NEAR(silhouette.blueF(), 0xC2 * 0.55 / 255, 1e-4);
}
