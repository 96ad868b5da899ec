/*
 * Starts the application as one sequence of replaceable steps, each a function in StartupSteps.
 * _bootstrap runs them in order: required steps end the sequence when they fail, guarded ones
 * print a line and let it go on. It then builds the root window and holds back gated work until
 * the first frame, a time limit or the loss of the window. The first frame also schedules the
 * app-open count and the background services after a short delay. A step that is empty or reports
 * its service as absent is skipped with a console line.
 */
#include "app/startup.h"

#include "app/damaged_store_notice.h"
#include "app/service_locator.h"
#include "engine/startup_trace.h"
#include "data/repositories/achievement_adapters.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/iqamah_repository.h"
#include "data/repositories/prayer_streak_adapter.h"
#include "data/services/app_log.h"
#include "data/services/content_pack_service.h"
#include "data/services/crash_reporter.h"
#include "data/services/notification_service.h"
#include "engine/app_clock.h"
#include "engine/first_frame_gate.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_client.h"
#include "platform/box_store/box_store.h"
#include "platform/env/dotenv.h"
#include "platform/keyring/keyring_secret_store.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/services/desktop_window_events.h"
#include "ui/features/home/home_variant.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

namespace {

// Only tracks the window and does not own it; the pointer clears itself if the root is deleted
// elsewhere.
QPointer<QWidget> g_root;
constexpr int kFirstFrameGateLatestMs = 2000;

// A step whose service is not in this build; the runner prints the skip line.
class StepUnavailable : public std::runtime_error {
public:
    // The reason ends up behind "skipped: " on the console, so it should read as the end of that
    // line.
    explicit StepUnavailable(const char* reason = "not available yet")
        : std::runtime_error(reason)
    {
    }
};

void printSkipped(const QString& name, const QString& reason = QStringLiteral("not available yet"))
{
    consolePrint(QStringLiteral("⏭️ ") + name + QStringLiteral(" skipped: ") + reason);
}

// A task cannot carry an exception_ptr as its value, so it travels wrapped.
struct StepFailure {
    // Null both for a step that succeeded and for one that was skipped; the callers cannot tell
    // these apart.
    std::exception_ptr error;
};

// Runs one step: a missing service prints its skip line; any other failure is
// handed back for the caller to deal with.
QCoro::Task<StepFailure> attemptStep(QString name, StartupSteps::Async body)
{
    StepFailure failure;
    // An empty function is a skipped step, not an error. This lets a caller of bootstrap() leave
    // out the steps it does not want.
    if (!body) {
        printSkipped(name);
        co_return failure;
    }
    QElapsedTimer took;
    took.start();
    try {
        // The elapsed time is traced only when the body finishes without an exception. The
        // StepUnavailable handler must stay ahead of the general one, or a skip would be returned
        // as a failure.
        co_await body();
        StartupTrace::step(name, took.elapsed());
    } catch (const StepUnavailable& unavailable) {
        printSkipped(name, QString::fromUtf8(unavailable.what()));
    } catch (...) {
        // A coroutine cannot await inside a catch handler, so the exception is stored and the
        // callers deal with it after the handler has ended.
        failure.error = std::current_exception();
    }
    co_return failure;
}

// A step without which no screen works: its failure leaves the sequence and
// reaches the guarded zone.
QCoro::Task<> runRequired(QString name, StartupSteps::Async body)
{
    auto attempt = attemptStep(name, std::move(body));
    const StepFailure failure = co_await attempt;
    const std::exception_ptr error = failure.error;
    // A skipped step has no error, so even a required step that is absent lets the sequence
    // continue.
    if (error)
        std::rethrow_exception(error);
}

// A step that talks to something outside the process: its failure is one console line.
QCoro::Task<> runGuarded(QString name, QString failurePrefix, StartupSteps::Async body)
{
    auto attempt = attemptStep(name, std::move(body));
    const StepFailure failure = co_await attempt;
    const std::exception_ptr error = failure.error;
    // The failure stops here: it is printed and the task completes normally, so whatever awaits it
    // goes on with the next step.
    if (error)
        consolePrint(failurePrefix + GuardedZone::describe(error));
}

// Wraps a plain function as a step. An empty one stays empty, so that attemptStep prints its skip
// line instead of calling it.
StartupSteps::Async fromSync(std::function<void()> body)
{
    if (!body)
        return {};
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's frame.
    // That holds here because attemptStep keeps the function as its own parameter until the await
    // is over.
    return [body]() -> QCoro::Task<> {
        body();
        co_return;
    };
}

// Takes the steps by value, so this coroutine's frame owns them while the background part below
// works on a reference to them.
QCoro::Task<> postFrame(StartupSteps steps)
{
    // A failure here is not caught: the zone reports it as fatal and the
    // background steps of this run are skipped.
    co_await runRequired(QStringLiteral("app-open count"), steps.countAppOpen);
    co_await _initializeServicesInBackground(steps);
}

// The window of the UI root until the desktop root takes its place: a plain
// background from the desktop palette, repainted when the theme changes.
QWidget* buildPlainRoot()
{
    auto* window = new QWidget();
    window->setObjectName(QStringLiteral("velunorRoot"));
    window->setWindowTitle(QStringLiteral("Velunor"));
    window->resize(1100, 760);
    auto* theme = new DesktopThemeProvider(window);
    // Provided before applyBackground() first runs, since that function asks for the palette by
    // window.
    ThemeProvider::provide(window, theme);
    auto applyBackground = [window] {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, DesktopPalette::of(window).base);
        window->setPalette(palette);
        window->setAutoFillBackground(true);
    };
    applyBackground();
    // With the window as context, the connection ends when the window is destroyed and the lambda
    // cannot use a dead pointer.
    QObject::connect(theme, &ChangeNotifier::changed, window, applyBackground);
    window->show();
    return window;
}

