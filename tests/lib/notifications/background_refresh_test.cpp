/*
 * Drives the background refresh handler, its prefetch and widget steps, the task dispatcher and
 * the shared-store turn against preferences, a fake clock and a recording widget bridge. The
 * handler tests swap the real steps for recorders, so they check order and failure handling, while
 * the prefetch and widget tests call the real steps and read back what these stored. Handler,
 * dispatcher, turn, bridge and console sink are process-wide state, which is why the fixture
 * resets them before and after a test. The last tests hold coroutines open with a Completer to
 * show how background and foreground runs take turns.
 */
#include "data/services/app_log.h"
#include "data/services/background_refresh.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/shared_store_turn.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_day_record.h"
#include "engine/completer.h"
#include "engine/guarded_zone.h"
#include "lib/notifications/notify_test_support.h"
#include "support/fake_clock.h"
#include "utils/day_key.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QTimeZone refreshLondon("Europe/London");

// Records every redraw asked of it; fails from the `failFrom`-th one on.
class RedrawRecorder final : public HomeWidgetBridge {
public:
    // The value is dropped and just the key is kept: the tests read the stored values from the
    // preferences instead.
    QCoro::Task<> saveWidgetData(QString key, QVariant) override
    {
        saved << key;
        co_return;
    }
    // Answers as a store that holds nothing, so the caller gets its own default back.
    QCoro::Task<QVariant> getWidgetData(QString, QVariant defaultValue) override { co_return defaultValue; }
    QCoro::Task<> updateWidget(QString providerName) override
    {
        // The name is recorded before the check, so the redraw that fails is in the list too. With
        // failFrom = 2 the second call makes the size 2 and throws, leaving two names.
        redrawn << providerName;
        if (redrawn.size() >= failFrom)
            throw std::runtime_error("no widget host");
        co_return;
    }
    QStringList saved;
    QStringList redrawn;
    // Far above the seven redraws of one update, so nothing fails unless a test lowers it.
    int failFrom = 1000;
};

// The members are built before SetUp runs, so the bridge and the console list exist by the time
// they are handed to the static hooks.
class BackgroundRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BackgroundRefresh::resetForTesting();
        BackgroundTaskDispatcher::resetForTesting();
        SharedStoreTurn::resetForTesting();
        HomeWidgetBridge::setInstanceForTesting(bridge);
        // The sink captures this fixture and would dangle after the test, so TearDown has to take
        // it out again.
        setConsoleSinkForTesting([this](const QString& line) { console << line; });
    }
    void TearDown() override
    {
        setConsoleSinkForTesting({});
        HomeWidgetBridge::setInstanceForTesting(nullptr);
        SharedStoreTurn::resetForTesting();
        BackgroundTaskDispatcher::resetForTesting();
        BackgroundRefresh::resetForTesting();
    }

    // Every step records its name; the one named `failing` throws instead.
    void recordSteps(const QString& failing = {})
    {
        BackgroundRefresh::Steps steps;
        // Builds one asynchronous step. The inner lambda copies the name and the failing name,
        // because it is stored and called long after recordSteps has returned.
        const auto async = [this, failing](QString name) {
            return [this, failing, name]() -> QCoro::Task<> {
                // Recorded before the throw, so a failing step still counts as reached.
                steps_ << name;
                if (name == failing)
                    throw std::runtime_error(("broken " + name).toStdString());
                co_return;
            };
        };
        steps.openHistoryBox = async("openHistoryBox");
        // This step is a plain function, so its error is thrown straight at the caller and not
        // through a task. It records "registerServices", without the rest of the field's name, and
        // the expected lists must use that spelling.
        steps.registerServicesIfNeeded = [this, failing] {
            steps_ << "registerServices";
            if (failing == "registerServices")
                throw std::runtime_error("broken registerServices");
        };
        steps.initNotifications = async("initNotifications");
        steps.prefetchWeek = async("prefetchWeek");
        steps.scheduleDays = async("scheduleDays");
        steps.updateWidgetData = async("updateWidgetData");
        BackgroundRefresh::setStepsForTesting(std::move(steps));
    }

    // These values must stay equal to the arguments in expectedDay: city, position, method 3 and
    // the Hanafi Asr. A change in one place alone makes the comparisons fail.
    void storeCoordinates()
    {
        prefs->setString("user_city", "London");
        prefs->setString("user_country", "United Kingdom");
        prefs->setDouble("city_lat", 51.5074);
        prefs->setDouble("city_lng", -0.1278);
        prefs->setInt("prayer_calculation_method", 3);
        prefs->setBool("asr_hanafi", true);
    }
    // Uses the same calculator as the code under test, so the tests check which day is computed
    // and where it is stored, not the astronomy.
    PrayerDayRecord expectedDay(QDate day) const
    {
        return PrayerTimeCalculator::calculatePrayerTimes(QString("London"), day, 51.5074, -0.1278, 3, true);
    }
    bool logged(const QString& line) const { return console.contains(line); }

    ScopedPreferences prefs;
    // Starts at 09:00 on the eve of the London clock change, so a week or a "tomorrow" counted
    // from here crosses it.
    FakeClock clock{QDateTime(QDate(2026, 3, 28), QTime(9, 0), refreshLondon), refreshLondon};
    std::shared_ptr<RedrawRecorder> bridge = std::make_shared<RedrawRecorder>();
    QStringList steps_;
    QStringList console;
};

