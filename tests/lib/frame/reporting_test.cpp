/*
 * Checks how crash and usage reports travel from the static logging calls to a pluggable backend
 * and to the console. Recording backends store what they receive, or throw when told to, while a
 * capture object collects the console lines. Backend and console sink are both global, so fixtures
 * clear the backend in TearDown and the capture unhooks itself when destroyed. Most cases compare
 * complete lists, so an extra line or report fails a test just as a missing one does.
 */
#include "data/services/analytics_service.h"
#include "data/services/app_log.h"
#include "data/services/crash_reporter.h"

#include <gtest/gtest.h>

namespace {

// Collects console lines for the lifetime of the object.
class ConsoleCapture {
public:
    // The sink holds a pointer to this object, so it must not be copied or moved while installed,
    // and only one can capture at a time.
    ConsoleCapture() { setConsoleSinkForTesting([this](const QString& line) { lines.append(line); }); }
    // Installing an empty function drops the lambda before its pointer goes stale.
    ~ConsoleCapture() { setConsoleSinkForTesting({}); }
    QStringList lines;
};

// Stores breadcrumbs and reports separately, so a test can tell which route a message took.
// Setting failing makes both methods throw instead.
class RecordingCrashBackend final : public CrashBackend {
public:
    struct Report {
        QString error, stack, reason;
        bool fatal;
    };
    void log(const QString& message) override
    {
        // Thrown straight at the caller, since this is an ordinary function.
        if (failing)
            throw std::runtime_error("log refused");
        breadcrumbs.append(message);
    }
    // Parameters are taken by value because a coroutine may outlive the caller's arguments.
    QCoro::Task<> recordError(QString error, QString stack, QString reason, bool fatal) override
    {
        // Inside a coroutine the exception is stored in the returned task and surfaces only when
        // that task is awaited, so the reporter cannot catch it around the bare call.
        if (failing)
            throw std::runtime_error("quota exceeded");
        reports.push_back({error, stack, reason, fatal});
        co_return;
    }
    bool failing = false;
    QStringList breadcrumbs;
    std::vector<Report> reports;
};

// Keeps each event's name with its parameters in arrival order, or fails through the returned task
// when failing is set.
class RecordingAnalyticsBackend final : public AnalyticsBackend {
public:
    QCoro::Task<> logEvent(QString name, AnalyticsParameters parameters) override
    {
        if (failing)
            throw std::runtime_error("network down");
        events.emplace_back(name, parameters);
        co_return;
    }
    bool failing = false;
    std::vector<std::pair<QString, AnalyticsParameters>> events;
};

class CrashReporterTest : public testing::Test {
protected:
    void TearDown() override { CrashReporter::setBackend(nullptr); }
    // Created before the test body and destroyed after TearDown, so it covers the whole test.
    ConsoleCapture console;
};

TEST_F(CrashReporterTest, WithoutACrashServiceOnlyTheRecordLinesArePrinted)
{
    // The expectations below hold only with no backend left over from an earlier test.
    ASSERT_FALSE(CrashReporter::isReady());
    CrashReporter::log(QStringLiteral("📍 Desktop location permission result: granted"));
    CrashReporter::recordNonFatal(QStringLiteral("disk full"), QStringLiteral("#0 main"), QStringLiteral("bootstrap step failed: iqamah live countdown"));
    // A single line: the breadcrumb printed nothing, and a non-fatal record shows reason and error
    // but not its stack. A fatal one prints the stack on a second line.
    EXPECT_EQ(console.lines, QStringList{QStringLiteral("⚠️ bootstrap step failed: iqamah live countdown: disk full")});

    console.lines.clear();
    CrashReporter::recordFatal(QStringLiteral("boom"), QStringLiteral("#0 main"));
    EXPECT_EQ(console.lines, QStringList{QStringLiteral("🔥 Fatal: boom\n#0 main")});
}

TEST_F(CrashReporterTest, ExceptionsAreReportedWithTheirText)
{
    // Three inputs are covered: an exception object, a pointer to a standard exception, and a
    // pointer to a thrown int. The last has no what() to read and falls back to "Unknown error".
    CrashReporter::recordNonFatal(std::runtime_error("bad row"), QString(), QStringLiteral("Could not save"));
    CrashReporter::recordNonFatal(std::make_exception_ptr(std::logic_error("bad state")), QString(), QStringLiteral("r"));
    CrashReporter::recordNonFatal(std::make_exception_ptr(42), QString(), QStringLiteral("r"));
    EXPECT_EQ(console.lines, (QStringList{QStringLiteral("⚠️ Could not save: bad row"), QStringLiteral("⚠️ r: bad state"),
                                          QStringLiteral("⚠️ r: Unknown error")}));
}

TEST_F(CrashReporterTest, AReadyServiceReceivesBreadcrumbsAndReports)
{
    auto backend = std::make_shared<RecordingCrashBackend>();
    CrashReporter::setBackend(backend);
    CrashReporter::log(QStringLiteral("crumb"));
    // AppLog::d ends up as a breadcrumb, while AppLog::w becomes a non-fatal report with the
    // message as reason and the exception text as error. With the recordFatal call that makes two
    // breadcrumbs and two reports.
    AppLog::d(QStringLiteral("planner crumb"));
    AppLog::w(QStringLiteral("follow-up planning failed"), std::runtime_error("no busy times"));
    CrashReporter::recordFatal(QStringLiteral("boom"), QStringLiteral("stack"));
    EXPECT_EQ(backend->breadcrumbs, (QStringList{QStringLiteral("crumb"), QStringLiteral("planner crumb")}));
    ASSERT_EQ(backend->reports.size(), 2u);
    EXPECT_EQ(backend->reports[0].error, QStringLiteral("no busy times"));
    EXPECT_EQ(backend->reports[0].reason, QStringLiteral("follow-up planning failed"));
    EXPECT_FALSE(backend->reports[0].fatal);
    EXPECT_EQ(backend->reports[1].stack, QStringLiteral("stack"));
    EXPECT_TRUE(backend->reports[1].fatal);
    // The console line comes first, whatever the service does.
    EXPECT_EQ(console.lines.value(0), QStringLiteral("⚠️ follow-up planning failed: no busy times"));
}

TEST_F(CrashReporterTest, AFailingServiceIsReportedOnTheConsoleAndNeverThrows)
{
    auto backend = std::make_shared<RecordingCrashBackend>();
    backend->failing = true;
    CrashReporter::setBackend(backend);
    // The failure is swallowed without a console line, which is why the list below starts with the
    // non-fatal record.
    EXPECT_NO_THROW(CrashReporter::log(QStringLiteral("crumb")));
    CrashReporter::recordNonFatal(QStringLiteral("e"), QString(), QStringLiteral("r"));
    // No stack is passed, so the line ends right after its newline: "🔥 Fatal: f\n".
    CrashReporter::recordFatal(QStringLiteral("f"));
    EXPECT_EQ(console.lines, (QStringList{QStringLiteral("⚠️ r: e"), QStringLiteral("Crashlytics recordNonFatal dropped: quota exceeded"),
                                          QStringLiteral("🔥 Fatal: f\n"), QStringLiteral("Crashlytics recordFatal dropped: quota exceeded")}));
}

// The message is a list of error text followed by stack, and either may be absent.
struct WorkerErrorCase {
    const char* name;
    QVariantList message;
    QString error;
    QString stack;
};

class WorkerErrors : public testing::TestWithParam<WorkerErrorCase> {
protected:
    void TearDown() override { CrashReporter::setBackend(nullptr); }
    ConsoleCapture console;
};

TEST_P(WorkerErrors, AreReportedAsFatal)
{
    auto backend = std::make_shared<RecordingCrashBackend>();
    CrashReporter::setBackend(backend);
    // A raw list goes in and must come out as exactly one fatal report with text and stack
    // separated.
    CrashReporter::reportWorkerError(GetParam().message);
    ASSERT_EQ(backend->reports.size(), 1u);
    EXPECT_EQ(backend->reports[0].error, GetParam().error);
    EXPECT_EQ(backend->reports[0].stack, GetParam().stack);
    EXPECT_TRUE(backend->reports[0].fatal);
}

// Null entries are treated like missing ones, so {null, null} gives the same result as an empty
// list. The case names become part of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Messages, WorkerErrors,
    testing::Values(WorkerErrorCase{"Empty", {}, QStringLiteral("Isolate error"), QString()},
                    WorkerErrorCase{"NullText", {QVariant(), QVariant()}, QStringLiteral("Isolate error"), QString()},
                    WorkerErrorCase{"TextOnly", {QStringLiteral("overflow")}, QStringLiteral("overflow"), QString()},
                    WorkerErrorCase{"TextAndStack", {QStringLiteral("overflow"), QStringLiteral("#0 lookup")},
                                    QStringLiteral("overflow"), QStringLiteral("#0 lookup")}),
    [](const testing::TestParamInfo<WorkerErrorCase>& info) { return info.param.name; });

