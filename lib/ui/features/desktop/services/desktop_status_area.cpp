/*
 * Reports whether the desktop has a system tray and words the settings texts to match. The text
 * functions take that answer as a parameter instead of asking themselves, so a caller can ask once
 * and keep its texts consistent.
 */
#include "ui/features/desktop/services/desktop_status_area.h"

#include <QSystemTrayIcon>

namespace {

std::optional<bool> g_availableForTesting;

} // namespace

namespace DesktopStatusArea {

// A test's answer wins, even when it is false. The argument of value_or is evaluated either way,
// so the desktop is still queried.
bool available() { return g_availableForTesting.value_or(QSystemTrayIcon::isSystemTrayAvailable()); }

void setAvailableForTesting(std::optional<bool> available) { g_availableForTesting = available; }

QString groupTitle(bool available) { return available ? QStringLiteral("Menu bar") : QStringLiteral("Running Velunor"); }

QString formatTitle(bool available)
{
    return available ? QStringLiteral("Menu bar shows") : QStringLiteral("Status area title");
}

QString formatUnavailableReason()
{
    return QStringLiteral("This desktop has no status area, so there is no title to show.");
}

QString loginSubtitle(bool available, bool onboarding)
{
    // Two independent choices give four sentences: no tray during onboarding, for example, yields
    // "Opens Velunor when you sign in."
    if (available)
        return onboarding ? QStringLiteral("Starts quietly in the menu bar when you sign in.")
                          : QStringLiteral("Starts quietly in the menu bar when you sign in to this computer.");
    return onboarding ? QStringLiteral("Opens Velunor when you sign in.")
                      : QStringLiteral("Opens Velunor when you sign in to this computer.");
}

QString timeFormatSubtitle(bool available)
{
    return available ? QStringLiteral("How prayer times are written in the window and menu bar.")
                     : QStringLiteral("How prayer times are written in the window.");
}

} // namespace DesktopStatusArea
