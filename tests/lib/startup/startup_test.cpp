/*
 * Drives bootstrap() through a StartupSteps whose steps are replaced by recorders, then checks
 * which steps ran, in what order, and what a failing or absent step does to the rest. The fixture
 * gathers the evidence in three places: step names in calls, console lines in lines and crash
 * reports in the recording backend. Start-up is split in two by the first frame, so a test calls
 * bootstrap(), fires the stored firstFrame callback itself and then moves the fake clock by
 * kPostFrameDelayMs to reach the background steps. The last test runs the standard steps over a
 * real box store instead. Console sink, crash backend, backend client and start-up state are
 * global, so each test has to leave them reset.
 */
#include "app/startup.h"

#include "app/service_locator.h"
#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/streak_repository.h"
#include "data/services/app_log.h"
#include "data/services/crash_reporter.h"
#include "lib/today/today_test_support.h"
#include "domain/models/achievement.h"
#include "engine/guarded_zone.h"
#include "engine/method_call_recorder.h"
#include "ui/features/desktop/services/widget_data_channel.h"
#include "platform/backend/backend_client.h"
#include "platform/box_store/box_store.h"
#include "platform/env/dotenv.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QTest>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

// Compared with whole captured console lines, so the symbol, spacing and punctuation must match
// what start-up prints.
const QString kMissingKeys = QStringLiteral("❌ SUPABASE_URL or SUPABASE_ANON_KEY missing from .env - check asset bundling");
const QString kBackgroundDone = QStringLiteral("✅ Background services initialized");

// One recorded error; the second argument of recordError is not kept, so no test can check it.
struct Report {
    QString error;
    QString reason;
    bool fatal;
};

// Keeps crash reports in memory. The fixture shares ownership with CrashReporter, so a test can
// read reports while the reporter still uses the backend.
class RecordingCrashBackend final : public CrashBackend {
public:
    void log(const QString&) override {}
    QCoro::Task<> recordError(QString error, QString, QString reason, bool fatal) override
    {
        // Nothing is awaited before this line, so the report is already stored when the call
        // returns and tests need no event loop to see it.
        reports.push_back({error, reason, fatal});
        co_return;
    }
    std::vector<Report> reports;
};

// Every hop of a queued chain (a save resumes, then the message crosses to the host).
void drainEvents()
{
    // Handling one event may queue the next, so a single pass could leave the end of a chain
    // pending. Ten is a fixed bound, not a wait for a condition: a longer chain needs more passes.
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
}

// The name is recorded when the step is run, not when it is built. The list is held by pointer and
// must outlive the step; the body never suspends, so the step has finished when its call returns.
StartupSteps::Async succeed(QStringList* calls, const QString& name)
{
    return [calls, name]() -> QCoro::Task<> {
        calls->append(name);
        co_return;
    };
}

// Records the name before throwing, so a test can tell a step that ran and failed from one that
// was never reached.
StartupSteps::Async failWith(QStringList* calls, const QString& name, const std::string& error)
{
    return [calls, name, error]() -> QCoro::Task<> {
        calls->append(name);
        throw std::runtime_error(error);
        // Never reached, but it makes the lambda a coroutine: the exception is then stored in the
        // task and surfaces where the task is awaited. Without it the throw would leave the call
        // itself.
        co_return;
    };
}

// Holds the global hooks for one test. The sink and the fake steps capture this or point into its
// fields, so neither may be used after the fixture is gone.
class StartupTest : public testing::Test {
protected:
    StartupTest()
        : clock(QDateTime(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc()))
        , crash(std::make_shared<RecordingCrashBackend>())
    {
        // Installed before a test can call bootstrap(), so lines holds everything sent to the sink
        // from the first step on.
        setConsoleSinkForTesting([this](const QString& line) { lines << line; });
        CrashReporter::setBackend(crash);
        BackendClient::reset();
        // Both keys are present by default, so the backend step runs unless a test replaces
        // config.
        config = {{"SUPABASE_URL", "https://backend.example"}, {"SUPABASE_ANON_KEY", "anon"}};
    }

    ~StartupTest() override
    {
        // The destructor body runs before the fields are destroyed, so start-up state and the
        // hooks that refer to them are dropped while they still exist.
        resetStartupForTesting();
        setConsoleSinkForTesting({});
        CrashReporter::setBackend(nullptr);
        GuardedZone::setFatalHandler({});
        BackendClient::reset();
    }