TEST_F(CrashReporterTest, HandlersAreInstalledOnlyForAReadyService)
{
    // With no backend this must install nothing, so the qCritical after it reaches neither the
    // capture nor a report.
    CrashReporter::installHandlers();
    qCritical("framework error before any service");
    EXPECT_TRUE(console.lines.isEmpty());

    auto backend = std::make_shared<RecordingCrashBackend>();
    CrashReporter::setBackend(backend);
    // The earlier call had no effect, so installation has to be repeated once a backend is set.
    CrashReporter::installHandlers();
    qCritical("layout failed");
    ASSERT_EQ(backend->reports.size(), 1u);
    EXPECT_EQ(backend->reports[0].error, QStringLiteral("layout failed"));
    EXPECT_TRUE(backend->reports[0].fatal);
    // Only the critical message is forwarded; the report count stays at 1.
    qWarning("only a warning");
    EXPECT_EQ(backend->reports.size(), 1u);
}

// ---- usage events ----

class AnalyticsTest : public testing::Test {
protected:
    void TearDown() override { AnalyticsService::setBackend(nullptr); }
    ConsoleCapture console;
};

TEST_F(AnalyticsTest, EventsAreDroppedSilentlyWithoutAService)
{
    ASSERT_FALSE(AnalyticsService::isReady());
    // Unlike crash records, events have no console fallback when there is no backend.
    AnalyticsService::logTasbihCompleted(true);
    AnalyticsService::logBookmarkAdded(QStringLiteral("dua"));
    EXPECT_TRUE(console.lines.isEmpty());
}

