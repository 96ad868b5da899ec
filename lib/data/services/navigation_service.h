#pragma once

#include <QString>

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
