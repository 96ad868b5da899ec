#pragma once

#include "engine/change_notifier.h"

// The host's calls into the library on the menu-bar channel, as counters:
// every "windowClosed" or "openPreferences" adds one, so two events in a row
// are two changes. "openLink" with the link as its string argument hands over
// a link the app was opened with (a sign-in's return from the browser); it
// answers whether the link completed a sign-in. "backgroundRefresh" with its
// reason as the string argument runs the background task handed over by
// callbackDispatcher (which listen calls), tells the phone layout it resumed and
// answers at once. "openPhoneShell" with an optional {"route": name} opens or
// raises the phone layout's window and hands it the route. "widgetShown" with
// a widget's kind as the string argument counts a widget use (one per kind and
// day) and answers at once. "mayQuit" asks each page with unsaved edits
// (engine/unsaved_edits.h) and answers whether the program may end.
class DesktopWindowEvents {
public:
    static constexpr const char* openLinkMethod = "openLink";
    static constexpr const char* mayQuitMethod = "mayQuit";
    static constexpr const char* widgetShownMethod = "widgetShown";
    static constexpr const char* backgroundRefreshMethod = "backgroundRefresh";
    static constexpr const char* openPhoneShellMethod = "openPhoneShell";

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
