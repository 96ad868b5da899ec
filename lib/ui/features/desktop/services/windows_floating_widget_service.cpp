/*
 * Keeps the process-wide floating widget state in notifiers, starting from a map with a default
 * entry for each listed kind.
 */
#include "ui/features/desktop/services/windows_floating_widget_service.h"

namespace {

WindowsWidgetStates defaultStates()
{
    WindowsWidgetStates states;
    for (const WindowsDesktopWidget kind : allWindowsDesktopWidgets())
        states.insert(kind, WindowsWidgetState{});
    return states;
}

} // namespace

QString toString(WindowsDesktopWidget kind)
{
    // Indexed by the enumerator's value, so the names must keep the enum's order: ring is 2 and
    // picks the third name.
    static const char* const names[] = {"nextPrayer", "pill", "ring", "hijri", "wallText"};
    return QStringLiteral("WindowsDesktopWidget.") + QString::fromLatin1(names[int(kind)]);
}

const QList<WindowsDesktopWidget>& allWindowsDesktopWidgets()
{
    static const QList<WindowsDesktopWidget> kinds{WindowsDesktopWidget::nextPrayer, WindowsDesktopWidget::pill,
        WindowsDesktopWidget::ring, WindowsDesktopWidget::hijri, WindowsDesktopWidget::wallText};
    return kinds;
}

QString toString(WindowsWidgetStyle style)
{
    // Follows the enum's order as well: solid is 2.
    static const char* const names[] = {"sky", "glass", "solid"};
    return QStringLiteral("WindowsWidgetStyle.") + QString::fromLatin1(names[int(style)]);
}

WindowsFloatingWidgetService::WindowsFloatingWidgetService() : _widgetStates(defaultStates()) {}

WindowsFloatingWidgetService& WindowsFloatingWidgetService::instance()
{
    // Created on first use and never deleted, so references to it stay valid until the process
    // ends.
    static WindowsFloatingWidgetService* service = new WindowsFloatingWidgetService();
    return *service;
}
