/*
 * Checks the timelines and snapshots PrayerProvider builds from a stored day of prayer times:
 * which entries exist, which prayer is current or next in them, and when a reload is due. Each
 * test sets a FakeClock first, because the provider takes now from it, then passes a StoredDay
 * snapshot or an empty store. Entries fall at now, at coming prayer starts, just after sunrise, at
 * midnight and at the following Fajr; a step given to the constructor adds evenly spaced ones for
 * the day ring. An incomplete store or a clock behind the stored day leaves a single entry.
 */
#include "tests/widget_extension/widget_test_support.h"
#include "widget_extension/day_ring_view.h"
#include "widget_extension/prayer_provider.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

using widgettest::at;
using widgettest::kFriday;
using widgettest::kThursday;
using widgettest::StoredDay;

namespace {

// One line per entry: its date, the moment's next prayer and current prayer, the schedule's day.
QStringList describe(const Timeline<PrayerEntry>& timeline)
{
    // Seconds are printed only when they are not zero, so the entry just after sunrise stands out
    // as 05:58:01. The day is taken from the schedule's first prayer and shows whether an entry
    // carries today's schedule or tomorrow's. A missing value becomes a dash.
    QStringList lines;
    for (const PrayerEntry& e : timeline.entries) {
        lines << QStringLiteral("%1 next=%2@%3 current=%4 day=%5")
                     .arg(e.date.toString(QStringLiteral("dd HH:mm") + (e.date.time().second() ? QStringLiteral(":ss") : QString())),
                         e.moment.next ? e.moment.next->display : QStringLiteral("-"),
                         e.moment.next ? e.moment.next->time.toString(QStringLiteral("dd HH:mm")) : QStringLiteral("-"),
                         e.moment.current.value_or(QStringLiteral("-")),
                         e.schedule.prayers.empty() ? QStringLiteral("-") : e.schedule.prayers[0].time.toString(QStringLiteral("dd")));
    }
    return lines;
}

} // namespace

TEST(PrayerProviderTimeline, ACompleteDayAtOnePmForTheNextPrayerWidget)
{
    FakeClock clock(at(kThursday, 13, 0));
    const auto timeline = PrayerProvider().timeline(StoredDay{kThursday}.snapshot());
    // Asr, Maghrib and Isha are still ahead at 13:00, so with now, midnight and Friday's Fajr
    // there are six entries. Friday's 04:42 is Thursday's Fajr time moved on by a day.
    EXPECT_EQ(describe(timeline), QStringList({
                                      "12 13:00 next=Asr@12 15:16 current=Dhuhr day=12",
                                      "12 15:16 next=Maghrib@12 18:02 current=Asr day=12",
                                      "12 18:02 next=Isha@12 19:11 current=Maghrib day=12",
                                      "12 19:11 next=Fajr@13 04:42 current=Isha day=12",
                                      // Midnight uses the schedule carried to Friday.
                                      "13 00:00 next=Fajr@13 04:42 current=- day=13",
                                      "13 04:42 next=Jummah@13 12:01 current=Fajr day=13",
                                  }));
    // Entry 4 is midnight: no prayer is current any more, yet the scene is still Isha's.
    EXPECT_EQ(timeline.entries[4].moment.scene, QStringLiteral("Isha"));
    // The carried schedule is relabelled as well: its second prayer reads Jummah because the new
    // day is a Friday.
    EXPECT_EQ(timeline.entries[4].schedule.prayers[1].display, QStringLiteral("Jummah"));
    // The reload is due a minute after the midnight entry, while the entries run on to 04:42, so
    // there is still something to show if it comes late.
    EXPECT_EQ(timeline.reloadAfter, at(kFriday, 0, 1));
}

