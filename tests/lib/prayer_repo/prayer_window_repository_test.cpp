/*
 * Runs the prayer window repository against expected answers for fixed days in three time zones.
 * The fixture points the preferences singleton at a temporary database and freezes the clock;
 * tests then write prayer times and a strictness level into those preferences, and the repository
 * must pick both up by itself. Most tests walk a table of cases and compare whole result structs,
 * so message, bounds and flags are checked together. Store the inputs before calling the
 * repository, and clear them between cases that need an empty store.
 */
#include "data/repositories/prayer_window_repository.h"

#include "platform/backend/await_task.h"
#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup and uses it when an EXPECT_EQ on two
// results fails. Without it the failure would show raw bytes instead of the differing field.
void PrintTo(const PrayerWindowValidation& v, std::ostream* os)
{
    // An absent bound prints as "none", so a missing window can be told apart from a wrong one.
    // Milliseconds are kept because a bound may be off by less than a second.
    const auto time = [](const std::optional<QDateTime>& t) {
        return t ? t->toString(Qt::ISODateWithMs).toStdString() : std::string("none");
    };
    *os << "{allowed=" << v.isAllowed << " \"" << v.message.toStdString() << "\" start=" << time(v.windowStart)
        << " end=" << time(v.windowEnd) << " strict=" << v.isStrict << " outside=" << v.isOutsideWindow << "}";
}

namespace {

// A June day, away from the clock changes of the tested zones, so the nights on either side have
// their ordinary length. Tests about clock changes pick their own dates.
const QDate kWindowDay(2024, 6, 10);

// A wall-clock reading with no zone of its own. The fixture's at() turns it into a moment in the
// zone under test, so one table serves all zones.
struct Clock {
    int hour;
    int minute;
    // Negative values reach back: {23, 30, -1} is 23:30 on 9 June, and {5, 0, 1} is 05:00 on 11
    // June.
    int dayOffset = 0; // days from kWindowDay
};

// A day's times as local wall-clock readings of kWindowDay.
struct DayTimes {
    Clock fajr, sunrise, dhuhr, asr, maghrib, isha;
};

// Maghrib 18:00 to the next Fajr 05:00 is 11 hours, so Islamic midnight is 18:00 plus 5:30, which
// is 23:30 and still on the same calendar day.
const DayTimes kUsualDay{{5, 0}, {6, 30}, {12, 30}, {16, 0}, {18, 0}, {19, 30}};
// A short summer night: Islamic midnight falls after the clock's midnight.
const DayTimes kShortNight{{3, 30}, {5, 0}, {13, 0}, {17, 0}, {21, 30}, {23, 0}};

// Each test runs once per zone name. The repository is a plain member and so is constructed before
// SetUp installs the preferences and the clock; it gets neither handed to it by the fixture.
class PrayerWindowRepositoryTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A new database for every test, so no strictness level or times leak from one test into
        // the next.
        _preferences = std::make_unique<Preferences>(_dir.file(QStringLiteral("preferences.sqlite")));
        Preferences::setInstanceForTesting(_preferences.get());
        // The default present is 10:00 on kWindowDay. Tests that depend on another present move it
        // with setNow.
        clock = std::make_unique<FakeClock>(at({10, 0}), zone());
    }
    // The singleton is cleared before the fixture's members are destroyed, so it never points at a
    // deleted Preferences object.
    void TearDown() override { Preferences::setInstanceForTesting(nullptr); }

    QTimeZone zone() const { return QTimeZone(QByteArray(GetParam())); }
    // The offset is applied to the date, not as a number of hours, so the wall-clock reading stays
    // the same whatever the length of the days between.
    QDateTime at(Clock c) const { return QDateTime(kWindowDay.addDays(c.dayOffset), QTime(c.hour, c.minute), zone()); }

    // Stores today's times as the home writes them: local text, or UTC text when asked.
    void storeTimes(const DayTimes& times, bool asUtc = false)
    {
        // The local form carries no offset, so the reader has to assume the local zone. The UTC
        // form ends in Z: in Santiago in June, 05:00 is written as 09:00 with a Z.
        const auto text = [&](Clock c) {
            return (asUtc ? at(c).toUTC().toString(Qt::ISODateWithMs) : at(c).toString("yyyy-MM-ddTHH:mm"))
                .toStdString();
        };
        nlohmann::json json = {{"fajr", text(times.fajr)},   {"sunrise", text(times.sunrise)},
                               {"dhuhr", text(times.dhuhr)}, {"asr", text(times.asr)},
                               {"maghrib", text(times.maghrib)}, {"isha", text(times.isha)}};
        // Replaces whatever times were stored before, so a test can call this again to switch
        // format or day.
        prefs().setString(QStringLiteral("prayer_times_cache"), QString::fromStdString(json.dump()));
    }
    void setStrict(bool strict)
    {
        // Waits for the write to finish, so the next repository call already sees the new level.
        awaitTask(repository.setStrictnessLevel(strict ? PrayerWindowRepository::strict : PrayerWindowRepository::flexible));
    }

    Preferences& prefs() { return *_preferences; }

    std::unique_ptr<FakeClock> clock;
    PrayerWindowRepository repository;

