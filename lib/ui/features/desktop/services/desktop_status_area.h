#pragma once

#include <QString>

#include <optional>

// Whether this desktop has a status area (a tray) for the program's title, and
// the words that depend on it: without one there is no "menu bar" to speak of.
namespace DesktopStatusArea {

bool available();
// Tests choose the answer; none asks the desktop again.
void setAvailableForTesting(std::optional<bool> available);

// The Preferences group of the login item, the title format and quitting.
QString groupTitle(bool available);
// "Menu bar shows" with a status area; without one the row says why it cannot act.
QString formatTitle(bool available);
// Without a status area: why the title format cannot be chosen.
QString formatUnavailableReason();
// The login item's line; `onboarding` for the shorter sentence there.
QString loginSubtitle(bool available, bool onboarding);
// The "Time format" row's line.
QString timeFormatSubtitle(bool available);

} // namespace DesktopStatusArea