TEST(PrayerProviderTimeline, EveryBoundaryBeforeMidnightIsKeptEvenWhenSevenRemain)
{
    FakeClock clock(at(kThursday, 0, 30));
    // Without a stored next Fajr: six boundaries. The morning entry comes just after sunrise,
    // since at sunrise itself Fajr's window still runs.
    EXPECT_EQ(describe(PrayerProvider().timeline(StoredDay{kThursday}.snapshot())), QStringList({
        "12 00:30 next=Fajr@12 04:42 current=- day=12",
        "12 04:42 next=Dhuhr@12 12:01 current=Fajr day=12",
        "12 05:58:01 next=Dhuhr@12 12:01 current=- day=12",
        "12 12:01 next=Asr@12 15:16 current=Dhuhr day=12",
        "12 15:16 next=Maghrib@12 18:02 current=Asr day=12",
        "12 18:02 next=Isha@12 19:11 current=Maghrib day=12",
        "12 19:11 next=Fajr@13 04:42 current=Isha day=12",
        "13 00:00 next=Fajr@13 04:42 current=- day=13",
        "13 04:42 next=Jummah@13 12:01 current=Fajr day=13",
    }));
    // The host stores today's Fajr as the next prayer before dawn: Fajr is a boundary twice,
    // seven remain, and Isha's start must still change the picture.
    const auto seven = PrayerProvider().timeline(StoredDay{kThursday, QTimeZone::utc(), true, 5, at(kThursday, 4, 42)}.snapshot());
    // Ten entries against nine above: 04:42 on Thursday appears twice, once from the schedule and
    // once from the stored next Fajr, with the same content. The duplicate is kept and must not
    // push out 19:11 or anything after it.
    EXPECT_EQ(describe(seven), QStringList({
        "12 00:30 next=Fajr@12 04:42 current=- day=12",
        "12 04:42 next=Dhuhr@12 12:01 current=Fajr day=12",
        "12 04:42 next=Dhuhr@12 12:01 current=Fajr day=12",
        "12 05:58:01 next=Dhuhr@12 12:01 current=- day=12",
        "12 12:01 next=Asr@12 15:16 current=Dhuhr day=12",
        "12 15:16 next=Maghrib@12 18:02 current=Asr day=12",
        "12 18:02 next=Isha@12 19:11 current=Maghrib day=12",
        "12 19:11 next=Fajr@13 04:42 current=Isha day=12",
        "13 00:00 next=Fajr@13 04:42 current=- day=13",
        "13 04:42 next=Jummah@13 12:01 current=Fajr day=13",
    }));
}

TEST(PrayerProviderTimeline, AnIncompleteStoreGivesOneEntryAndComesBackInHalfAnHour)
{
    FakeClock clock(at(kThursday, 13, 0));
    // No prayers stored, then four of the five: a partly filled day counts as incomplete just like
    // an empty one.
    for (int stored : {0, 4}) {
        // The ten-minute step adds no entries while the day is incomplete.
        const auto timeline = PrayerProvider(600.0).timeline(StoredDay{kThursday, QTimeZone::utc(), stored > 0, stored}.snapshot());
        ASSERT_EQ(timeline.entries.size(), 1u) << stored;
        const PrayerEntry& only = timeline.entries[0];
        EXPECT_EQ(only.date, at(kThursday, 13, 0));
        EXPECT_FALSE(only.moment.next.has_value());
        EXPECT_FALSE(only.moment.windowStart.has_value());
        // With no current prayer to go by, the scene is Isha even at one in the afternoon.
        EXPECT_EQ(only.moment.scene, QStringLiteral("Isha"));
        // The prayers that are stored still reach the entry; only the moment worked out from them
        // stays empty.
        EXPECT_EQ(only.schedule.prayers.size(), static_cast<size_t>(stored));
        EXPECT_EQ(timeline.reloadAfter, at(kThursday, 13, 30));
    }
}

TEST(PrayerProviderSnapshot, TheGalleryShowsTheSampleOnlyWhenTheStoreIsIncomplete)
{
    FakeClock clock(at(kThursday, 9, 0));
    const PrayerEntry sample = PrayerProvider().snapshot(true, WidgetStore::Snapshot());
    // The sample brings its own time of day, 18:40, though the clock says 09:00. That lies between
    // Maghrib at 18:02 and Isha at 19:11, which fixes the current prayer, the next one and the
    // window start below.
    EXPECT_EQ(sample.date, at(kThursday, 18, 40));
    EXPECT_EQ(sample.schedule.city, QStringLiteral("Colombo"));
    EXPECT_EQ(sample.moment.current, QStringLiteral("Maghrib"));
    EXPECT_EQ(sample.moment.next->time, at(kThursday, 19, 11));
    EXPECT_EQ(sample.moment.windowStart, at(kThursday, 18, 2));
    EXPECT_EQ(sample.moment.scene, QStringLiteral("Maghrib"));

    // Outside the gallery an empty store brings no sample: the entry is dated now and has no next
    // prayer.
    const PrayerEntry desktop = PrayerProvider().snapshot(false, WidgetStore::Snapshot());
    EXPECT_EQ(desktop.date, at(kThursday, 9, 0));
    EXPECT_FALSE(desktop.moment.next.has_value());
    // A complete store wins over the sample even in the gallery.
    const PrayerEntry stored = PrayerProvider().snapshot(true, StoredDay{kThursday}.snapshot());
    EXPECT_EQ(stored.date, at(kThursday, 9, 0));
    EXPECT_EQ(stored.schedule.city, QStringLiteral("London"));
}