    // Every step succeeds and records its name; the first frame is in the test's hands.
    StartupSteps fakeSteps()
    {
        // A test takes this full set and overrides single steps before passing it to bootstrap(),
        // so what differs from a good start is visible in the test itself.
        StartupSteps s;
        s.ensureBindings = [this] { calls << "bindings"; };
        s.registerFonts = [this] { calls << "fonts"; };
        s.loadConfiguration = [this] { calls << "configuration"; };
        s.openBoxes = succeed(&calls, "boxes");
        s.registerServices = [this] { calls << "registry"; };
        s.seedBookmarks = succeed(&calls, "bookmarks");
        s.prepareContentPacks = succeed(&calls, "packs");
        // Looks the key up when start-up asks, so config may change after the steps are built. An
        // absent key yields a null string.
        s.configValue = [this](const QString& key) { return config.value(key); };
        s.initBackend = [this](const QUrl& url, const QString& key) {
            calls << "backend " + url.toString() + " " + key;
        };
        s.initCrashReporting = succeed(&calls, "crash");
        s.initNotifications = succeed(&calls, "notifications");
        s.loadHomeVariant = succeed(&calls, "home");
        s.buildUiRoot = [this] {
            calls << "ui";
            // The fixture keeps no pointer to this widget; tests reach the window through
            // startupRootWindow().
            return new QWidget();
        };
        // Stores the callback instead of running it. Background steps therefore stay pending until
        // the test calls firstFrame, and a further bootstrap() replaces the stored callback.
        s.afterFirstFrame = [this](QWidget*, std::function<void()> callback) { firstFrame = std::move(callback); };
        s.countAppOpen = succeed(&calls, "app open");
        s.checkDuasPackUpdate = succeed(&calls, "pack update");
        s.syncIqamahCountdown = succeed(&calls, "iqamah");
        return s;
    }

    // Call it after bootstrap(). The ASSERT leaves only this helper, not the calling test, but it
    // does prevent a call through an empty function.
    void showFirstFrameAndWait()
    {
        ASSERT_TRUE(firstFrame);
        firstFrame();
        clock.advanceMs(kPostFrameDelayMs);
    }

    // Counts exact matches of the whole line, not lines that contain the text.
    int countLines(const QString& line) const { return static_cast<int>(lines.count(line)); }
    // Copies the reports of one kind in the order they arrived, so a test can require exactly one
    // fatal report without non-fatal ones disturbing the count.
    std::vector<Report> reports(bool fatal) const
    {
        std::vector<Report> out;
        for (const Report& r : crash->reports) {
            if (r.fatal == fatal)
                out.push_back(r);
        }
        return out;
    }

    FakeClock clock;
    std::shared_ptr<RecordingCrashBackend> crash;
    QStringList lines;
    QStringList calls;
    QMap<QString, QString> config;
    // Empty until bootstrap() reaches the afterFirstFrame step.
    std::function<void()> firstFrame;
};

} // namespace

// The fake steps never suspend, so the whole first part has run when bootstrap() returns and calls
// can be compared at once. Comparing the full list catches a missing, repeated or misplaced step.
TEST_F(StartupTest, RunsTheStepsInOrderAndTheRestAfterTheFirstFrame)
{
    bootstrap(fakeSteps());
    EXPECT_EQ(calls, (QStringList{"bindings", "fonts", "configuration", "boxes", "registry", "bookmarks", "packs",
                         "backend https://backend.example anon", "crash", "notifications", "home", "ui"}));
    ASSERT_NE(startupRootWindow(), nullptr);
    // Emptied so that the later checks see just the steps that run after the window exists.
    calls.clear();

    // Nothing is counted before the first frame, however long it takes.
    clock.advanceSeconds(60);
    EXPECT_TRUE(calls.isEmpty());

    firstFrame();
    // Stops one millisecond short of the delay; the next single millisecond must then start the
    // background steps, which fixes the boundary exactly.
    clock.advanceMs(kPostFrameDelayMs - 1);
    EXPECT_TRUE(calls.isEmpty());
    clock.advanceMs(1);
    EXPECT_EQ(calls, (QStringList{"app open", "pack update", "iqamah"}));
    EXPECT_EQ(countLines(kBackgroundDone), 1);

    // A further hour on the clock shows that the delayed work runs once and does not repeat.
    clock.advanceSeconds(3600);
    EXPECT_EQ(calls.count("app open"), 1);
    EXPECT_TRUE(crash->reports.empty());
}

