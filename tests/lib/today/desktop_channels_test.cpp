/*
 * Exercises the Dart-style method channels between the desktop program and its host, in both
 * directions, with a MethodCallRecorder playing the host. Outgoing calls are checked by the method
 * and arguments recorded and by what the caller sees when the host fails or is absent. Incoming
 * ones are sent with invokeMethod after DesktopWindowEvents::listen, then checked by their reply
 * and their effect on counters, logs, stored values or windows. Much of the state is process-wide,
 * so the fixture and the single tests reset it around their work.
 */
#include "app/phone_lifecycle.h"
#include "app/phone_routes.h"
#include "app/phone_shell_window.h"
#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/services/app_log.h"
#include "data/services/background_refresh.h"
#include "data/services/phone_prayer_notification_scheduler.h"
#include "engine/method_call_recorder.h"
#include "platform/box_store/box_store.h"
#include "lib/today/today_test_support.h"
#include "ui/features/desktop/services/desktop_window_events.h"
#include "ui/features/desktop/services/widget_data_channel.h"

#include <QPointer>
#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace todaytest;
using ::testing::HasSubstr;

namespace {

// Drives the task to its end and hands back what it threw, or null if it completed. EXPECT_FALSE
// on the result therefore means "did not throw", and a caller expecting a failure can rethrow it
// to check its type.
std::exception_ptr runToEnd(QCoro::Task<> task)
{
    try {
        finish(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Gives each test its own preferences database and collects console lines, with the static channel
// state reset before and after.
class Channels : public ::testing::Test {
protected:
    Channels() : prefs(std::make_unique<Preferences>(dir.file(QStringLiteral("prefs.sqlite"))))
    {
        Preferences::setInstanceForTesting(prefs.get());
        MenubarChannel::resetForTesting();
        DesktopWindowEvents::resetForTesting();
        setConsoleSinkForTesting([this](const QString& line) { console << line; });
    }
    // This body runs before the members are destroyed, so the console sink, which captures this,
    // and the global preferences pointer are both withdrawn while their targets still exist.
    ~Channels() override
    {
        setConsoleSinkForTesting({});
        DesktopWindowEvents::resetForTesting();
        MenubarChannel::resetForTesting();
        DesktopClock::resetForTesting();
        Preferences::setInstanceForTesting(nullptr);
    }

    // Declared before prefs because the constructor builds the database path from it. Members are
    // destroyed in reverse order, so the preferences object also goes before its directory.
    TempDir dir;
    std::unique_ptr<Preferences> prefs;
    QStringList console;
};

TEST_F(Channels, FormatIdsReadBackAndUnknownIdsFallBack)
{
    // Matching is case-sensitive: "Ring" falls back to nameCountdown just as an empty, unknown or
    // missing id does.
    const std::pair<std::optional<QString>, MenubarTitleFormat> cases[] = {
        {QStringLiteral("name_countdown"), MenubarTitleFormat::nameCountdown},
        {QStringLiteral("countdown"), MenubarTitleFormat::countdown},
        {QStringLiteral("ring"), MenubarTitleFormat::ring},
        {QStringLiteral("time"), MenubarTitleFormat::time},
        {QStringLiteral("Ring"), MenubarTitleFormat::nameCountdown},
        {QStringLiteral(""), MenubarTitleFormat::nameCountdown},
        {QStringLiteral("compact"), MenubarTitleFormat::nameCountdown},
        {std::nullopt, MenubarTitleFormat::nameCountdown},
    };
    for (const auto& [id, format] : cases)
        EXPECT_EQ(menubarTitleFormatFromId(id), format) << id.value_or("<none>").toStdString();
    // Round trip: an id written by menubarTitleFormatId must read back as the same format, or a
    // stored choice would turn into another one.
    for (const auto format : {MenubarTitleFormat::nameCountdown, MenubarTitleFormat::countdown,
                              MenubarTitleFormat::ring, MenubarTitleFormat::time})
        EXPECT_EQ(menubarTitleFormatFromId(menubarTitleFormatId(format)), format);
}

TEST_F(Channels, SetFormatTellsListenersAndStoresTheId)
{
    int changes = 0;
    QObject::connect(&MenubarChannel::formatNotifier(), &ChangeNotifier::changed, [&] { ++changes; });
    finish(MenubarChannel::setFormat(MenubarTitleFormat::ring));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(prefs->getString("menubar_title_format"), "ring");
    // The reset comes between storing and loading so that the ring format checked below has to
    // come back through the stored id.
    MenubarChannel::resetForTesting();
    finish(MenubarChannel::loadFormat());
    EXPECT_EQ(MenubarChannel::format(), MenubarTitleFormat::ring);
    // The notifier is reached through a static accessor and can outlive this test, while the
    // lambda refers to the local counter, so the connection must be cut before returning.
    QObject::disconnect(&MenubarChannel::formatNotifier(), nullptr, nullptr, nullptr);
}

TEST_F(Channels, UpdateTitleCarriesProgressOnlyWhenGivenAndSwallowsHostFailures)
{
    {
        // The recorder lives only in this inner block; once it is gone, the last call of the test
        // meets a channel with no host.
        MethodCallRecorder host(QString::fromLatin1(MenubarChannel::channelName));
        EXPECT_FALSE(runToEnd(MenubarChannel::updateTitle("Asr · 11m")));
        EXPECT_FALSE(runToEnd(MenubarChannel::updateTitle("11m", 0.25)));
        const auto calls = host.callsOf("updateTitle");
        ASSERT_EQ(calls.size(), 2);
        // Without a progress value the key is left out altogether, not sent as null or 0. With
        // 0.25 the map gains a second entry.
        EXPECT_EQ(calls[0].arguments, EncodableValue(EncodableMap{{"text", "Asr · 11m"}}));
        EXPECT_EQ(calls[1].arguments, EncodableValue(EncodableMap{{"text", "11m"}, {"progress", 0.25}}));
        host.fail("updateTitle", "bad_args");
        EXPECT_FALSE(runToEnd(MenubarChannel::updateTitle("x")));
    }
    // No host endpoint at all.
    EXPECT_FALSE(runToEnd(MenubarChannel::updateTitle("x")));
}

TEST_F(Channels, LaunchAtLoginAnswersNoneWhenTheHostCannotSay)
{
    MethodCallRecorder host(QString::fromLatin1(MenubarChannel::channelName));
    host.answer("getLaunchAtLogin", true);
    EXPECT_EQ(finish(MenubarChannel::launchAtLogin()), std::optional<bool>(true));
    // A null reply, an error and an unimplemented method all read as nullopt, so a caller can tell
    // "unknown" from a definite false.
    host.answer("getLaunchAtLogin", EncodableValue());
    EXPECT_EQ(finish(MenubarChannel::launchAtLogin()), std::nullopt);
    host.fail("getLaunchAtLogin", "unsupported");
    EXPECT_EQ(finish(MenubarChannel::launchAtLogin()), std::nullopt);
    host.notImplemented("getLaunchAtLogin");
    EXPECT_EQ(finish(MenubarChannel::launchAtLogin()), std::nullopt);

    EXPECT_FALSE(runToEnd(MenubarChannel::setLaunchAtLogin(true)));
    EXPECT_EQ(host.callsOf("setLaunchAtLogin").first().arguments, EncodableValue(EncodableMap{{"enabled", true}}));
    // Setting differs from reading: a refusal by the host reaches the caller as a
    // PlatformException, so a failed change does not pass for a successful one.
    host.fail("setLaunchAtLogin", "login_item_failed", "denied");
    const auto error = runToEnd(MenubarChannel::setLaunchAtLogin(false));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), PlatformException);
}

TEST_F(Channels, QuitAsksTheHostWithNoArgumentsAndAHostThatCannotQuitReachesTheCaller)
{
    MethodCallRecorder host(QString::fromLatin1(MenubarChannel::channelName));
    EXPECT_FALSE(runToEnd(MenubarChannel::quit()));
    ASSERT_EQ(host.callsOf("quit").size(), 1);
    EXPECT_EQ(host.callsOf("quit").first().arguments, EncodableValue());
    // An unimplemented method surfaces as MissingPluginException, a different type from the
    // PlatformException of a host that answers with an error.
    host.notImplemented("quit");
    const auto error = runToEnd(MenubarChannel::quit());
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), MissingPluginException);
}