TEST(PrayerProviderTimeline, TheDayRingGetsAnEntryEveryTenMinutesUntilTomorrowsFajr)
{
    FakeClock clock(at(kThursday, 13, 0));
    const auto timeline = PrayerProvider(600.0).timeline(StoredDay{kThursday}.snapshot());
    std::vector<QDateTime> steps;
    for (const PrayerEntry& e : timeline.entries) {
        // Picks out the step entries by their minute. Prayer starts such as 15:16 and 04:42 are
        // not on a multiple of ten and drop out by themselves; now and midnight have to be
        // excluded by date, and the step that falls on midnight goes with them.
        if (e.date.time().minute() % 10 == 0 && e.date != at(kThursday, 13, 0) && e.date != at(kFriday, 0, 0))
            steps.push_back(e.date);
    }
    // Must stop the test here, since front() and back() are undefined on an empty vector.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), at(kThursday, 13, 10));
    EXPECT_EQ(steps.back(), at(kFriday, 4, 40)) << "the last step lies strictly before Fajr at 04:42";
    // 13:10 .. 04:40 every ten minutes is 94 steps, one of them at midnight beside the midnight
    // entry; with now, Asr, Maghrib, Isha, midnight and Fajr, 100 entries.
    EXPECT_EQ(steps.size(), 93u);
    EXPECT_EQ(timeline.entries.size(), 100u);
    // Equal dates pass this check, as the two entries at midnight need; only a date earlier than
    // the one before it fails.
    EXPECT_TRUE(std::is_sorted(timeline.entries.begin(), timeline.entries.end(),
        [](const PrayerEntry& a, const PrayerEntry& b) { return a.date < b.date; }));
}

TEST(PrayerProviderTimeline, AStepOnAPrayerStartGivesTwoEntriesWithTheSameMoment)
{
    // Steps count from now and not from the full hour: 14:56 plus two steps of ten minutes is
    // 15:16, exactly the start of Asr.
    FakeClock clock(QDateTime(kThursday, QTime(14, 56), QTimeZone::utc()));
    const auto timeline = PrayerProvider(600.0).timeline(StoredDay{kThursday}.snapshot());
    std::vector<const PrayerEntry*> atAsr;
    for (const PrayerEntry& e : timeline.entries) {
        if (e.date == at(kThursday, 15, 16))
            atAsr.push_back(&e);
    }
    // One entry comes from the prayer start and one from the step. They are not merged, so they
    // have to agree whichever of them is shown.
    ASSERT_EQ(atAsr.size(), 2u);
    EXPECT_EQ(atAsr[0]->moment.current, QStringLiteral("Asr"));
    EXPECT_EQ(atAsr[1]->moment.current, QStringLiteral("Asr"));
}