// Fires once, after the root's first paint has been handled.
class FirstFrameWatcher final : public QObject {
public:
    // Becomes a child of the root, so a watcher whose root is never painted is still deleted along
    // with it.
    FirstFrameWatcher(QWidget* root, std::function<void()> callback)
        : QObject(root)
        , _callback(std::move(callback))
    {
        root->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the paint event before the widget does, so the callback is put off with
        // a zero timer until control returns to the event loop. Emptying _callback and removing
        // the filter make it fire once. Using the watched widget as context drops the call if the
        // root is deleted first.
        if (event->type() == QEvent::Paint && _callback) {
            StartupTrace::mark(QStringLiteral("first paint begins"));
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::exchange(_callback, {}));
        }
        // The event is never consumed, so the root paints as usual.
        return false;
    }

private:
    std::function<void()> _callback;
};

QCoro::Task<> openStandardBoxes()
{
    BoxStore& store = BoxStore::instance();
    // The adapters are registered before any box is opened, so the stored types are known by the
    // time their data is read. Testing each id first lets this step run again in the same process.
    if (!store.isAdapterRegistered(Achievement::colorTypeId))
        store.registerAdapter(std::make_shared<ColorAdapter>(Achievement::colorTypeId));
    if (!store.isAdapterRegistered(AchievementIcon::typeId))
        store.registerAdapter(std::make_shared<IconDataAdapter>(AchievementIcon::typeId));
    if (!store.isAdapterRegistered(Achievement::typeId))
        store.registerAdapter(std::make_shared<AchievementAdapter>(Achievement::typeId));
    if (!store.isAdapterRegistered(PrayerStreak::typeId))
        store.registerAdapter(std::make_shared<PrayerStreakAdapter>(PrayerStreak::typeId));
    // These two adapters are constructed without an id, so the number tested here has to agree
    // with the one each adapter carries.
    if (!store.isAdapterRegistered(10))
        store.registerAdapter(std::make_shared<BookmarkItemAdapter>());
    if (!store.isAdapterRegistered(11))
        store.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
    for (const char* name : {"prayer_data", "achievements", "activity_tracker", "prayer_history",
             "achievement_notifications", "bookmarks", "iqamah_data"})
        store.openBox(QString::fromLatin1(name));
    // Makes this function a coroutine although it awaits nothing, so an exception from the store
    // travels in the returned task.
    co_return;
}