TEST_F(Channels, WindowEventsCountEveryCallAndAnswerEmptySuccess)
{
    MethodCallRecorder host(QString::fromLatin1(MenubarChannel::channelName));
    DesktopWindowEvents::listen();
    // Listening twice must not count twice: the two windowClosed calls below give closed() == 2,
    // not 4.
    DesktopWindowEvents::listen();
    int closedSignals = 0;
    QObject::connect(&DesktopWindowEvents::closedNotifier(), &ChangeNotifier::changed, [&] { ++closedSignals; });
    EXPECT_TRUE(finish(host.invokeMethod("windowClosed")).isNull());
    EXPECT_TRUE(finish(host.invokeMethod("windowClosed")).isNull());
    EXPECT_TRUE(finish(host.invokeMethod("openPreferences")).isNull());
    // A method name the listener does not know still gets a null success reply, even with
    // arguments attached.
    EXPECT_TRUE(finish(host.invokeMethod("somethingNew", EncodableMap{{"a", 1}})).isNull());
    EXPECT_EQ(DesktopWindowEvents::closed(), 2);
    EXPECT_EQ(closedSignals, 2);
    EXPECT_EQ(DesktopWindowEvents::preferencesRequested(), 1);
    QObject::disconnect(&DesktopWindowEvents::closedNotifier(), nullptr, nullptr, nullptr);
}

