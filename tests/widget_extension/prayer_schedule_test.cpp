/*
 * Checks how a stored day of prayer times becomes a schedule and how that schedule answers for a
 * given instant. A fake clock is set before each load, because load takes no date and measures the
 * stored day against the clock's today. The loaded schedule is then asked through moment, row,
 * carried or boundaries, which take their instant as an argument. The usual stored day has Fajr at
 * 04:42, sunrise 05:58, Dhuhr 12:01, Asr 15:16, Maghrib 18:02 and Isha 19:11.
 */
#include "tests/widget_extension/widget_test_support.h"
#include "widget_extension/prayer_schedule.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

using widgettest::at;
using widgettest::kFriday;
using widgettest::kThursday;
using widgettest::StoredDay;

namespace {

// Flattens a moment to one line so that a whole answer compares as a string, with a dash for an
// absent part. The day of the month is kept because tomorrow's Fajr can have the same clock time
// as today's.
QString momentText(const PrayerSchedule::Moment& m)
{
    auto time = [](const std::optional<QDateTime>& d) { return d ? d->toString(QStringLiteral("dd HH:mm")) : QStringLiteral("-"); };
    return QStringLiteral("next=%1@%2 window=%3 scene=%4 current=%5")
        .arg(m.next ? m.next->display : QStringLiteral("-"), m.next ? time(m.next->time) : QStringLiteral("-"),
            time(m.windowStart), m.scene, m.current.value_or(QStringLiteral("-")));
}

} // namespace

TEST(PrayerScheduleLoad, StaleTimesMoveOntoTodayAndFridaysDhuhrReadsJummah)
{
    ASSERT_EQ(kFriday.dayOfWeek(), Qt::Friday);
    FakeClock clock(at(kFriday, 9, 0));
    // Published three days ago, with a next Fajr that is long past.
    const PrayerSchedule schedule = PrayerSchedule::load(StoredDay{kFriday.addDays(-3), QTimeZone::utc(), true, 5,
        at(kFriday.addDays(-2), 4, 42)}.snapshot());
    ASSERT_EQ(schedule.prayers.size(), 5u);
    // Stored for the 10th and loaded on the 13th: the date moves three days while 04:42 stays.
    EXPECT_EQ(schedule.prayers[0].time, at(kFriday, 4, 42));
    EXPECT_EQ(schedule.prayers[1].time, at(kFriday, 12, 1));
    EXPECT_EQ(schedule.prayers[1].name, QStringLiteral("Dhuhr"));
    EXPECT_EQ(schedule.prayers[1].display, QStringLiteral("Jummah"));
    EXPECT_EQ(schedule.sunrise, at(kFriday, 5, 58));
    // The stored next Fajr is taken as stored, not moved.
    EXPECT_EQ(schedule.tomorrowFajr, at(kFriday.addDays(-2), 4, 42));
    EXPECT_EQ(schedule.city, QStringLiteral("London"));

    // After Isha the stale next Fajr gives way to today's Fajr plus a day.
    EXPECT_EQ(schedule.moment(at(kFriday, 21, 0)).next->time, at(kFriday.addDays(1), 4, 42));
}

TEST(PrayerScheduleLoad, UnreadableTimesAreLeftOut)
{
    FakeClock clock(at(kThursday, 9, 0));
    QHash<QString, QString> values = StoredDay{kThursday}.values();
    // A bare clock time without a date cannot be read, so Asr is dropped and Maghrib moves up to
    // index 2.
    values.insert(QStringLiteral("asr_time_raw"), QStringLiteral("15:16"));
    values.insert(QStringLiteral("next_prayer_name"), QStringLiteral("Dhuhr"));
    values.insert(QStringLiteral("next_prayer_time_raw"), widgettest::stamp(at(kThursday, 12, 1)));
    const PrayerSchedule schedule = PrayerSchedule::load(WidgetStore::Snapshot(values));
    ASSERT_EQ(schedule.prayers.size(), 4u);
    EXPECT_EQ(schedule.prayers[0].time, at(kThursday, 4, 42));
    EXPECT_EQ(schedule.prayers[2].name, QStringLiteral("Maghrib"));
    EXPECT_FALSE(schedule.tomorrowFajr.has_value()) << "only a next prayer named Fajr is tomorrow's Fajr";
    EXPECT_FALSE(schedule.isComplete());
    EXPECT_FALSE(schedule.stale);
    // 13:00 lies between Dhuhr and the dropped Asr. The remaining four would wrongly name Maghrib
    // as next, so an incomplete schedule gives no next, no window and no current prayer, and falls
    // back to the Isha scene.
    const PrayerSchedule::Moment m = schedule.moment(at(kThursday, 13, 0));
    EXPECT_FALSE(m.next.has_value());
    EXPECT_FALSE(m.windowStart.has_value());
    EXPECT_EQ(m.scene, QStringLiteral("Isha"));
    EXPECT_FALSE(m.current.has_value());
}