QCoro::Task<> seedStandardBookmarks()
{
    // An absent service is turned into a skip here. The look-up itself would throw, and as this is
    // a required step, that would end start-up.
    if (!sl.isRegistered<BookmarkRepository>())
        throw StepUnavailable();
    co_await sl.get<BookmarkRepository>()->seedDefaultsIfNeeded();
}

QCoro::Task<> prepareStandardPacks()
{
    // Both packs must be registered; with only one of them the whole step is skipped and neither
    // is prepared.
    if (!sl.isRegistered<ContentPackService>(ContentPackService::duasPackName)
        || !sl.isRegistered<ContentPackService>(ContentPackService::quranPackName))
        throw StepUnavailable();
    const auto duas = sl.get<ContentPackService>(ContentPackService::duasPackName);
    const auto quran = sl.get<ContentPackService>(ContentPackService::quranPackName);
    // Both start before either is awaited.
    auto duasReady = duas->ensureReady();
    auto quranReady = quran->ensureReady();
    // Each task is awaited in its own try block, so a failure of the first does not stop the wait
    // for the second. If both fail, the error of the duas pack is passed on and the other is
    // dropped.
    std::exception_ptr first;
    try {
        co_await std::move(duasReady);
    } catch (...) {
        first = std::current_exception();
    }
    try {
        co_await std::move(quranReady);
    } catch (...) {
        if (!first)
            first = std::current_exception();
    }
    if (first)
        std::rethrow_exception(first);
}

QCoro::Task<> checkStandardDuasPack()
{
    if (!sl.isRegistered<ContentPackService>(ContentPackService::duasPackName))
        throw StepUnavailable();
    co_await sl.get<ContentPackService>(ContentPackService::duasPackName)->checkForUpdate();
}

QCoro::Task<> syncStandardIqamahCountdown()
{
    if (!sl.isRegistered<IqamahRepository>())
        throw StepUnavailable();
    co_await sl.get<IqamahRepository>()->syncLiveActivity();
}

// The app-open count, then the install date fixed on the first start.
QCoro::Task<> countStandardAppOpen()
{
    // The local pointer keeps the repository alive across both awaits. The count finishes before
    // the install date is asked for, and if it fails the date is not touched.
    const std::shared_ptr<ActivityTrackerRepository> counters = sl.get<ActivityTrackerRepository>();
    auto counting = counters->incrementAppOpenCount();
    co_await counting;
    auto fixing = counters->getInstallDate();
    co_await fixing;
}

QCoro::Task<> initStandardCrashReporting()
{
    // No crash service exists on this platform, so reports stay on the console.
    if (!CrashReporter::isReady())
        throw StepUnavailable("no crash service on this platform");
    // Reached only when the reporter is ready; otherwise the step ends as a skip with the reason
    // given above.
    CrashReporter::installHandlers();
    co_return;
}

} // namespace

// Only fills in functions and runs none of them. A caller can replace or clear single steps before
// handing the result to bootstrap().
StartupSteps StartupSteps::standard()
{
    StartupSteps steps;
    steps.ensureBindings = [] {
        // The cast also fails for a plain QCoreApplication, which cannot show widgets. The step is
        // required, so the exception ends start-up here.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw std::logic_error("the application object must exist before start-up");
    };
    steps.registerFonts = [] { AppFonts::registerAll(); };
    steps.loadConfiguration = [] {
        // A default configuration is installed first, so if loadAsset() throws, that one stays in
        // force and not the values of an earlier load.
        DotEnv::setCurrent(DotEnv());
        DotEnv::setCurrent(DotEnv::loadAsset());
    };
    steps.openBoxes = openStandardBoxes;
    steps.registerServices = registerDependencies;
    steps.seedBookmarks = seedStandardBookmarks;
    steps.prepareContentPacks = prepareStandardPacks;
    // Asks for the current configuration at the moment of the call, so it sees what
    // loadConfiguration has put in place by then.
    steps.configValue = [](const QString& key) { return DotEnv::current().value(key); };
    steps.initBackend = [](const QUrl& url, const QString& key) {
        BackendClient::initialize(url, key);
        BackendAuth& auth = BackendClient::instance().auth();
        // The secret store is set before the session restore starts. The restore is detached, so
        // start-up does not wait for it and a later failure does not count against the backend
        // step.
        auth.setSecretStore(std::make_shared<KeyringSecretStore>());
        detached(auth.restoreSession(), QStringLiteral("session restore"));
    };
    steps.initCrashReporting = initStandardCrashReporting;
    steps.initNotifications = [] { return NotificationService::init(); };
    steps.buildUiRoot = buildPlainRoot;
    steps.listenToHost = [] { DesktopWindowEvents::listen(); };
    steps.afterFirstFrame = [](QWidget* root, std::function<void()> callback) {
        new FirstFrameWatcher(root, std::move(callback));
    };
    steps.countAppOpen = countStandardAppOpen;
    steps.loadHomeVariant = [] { return HomeVariant::load(); };
    steps.checkDuasPackUpdate = checkStandardDuasPack;
    steps.syncIqamahCountdown = syncStandardIqamahCountdown;
    return steps;
}

