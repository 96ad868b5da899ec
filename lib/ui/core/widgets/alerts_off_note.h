#pragma once

#include <QString>

class QWidget;
struct AppThemeColors;

// Said on the pages whose settings only act through this computer's alerts
// (iqamah, sounds) while those alerts are switched off.
namespace AlertsOffNote {

inline const QString text = QStringLiteral(
    "Prayer alerts are off on this computer, so nothing set here will sound. Turn them on with Prayer Alerts in "
    "Settings, or in Preferences › Reminders.");

// The note when alerts are off, else none.
QWidget* make(const AppThemeColors& colors);

} // namespace AlertsOffNote
