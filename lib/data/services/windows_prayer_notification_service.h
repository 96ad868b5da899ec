#pragma once

#include <QString>

#include <optional>

// The desktop alert sound, stored by its value name under `windows_alert_sound`.
enum class WindowsAlertSound {
    system,    // the desktop's default sound on prayer alerts
    shortAzan, // silent prayer alerts; the short call-to-prayer clip plays instead
    silent,    // no sound on alerts or reminders
};

QString windowsAlertSoundName(WindowsAlertSound sound);
std::optional<WindowsAlertSound> windowsAlertSoundFromName(const QString& name);

// The four reminder switches, read together before scheduling.
struct DesktopReminderSettings {
    bool sunnahReminder = true;
    bool qadha30mWarning = true;
    bool qadha10mWarning = true;
    bool midnightWarning = true;

    // Each switch is on when missing.
    static DesktopReminderSettings load();
};

// The desktop alert preferences: the sound and the per-prayer switches.
// The setters never reschedule; their callers do.
class WindowsPrayerNotificationService {
public:
    static WindowsPrayerNotificationService& instance();

    static WindowsAlertSound savedSound();
    void setSound(WindowsAlertSound sound);
    // Throws std::invalid_argument for a name other than the five prayers.
    void setPrayerEnabled(const QString& name, bool enabled);
    // Only an explicit false switches a prayer's alert off.
    static bool isPrayerEnabled(const QString& name);
};