// The call is stored as a function so that it runs inside the test, after the backend is set, and
// not while the table is built.
struct EventCase {
    const char* name;
    std::function<void()> send;
    QString event;
    AnalyticsParameters parameters;
};

class AnalyticsEvents : public testing::TestWithParam<EventCase> {
protected:
    void TearDown() override { AnalyticsService::setBackend(nullptr); }
};

TEST_P(AnalyticsEvents, CarryTheirNameAndTypedParameters)
{
    auto backend = std::make_shared<RecordingAnalyticsBackend>();
    AnalyticsService::setBackend(backend);
    GetParam().send();
    ASSERT_EQ(backend->events.size(), 1u);
    EXPECT_EQ(backend->events[0].first, GetParam().event);
    // AnalyticsValue compares type and value: 1 the integer is not "1" the text.
    EXPECT_EQ(backend->events[0].second, GetParam().parameters);
}

const QString kOne = QStringLiteral("1");

// Flags travel as the integers 1 and 0, so logTasbihCompleted(false) must still send after_salah =
// 0 rather than leave it out. Events without details must send an empty parameter set.
INSTANTIATE_TEST_SUITE_P(
    Events, AnalyticsEvents,
    testing::Values(
        EventCase{"TasbihAfterSalah", [] { AnalyticsService::logTasbihCompleted(true); }, QStringLiteral("tasbih_completed"),
                  {{QStringLiteral("after_salah"), qint64(1)}}},
        EventCase{"TasbihAnyTime", [] { AnalyticsService::logTasbihCompleted(false); }, QStringLiteral("tasbih_completed"),
                  {{QStringLiteral("after_salah"), qint64(0)}}},
        EventCase{"Feedback", [] { AnalyticsService::logFeedbackSubmitted(4); }, QStringLiteral("feedback_submitted"),
                  {{QStringLiteral("rating"), qint64(4)}}},
        EventCase{"VoteRemoved", [] { AnalyticsService::logFeatureRequestVoted(false); }, QStringLiteral("feature_request_voted"),
                  {{QStringLiteral("voted"), qint64(0)}}},
        EventCase{"FeatureRequest", [] { AnalyticsService::logFeatureRequestSubmitted(); }, QStringLiteral("feature_request_submitted"), {}},
        EventCase{"Travel", [] { AnalyticsService::logTravelDistanceChecked(true); }, QStringLiteral("travel_distance_checked"),
                  {{QStringLiteral("qasr_eligible"), qint64(1)}}},
        EventCase{"Masjids", [] { AnalyticsService::logNearbyMasjidsSearched(); }, QStringLiteral("nearby_masjids_searched"), {}},
        EventCase{"Directions", [] { AnalyticsService::logMasjidDirectionsOpened(); }, QStringLiteral("masjid_directions_opened"),
                  {{QStringLiteral("maps_app"), QStringLiteral("google_maps")}}},
        EventCase{"Bookmark", [] { AnalyticsService::logBookmarkAdded(QStringLiteral("feeling_dua")); }, QStringLiteral("bookmark_added"),
                  {{QStringLiteral("type"), QStringLiteral("feeling_dua")}}},
        EventCase{"ReadingSession", [] { AnalyticsService::logQuranReadingSessionCompleted(); },
                  QStringLiteral("quran_reading_session_completed"), {}},
        EventCase{"TafsirNotes", [] { AnalyticsService::logQuranTafsirNotesViewed(); }, QStringLiteral("quran_tafsir_notes_viewed"), {}},
        EventCase{"Iqamah", [] { AnalyticsService::logIqamahConfigured(true); }, QStringLiteral("iqamah_configured"),
                  {{QStringLiteral("enabled"), qint64(1)}}}),
    [](const testing::TestParamInfo<EventCase>& info) { return info.param.name; });

TEST_F(AnalyticsTest, AFailedEventPrintsOneLineAndReturnsNormally)
{
    auto backend = std::make_shared<RecordingAnalyticsBackend>();
    backend->failing = true;
    AnalyticsService::setBackend(backend);
    // The backend fails through its task, and the service turns that into one console line naming
    // the event and the cause.
    EXPECT_NO_THROW(AnalyticsService::logBookmarkAdded(QStringLiteral("quran_ayah")));
    EXPECT_EQ(console.lines, QStringList{QStringLiteral("Analytics event \"bookmark_added\" dropped: network down")});
}

} // namespace