private:
    // Declared before _preferences, so it is destroyed after it: the database object goes away
    // before the directory holding its file.
    TempDir _dir;
    std::unique_ptr<Preferences> _preferences;
};

INSTANTIATE_TEST_SUITE_P(Zones, PrayerWindowRepositoryTest, testing::Values("UTC", "Europe/London", "America/Santiago"),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "Europe/London" becomes "Europe_London".
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

TEST_P(PrayerWindowRepositoryTest, StrictnessIsReadAfreshAndDefaultsToFlexible)
{
    // A missing level and "none" both turn into flexible, while an unknown word such as "lenient"
    // comes back unchanged and counts as neither strict nor flexible.
    const struct {
        std::optional<const char*> stored;
        const char* level;
        bool strict;
        bool flexible;
    } cases[] = {
        {std::nullopt, "flexible", false, true},
        {"none", "flexible", false, true},
        {"strict", "strict", true, false},
        {"flexible", "flexible", false, true},
        {"lenient", "lenient", false, false},
    };
    for (const auto& c : cases) {
        prefs().clear();
        if (c.stored)
            prefs().setString(QStringLiteral("prayer_time_strictness"), QString::fromUtf8(*c.stored));
        EXPECT_EQ(awaitTask(repository.getStrictnessLevel()), QString::fromUtf8(c.level)) << c.level;
        // Reading also writes: after the call above, the store holds the level that was returned,
        // even where nothing was stored before.
        EXPECT_EQ(prefs().getString("prayer_time_strictness"), QString::fromUtf8(c.level));
        EXPECT_EQ(awaitTask(repository.isStrictMode()), c.strict) << c.level;
        EXPECT_EQ(awaitTask(repository.isFlexibleMode()), c.flexible) << c.level;
    }
    // A value of the wrong type under the key is treated like a missing one and gives flexible.
    prefs().setInt(QStringLiteral("prayer_time_strictness"), 1);
    EXPECT_EQ(awaitTask(repository.getStrictnessLevel()), QStringLiteral("flexible"));
}

// Builds an expected result in one line for the tables. Empty braces stand for a bound the
// repository leaves unset.
PrayerWindowValidation row(bool allowed, const char* message, std::optional<QDateTime> start,
                           std::optional<QDateTime> end, bool strict, bool outside)
{
    return {allowed, QString::fromUtf8(message), std::move(end), std::move(start), strict, outside};
}

// Windows include their start and exclude their end: Dhuhr is open at 12:30 exactly, and Asr is
// closed at 18:00 exactly. Outside a window, strict refuses, while flexible allows and sets the
// outside flag. Names are matched with case, so "isha" is invalid, as is "Sunrise"; both are
// allowed without bounds and with the strict flag off, even at the strict level.
TEST_P(PrayerWindowRepositoryTest, MarkingFollowsEachWindowUnderBothLevels)
{
    storeTimes(kUsualDay);
    const QDateTime fajr = at({5, 0}), sunrise = at({6, 30}), dhuhr = at({12, 30}), asr = at({16, 0}),
                    maghrib = at({18, 0}), isha = at({19, 30});
    const QDateTime midnight = at({23, 30});
    // The night that ends at today's Fajr has its own Islamic midnight, on 9 June. A strict Isha
    // at 04:59 is measured against this one, not against tonight's.
    const QDateTime yesterdayMidnight = at({23, 30, -1});
    const QDateTime nextFajr = at({5, 0, 1});
    const struct {
        const char* prayer;
        Clock now;
        bool strict;
        PrayerWindowValidation expected;
    } cases[] = {
        {"Fajr", {5, 30}, false, row(true, "Within prayer window", fajr, sunrise, false, false)},
        {"Fajr", {5, 30}, true, row(true, "Within prayer window", fajr, sunrise, true, false)},
        {"Fajr", {7, 0}, false, row(true, "Prayer window has passed", fajr, sunrise, false, true)},
        {"Fajr", {7, 0}, true, row(false, "Prayer window has passed", fajr, sunrise, true, false)},
        {"Dhuhr", {12, 30}, true, row(true, "Within prayer window", dhuhr, asr, true, false)},
        {"Dhuhr", {11, 0}, false, row(true, "Prayer time has not arrived yet", dhuhr, asr, false, true)},
        {"Dhuhr", {11, 0}, true, row(false, "Prayer time has not arrived yet", dhuhr, asr, true, false)},
        {"Asr", {17, 59}, true, row(true, "Within prayer window", asr, maghrib, true, false)},
        {"Asr", {18, 0}, true, row(false, "Prayer window has passed", asr, maghrib, true, false)},
        {"Maghrib", {19, 29}, true, row(true, "Within prayer window", maghrib, isha, true, false)},
        {"Maghrib", {19, 30}, false, row(true, "Prayer window has passed", maghrib, isha, false, true)},
        // Strict Isha closes at Islamic midnight (Maghrib 18:00, next Fajr 05:00: 23:30).
        {"Isha", {19, 0}, true, row(false, "Prayer time has not arrived yet", isha, midnight, true, false)},
        {"Isha", {23, 29}, true, row(true, "Within prayer window", isha, midnight, true, false)},
        {"Isha", {23, 30}, true, row(false, "Prayer window has passed", isha, midnight, true, false)},
        // Flexible Isha runs to the next Fajr, across the clock's midnight.
        {"Isha", {23, 31}, false, row(true, "Within prayer window", isha, nextFajr, false, false)},
        // Before today's Fajr an Isha belongs to last night.
        {"Isha", {3, 0}, false, row(true, "Marking Isha for yesterday (after midnight)", {}, {}, false, true)},
        {"Isha", {4, 59}, true, row(false, "Isha time has passed (Islamic midnight)", {}, yesterdayMidnight, true, false)},
        // Hour 5 but after Fajr: today's Isha, not yet come.
        {"Isha", {5, 30}, false, row(true, "Prayer time has not arrived yet", isha, nextFajr, false, true)},
        {"Sunrise", {7, 0}, true, row(true, "Invalid prayer name", {}, {}, false, false)},
        {"isha", {20, 0}, true, row(true, "Invalid prayer name", {}, {}, false, false)},
    };
    for (const auto& c : cases) {
        // Set anew for each case, since the level stays in the preferences from the case before.
        setStrict(c.strict);
        EXPECT_EQ(awaitTask(repository.canMarkPrayer(c.prayer, at(c.now))), c.expected)
            << c.prayer << " at " << c.now.hour << ":" << c.now.minute << (c.strict ? " strict" : " flexible");
    }
}

// Here Islamic midnight lies between 00:00 and Fajr, so a strict Isha can still be on time after
// the date has changed. With the usual times it is already over by 00:00, and this branch would go
// untested.
TEST_P(PrayerWindowRepositoryTest, AStrictIshaAfterTheClocksMidnightCountsUntilIslamicMidnight)
{
    // Maghrib 21:30, Fajr 03:30: Islamic midnight is 00:30.
    storeTimes(kShortNight);
    setStrict(true);
    // Half of the 6 hours from 21:30 to 03:30 is 3 hours, giving 00:30 on kWindowDay itself,
    // because that night began the evening before.
    const QDateTime midnight = at({0, 30});
    EXPECT_EQ(awaitTask(repository.canMarkPrayer("Isha", at({0, 10}))),
              row(true, "Within Isha window (before Islamic midnight)", {}, midnight, true, false));
    EXPECT_EQ(awaitTask(repository.canMarkPrayer("Isha", at({0, 45}))),
              row(false, "Isha time has passed (Islamic midnight)", {}, midnight, true, false));
    // From the evening side the same night ends at 00:30 of the next day.
    EXPECT_EQ(awaitTask(repository.canMarkPrayer("Isha", at({23, 50}))),
              row(true, "Within prayer window", at({23, 0}), at({0, 30, 1}), true, false));
}

// Times count as loaded only when the whole set can be read: a lone Fajr, unreadable values and
// text that is not JSON all behave like an empty store. The late Isha check comes first and needs
// no times. At 02:00 strict refuses it without an end bound, since no Islamic midnight can be
// worked out.
TEST_P(PrayerWindowRepositoryTest, WithoutTodaysTimesMarkingIsAllowedExceptAStrictLateIsha)
{
    const struct {
        const char* stored; // nullptr: nothing stored
        const char* prayer;
        Clock now;
        bool strict;
        PrayerWindowValidation expected;
    } cases[] = {
        {nullptr, "Dhuhr", {10, 0}, false, row(true, "Prayer times not loaded", {}, {}, false, false)},
        {nullptr, "Fajr", {10, 0}, true, row(true, "Prayer times not loaded", {}, {}, false, false)},
        {nullptr, "Isha", {2, 0}, true, row(false, "Isha time has passed (Islamic midnight)", {}, {}, true, false)},
        {nullptr, "Isha", {3, 0}, false, row(true, "Marking Isha for yesterday (after midnight)", {}, {}, false, true)},
        // Hour 5 without times is no longer after midnight.
        {nullptr, "Isha", {5, 0}, true, row(true, "Prayer times not loaded", {}, {}, false, false)},
        {"{\"fajr\":\"2024-06-10T05:00\"}", "Dhuhr", {10, 0}, true,
         row(true, "Prayer times not loaded", {}, {}, false, false)},
        {"{\"fajr\":\"x\",\"sunrise\":\"x\",\"dhuhr\":\"x\",\"asr\":\"x\",\"maghrib\":\"x\",\"isha\":\"x\"}", "Dhuhr",
         {10, 0}, false, row(true, "Prayer times not loaded", {}, {}, false, false)},
        {"not json", "Asr", {10, 0}, false, row(true, "Prayer times not loaded", {}, {}, false, false)},
    };
    for (const auto& c : cases) {
        // This also wipes the strictness level, so setStrict has to come after it.
        prefs().clear();
        if (c.stored)
            prefs().setString(QStringLiteral("prayer_times_cache"), QString::fromUtf8(c.stored));
        setStrict(c.strict);
        EXPECT_EQ(awaitTask(repository.canMarkPrayer(c.prayer, at(c.now))), c.expected)
            << c.prayer << " at " << c.now.hour << (c.stored ? c.stored : " (nothing stored)");
    }
    // The store still holds the last case's "not json" here, so these calls must report nothing
    // rather than fail on the text.
    EXPECT_EQ(awaitTask(repository.getCurrentPrayerName()), std::nullopt);
    EXPECT_TRUE(awaitTask(repository.getAllPrayerWindows()).isEmpty());
    EXPECT_EQ(awaitTask(repository.calculateIslamicMidnight()), std::nullopt);
}

// The current prayer lasts until the next one starts, unlike the marking window: at 07:00 it is
// still Fajr although that window closed at sunrise, 06:30. Before Fajr, at 04:59, it is last
// night's Isha.
TEST_P(PrayerWindowRepositoryTest, TheCurrentPrayerRunsFromItsTimeToTheNextPrayer)
{
    const struct {
        Clock now;
        const char* prayer;
    } cases[] = {
        {{4, 59}, "Isha"}, {{5, 0}, "Fajr"},    {{7, 0}, "Fajr"},     {{12, 30}, "Dhuhr"}, {{15, 59}, "Dhuhr"},
        {{16, 0}, "Asr"},  {{18, 0}, "Maghrib"}, {{19, 29}, "Maghrib"}, {{19, 30}, "Isha"}, {{23, 59}, "Isha"},
    };
    // Both text forms name the same moments, so the answers must not change. A reader that ignored
    // the Z would be off by the zone's offset in London and Santiago.
    for (const bool asUtc : {false, true}) {
        storeTimes(kUsualDay, asUtc);
        for (const auto& c : cases) {
            // getCurrentPrayerName takes no time argument, so the case's moment is supplied
            // through the fake clock.
            clock->setNow(at(c.now));
            EXPECT_EQ(awaitTask(repository.getCurrentPrayerName()), QString::fromUtf8(c.prayer))
                << c.now.hour << ":" << c.now.minute << (asUtc ? " (UTC text)" : "");
        }
    }
}

// With times stored the limit is Fajr, without them a fixed 05:00, and in both cases the limit
// itself no longer counts. Late evening, such as 23:00, is not after midnight.
TEST_P(PrayerWindowRepositoryTest, IshaAfterMidnightEndsAtTodaysFajrOrAtFiveWithoutTimes)
{
    const struct {
        Clock time;
        bool withTimes;
        bool after;
    } cases[] = {
        {{0, 0}, true, true},  {{4, 59}, true, true},  {{5, 0}, true, false},  {{5, 59}, true, false},
        {{23, 0}, true, false}, {{0, 0}, false, true}, {{4, 59}, false, true}, {{5, 0}, false, false},
        {{6, 0}, false, false},
    };
    for (const auto& c : cases) {
        prefs().clear();
        if (c.withTimes)
            storeTimes(kUsualDay);
        EXPECT_EQ(awaitTask(repository.isIshaAfterMidnight(at(c.time))), c.after)
            << c.time.hour << ":" << c.time.minute << (c.withTimes ? " with times" : " without times");
    }
    storeTimes(kUsualDay);
    // A time given in another zone is read on the local clock.
    EXPECT_TRUE(awaitTask(repository.isIshaAfterMidnight(at({4, 0}).toUTC())));
}

// An Isha after midnight is moved to the start of the day before; any other moment is returned
// with its time of day untouched.
TEST_P(PrayerWindowRepositoryTest, ALateIshaBelongsToThePreviousDayAlsoAfterAClockChange)
{
    storeTimes(kUsualDay);
    EXPECT_EQ(awaitTask(repository.getEffectivePrayerDate("Isha", at({3, 0}))), kWindowDay.addDays(-1).startOfDay(zone()));
    EXPECT_EQ(awaitTask(repository.getEffectivePrayerDate("Isha", at({20, 0}))), at({20, 0}));
    EXPECT_EQ(awaitTask(repository.getEffectivePrayerDate("Fajr", at({3, 0}))), at({3, 0}));

    // The morning after each zone's spring change (UTC has none; any day serves).
    const QString zoneName = QString::fromLatin1(GetParam());
    // The changes fall on 8 September in Santiago and 31 March in London, so the previous day is
    // an hour short. Stepping back 24 hours from the start of 1 April in London would land at
    // 23:00 on 30 March, one date too far.
    const QDate after = zoneName == "America/Santiago" ? QDate(2024, 9, 9) : QDate(2024, 4, 1);
    if (zoneName == "Europe/London") {
        // Makes sure the time zone data in use really has the 23-hour day; without it the checks
        // below would prove nothing.
        ASSERT_EQ(QDate(2024, 3, 31).startOfDay(zone()).secsTo(after.startOfDay(zone())), 23 * 3600);
    }
    // Without times the fixed 05:00 limit applies, so 03:00 counts as after midnight on these
    // other dates.
    prefs().clear();
    const QDateTime effective =
        awaitTask(repository.getEffectivePrayerDate("Isha", QDateTime(after, QTime(3, 0), zone())));
    EXPECT_EQ(effective.toTimeZone(zone()).date(), after.addDays(-1));
    // The expected value comes from startOfDay because Santiago's clocks skip 00:00 on the day of
    // the change, and that day begins at 01:00.
    EXPECT_EQ(effective, after.addDays(-1).startOfDay(zone()));
}

TEST_P(PrayerWindowRepositoryTest, IslamicMidnightIsHalfwayFromMaghribToFajr)
{
    // Fields left out of the input stay unset. The repository then works from the stored times
    // and, with no reference time, from the clock.
    const auto midnight = [this](IslamicMidnightInput input) { return awaitTask(repository.calculateIslamicMidnight(input)); };
    // Given explicitly, a Fajr before Maghrib is taken as the next morning's.
    EXPECT_EQ(midnight({.fajrTime = at({5, 0}), .maghribTime = at({18, 0})}), at({23, 30}));
    EXPECT_EQ(midnight({.fajrTime = at({5, 0, 1}), .maghribTime = at({18, 0})}), at({23, 30}));
    // The half span is cut to whole milliseconds.
    EXPECT_EQ(midnight({.fajrTime = at({5, 0, 1}), .maghribTime = at({18, 0}).addMSecs(1)}), at({23, 30}));
    // The span is 39,600,001 ms, and its half is cut to 19,800,000 ms, exactly 5:30 after 18:00.
    // In the check before, 39,599,999 ms is cut to 19,799,999 and added to 18:00:00.001, which
    // gives 23:30 again.
    EXPECT_EQ(midnight({.fajrTime = at({5, 0, 1}).addMSecs(1), .maghribTime = at({18, 0})}), at({23, 30}));
    // A Maghrib with no Fajr is an error, and no times are stored yet at this point. A Fajr with
    // no Maghrib, tried at the end, is simply ignored.
    EXPECT_THROW(midnight({.maghribTime = at({18, 0})}), std::invalid_argument);

    storeTimes(kUsualDay);
    EXPECT_EQ(midnight({}), at({23, 30}));
    // The reference time picks the night: from Fajr onwards it is the coming one, and a minute
    // earlier, at 04:59, it is the one that began yesterday evening.
    EXPECT_EQ(midnight({.referenceTime = at({5, 0})}), at({23, 30}));
    EXPECT_EQ(midnight({.referenceTime = at({4, 59})}), at({23, 30, -1}));
    // A Fajr alone does not replace today's times.
    EXPECT_EQ(midnight({.fajrTime = at({1, 0}), .referenceTime = at({12, 0})}), at({23, 30}));
}

// Each window closes where the next prayer starts, except Fajr, which closes at sunrise. Only the
// end of Isha depends on the level: 05:00 the next day when flexible, 23:30 when strict.
TEST_P(PrayerWindowRepositoryTest, AllWindowsComeInPrayerOrderWithTheIshaEndOfTheLevel)
{
    storeTimes(kUsualDay);
    for (const bool strict : {false, true}) {
        setStrict(strict);
        const PrayerWindows windows = awaitTask(repository.getAllPrayerWindows());
        const PrayerWindows expected{
            {"Fajr", {at({5, 0}), at({6, 30})}},
            {"Dhuhr", {at({12, 30}), at({16, 0})}},
            {"Asr", {at({16, 0}), at({18, 0})}},
            {"Maghrib", {at({18, 0}), at({19, 30})}},
            {"Isha", {at({19, 30}), strict ? at({23, 30}) : at({5, 0, 1})}},
        };
        EXPECT_EQ(windows, expected) << (strict ? "strict" : "flexible");
    }
}

// One to seven days back is accepted, and only when flexible. The range is checked before the
// level, so eight days back gives the range message even in strict mode. Today and tomorrow are
// refused with that same message. Every refusal carries the strict flag, also when the stored
// level is flexible.
TEST_P(PrayerWindowRepositoryTest, PastDaysCanBeMarkedForAWeekAndOnlyWhenFlexible)
{
    const struct {
        int daysBack;
        bool strict;
        PrayerWindowValidation expected;
    } cases[] = {
        {0, false, row(false, "Can only mark prayers from the last 7 days", {}, {}, true, false)},
        {-1, false, row(false, "Can only mark prayers from the last 7 days", {}, {}, true, false)},
        {1, false, row(true, "Marking prayer retroactively", {}, {}, false, true)},
        {1, true, row(false, "Cannot mark prayers retroactively in strict mode", {}, {}, true, false)},
        {7, false, row(true, "Marking prayer retroactively", {}, {}, false, true)},
        {8, false, row(false, "Can only mark prayers from the last 7 days", {}, {}, true, false)},
        {8, true, row(false, "Can only mark prayers from the last 7 days", {}, {}, true, false)},
    };
    for (const auto& c : cases) {
        setStrict(c.strict);
        // The prayer is at 22:00 and the present is 10:00, so yesterday's is only 12 hours old yet
        // must count as one day back. Days are counted by calendar date, not by elapsed time.
        EXPECT_EQ(awaitTask(repository.canMarkPastPrayer(at({22, 0, -c.daysBack}))), c.expected)
            << c.daysBack << (c.strict ? " strict" : " flexible");
    }

    // Shortly after midnight on the day after a clock change, late yesterday is one day back.
    const QString zoneName = QString::fromLatin1(GetParam());
    const QDate after = zoneName == "America/Santiago" ? QDate(2024, 9, 9) : QDate(2024, 4, 1);
    clock->setNow(QDateTime(after, QTime(0, 30), zone()));
    setStrict(false);
    // Only 31 minutes separate the two moments, but the date differs, so marking is allowed. In
    // the next check 00:00 has the same date as 00:30 and is refused.
    EXPECT_TRUE(awaitTask(repository.canMarkPastPrayer(QDateTime(after.addDays(-1), QTime(23, 59), zone()))).isAllowed);
    EXPECT_FALSE(awaitTask(repository.canMarkPastPrayer(QDateTime(after, QTime(0, 0), zone()))).isAllowed);
}

} // namespace