void bootstrap() { bootstrap(StartupSteps::standard()); }

// The fatal handler is installed before the sequence starts, so it also covers the first steps.
// The sequence is detached: this function can return while steps are still pending.
void bootstrap(StartupSteps steps)
{
    GuardedZone::setFatalHandler([](const QString& error, const QString& stack) {
        // Not awaited: the zone's handler reports and returns.
        CrashReporter::recordFatal(error, stack);
    });
    detached(_bootstrap(std::move(steps)), QStringLiteral("bootstrap"));
}

// Takes the steps by value because its frame has to keep them across the awaits after bootstrap()
// has returned.
QCoro::Task<> _bootstrap(StartupSteps steps)
{
    // Stores set aside as damaged, now or later, are logged from here on and shown once the window is up.
    DamagedStoreNotice::startLogging();
    co_await runRequired(QStringLiteral("engine bindings"), fromSync(steps.ensureBindings));
    co_await runRequired(QStringLiteral("fonts"), fromSync(steps.registerFonts));

    if (!steps.loadConfiguration) {
        printSkipped(QStringLiteral(".env"));
    } else {
        // Loading runs outside runRequired and catches its own errors, so the application starts
        // without a configuration. The backend check further down then deals with missing values.
        try {
            steps.loadConfiguration();
        } catch (...) {
            consolePrint(QStringLiteral("⚠️ .env failed to load: ") + GuardedZone::describe(std::current_exception()));
        }
    }

    // The order of these three matters: the boxes are open before any repository can be created,
    // and the bookmark step finds its repository only once the registry is filled.
    co_await runRequired(QStringLiteral("typed boxes"), steps.openBoxes);
    co_await runRequired(QStringLiteral("service registry"), fromSync(steps.registerServices));
    co_await runRequired(QStringLiteral("bookmark defaults"), steps.seedBookmarks);
    co_await runGuarded(QStringLiteral("content packs"), QStringLiteral("❌ Content pack init failed: "),
        steps.prepareContentPacks);

    // Without a configValue hook both values are empty, which leads to the same message as missing
    // entries. One empty value is enough to leave out the backend step, and the steps after it
    // still run.
    const QString url = steps.configValue ? steps.configValue(QStringLiteral("SUPABASE_URL")) : QString();
    const QString key = steps.configValue ? steps.configValue(QStringLiteral("SUPABASE_ANON_KEY")) : QString();
    if (url.isEmpty() || key.isEmpty()) {
        consolePrint(QStringLiteral("❌ SUPABASE_URL or SUPABASE_ANON_KEY missing from .env - check asset bundling"));
    } else {
        // Built before the await: GCC 12 mis-destroys temporaries of a ?: inside a coroutine.
        std::function<void()> initBackend;
        if (steps.initBackend) {
            auto init = steps.initBackend;
            // Copies the hook and both values, so the step does not refer to variables of this
            // coroutine.
            initBackend = [init, url, key] { init(QUrl(url), key); };
        }
        auto backendStep = fromSync(initBackend);
        co_await runGuarded(QStringLiteral("Supabase init"), QStringLiteral("❌ Supabase init failed: "), backendStep);
    }

    co_await runGuarded(QStringLiteral("Firebase init"), QStringLiteral("❌ Firebase init failed: "),
        steps.initCrashReporting);
    co_await runGuarded(QStringLiteral("NotificationService init"),
        QStringLiteral("❌ NotificationService init failed: "), steps.initNotifications);
    co_await runGuarded(QStringLiteral("HomeVariant load"), QStringLiteral("❌ HomeVariant load failed: "),
        steps.loadHomeVariant);

    // The app-open count and the background services hang on the root's first frame, so without a
    // root neither of them runs.
    if (!steps.buildUiRoot) {
        printSkipped(QStringLiteral("UI root"));
        co_return;
    }
    // Opened after the first frame, or at once without a first-frame hook; a
    // window kept out of sight is never painted, so held work waits this long at most.
    FirstFrameGate& gate = FirstFrameGate::instance();
    // Closed before the root is built, so that work requested during the building already waits.
    // The timer is set just as early, which means its 2000 ms include the building time.
    gate.close();
    AppClock::singleShot(kFirstFrameGateLatestMs, &gate, [] { FirstFrameGate::instance().open(); });
    QElapsedTimer building;
    building.start();
    QWidget* root = steps.buildUiRoot();
    StartupTrace::step(QStringLiteral("UI root"), building.elapsed());
    StartupTrace::mark(QStringLiteral("UI root built"));
    g_root = root;
    // A root destroyed before its first paint would give no first frame, so its destruction opens
    // the gate as well.
    QObject::connect(root, &QObject::destroyed, &gate, [] { FirstFrameGate::instance().open(); });
    if (steps.listenToHost)
        steps.listenToHost();

    // Without a first-frame hook the sequence ends here: the gate opens and the notice is shown,
    // but the post-frame steps are not scheduled.
    if (!steps.afterFirstFrame) {
        gate.open();
        DamagedStoreNotice::showIn(root);
        co_return;
    }
    // The callback runs later, when the window may be gone; the guarded pointer is then null. The
    // steps are copied into the callback because this coroutine has ended by that time.
    const QPointer<QWidget> shownRoot(root);
    steps.afterFirstFrame(root, [steps, shownRoot] {
        StartupTrace::mark(QStringLiteral("first frame"));
        FirstFrameGate::instance().open();
        DamagedStoreNotice::showIn(shownRoot);
        // The count and the background services start only kPostFrameDelayMs after the first
        // frame, which leaves the window that long to itself.
        AppClock::singleShot(kPostFrameDelayMs, qApp, [steps] {
            detached(postFrame(steps), QStringLiteral("post-frame start-up"));
        });
    });
}