// The clock was set back: a stored day later than today is not today's.
TEST(PrayerScheduleLoad, ADayLaterThanTodayIsStaleAndShowsNothing)
{
    FakeClock clock(at(kThursday, 9, 0));
    // An earlier stored day moves forward to today, but a later one is not moved back: its prayers
    // are left empty and stale is set.
    for (const QDate later : {kThursday.addDays(1), kThursday.addYears(1)}) {
        const PrayerSchedule schedule = PrayerSchedule::load(StoredDay{later}.snapshot());
        EXPECT_TRUE(schedule.stale);
        EXPECT_TRUE(schedule.prayers.empty());
        EXPECT_FALSE(schedule.isComplete());
        EXPECT_FALSE(schedule.moment(at(kThursday, 13, 0)).next.has_value());
    }
}

TEST(PrayerScheduleMoment, WhereEachInstantOfTheDayStands)
{
    FakeClock clock(at(kFriday, 0, 1));
    const PrayerSchedule withSunrise = PrayerSchedule::load(StoredDay{kFriday}.snapshot());
    const PrayerSchedule noSunrise = PrayerSchedule::load(StoredDay{kFriday, QTimeZone::utc(), false}.snapshot());
    // 04:40 differs from today's 04:42, so the table can tell a stored next Fajr from one derived
    // by adding a day.
    const PrayerSchedule storedFajr = PrayerSchedule::load(
        StoredDay{kFriday, QTimeZone::utc(), true, 5, at(kFriday.addDays(1), 4, 40)}.snapshot());
    struct Case {
        const char* name;
        const PrayerSchedule& schedule;
        QDateTime t;
        const char* expected;
    };
    // A prayer begins at its own instant: at 04:42 Fajr is already current. Sunrise itself still
    // belongs to Fajr; after it, 09:00 has no current prayer, its window starts at 05:58 and the
    // scene is already Dhuhr's. Without a sunrise Fajr runs on until 12:01.
    const Case cases[] = {
        {"before Fajr", withSunrise, at(kFriday, 3, 0), "next=Fajr@13 04:42 window=- scene=Isha current=-"},
        {"exactly Fajr", withSunrise, at(kFriday, 4, 42), "next=Jummah@13 12:01 window=13 04:42 scene=Fajr current=Fajr"},
        {"exactly sunrise is not yet morning", withSunrise, at(kFriday, 5, 58),
            "next=Jummah@13 12:01 window=13 04:42 scene=Fajr current=Fajr"},
        {"morning", withSunrise, at(kFriday, 9, 0), "next=Jummah@13 12:01 window=13 05:58 scene=Dhuhr current=-"},
        {"no sunrise, no morning", noSunrise, at(kFriday, 9, 0),
            "next=Jummah@13 12:01 window=13 04:42 scene=Fajr current=Fajr"},
        {"Friday noon", withSunrise, at(kFriday, 13, 0), "next=Asr@13 15:16 window=13 12:01 scene=Dhuhr current=Dhuhr"},
        {"Maghrib", withSunrise, at(kFriday, 18, 30), "next=Isha@13 19:11 window=13 18:02 scene=Maghrib current=Maghrib"},
        {"after Isha", withSunrise, at(kFriday, 22, 0), "next=Fajr@14 04:42 window=13 19:11 scene=Isha current=Isha"},
        {"after Isha with a stored next Fajr", storedFajr, at(kFriday, 22, 0),
            "next=Fajr@14 04:40 window=13 19:11 scene=Isha current=Isha"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(momentText(c.schedule.moment(c.t)), QString::fromLatin1(c.expected)) << c.name;
}

TEST(PrayerScheduleRows, NextNeedsTheSameDaySoAfterIshaTodaysFajrStaysPassed)
{
    FakeClock clock(at(kFriday, 0, 1));
    const PrayerSchedule schedule = PrayerSchedule::load(StoredDay{kFriday}.snapshot());
    // Writes one digit per prayer in schedule order. The digits are RowState's numeric values, so
    // reordering that enum changes the expected strings.
    auto states = [&](const QDateTime& t) {
        QString text;
        for (const PrayerTime& p : schedule.prayers)
            text += QString::number(static_cast<int>(schedule.row(p, t)));
        return text; // 0 passed, 1 current, 2 next, 3 upcoming
    };
    EXPECT_EQ(states(at(kFriday, 3, 0)), QStringLiteral("23333"));
    EXPECT_EQ(states(at(kFriday, 9, 0)), QStringLiteral("02333"));
    EXPECT_EQ(states(at(kFriday, 13, 0)), QStringLiteral("01233"));
    // At 22:00 the next prayer is Fajr on the 14th. The Fajr row is dated the 13th, so it stays 0
    // rather than 2.
    EXPECT_EQ(states(at(kFriday, 22, 0)), QStringLiteral("00001"));
    EXPECT_EQ(prayerArabic(schedule.prayers[1].display), QStringLiteral("الجمعة"));
    EXPECT_EQ(prayerArabic(QStringLiteral("Velunor")), QString());

    const PrayerSchedule partial = PrayerSchedule::load(StoredDay{kFriday, QTimeZone::utc(), true, 3}.snapshot());
    // An incomplete schedule marks no row current or next; a row is passed or upcoming by its own
    // time alone.
    for (const PrayerTime& p : partial.prayers)
        EXPECT_EQ(partial.row(p, at(kFriday, 13, 0)), p.time <= at(kFriday, 13, 0) ? RowState::passed : RowState::upcoming);
}

TEST(PrayerScheduleCarry, ThursdayCarriedToFridayReadsJummahAndBack)
{
    FakeClock clock(at(kThursday, 8, 0));
    const PrayerSchedule thursday = PrayerSchedule::load(StoredDay{kThursday}.snapshot());
    EXPECT_EQ(thursday.prayers[1].display, QStringLiteral("Dhuhr"));
    // The display follows the new weekday, so Dhuhr becomes Jummah here and turns back when
    // carried on to Saturday.
    const PrayerSchedule friday = thursday.carried(at(kFriday, 0, 0));
    EXPECT_EQ(friday.prayers[1].display, QStringLiteral("Jummah"));
    EXPECT_EQ(friday.prayers[4].time, at(kFriday, 19, 11));
    EXPECT_EQ(friday.sunrise, at(kFriday, 5, 58));
    EXPECT_EQ(friday.carried(at(kFriday.addDays(1), 0, 0)).prayers[1].display, QStringLiteral("Dhuhr"));
    // Never moved back.
    EXPECT_EQ(friday.carried(at(kThursday, 0, 0)).prayers[0].time, at(kFriday, 4, 42));
}

TEST(PrayerScheduleCarry, ADayMovedAcrossTheSpringChangeKeepsItsClockTimes)
{
    const QDate saturday(2026, 3, 28);
    FakeClock clock(QDateTime(saturday.addDays(1), QTime(9, 0), widgettest::london()), widgettest::london());
    const PrayerSchedule moved = PrayerSchedule::load(StoredDay{saturday, widgettest::london()}.snapshot());
    // London clocks go forward on 29 March 2026. The move is by calendar day, so 04:42 stays 04:42
    // local, which is 03:42 UTC; adding 24 hours instead would give 05:42.
    EXPECT_EQ(moved.prayers[0].time, QDateTime(saturday.addDays(1), QTime(4, 42), widgettest::london()));
    EXPECT_EQ(moved.prayers[0].time.toUTC().time(), QTime(3, 42));
}

TEST(PrayerScheduleBoundaries, InstantsAfterAGivenOneAscending)
{
    FakeClock clock(at(kThursday, 0, 1));
    const PrayerSchedule schedule = PrayerSchedule::load(StoredDay{kThursday}.snapshot());
    // Asked at 13:00, the list leaves out Fajr, sunrise and Dhuhr, and ends with the following
    // day's Fajr.
    const std::vector<QDateTime> expected{at(kThursday, 15, 16), at(kThursday, 18, 2), at(kThursday, 19, 11),
        at(kFriday, 4, 42)};
    EXPECT_EQ(schedule.boundaries(at(kThursday, 13, 0)), expected);
    EXPECT_TRUE(PrayerSchedule().boundaries(at(kThursday, 13, 0)).empty());
}
