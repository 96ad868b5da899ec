/*
 * Exercises the home view model from loading through clock ticks, clock changes and statistics to
 * marking prayers. Tests mostly place a HomeWorld at a chosen moment, set its fields, run start()
 * and compare the public state with the logs of the doubles. Where an operation must be caught
 * half way, a Completer gate holds it: settle() runs it up to the gate, the test acts, then
 * completes the gate and finishes the task. Fields set after start() affect only what happens
 * later, which several tests use to let a first load succeed and a second one fail.
 */
#include "lib/home/home_test_support.h"

#include "platform/preferences/preferences.h"

#include <nlohmann/json.hpp>

using namespace hometest;
using namespace std::chrono;

using testnames::wednesday;

namespace {

// Keeps order and duplicates, so comparing the result also shows a day listed twice or out of
// place.
QStringList keysOf(const QList<HomeDay>& days)
{
    QStringList keys;
    for (const HomeDay& day : days)
        keys << HomeViewModel::dayKey(day.date);
    return keys;
}

} // namespace

// ---------------------------------------------------------------- loading

TEST(HomeLoad, NineDaysTodaysMarksAndTheCacheOfTodaysTimes)
{
    HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
    world.today = marks({"Fajr"});
    HomeViewModel& vm = world.start();

    EXPECT_FALSE(vm.isLoading);
    EXPECT_FALSE(vm.error);
    EXPECT_EQ(vm.city, "London");
    // Today plus eight days ahead; index i is i days from today as long as no day failed.
    ASSERT_EQ(vm.days.size(), 9);
    // Each date is the start of its day in the clock's zone. Comparing the full moment also
    // catches a day built in another zone.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(vm.days[i].date, wednesday.addDays(i).startOfDay(london)) << i;
    // Slots run Fajr, Dhuhr, Asr, Maghrib, Isha, so index 0 is the marked Fajr and index 2 below
    // is Asr. Sunrise has no slot.
    EXPECT_TRUE(vm.days[0].prayerSlots[0].completed);
    EXPECT_FALSE(vm.days[0].prayerSlots[1].completed);
    EXPECT_EQ(vm.days[0].prayerSlots[2].adhanTime, QDateTime(wednesday, QTime(15, 45), london));
    EXPECT_EQ(vm.currentStreak, 3);
    EXPECT_EQ(vm.longestStreak, 9);
    EXPECT_TRUE(vm.isTickerRunning());

    // Compared as exact text: key order, milliseconds and the missing offset are all part of the
    // stored form. The window rules decide from this cache, so a change here can alter which marks
    // are allowed.
    const QString cache = world.prefs->getString(QStringLiteral("prayer_times_cache"), QString());
    EXPECT_EQ(cache.toStdString(),
              R"({"fajr":"2026-03-04T05:00:00.000","sunrise":"2026-03-04T06:30:00.000","dhuhr":"2026-03-04T12:30:00.000",)"
              R"("asr":"2026-03-04T15:45:00.000","maghrib":"2026-03-04T18:10:00.000","isha":"2026-03-04T19:30:00.000"})");
    // The desktop alerts own this computer's alerts: the home plans none.
    EXPECT_TRUE(world.console.filter(QStringLiteral("Home alert scheduling skipped")).size() == 1);
}

TEST(HomeLoad, WithoutAStoredPlaceColomboIsShownAndFetched)
{
    HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
    // Both keys must be gone, since HomeWorld stores London for every test.
    world.prefs->remove(QStringLiteral("user_city"));
    world.prefs->remove(QStringLiteral("user_country"));
    HomeViewModel& vm = world.start();
    EXPECT_EQ(vm.city, "Colombo");
    EXPECT_EQ(vm.country, "Sri Lanka");
    ASSERT_FALSE(world.fetched.isEmpty());
    EXPECT_EQ(world.fetched.first().first, "Colombo/Sri Lanka");
}

TEST(HomeLoad, ASriLankaPlaceCalculatedHereSaysTheOfficialTimetableIsNotSetUp)
{
    // The text names the calculation method, so it depends on the method preference set in the
    // loop below.
    const QString notSetUp = QStringLiteral(
        "The official Sri Lanka timetable is not set up on this computer. Prayer times are calculated here with Muslim World League (MWL).");
    struct Case {
        const char* country;
        bool official;
        std::optional<QString> note;
    };
    // The note needs both conditions: a Sri Lankan place and no official timetable. The second and
    // third rows each remove one of them and expect no note.
    const Case cases[] = {
        {"Sri Lanka", false, notSetUp},
        {"Sri Lanka", true, std::nullopt},
        {"United Kingdom", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + (c.official ? " official" : " calculated"));
        HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
        world.prefs->setString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
        world.prefs->setString(QStringLiteral("user_country"), QString::fromLatin1(c.country));
        world.prefs->setInt(QStringLiteral("prayer_calculation_method"), 3);
        world.officialSriLankaTimetable = c.official;
        HomeViewModel& vm = world.start();
        EXPECT_EQ(vm.timetableNote, c.note);
        // The note is only information; all nine days load with or without it.
        EXPECT_EQ(vm.days.size(), 9);
    }
}

