#pragma once

#include "engine/change_notifier.h"

// The host's calls into the library on the menu-bar channel, as counters:
// every "windowClosed" or "openPreferences" adds one, so two events in a row
// are two changes.
class DesktopWindowEvents {
public:
    // Installs the handler once per process; later calls do nothing.
    static void listen();

    static int closed();
    static int preferencesRequested();
    // Send `changed` after each event of their kind.
    static ChangeNotifier& closedNotifier();
    static ChangeNotifier& preferencesRequestedNotifier();

    // Counters back to 0 and the handler removed.
    static void resetForTesting();
};