// Saves made before the first frame are held, then delivered in the order they were made.
TEST_F(StartupTest, WidgetSavesOfTheFirstWindowReachTheHostAfterItsFirstFrame)
{
    MethodCallRecorder host(QString::fromLatin1(WidgetDataChannel::channelName));
    StartupSteps steps = fakeSteps();
    steps.buildUiRoot = [] {
        // This save is made while the window is still being built, so the holding back must
        // already be in force before buildUiRoot runs.
        detached(WidgetDataChannel::save({{"next_prayer_name", "Dhuhr"}}));
        return new QWidget();
    };
    bootstrap(std::move(steps));
    detached(WidgetDataChannel::save({{"sky_scene", "day"}}));
    // Draining first gives a wrongly sent message the chance to arrive; without it the empty list
    // could just mean that delivery was still queued.
    drainEvents();
    EXPECT_TRUE(host.calls().isEmpty()) << "the host syncs each save to disk while the window waits";

    firstFrame();
    drainEvents();
    // Two separate calls are expected: held saves are passed on one by one, not merged into a
    // single map.
    ASSERT_EQ(host.calls().size(), 2);
    EXPECT_EQ(host.calls()[0].arguments, EncodableValue(EncodableMap{{"next_prayer_name", "Dhuhr"}}));
    EXPECT_EQ(host.calls()[1].arguments, EncodableValue(EncodableMap{{"sky_scene", "day"}}));
    detached(WidgetDataChannel::save({{"a", "b"}}));
    drainEvents();
    EXPECT_EQ(host.calls().size(), 3) << "later saves go at once";
}

TEST_F(StartupTest, AWindowNeverPaintedHoldsWidgetSavesBackOnlyForAWhile)
{
    MethodCallRecorder host(QString::fromLatin1(WidgetDataChannel::channelName));
    bootstrap(fakeSteps());
    detached(WidgetDataChannel::save({{"sky_scene", "day"}}));
    drainEvents();
    // The first frame never comes here. At 1999 ms the save is still held, and the next
    // millisecond releases it, so the limit is 2000 ms on the fake clock.
    clock.advanceMs(1999);
    EXPECT_TRUE(host.calls().isEmpty());
    clock.advanceMs(1);
    drainEvents();
    EXPECT_EQ(host.calls().size(), 1);
}