TEST(HomeLoad, AFailedDayAheadIsLeftOutWithOneLine)
{
    HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
    // Only days ahead may fail quietly. A failure of today ends the load, as the HomeLoadFailure
    // cases show.
    world.failingDays.insert(wednesday.addDays(3), QStringLiteral("offline"));
    HomeViewModel& vm = world.start();
    ASSERT_EQ(vm.days.size(), 8);
    // The list closes up around the gap: with day 3 missing, index 3 holds the day four ahead. An
    // index is therefore not a safe measure of distance from today.
    EXPECT_EQ(vm.days[3].date.date(), wednesday.addDays(4));
    // Comparing the whole filtered list proves there was one line and not one per retry or per
    // later day.
    EXPECT_EQ(world.console.filter(QStringLiteral("Could not load day")),
              QStringList{QStringLiteral("Could not load day 3 ahead (e.g. offline): offline")});
}

TEST(HomeLoad, OverlappingLoadsOnlyTheNewestWrites)
{
    HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
    Completer<void> gate;
    // Only the first fetch of today meets the gate, so the older load hangs while the newer one
    // runs through.
    world.heldFetch = qMakePair(wednesday, gate);
    // Built by hand because start() would wait for a load that the gate keeps open.
    world.vm = std::make_unique<HomeViewModel>(world.collaborators());
    HomeViewModel& vm = *world.vm;
    world.prefs->setString(QStringLiteral("user_city"), QStringLiteral("First"));
    // This load reads the city "First" and stops at today's fetch. The preference is changed only
    // after settle(), so the two loads hold different places.
    auto first = vm.load();
    settle();
    world.prefs->setString(QStringLiteral("user_city"), QStringLiteral("Second"));
    finish(vm.load());
    EXPECT_EQ(vm.city, "Second");
    EXPECT_EQ(vm.days.size(), 9);
    // The older load now resumes with its stale place. It must notice that a newer load has taken
    // over and leave city, days and isLoading alone.
    gate.complete();
    finish(std::move(first));
    settle();
    EXPECT_EQ(vm.city, "Second");
    EXPECT_FALSE(vm.isLoading);
    EXPECT_EQ(world.prefs->getString(QStringLiteral("user_city"), QString()), "Second");
}

// Each rest-day question waits; a home let go meanwhile asks the next one of
// nothing, since the collaborators it would ask are its own.
TEST(HomeLoad, AHomeLetGoWhileARestDayQuestionWaitsAsksNothingMore)
{
    struct Case {
        const char* name;
        int heldQuestion; // which "is tracking on?" waits: the first or the second
    };
    // The first case stops the load at its first tracking question, the second lets that one pass
    // and stops at the next. Together they cover both points where the view model can vanish.
    for (const Case& c : {Case{"first question", 1}, Case{"second question", 2}}) {
        // The gate and the list are declared before the world, so they outlive it; the lambdas
        // below hold them by reference and may still run during its destruction.
        Completer<void> gate;
        QStringList asked;
        HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
        world.tracksCycles = true;
        HomeViewModel::Collaborators collaborators = world.collaborators();
        collaborators.isCycleTrackingEnabled = [&]() -> QCoro::Task<bool> {
            asked << QStringLiteral("tracking");
            // The current question is already in the list, so the count is its own number and only
            // the chosen one waits.
            if (asked.count(QStringLiteral("tracking")) == c.heldQuestion) {
                QCoro::Task<> waiting = gate.future();
                co_await waiting;
            }
            co_return true;
        };
        collaborators.isTodayInCycle = [&]() -> QCoro::Task<bool> {
            asked << QStringLiteral("today");
            co_return false;
        };
        collaborators.allCycleDates = [&]() -> QCoro::Task<QList<QDateTime>> {
            asked << QStringLiteral("dates");
            co_return QList<QDateTime>();
        };
        world.vm = std::make_unique<HomeViewModel>(std::move(collaborators));
        auto loading = world.vm->load();
        settle();
        // A snapshot taken while the question is still open. The check after it makes sure the
        // load really reached the held question; otherwise the final comparison would prove
        // nothing.
        const QStringList before = asked;
        ASSERT_EQ(before.count(QStringLiteral("tracking")), c.heldQuestion) << c.name;
        // Disposing comes before the answer. The held question then returns true, which in a live
        // view model would lead on to the dates or today's state and lengthen the list.
        world.vm->dispose();
        gate.complete();
        finish(std::move(loading));
        settle();
        EXPECT_EQ(asked, before) << c.name;
    }
}

// One way for today's fetch to fail, with what the user should see afterwards. The name also
// becomes the name of the test.
struct FailureCase {
    const char* name;
    // A full load has succeeded before the failing one, so there are days worth keeping.
    bool loadedBefore;
    bool auth;
    const char* expectedError;  // nullptr: none
    // Nine when the earlier days survive the failure, zero when there were none.
    int expectedDays;
};

class HomeLoadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HomeLoadFailure, TodaysFailureEndsTheLoad)
{
    const FailureCase& c = GetParam();
    HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
    world.vm = std::make_unique<HomeViewModel>(world.collaborators());
    HomeViewModel& vm = *world.vm;
    if (c.loadedBefore)
        finish(vm.load());
    // Set after the optional first load, so that load still succeeds and only the next one fails.
    if (c.auth)
        world.authFailure = true;
    else
        world.failingDays.insert(wednesday, QStringLiteral("Exception: x"));
    finish(vm.load());
    EXPECT_FALSE(vm.isLoading);
    if (c.expectedError)
        EXPECT_EQ(vm.error.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.expectedError));
    else
        EXPECT_FALSE(vm.error) << vm.error->toStdString();
    EXPECT_EQ(vm.days.size(), c.expectedDays);
    // The expired session is reported in the log whether or not the user sees an error.
    EXPECT_EQ(world.console.filter(QStringLiteral("Auth hiccup")).size(), c.auth ? 1 : 0);
}

