/*
 * Receives the host's method calls on the menu-bar channel and routes each by name. Window and
 * preferences events raise a counter and then notify, so a listener compares counts to see what
 * happened. Slow work that the host need not wait for is detached, while questions such as
 * quitting or a sign-in link are awaited and answered with a bool. listen() has to run before any
 * of this arrives.
 */
#include "ui/features/desktop/services/desktop_window_events.h"

#include "app/phone_lifecycle.h"
#include "app/phone_shell_window.h"

#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/services/auth_service.h"
#include "data/services/background_refresh.h"
#include "data/services/phone_prayer_notification_scheduler.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/method_channel.h"
#include "engine/unsaved_edits.h"
#include "ui/features/desktop/services/menubar_channel.h"

namespace {

bool g_listening = false;

// The kind is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the detached task suspends.
QCoro::Task<> countWidgetUse(QString kind)
{
    auto recording = sl.get<ActivityTrackerRepository>()->recordWidgetShown(kind, AppClock::today());
    co_await recording;
}

int g_closed = 0;
int g_preferencesRequested = 0;

} // namespace

void DesktopWindowEvents::listen()
{
    // These two settings are applied on each call, ahead of the guard; the handler below is
    // installed once.
    BackgroundRefresh::setSchedulesPhonePlan(false);
    PhonePrayerNotificationScheduler::setDesktopOwnsAlerts(true);
    if (g_listening)
        return;
    g_listening = true;
    // Runs before the handler is installed, so a refresh call finds its task already handed over.
    callbackDispatcher();
    // A const channel object cannot take a handler; the messenger keeps it by name.
    MethodChannel(QString::fromLatin1(MenubarChannel::channelName))
        .setMethodCallHandler([](const MethodCall& call) -> QCoro::Task<EncodableValue> {
            if (call.method == QLatin1String("windowClosed")) {
                // Counted before notifying, so a listener that reads closed() sees the new number.
                ++g_closed;
                closedNotifier().notifyListeners();
            } else if (call.method == QLatin1String("openPreferences")) {
                ++g_preferencesRequested;
                preferencesRequestedNotifier().notifyListeners();
            } else if (call.method == QLatin1String(backgroundRefreshMethod)) {
                // Answered at once; the run waits for its turn at the stores.
                detached(BackgroundTaskDispatcher::runTask(call.arguments.toString()),
                         QStringLiteral("background refresh"));
                // Reached without waiting for the refresh to finish, since that task is detached.
                PhoneLifecycle::instance().notifyResumed();
            } else if (call.method == QLatin1String(openPhoneShellMethod)) {
                std::optional<QString> route;
                // A missing route, or one that is not a string, leaves the optional empty, and the
                // window is opened without a route.
                if (const QString* name = call.arguments.value(QStringLiteral("route")).getIf<QString>())
                    route = *name;
                PhoneShellWindow::open(route);
            } else if (call.method == QLatin1String(widgetShownMethod)) {
                detached(countWidgetUse(call.arguments.toString()), QStringLiteral("widget use"));
            } else if (call.method == QLatin1String(mayQuitMethod)) {
                // Ctrl+Q or the status area's Quit: pages with unsaved edits are asked first.
                QCoro::Task<bool> asking = UnsavedEdits::confirmLeavingAll();
                // The host's reply is held back until the pages have answered.
                const bool mayQuit = co_await asking;
                co_return EncodableValue(mayQuit);
            } else if (call.method == QLatin1String(openLinkMethod)) {
                // The browser's return from a sign-in, handed over by the host.
                const QUrl link(call.arguments.toString(), QUrl::StrictMode);
                // Strict parsing turns a malformed link into an invalid QUrl, which is still
                // passed on; the result decides the answer.
                const bool taken = co_await AuthService::handleLink(link);
                co_return EncodableValue(taken);
            }
            // Calls without a result of their own, and unknown method names, are answered with an
            // empty value.
            co_return EncodableValue();
        });
}

int DesktopWindowEvents::closed() { return g_closed; }
int DesktopWindowEvents::preferencesRequested() { return g_preferencesRequested; }

ChangeNotifier& DesktopWindowEvents::closedNotifier()
{
    // Allocated once and not deleted, so it cannot be destroyed at exit while something still
    // refers to it.
    static ChangeNotifier* notifier = new ChangeNotifier();
    return *notifier;
}

ChangeNotifier& DesktopWindowEvents::preferencesRequestedNotifier()
{
    static ChangeNotifier* notifier = new ChangeNotifier();
    return *notifier;
}

void DesktopWindowEvents::resetForTesting()
{
    // The handler is removed only if listen() installed it. Clearing the flag then lets a later
    // listen() install it again.
    if (g_listening)
        MethodChannel(QString::fromLatin1(MenubarChannel::channelName)).setMethodCallHandler(nullptr);
    g_listening = false;
    PhonePrayerNotificationScheduler::setDesktopOwnsAlerts(false);
    g_closed = 0;
    g_preferencesRequested = 0;
}