TEST_F(Channels, WidgetDataSaveSendsTextsAndReportsHostFailures)
{
    {
        MethodCallRecorder host(QString::fromLatin1(WidgetDataChannel::channelName));
        EXPECT_FALSE(runToEnd(WidgetDataChannel::save({{"hijri_date", "1 Ramadan 1447"}, {"moon_waxing", "1"}})));
        ASSERT_EQ(host.calls().size(), 1);
        EXPECT_EQ(host.calls()[0].method, "save");
        EXPECT_EQ(host.calls()[0].arguments,
                  EncodableValue(EncodableMap{{"hijri_date", "1 Ramadan 1447"}, {"moon_waxing", "1"}}));
        // A failing save is logged instead of thrown, so the task completes and the console line
        // is the only trace checked here.
        host.fail("save", "app_group_unavailable", "no group");
        EXPECT_FALSE(runToEnd(WidgetDataChannel::save({{"a", "b"}})));
        ASSERT_FALSE(console.isEmpty());
        EXPECT_THAT(console.last().toStdString(), HasSubstr("Could not save Linux widget data"));
    }
    // The recorder has gone out of scope, and a missing host produces a different message from a
    // host that reported an error.
    EXPECT_FALSE(runToEnd(WidgetDataChannel::save({{"a", "b"}})));
    EXPECT_THAT(console.last().toStdString(), HasSubstr("Linux widget data channel is unavailable"));
}

TEST_F(Channels, TheClockFormatGoesOutOnTheWidgetChannel)
{
    MethodCallRecorder host(QString::fromLatin1(WidgetDataChannel::channelName));
    // Connecting first is what carries a later clock change to the widgets. The bool true travels
    // as the text "1", like the other widget values.
    WidgetDataChannel::connectDesktopClock();
    EXPECT_FALSE(runToEnd(DesktopClock::set(true)));
    ASSERT_EQ(host.calls().size(), 1);
    EXPECT_EQ(host.calls()[0].arguments, EncodableValue(EncodableMap{{"time_format_24h", "1"}}));
}

TEST_F(Channels, BackgroundRefreshRunsTheHandedOverRefreshWithTheHostsReason)
{
    QStringList steps;
    BackgroundRefresh::Steps doubles;
    // Makes a step that only records its name. The inner lambda is a coroutine, and its captures
    // stay in the closure rather than in the coroutine frame, so the stored step has to outlive
    // the task it starts.
    const auto step = [&steps](QString name) {
        return [&steps, name]() -> QCoro::Task<> {
            steps << name;
            co_return;
        };
    };
    doubles.openHistoryBox = step("box");
    doubles.registerServicesIfNeeded = [&steps] { steps << "registry"; };
    doubles.initNotifications = step("notifications");
    doubles.prefetchWeek = step("prefetch");
    // Filled in although it must not run: were the weekly plan scheduled, "schedule" would show up
    // in the list compared below.
    doubles.scheduleDays = step("schedule");
    doubles.updateWidgetData = step("widgets");
    BackgroundRefresh::setStepsForTesting(std::move(doubles));

    MethodCallRecorder host(QString::fromLatin1(MenubarChannel::channelName));
    DesktopWindowEvents::listen();
    // listen() is what installs the background handler, so the host's refresh call has somewhere
    // to go.
    EXPECT_TRUE(BackgroundTaskDispatcher::hasHandler());
    EXPECT_TRUE(finish(host.invokeMethod(DesktopWindowEvents::backgroundRefreshMethod, EncodableValue(QStringLiteral("resume")))).isNull());
    // The phone's seven-day plan is left to the desktop alerts.
    EXPECT_EQ(steps, (QStringList{"box", "registry", "notifications", "prefetch", "widgets"}));
    ASSERT_FALSE(console.isEmpty());
    EXPECT_THAT(console.first().toStdString(), HasSubstr("🔄 [BackgroundTask] Task started: resume at "));

    // The doubles refer to the local steps list, so they are dropped before it goes out of scope.
    BackgroundRefresh::resetForTesting();
    BackgroundTaskDispatcher::resetForTesting();
}

TEST_F(Channels, TheDesktopAlertsOwnThisComputersAlertsSoThePhonePlanSkips)
{
    PhonePrayerNotificationScheduler::resetForTesting();
    // Listening marks the desktop alerts as owners of the notifications, so it has to precede the
    // scheduling call. The skipped run leaves no last-scheduled time.
    DesktopWindowEvents::listen();
    finish(PhonePrayerNotificationScheduler::schedulePrayers(true));
    EXPECT_THAT(console.join('\n').toStdString(), HasSubstr("Skipping notification scheduling (the desktop alerts own"));
    EXPECT_FALSE(PhonePrayerNotificationScheduler::lastScheduledAt());
    PhonePrayerNotificationScheduler::resetForTesting();
}

