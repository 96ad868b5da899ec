/*
 * Checks the activity counters: how each step changes its stored value, whether it asks for an
 * achievement recheck, and how older counts move over from the preferences. The fixture gives the
 * repository a fresh box file, fresh preferences and a London clock, and passes a callback that
 * just counts rechecks. Tests run the repository's coroutines to their end with finish() and then
 * read the box directly, so a wrong getter cannot hide a wrong stored value.
 */
#include "data/repositories/activity_tracker_repository.h"
#include "lib/notifications/notify_test_support.h"
#include "lib/today/today_test_support.h"
#include "platform/box_store/box_store.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using todaytest::finish;

// A counter store over fresh boxes and preferences whose rechecks are recorded, not run.
class Counters : public ::testing::Test {
protected:
    // The body runs after all fields are built, so the repository is constructed before the store
    // is made global; calls on it begin in the tests, when both are ready.
    Counters() { BoxStore::setInstanceForTesting(&boxes); }
    // Clears the global pointer while boxes still exists; the fields are destroyed after this
    // body.
    ~Counters() override { BoxStore::setInstanceForTesting(nullptr); }

    Box& box() { return boxes.openBox(QString::fromLatin1(ActivityTrackerRepository::boxName)); }
    // Reads the raw number from the box, past the repository's getters.
    qint64 stored(const char* key) { return box().get(QString::fromLatin1(key)).toLongLong(); }

    ScopedPreferences prefs;
    TempDir dir;
    // Built after dir and destroyed before it, so the file's directory exists for as long as the
    // store does.
    BoxStore boxes{dir.file(QStringLiteral("boxes.sqlite"))};
    // The morning before the clocks go forward in London, which the test of days since install
    // relies on.
    FakeClock clock{QDateTime(QDate(2026, 3, 28), QTime(9, 0), QTimeZone("Europe/London")), QTimeZone("Europe/London")};
    int rechecks = 0;
    // The callback writes to rechecks, which is declared above it and so is initialised first.
    ActivityTrackerRepository counters{[this]() -> QCoro::Task<> {
        ++rechecks;
        co_return;
    }};
};

}  // namespace

// All hundred tasks are created before one is awaited. If a step read the count, suspended and
// then wrote it back, some increments would be lost and the total would fall below 100. Rechecks
// are not merged either: there is one for each step.
TEST_F(Counters, StepsStartedTogetherAllCount)
{
    std::vector<QCoro::Task<>> steps;
    for (int i = 0; i < 100; ++i)
        steps.push_back(counters.incrementDuaRead());
    for (auto& step : steps)
        finish(std::move(step));
    EXPECT_EQ(stored(ActivityTrackerRepository::duaReadKey), 100);
    EXPECT_EQ(rechecks, 100);
}

// The rows run in order over one store, so expected is a running value. The Fajr count goes 1,
// then 0, and stays 0 on the second decrement instead of turning negative.
TEST_F(Counters, WhichStepsRecheckAndDecrementsStopAtZero)
{
    struct Case {
        const char* what;
        std::function<QCoro::Task<>()> step;
        const char* key;
        qint64 expected;
        // Number of rechecks this one step may cause. Counting an app open, decrementing, and
        // incrementing with AchievementRecheck::skip cause none.
        int rechecks;
    };
    const Case cases[] = {
        {"app open", [&] { return counters.incrementAppOpenCount(); }, ActivityTrackerRepository::appOpenKey, 1, 0},
        {"tasbih", [&] { return counters.incrementTasbihCycles(); }, ActivityTrackerRepository::tasbihCyclesKey, 1, 1},
        {"qibla", [&] { return counters.incrementQiblaUsed(); }, ActivityTrackerRepository::qiblaUsedKey, 1, 1},
        {"hadith", [&] { return counters.incrementHadithRead(); }, ActivityTrackerRepository::hadithReadKey, 1, 1},
        {"fajr inside a mark", [&] { return counters.incrementFajrCount(AchievementRecheck::skip); },
         ActivityTrackerRepository::fajrKey, 1, 0},
        {"fajr down", [&] { return counters.decrementFajrCount(); }, ActivityTrackerRepository::fajrKey, 0, 0},
        {"fajr down at 0", [&] { return counters.decrementFajrCount(); }, ActivityTrackerRepository::fajrKey, 0, 0},
        {"perfect day down at 0", [&] { return counters.decrementPerfectDays(); },
         ActivityTrackerRepository::perfectDaysKey, 0, 0},
    };
    for (const Case& c : cases) {
        // Reset for each row, because rechecks are compared per step while the stored counts carry
        // on.
        rechecks = 0;
        finish(c.step());
        EXPECT_EQ(stored(c.key), c.expected) << c.what;
        EXPECT_EQ(rechecks, c.rechecks) << c.what;
    }
}

