#pragma once

#include <QString>

class NavigatorKey;
class RouteObserver;

#include <functional>
#include <optional>
#include <stdexcept>

// Broadcasts a requested in-app route (screen name) to the shells that can
// switch to it.
class NavigationService {
public:
    using Listener = std::function<void(const std::optional<QString>& route)>;

    // Returns an id for removeListener. Adding or removing a listener while
    // listeners are being called is an error (std::logic_error).
    static int addListener(Listener listener);
    static void removeListener(int id);

    // Sets the requested route and tells every listener, in the order added.
    static void navigateTo(const QString& route);
    static std::optional<QString> requestedRoute();

    // Takes and clears the launch route (none is ever set), logging it.
    static std::optional<QString> getInitialRoute();

    static void resetForTesting();
};

// The process-wide observer of page routes: a view subscribes with its own page
// route and hears didPopNext when the page above it is popped. Only a navigator
// that adds it as an observer reports to it; the desktop root adds it to none.
RouteObserver& appRouteObserver();

// The process-wide key of the app's navigator, for code without a view context;
// it finds no navigator while none is attached (the desktop root attaches none).
NavigatorKey& globalAppNavigatorKey();