TEST_F(Channels, AWidgetTheWidgetProgramShowedCountsAsAWidgetUseOncePerKindAndDay)
{
    BoxStore boxes(dir.file(QStringLiteral("boxes.sqlite")));
    BoxStore::setInstanceForTesting(&boxes);
    // Starts at 09:00 on 4 March, London time, so the test decides when the day changes.
    FakeClock clock(at(QDate(2026, 3, 4), 9, 0), london);
    int rechecks = 0;
    sl.resetForTesting();
    // The factory runs on first use, and the callback it passes in counts how often the repository
    // asks for a recheck.
    sl.registerLazySingleton<ActivityTrackerRepository>([&rechecks] {
        return std::make_shared<ActivityTrackerRepository>([&rechecks]() -> QCoro::Task<> {
            ++rechecks;
            co_return;
        });
    });
    // Reads the stored total afresh on each call, so the checks see what reached the box rather
    // than a value held in memory.
    const auto used = [&boxes] {
        return boxes.openBox(QString::fromLatin1(ActivityTrackerRepository::boxName))
            .get(QString::fromLatin1(ActivityTrackerRepository::widgetUsedKey))
            .toLongLong();
    };

    MethodCallRecorder host(QString::fromLatin1(MenubarChannel::channelName));
    DesktopWindowEvents::listen();
    const auto shown = [&host](const char* kind) {
        EXPECT_TRUE(finish(host.invokeMethod(DesktopWindowEvents::widgetShownMethod, EncodableValue(QString::fromLatin1(kind))))
                        .isNull());
        settle();
    };
    // The repeat on the same day adds nothing, the second kind adds one and the unknown name is
    // ignored: four calls, total 2.
    shown("VelunorNextPrayerWidget");
    shown("VelunorNextPrayerWidget");
    shown("VelunorHijriDateWidget");
    shown("NotAWidgetOfOurs");
    EXPECT_EQ(used(), 2);
    // One minute past midnight is a new day, so a kind already counted yesterday counts again and
    // the total becomes 3.
    clock.setNow(at(QDate(2026, 3, 5), 0, 1));
    shown("VelunorNextPrayerWidget");
    EXPECT_EQ(used(), 3);
    // Rechecks match the three counted uses, so neither the repeat nor the unknown name triggered
    // one.
    EXPECT_EQ(rechecks, 3);

    // The repository's callback refers to the local counter and the store is a local too, so both
    // registrations are undone before the test returns.
    sl.resetForTesting();
    BoxStore::setInstanceForTesting(nullptr);
}

TEST_F(Channels, TheHostOpensThePhoneLayoutOnceAndItsRefreshResumesIt)
{
    PhoneRoutes::resetForTesting();
    MethodCallRecorder host(QString::fromLatin1(MenubarChannel::channelName));
    DesktopWindowEvents::listen();
    QSignalSpy resumed(&PhoneLifecycle::instance(), &PhoneLifecycle::resumed);
    EXPECT_TRUE(finish(host.invokeMethod(DesktopWindowEvents::openPhoneShellMethod, EncodableMap{})).isNull());
    // A QPointer turns null if the window is destroyed, so the later checks do not rest on a
    // dangling pointer.
    QPointer<PhoneShellWindow> window(PhoneShellWindow::current());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    // Again, with a route for a finished journey: the same window holds it for the main screen.
    prefs->setInt(QStringLiteral("onboarding_step"), 6);
    finish(host.invokeMethod(DesktopWindowEvents::openPhoneShellMethod, EncodableMap{{"route", "tasbih"}}));
    // The same pointer shows that a second request reuses the open window instead of creating
    // another.
    EXPECT_EQ(PhoneShellWindow::current(), window.data());
    EXPECT_EQ(window->heldRoute(), std::optional<QString>(QStringLiteral("tasbih")));

    BackgroundRefresh::Steps quiet;
    // No step is filled in, since only the resumed signal matters here.
    BackgroundRefresh::setStepsForTesting(std::move(quiet));
    resumed.clear(); // opening the window activated it
    finish(host.invokeMethod(DesktopWindowEvents::backgroundRefreshMethod, EncodableValue(QStringLiteral("resume"))));
    EXPECT_EQ(resumed.size(), 1);
    // The test deletes the window itself, before the route state is reset for whatever runs next.
    delete window.data();
    BackgroundRefresh::resetForTesting();
    BackgroundTaskDispatcher::resetForTesting();
    PhoneRoutes::resetForTesting();
}

} // namespace
