/*
 * Checks writePrayerTimesLookahead, which packs up to seven days of prayer times into one JSON
 * text in the preferences and mirrors that text to the widget store. A test fills the city's
 * cached days, awaits the write for a given moment and looks at the result, mostly through
 * stored(). A readable cached record is used first, then a calculation if coordinates are stored;
 * a day that neither can complete is left out. Times are compared as milliseconds of whole London
 * minutes, so clock changes and dropped seconds show up as numbers.
 */
#include "data/services/prayer_time_calculator.h"
#include "data/services/widget_update_service.h"
#include "utils/day_key.h"

#include "lib/widget_screens/widget_screens_support.h"
#include "platform/backend/await_task.h"

#include <gmock/gmock.h>

using widgetscreens::WidgetScreensFixture;
using widgetscreens::london;

namespace {

// Sunrise is not here: the cached records carry it, but a lookahead day holds just these five.
constexpr std::array<const char*, 5> kFive{"fajr", "dhuhr", "asr", "maghrib", "isha"};

// A cached day record with the given local wall-clock times (hh:mm[:ss.zzz]) or raw values.
QString cachedDay(QDate day, const std::map<std::string, nlohmann::ordered_json>& overrides = {})
{
    const std::map<std::string, std::string> clock{
        {"fajr", "05:02"}, {"sunrise", "06:30"}, {"dhuhr", "13:07"}, {"asr", "16:41"}, {"maghrib", "19:44"},
        {"isha", "21:03"}};
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["date"] = dayKey(day).toStdString();
    record["city"] = "London";
    for (const char* key : {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"})
        record[key] = dayKey(day).toStdString() + "T" + clock.at(key);
    // A null removes the key and so makes the day incomplete. Another value replaces the time in
    // place, which keeps the key order, and it may be of a JSON type other than text.
    for (const auto& [key, value] : overrides) {
        if (value.is_null())
            record.erase(key);
        else
            record[key] = value;
    }
    return QString::fromStdString(record.dump());
}

// The UTC offset follows the date: 05:02 is 05:02 UTC on 28 March 2026 but 04:02 UTC on the 29th,
// after the clocks have gone forward.
qint64 localMs(QDate day, int hour, int minute) { return QDateTime(day, QTime(hour, minute), london).toMSecsSinceEpoch(); }

class PrayerLookahead : public WidgetScreensFixture {
protected:
    // Without coordinates no day can be calculated, so a test decides through cache() exactly
    // which days exist.
    PrayerLookahead() { prefs->setString(QStringLiteral("user_city"), QStringLiteral("London")); }

    void cache(QDate day, const QString& text) { prefs->setString(QStringLiteral("London_") + dayKey(day), text); }
    void write(QDateTime now) { awaitTask(WidgetUpdateService::writePrayerTimesLookahead(now, *prefs)); }
    nlohmann::ordered_json stored() const
    {
        // Without the preference this gives a null json. Indexing that yields another null with
        // size 0, so a size check fails in the normal way and no parse error is thrown.
        const std::optional<QString> text = prefs->getString(QStringLiteral("prayer_times_lookahead"));
        return text ? nlohmann::ordered_json::parse(text->toStdString()) : nlohmann::ordered_json();
    }
};

} // namespace

// Across both clock changes of Europe/London every day of the week appears once,
// each time at its own local wall-clock minute.
TEST_F(PrayerLookahead, SevenCalendarDaysAcrossTheLondonClockChanges)
{
    struct Case {
        const char* name;
        QDateTime now;
    };
    // Steps of 24 hours would go wrong here: from 22 October 00:10, three steps reach the 25th at
    // 00:10 and the fourth reaches 23:10 on the same 25th, because that day has 25 hours. Stepping
    // by calendar date avoids the double.
    const Case cases[] = {
        {"March, clocks go forward on the 29th", QDateTime(QDate(2026, 3, 26), QTime(0, 10), london)},
        {"October, clocks go back on the 25th", QDateTime(QDate(2026, 10, 22), QTime(0, 10), london)},
        {"October, just before midnight", QDateTime(QDate(2026, 10, 21), QTime(23, 55), london)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This also removes the city, which is why it is set again. The days and the lookahead of
        // the case before are gone, so stored() can only show this case's result.
        prefs->clear();
        prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
        clock.setNow(c.now);
        const QDate today = c.now.date();
        for (int offset = 0; offset < 7; ++offset)
            cache(today.addDays(offset), cachedDay(today.addDays(offset)));

        write(c.now);
        const nlohmann::ordered_json lookahead = stored();
        EXPECT_EQ(lookahead["base_date"], dayKey(today).toStdString());
        ASSERT_EQ(lookahead["days"].size(), 7u);
        for (int offset = 0; offset < 7; ++offset) {
            SCOPED_TRACE(offset);
            const QDate day = today.addDays(offset);
            const auto& times = lookahead["days"][offset];
            // An ordered_json is walked in its stored order, so the key check covers both the
            // sequence and the absence of sunrise.
            std::vector<std::string> keys;
            for (const auto& [key, value] : times.items())
                keys.push_back(key);
            EXPECT_THAT(keys, ::testing::ElementsAre("fajr", "dhuhr", "asr", "maghrib", "isha"));
            EXPECT_EQ(times["fajr"].get<qint64>(), localMs(day, 5, 2));
            EXPECT_EQ(times["dhuhr"].get<qint64>(), localMs(day, 13, 7));
            EXPECT_EQ(times["asr"].get<qint64>(), localMs(day, 16, 41));
            EXPECT_EQ(times["maghrib"].get<qint64>(), localMs(day, 19, 44));
            EXPECT_EQ(times["isha"].get<qint64>(), localMs(day, 21, 3));
        }
    }
}

TEST_F(PrayerLookahead, IncompleteOrMissingDaysAreLeftOutAndLaterDaysMoveUp)
{
    const QDate today(2026, 4, 16);
    const QDateTime now(today, QTime(15, 24), london);
    cache(today, cachedDay(today, {{"fajr", "2026-04-16T04:39:27.500"}}));
    // Three records fail in different ways: the 17th lacks asr, the 18th has a time that does not
    // parse, and the 20th is valid JSON but no object. The 16th and the 19th remain, so days[1] is
    // the 19th: a position counts the days kept, not the days since base_date.
    cache(today.addDays(1), cachedDay(today.addDays(1), {{"asr", nullptr}}));
    cache(today.addDays(2), cachedDay(today.addDays(2), {{"asr", "noon"}}));
    cache(today.addDays(3), cachedDay(today.addDays(3), {{"dhuhr", "2026-04-19T11:07:00.000Z"}}));
    cache(today.addDays(4), QStringLiteral("[1, 2]"));
    // No record at all for the sixth and seventh days, and no coordinates.

    write(now);
    const nlohmann::ordered_json days = stored()["days"];
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0]["fajr"].get<qint64>(), localMs(today, 4, 39)); // seconds and fractions dropped
    // The UTC text is read as the instant it names: 12:07 on a summer day in London.
    EXPECT_EQ(days[1]["dhuhr"].get<qint64>(), localMs(today.addDays(3), 12, 7));
    EXPECT_EQ(days[1]["fajr"].get<qint64>(), localMs(today.addDays(3), 5, 2));
}

TEST_F(PrayerLookahead, UnreadableOrMissingDaysAreComputedWhenTheCoordinatesAreStored)
{
    const QDate today(2026, 4, 16);
    prefs->setDouble(QStringLiteral("city_lat"), 51.5074);
    prefs->setDouble(QStringLiteral("city_lng"), -0.1278);
    // The same method number goes into the expected calculation below; with another one the two
    // results could differ.
    prefs->setInt(QStringLiteral("prayer_calculation_method"), 3);
    for (int offset = 0; offset < 7; ++offset) {
        // The fourth day is skipped because it gets unreadable text below, which makes it the one
        // day that has to be calculated.
        if (offset != 3)
            cache(today.addDays(offset), cachedDay(today.addDays(offset)));
    }
    cache(today.addDays(3), QStringLiteral("not json"));
    prefs->setInt(QStringLiteral("prayer_offset_fajr"), 10); // offsets are not applied

    write(QDateTime(today, QTime(9, 0), london));
    const nlohmann::ordered_json days = stored()["days"];
    ASSERT_EQ(days.size(), 7u);
    // The cache wins wherever it is readable.
    EXPECT_EQ(days[2]["fajr"].get<qint64>(), localMs(today.addDays(2), 5, 2));
    const PrayerDayRecord computed =
        PrayerTimeCalculator::calculatePrayerTimes(QStringLiteral("London"), today.addDays(3), 51.5074, -0.1278, 3);
    for (const char* key : kFive) {
        SCOPED_TRACE(key);
        const QDateTime expected = *computed.localTime(key);
        // Rebuilding the time from hour and minute drops its seconds, just as the lookahead does.
        // Had the stored ten-minute offset been applied, fajr would not match here.
        EXPECT_EQ(days[3][key].get<qint64>(), localMs(today.addDays(3), expected.time().hour(), expected.time().minute()));
    }
}

TEST_F(PrayerLookahead, NothingCompleteWritesNothingAndKeepsTheEarlierLookahead)
{
    // The old value is just a marker and need not be JSON. With no cached day and no coordinates
    // all seven days drop out, and an empty result must not replace a lookahead that may still be
    // useful.
    prefs->setString(QStringLiteral("prayer_times_lookahead"), QStringLiteral("earlier"));
    write(QDateTime(QDate(2026, 4, 16), QTime(9, 0), london));
    EXPECT_EQ(prefs->getString(QStringLiteral("prayer_times_lookahead")), "earlier");
    EXPECT_TRUE(bridge->calls.isEmpty());
}

TEST_F(PrayerLookahead, TodayOnlyGivesOneDayAndTheWidgetStoreGetsTheSameText)
{
    const QDate today(2026, 4, 16);
    cache(today, cachedDay(today));
    write(QDateTime(today, QTime(9, 0), london));
    const QString text = *prefs->getString(QStringLiteral("prayer_times_lookahead"));
    // The text is compared unparsed, which also settles its compact form and key order: base_date
    // before days, then the prayers through the day. The six days without a record leave no empty
    // places.
    EXPECT_EQ(text.toStdString(),
        R"({"base_date":"2026-04-16","days":[{"fajr":)" + std::to_string(localMs(today, 5, 2)) + R"(,"dhuhr":)"
            + std::to_string(localMs(today, 13, 7)) + R"(,"asr":)" + std::to_string(localMs(today, 16, 41))
            + R"(,"maghrib":)" + std::to_string(localMs(today, 19, 44)) + R"(,"isha":)"
            + std::to_string(localMs(today, 21, 3)) + "}]}");
    ASSERT_EQ(bridge->calls.size(), 1);
    EXPECT_EQ(bridge->calls[0], (widgetscreens::BridgeCall{"save", "prayer_times_lookahead", text}));
}

TEST_F(PrayerLookahead, AFailingWidgetStoreIsLoggedAndThePreferenceStands)
{
    useUnsupportedBridge();
    const QDate today(2026, 4, 16);
    cache(today, cachedDay(today));
    // The mirror is a second copy, so its failure becomes one breadcrumb and does not reach the
    // caller or undo the preference.
    EXPECT_NO_THROW(write(QDateTime(today, QTime(9, 0), london)));
    EXPECT_TRUE(prefs->getString(QStringLiteral("prayer_times_lookahead")).has_value());
    ASSERT_EQ(crash->breadcrumbs.size(), 1);
    EXPECT_TRUE(crash->breadcrumbs[0].startsWith("Error mirroring lookahead to HomeWidget storage: "));
}

TEST_F(PrayerLookahead, AWrongTypedInputReachesTheCaller)
{
    const QDate today(2026, 4, 16);
    // Text that cannot be parsed merely costs a day, but a value of the wrong type throws. It sits
    // on the third day, so the write has to get past two days without a record to meet it.
    prefs->setInt(QStringLiteral("London_") + dayKey(today.addDays(2)), 7);
    EXPECT_THROW(write(QDateTime(today, QTime(9, 0), london)), PreferenceTypeError);
    // Removed so that the second throw can only come from city_lat. Its text looks like a number
    // but is still not a stored double.
    prefs->remove(QStringLiteral("London_") + dayKey(today.addDays(2)));
    prefs->setString(QStringLiteral("city_lat"), QStringLiteral("51.5"));
    EXPECT_THROW(write(QDateTime(today, QTime(9, 0), london)), PreferenceTypeError);
}
