#pragma once

#include "engine/value_notifier.h"

#include <QList>
#include <QMap>
#include <QString>

// The kinds of floating desktop widget, in this order.
enum class WindowsDesktopWidget { nextPrayer, pill, ring, hijri, wallText };
// "WindowsDesktopWidget.ring".
QString toString(WindowsDesktopWidget kind);
const QList<WindowsDesktopWidget>& allWindowsDesktopWidgets();

enum class WindowsWidgetStyle { sky, glass, solid };
// "WindowsWidgetStyle.sky".
QString toString(WindowsWidgetStyle style);

// One floating widget's state. No floating widget is drawn on this desktop:
// the flags and the style are kept, and nothing reads them yet.
struct WindowsWidgetState {
    bool visible = false;
    bool locked = false;
    bool alwaysOnTop = false;
    WindowsWidgetStyle style = WindowsWidgetStyle::sky;

    bool operator==(const WindowsWidgetState&) const = default;
};

using WindowsWidgetStates = QMap<WindowsDesktopWidget, WindowsWidgetState>;

// The process-wide model of the floating desktop widgets.
class WindowsFloatingWidgetService final {
public:
    static WindowsFloatingWidgetService& instance();

    // Every kind, with the default state until something changes it.
    ValueNotifier<WindowsWidgetStates>& widgetStates() { return _widgetStates; }
    // Whether floating widgets are shown on the desktop (never on this one).
    ValueNotifier<bool>& widgetsShown() { return _widgetsShown; }
    // Counts the requests from a floating widget to open Preferences.
    ValueNotifier<int>& openPreferencesRequests() { return _openPreferencesRequests; }

private:
    WindowsFloatingWidgetService();

    ValueNotifier<WindowsWidgetStates> _widgetStates;
    ValueNotifier<bool> _widgetsShown{false};
    ValueNotifier<int> _openPreferencesRequests{0};
};