TEST_F(BackgroundRefreshTest, HandlerRunsEveryStepInOrderAndAnswersTrue)
{
    recordSteps();
    EXPECT_TRUE(run(BackgroundRefresh::handleTask("daily", {{"any", 1}})));
    EXPECT_EQ(steps_, (QStringList{"openHistoryBox", "registerServices", "initNotifications", "prefetchWeek",
                                   "scheduleDays", "updateWidgetData"}));
    ASSERT_FALSE(console.isEmpty());
    // The time in the line comes from the fake clock, which makes the whole text predictable.
    // Checking the first and last lines also shows that nothing is logged outside this pair.
    EXPECT_EQ(console.first(), "🔄 [BackgroundTask] Task started: daily at 2026-03-28 09:00:00.000");
    EXPECT_EQ(console.last(), "✅ [BackgroundTask] Successfully refreshed notifications + widgets");
}

TEST_F(BackgroundRefreshTest, TheDesktopProgramLeavesThePhonePlanOutAndRunsTheRest)
{
    recordSteps();
    BackgroundRefresh::setSchedulesPhonePlan(false);
    EXPECT_TRUE(run(BackgroundRefresh::handleTask("resume", {})));
    // Five of the six steps are left and their order is unchanged; just scheduleDays is missing.
    EXPECT_EQ(steps_, (QStringList{"openHistoryBox", "registerServices", "initNotifications", "prefetchWeek",
                                   "updateWidgetData"}));
    EXPECT_TRUE(logged("🔄 [BackgroundTask] Seven-day plan left to the desktop alerts"));
}

TEST_F(BackgroundRefreshTest, AFailingStepStopsTheRunAndAnswersFalse)
{
    const QStringList order{"openHistoryBox", "registerServices", "initNotifications", "prefetchWeek", "scheduleDays",
                            "updateWidgetData"};
    // Lets each of the six steps fail in turn, with fresh lists and a fresh set of steps for each
    // round.
    for (int failing = 0; failing < order.size(); ++failing) {
        SCOPED_TRACE(order[failing].toStdString());
        steps_.clear();
        console.clear();
        recordSteps(order[failing]);
        EXPECT_FALSE(run(BackgroundRefresh::handleTask("daily", {})));
        // The run ends with the failing step: for index 2 the expected list is the first three
        // names, up to initNotifications.
        EXPECT_EQ(steps_, order.mid(0, failing + 1));
        // The expected text is built by describing an equal exception, so the test does not depend
        // on how GuardedZone words it.
        EXPECT_TRUE(console.contains("❌ [BackgroundTask] Error: " +
                                     GuardedZone::describe(std::make_exception_ptr(
                                         std::runtime_error(("broken " + order[failing]).toStdString())))))
            << console.join("\n").toStdString();
        EXPECT_FALSE(console.contains("✅ [BackgroundTask] Successfully refreshed notifications + widgets"));
    }
}