// The dial follows the wall clock on the days the clocks change: the steps stay ten
// minutes of real time apart, and each lands where the clock's hand would.
TEST(PrayerProviderTimeline, DayRingStepsAcrossTheLondonClockChanges)
{
    struct Case {
        const char* name;
        QDate day;
        QStringList expected; // local time and dial angle of each step entry, in order
    };
    // The dial starts at 90 degrees at midnight and moves a quarter degree a minute, so 02:00 is
    // 90 + 120 / 4 = 120. In spring the step after 00:50 lands on 02:00 and the angle jumps by
    // 17.5; in autumn the hour from 01:00 comes twice, so the angle falls back from 117.5 to 105.
    const Case cases[] = {
        {"spring: 01:00 GMT becomes 02:00 BST", QDate(2026, 3, 29),
            {"00:40 100", "00:50 102.5", "02:00 120", "02:10 122.5", "02:20 125"}},
        {"autumn: 02:00 BST becomes 01:00 GMT", QDate(2026, 10, 25),
            {"00:40 100", "00:50 102.5", "01:00 105", "01:10 107.5", "01:20 110", "01:30 112.5", "01:40 115",
                "01:50 117.5", "01:00 105", "01:10 107.5", "01:20 110"}},
    };
    for (const Case& c : cases) {
        const QDateTime now(c.day, QTime(0, 30), widgettest::london());
        FakeClock clock(now, widgettest::london());
        // The stored day is the one before the change, so these entries rest on the schedule
        // carried over midnight.
        const auto timeline = PrayerProvider(600.0).timeline(StoredDay{c.day.addDays(-1), widgettest::london()}.snapshot());
        QStringList steps;
        qint64 previous = now.toMSecsSinceEpoch();
        for (const PrayerEntry& e : timeline.entries) {
            // Leaves out the entry for now, and ignores the rest of the timeline once as many
            // steps are collected as the case lists.
            if (e.date == now || steps.size() == c.expected.size())
                continue;
            // Epoch milliseconds are untouched by a clock change, so 600000 is ten minutes of real
            // time even where the local time jumps.
            EXPECT_EQ(e.date.toMSecsSinceEpoch() - previous, 600000) << c.name << " step " << steps.size();
            previous = e.date.toMSecsSinceEpoch();
            steps << QStringLiteral("%1 %2").arg(e.date.toTimeZone(widgettest::london()).toString(QStringLiteral("HH:mm")))
                         .arg(dayRingAngle(e.date));
            EXPECT_EQ(e.moment.scene, QStringLiteral("Isha")) << c.name;
            EXPECT_EQ(e.moment.next->time, QDateTime(c.day, QTime(4, 42), widgettest::london())) << c.name;
        }
        EXPECT_EQ(steps, c.expected) << c.name;
        // The whole night is drawn up to midnight and Fajr keeps its clock time.
        const std::vector<DayRingSegment> segments = dayRingSegments(timeline.entries.front());
        ASSERT_EQ(segments.size(), 6u);
        // 04:42 is 282 minutes by the clock, so the second segment starts at 90 + 70.5 = 160.5
        // degrees on both days, although the real time since midnight differs.
        EXPECT_EQ(dayRingAngle(segments[1].start), 90 + (4 * 60 + 42) / 4.0) << c.name;
        // The last segment ends at the next local midnight, whether the day has 23 or 25 hours.
        EXPECT_EQ(segments[5].end, QDate(c.day.addDays(1)).startOfDay(widgettest::london())) << c.name;
        EXPECT_EQ(timeline.reloadAfter, QDateTime(c.day.addDays(1), QTime(0, 1), widgettest::london())) << c.name;
    }
}

// The clock set back behind the stored day (or a store from the future): the
// timeline stays short and empty and is asked for again soon, whatever the gap.
TEST(PrayerProviderTimeline, AClockBehindTheStoredDayGivesAShortEmptyTimeline)
{
    const QDateTime clocks[] = {at(kThursday.addDays(-1), 13, 0), at(kThursday.addYears(-1), 13, 0),
        QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc())};
    for (const QDateTime& now : clocks) {
        SCOPED_TRACE(now.toString(Qt::ISODate).toStdString());
        FakeClock clock(now);
        // Runs both without and with a step: filling a year's gap every ten minutes would take
        // over fifty thousand entries, so the step must not apply here.
        for (const std::optional<double> step : {std::optional<double>(), std::optional<double>(600.0)}) {
            const auto timeline = PrayerProvider(step).timeline(StoredDay{kThursday}.snapshot());
            ASSERT_EQ(timeline.entries.size(), 1u);
            // The stored prayers are not carried backwards: unlike with a partly filled store, the
            // schedule itself is empty.
            EXPECT_TRUE(timeline.entries[0].schedule.prayers.empty());
            EXPECT_FALSE(timeline.entries[0].moment.next.has_value());
            // Five minutes, sooner than the half hour an incomplete store gets.
            EXPECT_EQ(timeline.reloadAfter, now.addSecs(300));
        }
    }
}

TEST(PrayerProviderTimeline, AStoredNextFajrBeyondTomorrowIsNotTheNextPrayer)
{
    FakeClock clock(at(kThursday, 20, 0));
    // The stored next Fajr is 40 days off. It is passed over, and Thursday's own Fajr time one day
    // on is used instead.
    const auto timeline = PrayerProvider().timeline(StoredDay{kThursday, QTimeZone::utc(), true, 5, at(kThursday.addDays(40), 4, 30)}.snapshot());
    ASSERT_FALSE(timeline.entries.empty());
    ASSERT_TRUE(timeline.entries[0].moment.next.has_value());
    EXPECT_EQ(timeline.entries[0].moment.next->time, at(kFriday, 4, 42));
    // The far date must not become a boundary either, so no entry may lie more than a day after
    // now.
    for (const PrayerEntry& entry : timeline.entries)
        EXPECT_LE(entry.date, at(kFriday, 20, 0));
}
