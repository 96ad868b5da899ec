/*
 * Checks how Hijri dates stored as plain strings become the values and lines a widget shows, and
 * when the provider asks to be run again. The tests fill a store snapshot or a HijriInfo and
 * compare what comes out with fixed values or a table of cases. HijriProvider is given no time as
 * an argument, so a FakeClock has to be in scope before it is called.
 */
#include "tests/widget_extension/widget_test_support.h"
#include "widget_extension/hijri_info.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(HijriInfoLoad, StoredKeysAndTheirFallbacks)
{
    struct Case {
        const char* name;
        QHash<QString, QString> store;
        const char* day;
        const char* month;
        const char* year;
        double illumination;
        bool waxing;
    };
    // The lit share expected when none is stored. At day 9 the angle is about 1.915 radians and
    // its cosine about -0.337, so the share is 1.337 / 2, about 0.669.
    const double day9 = (1 - std::cos(9 * 2 * M_PI / 29.53)) / 2;
    // "9  1447" has only two non-empty pieces, so the combined date is ignored and the year comes
    // from its own key. A stored day keeps the combined date from being used at all, which is why
    // month and year stay empty in that row. "bright" is no number, so the share is worked out
    // from day 3, while "true" is not "1" and counts as waning.
    const Case cases[] = {
        {"the combined date with a month of two words", {{"hijri_date", "9 Dhu al-Hijjah 1447"}}, "9", "Dhu al-Hijjah", "1447",
            day9, true},
        {"double spaces are dropped", {{"hijri_date", "21  Rabi al-Thani  1448"}}, "21", "Rabi al-Thani", "1448",
            (1 - std::cos(21 * 2 * M_PI / 29.53)) / 2, false},
        {"two pieces are not enough", {{"hijri_date", "9  1447"}, {"hijri_year", "1447"}}, "", "", "1447", 0, true},
        {"a stored day wins over the combined date",
            {{"hijri_day", "3"}, {"hijri_date", "9 Safar 1447"}, {"moon_illumination", "0.5"}, {"moon_waxing", "0"}}, "3", "", "",
            0.5, false},
        {"only 1 is waxing", {{"hijri_day", "3"}, {"moon_waxing", "true"}, {"moon_illumination", "bright"}}, "3", "", "",
            (1 - std::cos(3 * 2 * M_PI / 29.53)) / 2, false},
        {"day 15 waxes", {{"hijri_day", "15"}, {"moon_illumination", "0.99"}}, "15", "", "", 0.99, true},
        {"day 16 wanes", {{"hijri_day", "16"}, {"moon_illumination", "0.99"}}, "16", "", "", 0.99, false},
        {"nothing stored", {}, "", "", "", 0, true},
    };
    for (const Case& c : cases) {
        const HijriInfo info = HijriInfo::load(WidgetStore::Snapshot(c.store));
        EXPECT_EQ(info.day, QString::fromUtf8(c.day)) << c.name;
        EXPECT_EQ(info.month, QString::fromUtf8(c.month)) << c.name;
        EXPECT_EQ(info.year, QString::fromUtf8(c.year)) << c.name;
        EXPECT_NEAR(info.illumination, c.illumination, 1e-9) << c.name;
        EXPECT_EQ(info.waxing, c.waxing) << c.name;
    }
    // The table takes its expected shares from the formula, so one of them is also held to a plain
    // number.
    EXPECT_NEAR(day9, 0.669, 0.001);
}