// Missing configuration or a refusing client costs the app its backend, never its window. Each row
// gives the complete console output as well as the outcome.
TEST_F(StartupTest, ConfigurationDecidesWhetherTheBackendStarts)
{
    struct Case {
        const char* name;
        // Makes loadConfiguration throw. Start-up prints that failure, goes on and then finds both
        // keys absent, which is why this row expects two lines.
        bool assetMissing;
        QMap<QString, QString> values;
        // Makes the client throw although both keys are present. The exception text ends up after
        // the colon of the printed line.
        bool backendFails;
        QStringList expectedLines;
        bool backendStarted;
    };
    // An empty key gives the same line as an absent one, so being present in the file is not
    // enough. The row with both keys expects no output at all.
    const std::vector<Case> cases = {
        {"no configuration asset", true, {}, false,
            {"⚠️ .env failed to load: .env not found among the assets", kMissingKeys}, false},
        {"address without key", false, {{"SUPABASE_URL", "https://b.example"}}, false, {kMissingKeys}, false},
        {"key without address", false, {{"SUPABASE_ANON_KEY", "k"}}, false, {kMissingKeys}, false},
        {"empty key", false, {{"SUPABASE_URL", "https://b.example"}, {"SUPABASE_ANON_KEY", ""}}, false,
            {kMissingKeys}, false},
        {"both keys", false, {{"SUPABASE_URL", "https://b.example"}, {"SUPABASE_ANON_KEY", "k"}}, false, {}, true},
        {"client refuses", false, {{"SUPABASE_URL", "https://b.example"}, {"SUPABASE_ANON_KEY", "k"}}, true,
            {"❌ Supabase init failed: bad address"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        calls.clear();
        // Several starts share one fixture, so the previous row's window must be gone; otherwise
        // the window check below could pass on the old one.
        resetStartupForTesting();
        config = c.values;
        StartupSteps steps = fakeSteps();
        if (c.assetMissing)
            steps.loadConfiguration = [] { throw DotEnvError(".env not found among the assets"); };
        bool started = false;
        steps.initBackend = [&](const QUrl& url, const QString& key) {
            if (c.backendFails)
                throw std::invalid_argument("bad address");
            // Compares both values instead of just setting true, so swapped or altered arguments
            // fail the row. When the client throws, this line is not reached and started stays
            // false.
            started = url == QUrl("https://b.example") && key == "k";
        };

        bootstrap(steps);

        // The first frame is not fired in this test, so the line for finished background services
        // is not among the expected ones.
        EXPECT_EQ(lines, c.expectedLines);
        EXPECT_EQ(started, c.backendStarted);
        EXPECT_NE(startupRootWindow(), nullptr) << "the UI is shown either way";
        EXPECT_TRUE(crash->reports.empty());
    }
}

// Each of these steps may fail without stopping the start: its own line is printed, the later
// steps run and no crash report is made.
TEST_F(StartupTest, GuardedStepsPrintTheirLineAndStartUpGoesOn)
{
    struct Case {
        // A pointer to member names the step to break, so one loop body serves all rows.
        StartupSteps::Async StartupSteps::*step;
        QString line;
    };
    const std::vector<Case> cases = {
        {&StartupSteps::prepareContentPacks, "❌ Content pack init failed: disk full"},
        {&StartupSteps::initCrashReporting, "❌ Firebase init failed: disk full"},
        {&StartupSteps::initNotifications, "❌ NotificationService init failed: disk full"},
        {&StartupSteps::loadHomeVariant, "❌ HomeVariant load failed: disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        lines.clear();
        calls.clear();
        resetStartupForTesting();
        StartupSteps steps = fakeSteps();
        steps.*c.step = failWith(&calls, "failing", "disk full");

        bootstrap(steps);

        EXPECT_EQ(lines, QStringList{c.line});
        // The failing step comes before the UI in the sequence, so "ui" as the last entry proves
        // that start-up continued past the failure to its end.
        EXPECT_EQ(calls.last(), "ui");
        EXPECT_NE(startupRootWindow(), nullptr);
        EXPECT_TRUE(crash->reports.empty());
    }
}

// Boxes, registry and bookmarks are required: if one throws, the later steps are not run, no
// window is made and exactly one fatal report is sent.
TEST_F(StartupTest, RequiredStepFailureIsFatalAndBuildsNoUi)
{
    // The registry step is a plain function, so its exception is thrown directly, while the other
    // two deliver theirs through a task. Both routes must end in the same fatal report.
    const std::vector<std::pair<const char*, std::function<void(StartupSteps&)>>> cases = {
        {"boxes", [this](StartupSteps& s) { s.openBoxes = failWith(&calls, "boxes", "box locked"); }},
        {"registry", [](StartupSteps& s) { s.registerServices = [] { throw std::logic_error("box locked"); }; }},
        {"bookmarks", [this](StartupSteps& s) { s.seedBookmarks = failWith(&calls, "bookmarks", "box locked"); }},
    };
    for (const auto& [name, breakStep] : cases) {
        SCOPED_TRACE(name);
        calls.clear();
        // Each row expects exactly one fatal report, so those of the row before must not be
        // counted again.
        crash->reports.clear();
        StartupSteps steps = fakeSteps();
        breakStep(steps);

        bootstrap(steps);

        EXPECT_EQ(startupRootWindow(), nullptr);
        // Packs directly follow bookmarks in the sequence and the UI comes last, so these two
        // checks cover both ends of what must be skipped.
        EXPECT_THAT(calls, Not(Contains("packs")));
        EXPECT_THAT(calls, Not(Contains("ui")));
        const auto fatal = reports(true);
        ASSERT_EQ(fatal.size(), 1u);
        EXPECT_TRUE(fatal[0].error.contains("box locked")) << fatal[0].error.toStdString();
    }
}

// This step is the last of the background steps. Its failure goes to the crash backend as
// non-fatal, with the step's label in the reason, and the closing line is still printed.
TEST_F(StartupTest, IqamahFailureIsNonFatalAndTheBackgroundStepsFinish)
{
    StartupSteps steps = fakeSteps();
    steps.syncIqamahCountdown = failWith(&calls, "iqamah", "no live activity");
    bootstrap(steps);
    showFirstFrameAndWait();

    const auto nonFatal = reports(false);
    ASSERT_EQ(nonFatal.size(), 1u);
    EXPECT_EQ(nonFatal[0].reason, "bootstrap step failed: iqamah live countdown");
    EXPECT_EQ(nonFatal[0].error, "no live activity");
    EXPECT_TRUE(reports(true).empty());
    EXPECT_EQ(countLines(kBackgroundDone), 1);
}

// Unlike the iqamah step, a failed update check is just printed; it leaves no crash report, and
// the step after it still runs.
TEST_F(StartupTest, PackUpdateFailurePrintsAndTheRestRuns)
{
    StartupSteps steps = fakeSteps();
    steps.checkDuasPackUpdate = failWith(&calls, "pack update", "offline");
    bootstrap(steps);
    showFirstFrameAndWait();

    EXPECT_EQ(countLines("❌ Content pack update check failed: offline"), 1);
    EXPECT_THAT(calls, Contains("iqamah"));
    EXPECT_EQ(countLines(kBackgroundDone), 1);
    EXPECT_TRUE(crash->reports.empty());
}

// Counting the open is the first step after the frame and is not guarded like the two behind it:
// its failure is fatal, they are skipped and the closing line is missing.
TEST_F(StartupTest, AppOpenFailureIsFatalAndSkipsTheBackgroundSteps)
{
    StartupSteps steps = fakeSteps();
    steps.countAppOpen = failWith(&calls, "app open", "box closed");
    bootstrap(steps);
    showFirstFrameAndWait();

    EXPECT_THAT(calls, Not(Contains("pack update")));
    EXPECT_THAT(calls, Not(Contains("iqamah")));
    EXPECT_EQ(countLines(kBackgroundDone), 0);
    const auto fatal = reports(true);
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_TRUE(fatal[0].error.contains("box closed"));
    EXPECT_NE(startupRootWindow(), nullptr) << "the UI is unaffected";
}

TEST_F(StartupTest, ServicesNotInTheBuildAreSkippedWithALine)
{
    StartupSteps steps = fakeSteps();
    // Assigning {} leaves the step without a function. Start-up must test for that and print a
    // line, since calling an empty std::function throws.
    steps.loadHomeVariant = {};
    steps.countAppOpen = {};
    steps.syncIqamahCountdown = {};
    bootstrap(steps);
    showFirstFrameAndWait();

    // The first line comes from bootstrap() itself, the other two from after the frame delay. A
    // skipped step does not hold back the closing line.
    EXPECT_EQ(lines, (QStringList{"⏭️ HomeVariant load skipped: not available yet",
                         "⏭️ app-open count skipped: not available yet",
                         "⏭️ iqamah live countdown skipped: not available yet", kBackgroundDone}));
    EXPECT_TRUE(crash->reports.empty());
}

// The sequence as the app runs it, over real stores in the test's home, without
// the configuration asset (the tree ships only .env.example).
TEST_F(StartupTest, StandardStepsStartWithoutConfiguration)
{
    // Declared before the store, so the store is destroyed before the directory that holds its
    // file.
    TempDir dir;
    BoxStore store(dir.file("boxes.sqlite"));
    BoxStore::setInstanceForTesting(&store);
    sl.resetForTesting();

    StartupSteps steps = StartupSteps::standard();
    steps.initNotifications = succeed(&calls, "notifications"); // keeps the session bus out of the test
    bootstrap(steps);
    // The standard steps may suspend, so the window need not exist when bootstrap() returns. This
    // wait runs the event loop in real time, independent of the fake clock.
    ASSERT_TRUE(QTest::qWaitFor([] { return startupRootWindow() != nullptr; }));

    EXPECT_EQ(countLines(kMissingKeys), 1);
    // Checks just the prefix, so the reason given after the colon may vary.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("⚠️ .env failed to load: "); }));
    EXPECT_FALSE(BackendClient::isInitialized());
    for (const char* box : {"prayer_data", "achievements", "activity_tracker", "prayer_history",
             "achievement_notifications", "bookmarks", "iqamah_data"})
        EXPECT_TRUE(store.isBoxOpen(box)) << box;
    for (int typeId : {PrayerStreak::typeId, Achievement::typeId, Achievement::colorTypeId, AchievementIcon::typeId})
        EXPECT_TRUE(store.isAdapterRegistered(typeId)) << typeId;
    EXPECT_EQ(countLines("⏭️ record adapters 200, 201, 1 skipped: not available yet"), 0);
    EXPECT_TRUE(sl.isRegistered<StreakRepository>());
    EXPECT_TRUE(sl.isRegistered<CycleTrackingRepository>());
    EXPECT_TRUE(reports(true).empty());
    EXPECT_EQ(startupRootWindow()->palette().color(QPalette::Window).alpha(), 255);

    // The step after the first frame counts the open and fixes the install date.
    ASSERT_TRUE(bool(steps.countAppOpen));
    // Run twice by hand on the test's own copy of the steps. The test does not advance the fake
    // clock, so the expected count of 2 comes from these two calls.
    todaytest::finish(steps.countAppOpen());
    todaytest::finish(steps.countAppOpen());
    EXPECT_EQ(store.box("activity_tracker").get("app_open_count").toLongLong(), 2);
    EXPECT_TRUE(store.box("activity_tracker").containsKey("app_install_date"));

    // The store is a local variable, destroyed before the fixture's destructor runs. Start-up must
    // be reset and the global pointer cleared here, or they would outlive it.
    resetStartupForTesting();
    BoxStore::setInstanceForTesting(nullptr);
    sl.resetForTesting();
}