// Works on a reference, so the caller has to keep the steps alive until this task is done;
// postFrame does so in its own frame.
QCoro::Task<> _initializeServicesInBackground(const StartupSteps& steps)
{
    // The Quran pack is never checked for updates.
    co_await runGuarded(QStringLiteral("content pack update check"),
        QStringLiteral("❌ Content pack update check failed: "), steps.checkDuasPackUpdate);
    // Goes through _step, which reports a failure to the crash reporter and not as a plain console
    // line. Neither kind of failure stops the line below from being printed.
    co_await _step(QStringLiteral("iqamah live countdown"), steps.syncIqamahCountdown);
    consolePrint(QStringLiteral("✅ Background services initialized"));
}

// The third way to treat a failure, next to runRequired and runGuarded: it is recorded as
// non-fatal under the step's name and the caller goes on. Success and a skip both end at the early
// return.
QCoro::Task<> _step(QString name, StartupSteps::Async body)
{
    auto attempt = attemptStep(name, std::move(body));
    const StepFailure failure = co_await attempt;
    const std::exception_ptr error = failure.error;
    if (!error)
        co_return;
    auto report = CrashReporter::recordNonFatal(error, QString(), QStringLiteral("bootstrap step failed: ") + name);
    co_await report;
}

// Null before the root is built and after it is gone. PhoneShellWindow::open() asks here for the
// desktop window whose appearance it shares.
QWidget* startupRootWindow() { return g_root.data(); }

void resetStartupForTesting()
{
    DamagedStoreNotice::resetForTesting();
    // Deleting a null pointer does nothing, so this also works when no root was built. The gate is
    // opened explicitly for that same case, as no destroyed signal would do it.
    delete g_root.data();
    g_root.clear();
    FirstFrameGate::instance().open();
}