TEST_F(BackgroundRefreshTest, CapitalizeTable)
{
    // The empty string has no first letter to raise and must come back empty; a name that is
    // already capitalized stays as it is.
    const std::vector<std::pair<QString, QString>> cases{{"", ""}, {"fajr", "Fajr"}, {"a", "A"}, {"Isha", "Isha"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(BackgroundRefresh::_capitalize(in), out) << in.toStdString();
}

TEST_F(BackgroundRefreshTest, PrefetchCachesMissingCalendarDaysAcrossTheClockChange)
{
    // Clocks go forward on 29 March: the week is still seven distinct calendar days.
    storeCoordinates();
    const QString cachedKey = "London_" + dayKey(QDate(2026, 3, 30));
    // This text is no day record. Finding it unchanged afterwards proves that a day already
    // present is skipped and not computed again.
    prefs->setString(cachedKey, "{\"kept\":true}");
    run(BackgroundRefresh::_prefetchPrayerDataForWeek());
    for (int i = 0; i < 7; ++i) {
        // QDate counts calendar days, so i = 0 to 6 gives 28 March to 3 April although 29 March
        // has just 23 hours.
        const QDate day = QDate(2026, 3, 28).addDays(i);
        const QString key = "London_" + dayKey(day);
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(prefs->getString(key).has_value());
        if (key == cachedKey) {
            EXPECT_EQ(*prefs->getString(key), "{\"kept\":true}");
            // The number in the log is the offset from today: 30 March is day 2.
            EXPECT_TRUE(logged(QString("📦 [BackgroundTask] Day %1 already cached: %2").arg(i).arg(key)));
        } else {
            // Compares parsed records and not text, so the order of the JSON fields does not
            // matter.
            EXPECT_EQ(PrayerDayRecord::fromJsonText(*prefs->getString(key)), expectedDay(day));
            EXPECT_TRUE(logged(QString("✅ [BackgroundTask] Calculated and cached day %1: %2").arg(i).arg(key)));
        }
    }
    // 4 April would be the eighth day, one past the end of the week.
    EXPECT_FALSE(prefs->containsKey("London_" + dayKey(QDate(2026, 4, 4))));
}

TEST_F(BackgroundRefreshTest, PrefetchWritesNothingItCannotCompute)
{
    struct Case {
        const char* name;
        QString country;
        bool coordinates;
        QString expectedLine;
    };
    // The first case has coordinates and still computes nothing, so the country decides before the
    // position does. Its line names day 3, which is 28 + 3 = 31 March.
    const std::vector<Case> cases{
        {"Sri Lanka comes from the backend", "Sri Lanka", true,
         "⚠️ [BackgroundTask] Sri Lanka data for day 3 not cached: Kandy_2026-03-31"},
        {"no coordinates and no geocoder", "Japan", false,
         "⚠️ [BackgroundTask] No coordinates cached, attempting geocoding for Kandy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        prefs->setString("user_city", "Kandy");
        prefs->setString("user_country", c.country);
        if (c.coordinates) {
            prefs->setDouble("city_lat", 7.29);
            prefs->setDouble("city_lng", 80.63);
        } else {
            // The preferences live on from one case to the next, so the coordinates of the case
            // before must be removed explicitly.
            prefs->remove("city_lat");
            prefs->remove("city_lng");
        }
        run(BackgroundRefresh::_prefetchPrayerDataForWeek());
        for (int i = 0; i < 7; ++i)
            EXPECT_FALSE(prefs->containsKey("Kandy_" + dayKey(QDate(2026, 3, 28).addDays(i))));
        EXPECT_TRUE(logged(c.expectedLine)) << console.join("\n").toStdString();
    }
}

TEST_F(BackgroundRefreshTest, WidgetDataStoresTimesNextPrayerAndRedrawsInOrder)
{
    storeCoordinates();
    clock.setNow(QDateTime(QDate(2026, 3, 28), QTime(13, 5), refreshLondon));
    run(BackgroundRefresh::_updateWidgetData());

    const PrayerDayRecord today = expectedDay(QDate(2026, 3, 28));
    const PrayerDayRecord tomorrow = expectedDay(QDate(2026, 3, 29));
    for (const char* key : {"fajr", "dhuhr", "asr", "maghrib", "isha"}) {
        SCOPED_TRACE(key);
        // Times are stored as milliseconds since the epoch, so they mark an instant whatever zone
        // reads them.
        EXPECT_EQ(prefs->getInt(QString("prayer_time_%1_millis").arg(key)), today.localTime(key)->toMSecsSinceEpoch());
        EXPECT_EQ(prefs->getInt(QString("prayer_time_tomorrow_%1_millis").arg(key)),
                  tomorrow.localTime(key)->toMSecsSinceEpoch());
    }
    // Dhuhr is past at 13:05; Asr (Hanafi) is next.
    const QDateTime asr = *today.localTime("asr");
    // Guards the premise of the checks below: if Asr were not ahead of the clock, another prayer
    // would be next and they would mean nothing.
    ASSERT_GT(asr, AppClock::now());
    EXPECT_EQ(prefs->getString("next_prayer_name"), "Asr");
    // Rebuilds the 12-hour text: 16:05 gives hour 4 and a minute padded to two digits, so "4:05
    // PM". Noon itself stays 12.
    const int hour12 = asr.time().hour() > 12 ? asr.time().hour() - 12 : asr.time().hour();
    EXPECT_EQ(prefs->getString("next_prayer_time"),
              QString("%1:%2 PM").arg(hour12).arg(asr.time().minute(), 2, 10, QLatin1Char('0')));
    EXPECT_EQ(prefs->getString("next_prayer_time_raw"), asr.toString("yyyy-MM-dd'T'HH:mm:ss"));
    // Whole minutes, with spare seconds dropped: 200 minutes read "in 3h 20m".
    const qint64 minutes = AppClock::now().secsTo(asr) / 60;
    EXPECT_EQ(prefs->getString("countdown_text"), QString("in %1h %2m").arg(minutes / 60).arg(minutes % 60));
    EXPECT_TRUE(prefs->containsKey(WidgetUpdateService::lookaheadKey));
    EXPECT_EQ(bridge->redrawn,
              (QStringList{"PrayerTimeWidgetProvider", "PrayerTimeWidgetProviderC", "PrayerTimeWidgetProviderD",
                           "PrayerTimeWidgetProviderLarge", "PrayerTimeWidgetProviderLargeB", "LockWidgetSmallProvider",
                           "LockWidgetLargeProvider"}));
    EXPECT_TRUE(logged("✅ [BackgroundTask] Widgets updated successfully"));
}

TEST_F(BackgroundRefreshTest, AfterIshaTheNextPrayerIsTomorrowsFajrAcrossTheClockChange)
{
    // 23:30 on the eve of the change: tomorrow is the next calendar day, whose Fajr is in summer time.
    storeCoordinates();
    clock.setNow(QDateTime(QDate(2026, 3, 28), QTime(23, 30), refreshLondon));
    run(BackgroundRefresh::_updateWidgetData());
    const QDateTime fajr = *expectedDay(QDate(2026, 3, 29)).localTime("fajr");
    EXPECT_EQ(prefs->getString("next_prayer_name"), "Fajr");
    EXPECT_EQ(prefs->getString("next_prayer_time_raw"), fajr.toString("yyyy-MM-dd'T'HH:mm:ss"));
    // Today's Fajr has the same name and also ends in AM, so the date is what tells the two apart.
    EXPECT_TRUE(prefs->getString("next_prayer_time_raw")->startsWith("2026-03-29T"));
    EXPECT_TRUE(prefs->getString("next_prayer_time")->endsWith(" AM"));
    // secsTo counts real elapsed time, so the hour skipped in the night is not in the countdown:
    // from 23:30 to a Fajr at 04:30 summer time is 4 hours, not 5.
    const qint64 minutes = AppClock::now().secsTo(fajr) / 60;
    EXPECT_EQ(prefs->getString("countdown_text"), QString("in %1h %2m").arg(minutes / 60).arg(minutes % 60));
}

TEST_F(BackgroundRefreshTest, AFailedRedrawStopsTheRedrawsButKeepsTheData)
{
    storeCoordinates();
    bridge->failFrom = 2;
    // Returns normally although a redraw throws, because the update catches the error and logs it.
    run(BackgroundRefresh::_updateWidgetData());
    EXPECT_EQ(bridge->redrawn, (QStringList{"PrayerTimeWidgetProvider", "PrayerTimeWidgetProviderC"}));
    // Holds because the data is written before the first redraw is asked for.
    EXPECT_TRUE(prefs->containsKey("next_prayer_name"));
    EXPECT_TRUE(logged("⚠️ [BackgroundTask] Widget redraw failed (data was saved): " +
                       GuardedZone::describe(std::make_exception_ptr(std::runtime_error("no widget host")))))
        << console.join("\n").toStdString();
}

TEST_F(BackgroundRefreshTest, NoPhoneWidgetBridgeHereIsNoFailureAndStaysQuiet)
{
    storeCoordinates();
    // This computer's own bridge: it has no phone home-screen widgets to redraw.
    HomeWidgetBridge::setInstanceForTesting(nullptr);
    run(BackgroundRefresh::_updateWidgetData());
    EXPECT_TRUE(prefs->containsKey("next_prayer_name"));
    for (const QString& line : console) {
        EXPECT_FALSE(line.contains(QStringLiteral("failed"), Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("MissingPluginException"))) << line.toStdString();
    }
}

TEST_F(BackgroundRefreshTest, WidgetDataWithoutCoordinatesWritesAndRedrawsNothing)
{
    prefs->setString("user_city", "London");
    run(BackgroundRefresh::_updateWidgetData());
    EXPECT_FALSE(prefs->containsKey("next_prayer_name"));
    EXPECT_FALSE(prefs->containsKey("prayer_time_fajr_millis"));
    EXPECT_TRUE(bridge->redrawn.isEmpty());
    // Compares the whole console, so the skip is logged once and no other line comes with it.
    EXPECT_EQ(console, QStringList{"⚠️ [BackgroundTask] No coordinates for widget update, skipping."});
}

TEST_F(BackgroundRefreshTest, DispatcherRunsTheHandedOverHandlerWithItsNameAndInput)
{
    // With no handler handed over yet, a task answers false and does not throw.
    EXPECT_FALSE(run(BackgroundTaskDispatcher::runTask("midnight")));
    QList<QPair<QString, QVariantMap>> received;
    BackgroundTaskDispatcher::executeTask([&](QString name, QVariantMap input) -> QCoro::Task<bool> {
        received << qMakePair(name, input);
        co_return false;
    });
    // The handler's own false comes back as the answer; the checks below show that it did run,
    // unlike the call above.
    EXPECT_FALSE(run(BackgroundTaskDispatcher::runTask("resume", {{"k", "v"}})));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].first, "resume");
    EXPECT_EQ(received[0].second, (QVariantMap{{"k", "v"}}));

    recordSteps();
    // Replaces the recording handler with the real refresh handler, which the recorded steps and
    // the start line confirm.
    callbackDispatcher();
    EXPECT_TRUE(run(BackgroundTaskDispatcher::runTask("midnight")));
    EXPECT_EQ(steps_.first(), "openHistoryBox");
    EXPECT_TRUE(logged("🔄 [BackgroundTask] Task started: midnight at 2026-03-28 09:00:00.000"));
}

// A background run and foreground holders never overlap; foreground holders may overlap one another.
TEST_F(BackgroundRefreshTest, BackgroundRunWaitsForTheForegroundAndHoldsItOff)
{
    QStringList events;
    // Keeps the background handler suspended until the test completes it, so the foreground can be
    // tried in the middle of a run.
    Completer<bool> backgroundWork;
    BackgroundTaskDispatcher::executeTask([&](QString name, QVariantMap) -> QCoro::Task<bool> {
        events << "background starts " + name;
        EXPECT_EQ(SharedStoreTurn::foregroundHolders(), 0);
        QCoro::Task<bool> working = backgroundWork.future();
        const bool done = co_await working;
        events << "background ends";
        co_return done;
    });

    // Taken twice, so there are two holders and the first release alone must not let the
    // background in.
    run(SharedStoreTurn::acquireForeground());
    run(SharedStoreTurn::acquireForeground());
    std::optional<bool> answer;
    // Named: the frames refer to the lambdas, which must outlive them.
    const auto backgroundBody = [&]() -> QCoro::Task<> {
        QCoro::Task<bool> running = BackgroundTaskDispatcher::runTask("midnight");
        const bool value = co_await running;
        answer = value;
    };
    // A QCoro task starts at once, so this call runs up to the wait for the turn before it
    // returns.
    auto background = backgroundBody();
    EXPECT_TRUE(events.isEmpty());
    SharedStoreTurn::releaseForeground();
    EXPECT_TRUE(events.isEmpty()) << "one foreground holder is left";
    SharedStoreTurn::releaseForeground();
    // Checked with no event loop pass in between: the last release itself resumes the waiting run.
    EXPECT_EQ(events, QStringList{"background starts midnight"});

    // The foreground now waits for the background run.
    bool foregroundIn = false;
    const auto foregroundBody = [&]() -> QCoro::Task<> {
        QCoro::Task<> waiting = SharedStoreTurn::acquireForeground();
        co_await waiting;
        foregroundIn = true;
        events << "foreground starts";
        SharedStoreTurn::releaseForeground();
    };
    auto foreground = foregroundBody();
    // Gives the waiting foreground a chance to slip in wrongly before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(foregroundIn);
    backgroundWork.complete(true);
    // Bounded to ten passes, so a run that never finishes fails the checks below and does not hang
    // the test.
    for (int i = 0; i < 10 && !answer; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(answer, std::optional<bool>(true));
    EXPECT_EQ(events, (QStringList{"background starts midnight", "background ends", "foreground starts"}));
    EXPECT_FALSE(SharedStoreTurn::backgroundHolds());
}

TEST_F(BackgroundRefreshTest, TwoBackgroundRunsTakeTurnsAndAFailureGivesTheTurnBack)
{
    QStringList events;
    Completer<bool> first;
    BackgroundTaskDispatcher::executeTask([&](QString name, QVariantMap) -> QCoro::Task<bool> {
        events << "start " + name;
        // Just "midnight" waits and then throws; "resume" runs straight through once it has the
        // turn.
        if (name == "midnight") {
            QCoro::Task<bool> working = first.future();
            co_await working;
            throw std::runtime_error("handler broke");
        }
        events << "end " + name;
        co_return true;
    });
    bool firstFailed = false;
    const auto oneBody = [&]() -> QCoro::Task<> {
        try {
            QCoro::Task<bool> running = BackgroundTaskDispatcher::runTask("midnight");
            co_await running;
        } catch (const std::runtime_error&) {
            // Reached when the handler's exception passes through runTask to its caller.
            firstFailed = true;
        }
    };
    auto one = oneBody();
    std::optional<bool> second;
    const auto twoBody = [&]() -> QCoro::Task<> {
        QCoro::Task<bool> running = BackgroundTaskDispatcher::runTask("resume");
        const bool value = co_await running;
        second = value;
    };
    auto two = twoBody();
    // The second run has been started but its handler has not, because the first still holds the
    // turn.
    EXPECT_EQ(events, QStringList{"start midnight"});
    first.complete(true);
    for (int i = 0; i < 10 && !second; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(firstFailed);
    EXPECT_EQ(second, std::optional<bool>(true));
    // "start resume" can appear just after the failed run gave its turn back, and "end midnight"
    // is missing because the handler threw first.
    EXPECT_EQ(events, (QStringList{"start midnight", "start resume", "end resume"}));
    EXPECT_FALSE(SharedStoreTurn::backgroundHolds());
}

} // namespace