// "Exception: x" is shown as "x", without its prefix, and replaces no days that were already
// there. An expired session is gentler: with nine days on screen it shows no error at all, and
// only an empty home gets the connection message.
INSTANTIATE_TEST_SUITE_P(
    Cases, HomeLoadFailure,
    ::testing::Values(FailureCase{"plain_first", false, false, "x", 0},
                      FailureCase{"plain_later_keeps_days", true, false, "x", 9},
                      FailureCase{"auth_first", false, true, "Could not load prayer times - check your connection.", 0},
                      FailureCase{"auth_later", true, true, nullptr, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HomeLoad, FridayDhuhrIsShownAsJummahAndHijriComesFromTheRecordOrTheCalendar)
{
    HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
    HomeViewModel& vm = world.start();
    // Two days after Wednesday 4 March is Friday the 6th; the weekday check below guards that
    // assumption.
    const HomeDay& friday = vm.days[2];
    ASSERT_EQ(friday.date.date().dayOfWeek(), 5);
    // The name stays "Dhuhr" because the store and the window rules use it as their key. Only the
    // display name changes on Fridays.
    EXPECT_EQ(friday.prayerSlots[1].name, "Dhuhr");
    EXPECT_EQ(friday.prayerSlots[1].displayName, "Jummah");
    EXPECT_EQ(vm.days[0].prayerSlots[1].displayName, "Dhuhr");
    // No "hijri" in the records: the Umm al-Qura label of the date.
    EXPECT_EQ(vm.days[0].hijri, vm.hijriLabel(vm.days[0].date));
    EXPECT_EQ(vm.hijriLabel(QDate(2026, 3, 4).startOfDay(london)), "15 Ramadan 1447");
}

TEST(HomeLoad, PastDaysAreThoseWithAHistoryRecordAndYesterdayBeforeFajr)
{
    struct Case {
        QTime now;
        QStringList expected;
    };
    const QDate day = wednesday;
    // Expected keys run from the oldest day to the newest. Fajr is at 05:00, so 10:00 is after it
    // and 04:00 before it.
    const QList<Case> cases{
        {QTime(10, 0), {"2026-02-25", "2026-03-01"}},
        // Before Fajr last night's Isha can still be marked: yesterday is listed.
        {QTime(4, 0), {"2026-02-25", "2026-03-01", "2026-03-03"}},
    };
    for (const Case& c : cases) {
        HomeWorld world(QDateTime(day, c.now, london));
        world.history.insert(day.addDays(-7), {});                  // five false flags still count
        world.history.insert(day.addDays(-3), marks({"Asr"}));
        world.history.insert(day.addDays(-8), marks({"Asr"}));      // beyond the week
        HomeViewModel& vm = world.start();
        EXPECT_EQ(keysOf(vm.pastDays), c.expected) << c.now.toString().toStdString();
        // Index 1 is 1 March in both cases, because the extra yesterday is added behind it; slot 2
        // is the Asr marked above.
        EXPECT_TRUE(vm.pastDays[1].prayerSlots[2].completed);
        // Days ahead never show marks.
        for (int i = 1; i < vm.days.size(); ++i)
            for (const HomePrayerSlot& slot : vm.days[i].prayerSlots)
                EXPECT_FALSE(slot.completed);
    }
}

// ---------------------------------------------------------------- clock

TEST(HomeClock, CountdownSkyAndSunAtTheDaysMoments)
{
    struct Case {
        QTime now;
        // Slot of the prayer whose time has come; -1 before today's Fajr.
        int currentIndex;
        const char* next;
        // After Isha the next prayer is tomorrow's Fajr, so the name alone would not tell the two
        // Fajrs apart.
        QDate nextDate;
        HomeSkyState sky;
        double sun;
        bool windowOpen;
    };
    const QDate d = wednesday;
    // The sun moves in pieces: 0.06 to 0.14 from Fajr to sunrise, 0.14 to 0.50 from sunrise to
    // Dhuhr, 0.12 to 0.88 through the night. At 07:00, 30 of 360 morning minutes are gone, giving
    // 0.14 + 0.03 = 0.17. At the exact adhan, 12:30 or 19:30, the next prayer and the sky have
    // moved on, but currentIndex still names the previous prayer.
    const QList<Case> cases{
        // Night began at yesterday's Isha time (19:30), 8.5 h of 9.5 h gone.
        {QTime(4, 0), -1, "Fajr", d, HomeSkyState::isha, 0.12 + 0.76 * 8.5 / 9.5, true},
        {QTime(6, 0), 0, "Sunrise", d, HomeSkyState::fajr, 0.06 + 0.08 * 60 / 90, true},
        {QTime(7, 0), 0, "Dhuhr", d, HomeSkyState::dhuhr, 0.14 + 0.36 * 30 / 360, false},
        {QTime(12, 30), 0, "Asr", d, HomeSkyState::dhuhr, 0.50, false},
        {QTime(16, 57, 30), 2, "Maghrib", d, HomeSkyState::asr, 0.76, true},
        {QTime(19, 30), 3, "Fajr", d.addDays(1), HomeSkyState::isha, 0.12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        HomeWorld world(QDateTime(d, c.now, london));
        HomeViewModel& vm = world.start();
        EXPECT_EQ(vm.currentIndex, c.currentIndex);
        EXPECT_EQ(vm.currentWindowOpen, c.windowOpen);
        EXPECT_EQ(vm.nextPrayerName, c.next);
        // Sunrise can be counted down to although it is not a prayer and has no slot, so it
        // carries its own flag.
        EXPECT_EQ(vm.nextIsSunrise, QString::fromLatin1(c.next) == "Sunrise");
        ASSERT_TRUE(vm.nextPrayerTime);
        EXPECT_EQ(vm.nextPrayerTime->date(), c.nextDate);
        EXPECT_EQ(vm.skyState, c.sky);
        // The fractions are floating-point results, so a tiny tolerance is allowed; the countdown
        // below is whole milliseconds and must match exactly.
        EXPECT_NEAR(vm.sunProgress, c.sun, 1e-9);
        EXPECT_EQ(vm.countdown, milliseconds(QDateTime(d, c.now, london).msecsTo(*vm.nextPrayerTime)));
    }
}

TEST(HomeClock, TicksCountDownAndPassTheBoundary)
{
    HomeWorld world(QDateTime(wednesday, QTime(15, 44, 58), london));
    HomeViewModel& vm = world.start();
    int notified = 0;
    // Connected after start(), so the signals of the load itself are not counted.
    QObject::connect(&vm, &HomeViewModel::changed, [&] { ++notified; });
    EXPECT_EQ(vm.nextPrayerName, "Asr");
    world.clock.advanceSeconds(1);
    EXPECT_EQ(vm.countdown, seconds(1));
    EXPECT_EQ(notified, 1);
    // Two more ticks, at 15:45:00 and 15:45:01, pass the Asr time. The count of three shows one
    // signal per tick, with no extra one for crossing the boundary.
    world.clock.advanceSeconds(2);
    EXPECT_EQ(vm.nextPrayerName, "Maghrib");
    EXPECT_EQ(vm.skyState, HomeSkyState::asr);
    EXPECT_EQ(notified, 3);
}

TEST(HomeClock, ANewDateOrAClockJumpReloadsAndTheCountdownNeverGoesNegative)
{
    {
        SCOPED_TRACE("midnight");
        HomeWorld world(QDateTime(wednesday, QTime(23, 59, 58), london));
        HomeViewModel& vm = world.start();
        const int fetchesBefore = world.fetched.size();
        // The tick itself has to notice the new date, as the test never calls load().
        world.clock.advanceSeconds(3);  // 00:00:01, no reload asked for
        settle();
        EXPECT_GE(vm.countdown.count(), 0);
        EXPECT_GT(world.fetched.size(), fetchesBefore);
        EXPECT_EQ(vm.days.first().date.date(), wednesday.addDays(1));
        EXPECT_EQ(vm.nextPrayerName, "Fajr");
        // The new day is now the first in the list, and its Fajr is the same one the old day
        // counted down to.
        EXPECT_EQ(vm.nextPrayerTime->date(), wednesday.addDays(1));
    }
    {
        SCOPED_TRACE("clock set back by 45 s");
        HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
        HomeViewModel& vm = world.start();
        world.clock.advanceSeconds(5);
        const int fetchesBefore = world.fetched.size();
        // The clock goes from 10:00:05 back to 09:59:20. The date is unchanged, so only the jump
        // can cause the reload checked below.
        world.clock.setNow(AppClock::now().addSecs(-45));
        vm.tickForTesting();
        settle();
        EXPECT_GT(world.fetched.size(), fetchesBefore);
        // Two ordinary seconds pass before the new baseline is taken. If the jump were still
        // remembered, the five seconds after it would fetch again.
        world.clock.advanceSeconds(2);
        settle();
        const int afterReload = world.fetched.size();
        world.clock.advanceSeconds(5);
        settle();
        EXPECT_EQ(world.fetched.size(), afterReload);  // ordinary ticks reload nothing
    }
}

TEST(HomeClock, AZoneChangeOfTheComputersClockReloadsTheDays)
{
    HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
    HomeViewModel& vm = world.start();
    const int fetchesBefore = world.fetched.size();
    // 19:00 in Tokyo: the same date, no jump of the instant, yet every clock time moves.
    const QTimeZone tokyo("Asia/Tokyo");
    world.clock.setZone(tokyo);
    world.clock.advanceSeconds(1);
    settle();
    EXPECT_GT(world.fetched.size(), fetchesBefore);
    ASSERT_FALSE(vm.days.isEmpty());
    // Checking one date and one adhan shows that the days were rebuilt in the new zone, not merely
    // relabelled at the top level.
    EXPECT_EQ(vm.days.first().date.timeZone(), tokyo);
    EXPECT_EQ(vm.days.first().prayerSlots[4].adhanTime.timeZone(), tokyo);
}

TEST(HomeClock, AfterFajrOfTheNextDayWithoutReloadTheCountdownStaysAtZero)
{
    // Only today loads: after its Isha the next fields keep their values.
    HomeWorld world(QDateTime(wednesday, QTime(20, 0), london));
    // All eight days ahead fail, tomorrow included, so after Isha at 19:30 there is no Fajr time
    // to count down to.
    for (int i = 1; i < 9; ++i)
        world.failingDays.insert(wednesday.addDays(i), QStringLiteral("offline"));
    HomeViewModel& vm = world.start();
    // The time is empty while the name still reads "Fajr", so callers must test nextPrayerTime
    // before using it.
    EXPECT_FALSE(vm.nextPrayerTime);
    EXPECT_EQ(vm.nextPrayerName, "Fajr");
    EXPECT_EQ(vm.nextPrayerDisplay(), "Fajr");
    EXPECT_GE(vm.countdown.count(), 0);
}

TEST(HomeClock, WindowClosingSoonAndIqamah)
{
    struct Case {
        const char* name;
        QTime now;
        const char* marked;
        bool restDay;
        bool closingSoon;
    };
    // Dhuhr's window ends at Asr, 15:45. At 15:16 there are 29 minutes left and the warning shows;
    // at 15:15 exactly 30 remain and it does not. A marked prayer, a rest day or a window already
    // closed, like Fajr's after sunrise at 06:30, also silences it.
    const QList<Case> cases{
        {"dhuhr_open", QTime(15, 16), nullptr, false, true},
        {"dhuhr_marked", QTime(15, 16), "Dhuhr", false, false},
        {"rest_day", QTime(15, 16), nullptr, true, false},
        {"thirty_minutes_before", QTime(15, 15), nullptr, false, false},
        {"fajr_after_sunrise", QTime(6, 31), nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeWorld world(QDateTime(wednesday, c.now, london));
        if (c.marked)
            world.today.insert(QString::fromLatin1(c.marked), true);
        // Both are needed: the doubles answer separately whether tracking is on and whether today
        // is a rest day.
        if (c.restDay) {
            world.tracksCycles = true;
            world.restDays.insert(wednesday);
        }
        EXPECT_EQ(world.start().windowClosingSoon(), c.closingSoon);
    }

    // Maghrib is at 18:10 and its iqamah five minutes later, at 18:15. At 18:13 two minutes
    // remain; 121 seconds later it is 18:15:01 and the countdown is gone.
    HomeWorld world(QDateTime(wednesday, QTime(18, 13), london));
    world.iqamahMinutes.insert(QStringLiteral("Maghrib"), 5);
    HomeViewModel& vm = world.start();
    ASSERT_TRUE(vm.iqamahCountdown());
    EXPECT_EQ(vm.iqamahCountdown()->name, "Maghrib");
    EXPECT_EQ(vm.iqamahCountdown()->remaining, minutes(2));
    world.clock.advanceSeconds(121);
    EXPECT_FALSE(vm.iqamahCountdown());
}

// ---------------------------------------------------------------- dates across clock changes

TEST(HomeDates, DaysAroundClockChangesAppearOnce)
{
    struct Case {
        const char* zone;
        QDate date;
    };
    // Each zone has one change in each direction. In Santiago clocks change at midnight: 7
    // September 2025 has no 00:00 and begins at 01:00, while 5 April has 25 hours. Adding 24 hours
    // to a moment would skip or repeat a date here, so days must be counted by calendar date.
    const QList<Case> cases{
        {"Europe/London", QDate(2025, 3, 30)},
        {"Europe/London", QDate(2025, 10, 26)},
        {"America/Santiago", QDate(2025, 4, 5)},
        {"America/Santiago", QDate(2025, 9, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.date.toString(Qt::ISODate).toStdString());
        const QTimeZone zone(c.zone);
        for (int shift : {-2, 0, 2}) {
            // Today two days before, on, and two days after the change.
            const QDate today = c.date.addDays(shift);
            HomeWorld world(QDateTime(today, QTime(10, 0), zone));
            world.history.insert(c.date, marks({"Fajr", "Isha"}));
            // Gives each of the past seven days a record, so all of them must appear in pastDays.
            for (int back = 1; back <= 7; ++back)
                world.history.insert(today.addDays(-back), marks({"Dhuhr"}));
            // With a shift of 2 the loop above has overwritten the change day with a single Dhuhr;
            // this puts its two marks back for the count checked below.
            world.history.insert(c.date, marks({"Fajr", "Isha"}));
            HomeViewModel& vm = world.start();
            const QStringList ahead = keysOf(vm.days);
            const QStringList past = keysOf(vm.pastDays);
            ASSERT_EQ(ahead.size(), 9);
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(ahead[i], dayKey(today.addDays(i)));
            // Oldest first: index 0 is seven days back and index 6 is yesterday.
            ASSERT_EQ(past.size(), 7);
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(past[i], dayKey(today.addDays(i - 7)));
            EXPECT_EQ((ahead + past).count(dayKey(c.date)), shift <= 0 ? (shift == 0 ? 1 : 1) : 1);
            // One entry per date for today and the 111 days before it. A repeated or skipped date
            // would change the size.
            EXPECT_EQ(vm.dailyCounts.size(), 112);
            // Only with a shift of 2 does the change day lie in the past, where its count comes
            // from the history: Fajr and Isha make 2.
            if (shift > 0)
                EXPECT_EQ(vm.dailyCounts.value(dayKey(c.date)), 2);
            // Each local midnight is the start of its own date.
            for (const HomeDay& day : vm.days + vm.pastDays)
                EXPECT_EQ(day.date, day.date.date().startOfDay(zone));
        }
    }
}

// ---------------------------------------------------------------- statistics

TEST(HomeStats, WeakestStrongestTrendAndCompletion)
{
    HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
    // Fajr 10, Dhuhr 20, Asr 20, Maghrib 25, Isha 10 days in the last 30.
    for (int i = 1; i < 30; ++i) {
        QMap<QString, bool> day;
        if (i <= 10)
            day.insert(QStringLiteral("Fajr"), true), day.insert(QStringLiteral("Isha"), true);
        if (i <= 20)
            day.insert(QStringLiteral("Dhuhr"), true), day.insert(QStringLiteral("Asr"), true);
        if (i <= 25)
            day.insert(QStringLiteral("Maghrib"), true);
        world.history.insert(wednesday.addDays(-i), day);
    }
    world.today = marks({"Fajr", "Dhuhr", "Asr", "Maghrib"});
    HomeViewModel& vm = world.start();
    // Today adds Fajr, Dhuhr, Asr, Maghrib: 11/21/21/26/10.
    EXPECT_EQ(vm.weakestPrayer(), "Isha");
    EXPECT_EQ(vm.strongestPrayer(), "Maghrib");
    EXPECT_TRUE(vm.hasInsights());

    // The counts are replaced directly to test ties. Fajr and Isha both have 10, and the prayer
    // earlier in the day wins.
    vm.prayerCounts30 = {{"Fajr", 10}, {"Dhuhr", 20}, {"Asr", 20}, {"Maghrib", 25}, {"Isha", 10}};
    EXPECT_EQ(vm.weakestPrayer(), "Fajr");
    EXPECT_EQ(vm.strongestPrayer(), "Maghrib");
    // Four marks in all are too few for insights, yet both questions still get an answer: Fajr as
    // the first of the zeros, Asr as the only one above zero.
    vm.prayerCounts30 = {{"Fajr", 0}, {"Dhuhr", 0}, {"Asr", 4}, {"Maghrib", 0}, {"Isha", 0}};
    EXPECT_FALSE(vm.hasInsights());
    EXPECT_EQ(vm.weakestPrayer(), "Fajr");
    EXPECT_EQ(vm.strongestPrayer(), "Asr");

    struct Trend {
        int lastWeek;
        int expected;
    };
    // This week has 20 marks. Against 18 that is about 11 percent more and counts as rising;
    // against 19 it is about 5 percent and counts as level; against 22 it is about 9 percent less
    // and counts as falling.
    for (const Trend& t : {Trend{18, 1}, Trend{19, 0}, Trend{22, -1}}) {
        vm.dailyCounts.clear();
        vm.dailyCounts.insert(dayKey(wednesday), 20);
        // Seven days back is the newest day of last week, because this week covers today and the
        // six days before it.
        vm.dailyCounts.insert(dayKey(wednesday.addDays(-7)), t.lastWeek);
        vm.dailyCounts.insert(dayKey(wednesday.addDays(-14)), 50);  // outside both weeks
        EXPECT_EQ(vm.weeklyTrend(), t.expected) << t.lastWeek;
    }

    struct Completion {
        int marked;
        int percent;
    };
    // Full marks are 30 days of 5 prayers, 150. One mark gives 0.67 percent, rounded to 1, and 149
    // give 99.3, rounded to 99, so 100 appears only when nothing is missing.
    for (const Completion& c : {Completion{1, 1}, Completion{149, 99}, Completion{150, 100}}) {
        vm.dailyCounts.clear();
        int left = c.marked;
        // Fills from today backwards with at most five a day: 149 become 29 full days and a last
        // day with 4.
        for (int i = 0; i < 30 && left > 0; ++i) {
            const int n = std::min(5, left);
            vm.dailyCounts.insert(dayKey(wednesday.addDays(-i)), n);
            left -= n;
        }
        vm.dailyCounts.insert(dayKey(wednesday.addDays(-30)), 5);  // outside the 30 days
        EXPECT_EQ(qRound(vm.completion30() * 100), c.percent) << c.marked;
    }
}

TEST(HomeStats, RestDaysAndTodayStayOutOfTheWeekdayAverages)
{
    HomeWorld world(QDateTime(wednesday, QTime(10, 0), london));
    world.tracksCycles = true;
    world.restDays.insert(wednesday.addDays(-7));  // last Wednesday, a rest day
    // A mark on a rest day is allowed to exist in the history. It stays in dailyCounts, as checked
    // below, but does not enter the averages.
    world.history.insert(wednesday.addDays(-7), marks({"Fajr"}));
    world.history.insert(wednesday.addDays(-14), marks({"Fajr", "Dhuhr", "Asr"}));
    world.history.insert(wednesday.addDays(-2), marks({"Fajr", "Dhuhr"}));  // Monday
    world.today = marks({"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"});
    HomeViewModel& vm = world.start();
    EXPECT_EQ(vm.historyDays, 112);
    // The pass reads 111 days one after another, then the two past days shown are read again.
    ASSERT_EQ(world.historyReads.size(), 111 + 2);
    // The reads go from yesterday back to the oldest day, one at a time; the order is part of what
    // is checked.
    for (int i = 1; i <= 111; ++i)
        EXPECT_EQ(world.historyReads[i - 1], wednesday.addDays(-i));
    EXPECT_EQ(vm.dailyCounts.size(), 112);
    EXPECT_EQ(vm.dailyCounts.value(dayKey(wednesday.addDays(-7))), 1);
    // Wednesdays among the 29 days before today: 3 counted (-14, -21, -28), the rest day left out.
    EXPECT_NEAR(vm.weekdayAverages[2], 3.0 / 3, 1e-9);
    // Index 0 is Monday. Mondays lie 2, 9, 16 and 23 days back, and only the first has marks, two
    // of them, so the average is 0.5.
    EXPECT_NEAR(vm.weekdayAverages[0], 2.0 / 4, 1e-9);
    EXPECT_EQ(vm.bestWeekday(), "Wednesdays");
    EXPECT_TRUE(vm.cycleDays.contains(dayKey(wednesday.addDays(-7))));
    // An index just outside either end of the list gets a plain false, so callers need no range
    // check of their own.
    EXPECT_FALSE(vm.isPastMarkable(-1));
    EXPECT_FALSE(vm.isPastMarkable(vm.pastDays.size()));
}

// ---------------------------------------------------------------- marking

TEST(HomeMarking, TodayAndPastDaysUnderTheWindowRules)
{
    struct Case {
        const char* name;
        QTime now;
        const char* strictness;
        int pastDayBack;  // 0: today
        int slot;
        // Success, message and warning, in that order. A warning comes with a mark that was stored
        // although its window was not open.
        MarkResult expected;
        // What the doubles must have received; an empty list means the refusal came before the
        // store was asked.
        QList<StoreCall> calls;
    };
    const QDate d = wednesday;
    // Sunrise at 06:30 closes Fajr, so at 07:00 flexible mode stores the mark with a warning and
    // strict mode refuses it. At 13:00 Dhuhr is open and Asr, at 15:45, has not begun. Marks of
    // today also cancel that prayer's alerts; a mark of yesterday cancels none.
    const QList<Case> cases{
        {"fajr_after_sunrise_flexible", QTime(7, 0), "flexible", 0, 0,
         {true, "Fajr marked (outside window)", true},
         {{"mark", "Fajr", d}, {"cancel", "Fajr", d}}},
        {"fajr_after_sunrise_strict", QTime(7, 0), "strict", 0, 0, {false, "Prayer window has passed", false}, {}},
        {"asr_before_time_strict", QTime(13, 0), "strict", 0, 2, {false, "Prayer time has not arrived yet", false}, {}},
        {"dhuhr_inside", QTime(13, 0), "strict", 0, 1, {true, "Dhuhr marked as completed!", false},
         {{"mark", "Dhuhr", d}, {"cancel", "Dhuhr", d}}},
        {"yesterday_flexible", QTime(13, 0), "flexible", 1, 2, {true, "Asr marked retroactively", true},
         {{"markPast", "Asr", d.addDays(-1)}}},
        {"yesterday_strict", QTime(13, 0), "strict", 1, 2,
         {false, "Cannot mark prayers retroactively in strict mode", false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeWorld world(QDateTime(d, c.now, london));
        world.prefs->setString(QStringLiteral("prayer_time_strictness"), QString::fromLatin1(c.strictness));
        // An empty record is enough to put yesterday in pastDays; without it there would be no row
        // to toggle.
        if (c.pastDayBack > 0)
            world.history.insert(d.addDays(-c.pastDayBack), {});
        HomeViewModel& vm = world.start();
        MarkResult result;
        if (c.pastDayBack == 0) {
            result = finish(vm.toggleMark(c.slot));
            // All slots start unmarked, so the slot must be completed exactly when the toggle
            // succeeded.
            EXPECT_EQ(vm.days[0].prayerSlots[c.slot].completed, c.expected.success);
        } else {
            ASSERT_EQ(vm.pastDays.size(), 1);
            result = finish(vm.togglePastMark(0, c.slot));
            EXPECT_EQ(vm.pastDays[0].prayerSlots[c.slot].completed, c.expected.success);
        }
        EXPECT_EQ(result.success, c.expected.success);
        EXPECT_EQ(result.message, c.expected.message);
        EXPECT_EQ(result.warning, c.expected.warning);
        // Order counts too: the mark is stored before the alerts are cancelled.
        EXPECT_EQ(world.calls, c.calls);
    }
}

TEST(HomeMarking, EightDaysBackAfterMidnightWithoutReloadIsRefused)
{
    HomeWorld world(QDateTime(wednesday, QTime(23, 59), london));
    // Seven days back is still allowed on Wednesday. Two minutes later, past midnight, the same
    // row is eight days back.
    world.history.insert(wednesday.addDays(-7), {});
    HomeViewModel& vm = world.start();
    ASSERT_EQ(vm.pastDays.size(), 1);
    // The reload the new date starts stays on its way.
    Completer<void> gate;
    // Set after start(), because the first load also fetches this date and would otherwise be the
    // one held.
    world.heldFetch = qMakePair(wednesday.addDays(1), gate);
    world.clock.setNow(QDateTime(wednesday.addDays(1), QTime(0, 1), london));
    settle();
    // The old list is still shown, so index 0 still means 25 February. The rule must therefore use
    // the clock at the moment of the tap, not the position in the list.
    ASSERT_EQ(vm.pastDays.size(), 1);
    const MarkResult result = finish(vm.togglePastMark(0, 0));
    EXPECT_EQ(result.message, "Can only mark prayers from the last 7 days");
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(world.calls.isEmpty());
}

TEST(HomeMarking, UnmarkRestDayRefusalDoubleTapAndLateFailures)
{
    {
        SCOPED_TRACE("unmark a Friday's Dhuhr");
        const QDate friday(2026, 3, 6);
        HomeWorld world(QDateTime(friday, QTime(13, 0), london));
        world.today = marks({"Dhuhr"});
        HomeViewModel& vm = world.start();
        // The slot is already marked, so the toggle takes the mark away.
        const MarkResult result = finish(vm.toggleMark(1));
        // The message uses the display name "Jummah", while the store call below gets "Dhuhr".
        EXPECT_EQ(result, (MarkResult{true, "Jummah marked as incomplete", true}));
        EXPECT_FALSE(vm.days[0].prayerSlots[1].completed);
        EXPECT_EQ(world.calls, (QList<StoreCall>{{"unmark", "Dhuhr", friday}}));
    }
    {
        SCOPED_TRACE("rest day");
        HomeWorld world(QDateTime(wednesday, QTime(13, 0), london));
        // Only the store refuses here; restDays stays empty, so the view model learns of it from
        // the exception and passes the text on unchanged.
        world.storeRefusal = QStringLiteral("Prayers cannot be marked during menstrual cycle period");
        HomeViewModel& vm = world.start();
        const MarkResult result = finish(vm.toggleMark(1));
        EXPECT_EQ(result, (MarkResult{false, "Prayers cannot be marked during menstrual cycle period", false}));
        // A refusal must not leave the slot looking marked.
        EXPECT_FALSE(vm.days[0].prayerSlots[1].completed);
    }
    {
        SCOPED_TRACE("double tap");
        HomeWorld world(QDateTime(wednesday, QTime(13, 0), london));
        HomeViewModel& vm = world.start();
        Completer<void> gate;
        // Keeps the first tap inside the store call, after it was recorded but before the mark is
        // written.
        world.heldMark = gate;
        auto first = vm.toggleMark(1);
        settle();
        // The second tap returns at once without success and without a message, so there is
        // nothing to show the user. It also must not turn into an unmark of the first.
        const MarkResult second = finish(vm.toggleMark(1));
        EXPECT_FALSE(second.success);
        EXPECT_TRUE(second.message.isEmpty());
        gate.complete();
        const MarkResult done = finish(std::move(first));
        EXPECT_TRUE(done.success);
        // Both taps together reach the store once.
        EXPECT_EQ(world.calls.count(StoreCall{"mark", "Dhuhr", wednesday}), 1);
    }
    {
        SCOPED_TRACE("alerts fail after the stored mark");
        HomeWorld world(QDateTime(wednesday, QTime(13, 0), london));
        world.cancelFails = true;
        HomeViewModel& vm = world.start();
        // Taken before the toggle, to show that the statistics follow the mark at once, without a
        // reload.
        const int before = vm.dailyCounts.value(dayKey(wednesday));
        const double completionBefore = vm.completion30();
        const MarkResult result = finish(vm.toggleMark(1));
        // Cancelling comes after the stored mark, so its failure goes to the log and does not turn
        // a saved prayer into an error.
        EXPECT_EQ(result, (MarkResult{true, "Dhuhr marked as completed!", false}));
        EXPECT_TRUE(vm.days[0].prayerSlots[1].completed);
        EXPECT_EQ(vm.dailyCounts.value(dayKey(wednesday)), before + 1);
        // One more mark out of the 150 possible in 30 days.
        EXPECT_NEAR(vm.completion30() - completionBefore, 1.0 / 150, 1e-9);
        EXPECT_EQ(world.console.filter(QStringLiteral("Could not clear the alerts of Dhuhr")).size(), 1);
    }
}

TEST(HomeMarking, LastNightsIshaBeforeFajrGoesThroughTheNightsWindow)
{
    // Maghrib 20:00 and Fajr 06:00: Islamic midnight at 01:00.
    DayTimes summer;
    summer.fajr = QTime(6, 0);
    summer.sunrise = QTime(7, 0);
    summer.maghrib = QTime(20, 0);
    summer.isha = QTime(21, 30);
    struct Case {
        QTime now;
        MarkResult expected;
        QList<StoreCall> calls;
    };
    // The window closes at 01:00: half past twelve is inside it and half past one is not. The mark
    // is logged under the clock's date, the cancel under the evening of the adhan, so the two
    // dates differ by a day.
    const QList<Case> cases{
        {QTime(0, 30), {true, "Isha marked as completed!", false},
         {{"mark", "Isha", wednesday}, {"cancel", "Isha", wednesday.addDays(-1)}}},
        {QTime(1, 30), {false, "Isha time has passed (Islamic midnight)", false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        HomeWorld world(QDateTime(wednesday, c.now, london));
        // Applies to every day, so yesterday's Maghrib and Isha, which define this night, use the
        // same times.
        world.defaultTimes = summer;
        world.prefs->setString(QStringLiteral("prayer_time_strictness"), QStringLiteral("strict"));
        HomeViewModel& vm = world.start();
        // Yesterday is listed without any history record, because it is still before Fajr at
        // 06:00.
        ASSERT_EQ(keysOf(vm.pastDays), QStringList{dayKey(wednesday.addDays(-1))});
        // Although the row is a past day, the result is a plain "mark" and not "markPast". Strict
        // mode would refuse a retroactive mark, so last night's Isha has to take this separate
        // path.
        const MarkResult result = finish(vm.togglePastMark(0, 4));
        EXPECT_EQ(result, c.expected);
        // The store books a mark made before Fajr on yesterday; the double records the call.
        EXPECT_EQ(world.calls, c.calls);
    }
}