TEST(HijriInfoLines, ArabicLineAndEventLine)
{
    HijriInfo info;
    info.year = QStringLiteral("1448");
    // Without an Arabic month the line falls back to the year in Western digits.
    EXPECT_EQ(info.arabicLine(), QStringLiteral("1448 AH"));
    info.monthArabic = QStringLiteral("ربيع الآخر");
    // With a month, each digit of 1448 is replaced by its Arabic-Indic form, U+0661 for 1 up to
    // U+0668 for 8.
    EXPECT_EQ(info.arabicLine(), QStringLiteral("ربيع الآخر ") + QString(QChar(0x0661)) + QChar(0x0664) + QChar(0x0664) + QChar(0x0668)
            + QStringLiteral(" هـ"));
    info.year = QStringLiteral("14x8");
    // Only digits are converted; any other character stays in its place.
    EXPECT_EQ(info.arabicLine(), QStringLiteral("ربيع الآخر ") + QChar(0x0661) + QChar(0x0664) + QStringLiteral("x") + QChar(0x0668)
            + QStringLiteral(" هـ"));
    info.monthArabic.clear();
    info.year.clear();
    EXPECT_EQ(info.arabicLine(), QString());

    struct Case {
        const char* days;
        std::optional<QString> line;
    };
    // Zero and one have words of their own; other whole numbers are counted, negative ones too.
    // "+5" is read as a number and so loses its sign, and text that is no number gives no line.
    const Case cases[] = {
        {"0", QStringLiteral("1 Ramadan today")},
        {"1", QStringLiteral("1 Ramadan tomorrow")},
        {"2", QStringLiteral("1 Ramadan · 2 days")},
        {"-1", QStringLiteral("1 Ramadan · -1 days")},
        {"+5", QStringLiteral("1 Ramadan · 5 days")},
        {"soon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const HijriInfo loaded = HijriInfo::load(WidgetStore::Snapshot(
            {{QStringLiteral("next_event_title"), QStringLiteral("1 Ramadan")}, {QStringLiteral("next_event_days"), QString::fromLatin1(c.days)}}));
        EXPECT_EQ(loaded.eventLine(), c.line) << c.days;
    }
    // A count of days without a title gives no line either.
    EXPECT_FALSE(HijriInfo::load(WidgetStore::Snapshot({{QStringLiteral("next_event_days"), QStringLiteral("3")}})).eventLine());
}

TEST(HijriProviderTimeline, OneEntryNowAndAReloadAtTheNextFivePastMidnight)
{
    const QDate day(2026, 3, 12);
    struct Case {
        QTime now;
        QDateTime reload;
    };
    // The reload lies strictly after now: 00:04 still gets today's 00:05, but 00:05 itself moves
    // on to tomorrow's.
    const Case cases[] = {
        {QTime(0, 4), QDateTime(day, QTime(0, 5), widgettest::london())},
        {QTime(0, 5), QDateTime(day.addDays(1), QTime(0, 5), widgettest::london())},
        {QTime(23, 59), QDateTime(day.addDays(1), QTime(0, 5), widgettest::london())},
    };
    for (const Case& c : cases) {
        FakeClock clock(QDateTime(day, c.now, widgettest::london()), widgettest::london());
        const auto timeline = HijriProvider().timeline(WidgetStore::Snapshot({{QStringLiteral("hijri_day"), QStringLiteral("23")}}));
        ASSERT_EQ(timeline.entries.size(), 1u);
        EXPECT_EQ(timeline.entries[0].date, QDateTime(day, c.now, widgettest::london()));
        EXPECT_EQ(timeline.entries[0].hijri.day, QStringLiteral("23"));
        EXPECT_EQ(timeline.reloadAfter, c.reload) << c.now.toString().toStdString();
    }
}

TEST(HijriProviderSnapshot, TheSampleOnlyInTheGalleryWithoutAStoredDay)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 12), QTime(9, 0), QTimeZone::utc()));
    HijriProvider provider;
    // The first argument asks for the gallery's picture. With an empty store it brings the sample,
    // without it the day stays empty, and a stored day wins over the sample.
    EXPECT_EQ(provider.snapshot(true, WidgetStore::Snapshot()).hijri.month, QStringLiteral("Rabi al-Thani"));
    EXPECT_EQ(provider.snapshot(true, WidgetStore::Snapshot()).hijri.nextEventDays, 10);
    EXPECT_EQ(provider.snapshot(false, WidgetStore::Snapshot()).hijri.day, QString());
    EXPECT_EQ(provider.snapshot(true, WidgetStore::Snapshot({{QStringLiteral("hijri_day"), QStringLiteral("2")}})).hijri.day,
        QStringLiteral("2"));
}
