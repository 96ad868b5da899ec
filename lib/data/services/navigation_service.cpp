/*
 * Keeps the requested route and its listeners in file-level state and calls the listeners one
 * after another, before navigateTo returns. A flag raised during that loop makes adding or
 * removing a listener throw, since either would change the vector being walked. Nothing here takes
 * a lock, so calls must come from one thread.
 */
#include "data/services/navigation_service.h"

#include "data/services/crash_reporter.h"
#include "engine/navigator.h"
#include "engine/route_observer.h"

#include <vector>

namespace {

struct Registered {
    int id;
    NavigationService::Listener listener;
};

std::vector<Registered> g_listeners;
int g_nextId = 0;
bool g_notifying = false;
std::optional<QString> g_requestedRoute;
std::optional<QString> g_launchRoute;

void refuseWhileNotifying()
{
    if (g_notifying)
        throw std::logic_error("NavigationService listeners cannot change while they are being notified");
}

} // namespace

int NavigationService::addListener(Listener listener)
{
    refuseWhileNotifying();
    g_listeners.push_back({++g_nextId, std::move(listener)});
    return g_nextId;
}

void NavigationService::removeListener(int id)
{
    refuseWhileNotifying();
    std::erase_if(g_listeners, [id](const Registered& entry) { return entry.id == id; });
}

void NavigationService::navigateTo(const QString& route)
{
    // Stored before the loop, so a listener that asks requestedRoute() already gets the new route.
    g_requestedRoute = route;
    g_notifying = true;
    try {
        for (const auto& entry : g_listeners)
            entry.listener(g_requestedRoute);
    } catch (...) {
        // Without this, one throwing listener would make later adds and removes throw too.
        // Listeners after it are not told.
        g_notifying = false;
        throw;
    }
    g_notifying = false;
}

std::optional<QString> NavigationService::requestedRoute() { return g_requestedRoute; }

std::optional<QString> NavigationService::getInitialRoute()
{
    const std::optional<QString> route = std::exchange(g_launchRoute, std::nullopt);
    CrashReporter::log(QStringLiteral("🔍 NavigationService.getInitialRoute(): ") + route.value_or(QStringLiteral("null")));
    return route;
}

void NavigationService::resetForTesting()
{
    // The id counter is left running, so an id from before the reset cannot match a new listener.
    g_listeners.clear();
    g_notifying = false;
    g_requestedRoute.reset();
    g_launchRoute.reset();
}

RouteObserver& appRouteObserver()
{
    // Never destroyed: it lives as long as the process, past the application object.
    static auto* observer = new RouteObserver;
    return *observer;
}

NavigatorKey& globalAppNavigatorKey()
{
    static NavigatorKey key;
    return key;
}