TEST_F(Counters, CarriesOverOlderCountsOnceAndIgnoresLaterPreferences)
{
    prefs->setInt(QStringLiteral("fajr_prayer_count"), 41);
    // The first read carries the older 41 into the store. The 3 written to the preferences
    // afterwards is ignored, so the increment gives 42 and not 4.
    EXPECT_EQ(finish(counters.getFajrCount()), 41);
    prefs->setInt(QStringLiteral("fajr_prayer_count"), 3);
    finish(counters.incrementFajrCount());
    EXPECT_EQ(finish(counters.getFajrCount()), 42);

    // These are set before the first call that reads the two counts, so they are still picked up.
    // The book count is the length of the id list, here 2.
    prefs->setInt(QStringLiteral("widget_used_count"), 12);
    prefs->setStringList(QStringLiteral("books_opened_ids"), {QStringLiteral("a"), QStringLiteral("b")});
    const ActivityStats stats = finish(counters.getAllActivityStats());
    QStringList names;
    for (const auto& stat : stats)
        names << stat.first;
    // The whole list is compared, so the order of the statistics is fixed as well as their names.
    EXPECT_EQ(names, (QStringList{"hadithRead", "duaRead", "tasbihCycles", "booksOpened", "qiblaUsed", "widgetUsed",
                                  "fajrCount", "perfectDays", "appOpens", "daysSinceInstall"}));
    EXPECT_EQ(activityStat(stats, QStringLiteral("widgetUsed")), 12);
    EXPECT_EQ(activityStat(stats, QStringLiteral("booksOpened")), 2);
    EXPECT_EQ(activityStat(stats, QStringLiteral("fajrCount")), 42);
}

TEST_F(Counters, DaysSinceInstallAreWhole24HourPeriods)
{
    // The first query also stores the install date, as the next lines check: it is the clock's
    // present time in milliseconds.
    EXPECT_EQ(finish(counters.getDaysSinceInstall()), 0);
    const qint64 installed = stored(ActivityTrackerRepository::installDateKey);
    EXPECT_EQ(installed, clock.nowMs());
    // The clocks go forward on 29 March: 23 hours later is a new date but not a whole day.
    clock.advanceSeconds(23 * 3600 + 59 * 60);
    // 86,340 seconds have passed. The wall clock in London already shows 09:59 on the 29th, yet
    // one minute is missing from a full 86,400 seconds, so the result is 0.
    EXPECT_EQ(finish(counters.getDaysSinceInstall()), 0);
    clock.advanceSeconds(60);
    EXPECT_EQ(finish(counters.getDaysSinceInstall()), 1);
    // Later queries must leave the date alone; storing it anew would restart the count from zero
    // each time.
    EXPECT_EQ(stored(ActivityTrackerRepository::installDateKey), installed);
}

TEST_F(Counters, ABookCountsOnceAndRechecksOnlyWhenNew)
{
    finish(counters.recordBookOpened(QStringLiteral("riyad")));
    finish(counters.recordBookOpened(QStringLiteral("adab")));
    finish(counters.recordBookOpened(QStringLiteral("riyad")));
    // Ids are kept in the order of first opening. The second "riyad" neither moves nor repeats the
    // entry, so three calls cause two rechecks.
    EXPECT_EQ(prefs->getStringList(QStringLiteral("books_opened_ids")), (QStringList{"riyad", "adab"}));
    EXPECT_EQ(rechecks, 2);
    EXPECT_EQ(finish(counters.getBooksOpenedCount()), 2);
}

// A use is identified by widget kind and day together. The rows share one store, so each depends
// on those before it.
TEST_F(Counters, AWidgetKindCountsOneUsePerDay)
{
    const QDate saturday(2026, 3, 28);
    struct Case {
        const char* kind;
        QDate day;
        bool counts;
        // Running total after the row. Three kinds on Saturday make 3, the first kind on Sunday
        // makes 4, and no later row adds to it.
        qint64 total;
    };
    // The last row names a known kind but has an invalid date, so a good kind alone is not enough
    // to count.
    const Case cases[] = {
        {"VelunorNextPrayerWidget", saturday, true, 1},
        {"VelunorNextPrayerWidget", saturday, false, 1},         // redrawn the same day
        {"VelunorDayRingWidget", saturday, true, 2},             // another kind the same day
        {"VelunorHijriDateWidget", saturday, true, 3},
        {"VelunorNextPrayerWidget", saturday.addDays(1), true, 4},
        {"VelunorNextPrayerWidget", saturday.addDays(1), false, 4},
        {"SomeOtherWidget", saturday.addDays(2), false, 4},      // not one of the program's widgets
        {"", saturday.addDays(2), false, 4},
        {"VelunorDayRingWidget", QDate(), false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.day.toString(Qt::ISODate).toStdString());
        rechecks = 0;
        // The return value tells the caller whether this showing was counted, and must agree with
        // both the stored total and the recheck.
        EXPECT_EQ(finish(counters.recordWidgetShown(QString::fromLatin1(c.kind), c.day)), c.counts);
        EXPECT_EQ(stored(ActivityTrackerRepository::widgetUsedKey), c.total);
        EXPECT_EQ(rechecks, c.counts ? 1 : 0) << "a counted use rechecks the widget achievements";
    }
    EXPECT_EQ(finish(counters.getWidgetUsedCount()), 4);
}
