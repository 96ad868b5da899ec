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

// How one prayer's alert reaches the user on this computer.
struct PrayerAlertSound {
    bool alert = true;       // the notification is shown at all
    bool playsTone = true;   // it plays the desktop's notification sound
    bool playsCall = false;  // the call to prayer plays with it (the alert itself is then quiet)

    bool operator==(const PrayerAlertSound&) const = default;
};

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

    // This computer's alerts as a whole (`notifications_enabled`): the one
    // switch of Preferences › Reminders, the onboarding and the phone layout.
    static bool alertsEnabled();
    // Stores the switch and tells the windows the prayer settings changed, so the
    // desktop window plans (or withdraws) this computer's alerts.
    static void setAlertsEnabled(bool enabled);

    static WindowsAlertSound savedSound();
    void setSound(WindowsAlertSound sound);
    // Throws std::invalid_argument for a name other than the five prayers.
    void setPrayerEnabled(const QString& name, bool enabled);
    // Only an explicit false switches a prayer's alert off.
    static bool isPrayerEnabled(const QString& name);
    // The prayer's switch, the desktop sound and the prayer's own choice on
    // Notification Sounds ("off", "default", "azan") together. A prayer without
    // a choice of its own follows the desktop sound; "silent" silences all.
    static PrayerAlertSound prayerAlertSound(const QString& name);
    // The call to prayer to play: the custom file when it is chosen and present,
    // else empty (the bundled clip).
    static QString callToPrayerFile();
};
