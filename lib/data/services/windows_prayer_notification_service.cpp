/*
 * Works out from the stored preferences whether a prayer alert is shown on the desktop and how it
 * sounds. Each question reads the preferences anew and nothing is cached here, so a setter's
 * change shows in the next answer. prayerAlertSound combines the prayer's switch, its own sound
 * choice and the desktop sound, and callToPrayerFile tells which clip goes with a call.
 */
#include "data/services/windows_prayer_notification_service.h"

#include "data/repositories/notification_settings_repository.h"
#include "data/services/prayer_settings_signal.h"
#include "domain/models/prayer_names.h"
#include "platform/preferences/preferences.h"

#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

namespace {

const QString soundKey = QStringLiteral("windows_alert_sound");
const QString azanEnabledKey = QStringLiteral("windows_azan_enabled");

// The name goes in as it is, while prayerAlertSound lower-cases it for its notification_sound_
// key.
QString prayerKey(const QString& name) { return QStringLiteral("windows_alert_") + name; }

} // namespace

QString windowsAlertSoundName(WindowsAlertSound sound)
{
    switch (sound) {
    case WindowsAlertSound::system:
        return QStringLiteral("system");
    case WindowsAlertSound::shortAzan:
        return QStringLiteral("shortAzan");
    case WindowsAlertSound::silent:
        return QStringLiteral("silent");
    }
    return QStringLiteral("system");
}

// Searches through windowsAlertSoundName, so reading and storing share one set of names; the match
// is case-sensitive.
std::optional<WindowsAlertSound> windowsAlertSoundFromName(const QString& name)
{
    for (auto sound : {WindowsAlertSound::system, WindowsAlertSound::shortAzan, WindowsAlertSound::silent}) {
        if (windowsAlertSoundName(sound) == name)
            return sound;
    }
    return std::nullopt;
}

DesktopReminderSettings DesktopReminderSettings::load()
{
    const auto& prefs = Preferences::instance();
    // Filled by position, so the order here must be that of the fields in the struct.
    return DesktopReminderSettings{
        prefs.getBool(QStringLiteral("notif_sunnah_reminder_enabled"), true),
        prefs.getBool(QStringLiteral("notif_qadha_30m_enabled"), true),
        prefs.getBool(QStringLiteral("notif_qadha_10m_enabled"), true),
        prefs.getBool(QStringLiteral("notif_midnight_warning_enabled"), true),
    };
}

WindowsPrayerNotificationService& WindowsPrayerNotificationService::instance()
{
    static WindowsPrayerNotificationService service;
    return service;
}

bool WindowsPrayerNotificationService::alertsEnabled()
{
    return Preferences::instance().getBool(QStringLiteral("notifications_enabled"), false);
}

void WindowsPrayerNotificationService::setAlertsEnabled(bool enabled)
{
    // Stored before the signal is raised, so a listener that reads the switch sees the new value.
    Preferences::instance().setBool(QStringLiteral("notifications_enabled"), enabled);
    PrayerSettingsSignal::instance().raise();
}

WindowsAlertSound WindowsPrayerNotificationService::savedSound()
{
    const auto& prefs = Preferences::instance();
    // An absent or unknown name falls through to the on/off key: true gives shortAzan, false or
    // missing gives system.
    if (const auto stored = prefs.getString(soundKey)) {
        if (const auto sound = windowsAlertSoundFromName(*stored))
            return *sound;
    }
    return prefs.getBool(azanEnabledKey, false) ? WindowsAlertSound::shortAzan : WindowsAlertSound::system;
}

void WindowsPrayerNotificationService::setSound(WindowsAlertSound sound)
{
    auto& prefs = Preferences::instance();
    prefs.setString(soundKey, windowsAlertSoundName(sound));
    // Keeps the on/off key in agreement with the name, since savedSound turns to it when the name
    // is of no use.
    prefs.setBool(azanEnabledKey, sound == WindowsAlertSound::shortAzan);
}

void WindowsPrayerNotificationService::setPrayerEnabled(const QString& name, bool enabled)
{
    if (!PrayerNames::dailyList().contains(name))
        throw std::invalid_argument(QStringLiteral("Invalid argument (name): %1").arg(name).toStdString());
    Preferences::instance().setBool(prayerKey(name), enabled);
}

bool WindowsPrayerNotificationService::isPrayerEnabled(const QString& name)
{
    return Preferences::instance().getBool(prayerKey(name), true);
}

// The strongest rule comes first: a prayer switched off, then a silent desktop, then the prayer's
// own choice. With the system sound and an own choice of "azan" the alert is shown without a tone
// and with the call; with shortAzan and "default" it is shown with the tone and without the call.
PrayerAlertSound WindowsPrayerNotificationService::prayerAlertSound(const QString& name)
{
    const auto& prefs = Preferences::instance();
    const std::optional<QString> own = prefs.getString(QStringLiteral("notification_sound_") + name.toLower());
    if (!isPrayerEnabled(name) || own == QLatin1String("off"))
        return PrayerAlertSound{false, false, false};
    const WindowsAlertSound sound = savedSound();
    if (sound == WindowsAlertSound::silent)
        return PrayerAlertSound{true, false, false};
    bool call = sound == WindowsAlertSound::shortAzan;
    if (own == QLatin1String("default"))
        call = false;
    else if (own == QLatin1String("azan"))
        call = true;
    return PrayerAlertSound{true, !call, call};
}

QString WindowsPrayerNotificationService::callToPrayerFile()
{
    const auto& prefs = Preferences::instance();
    const std::optional<QString> name = prefs.getString(QStringLiteral("azan_custom_filename"));
    // Needs both the custom voice and a file name; either one missing gives the empty path.
    if (prefs.getString(QStringLiteral("azan_voice"), QStringLiteral("default")) != QLatin1String("custom") || !name)
        return {};
    const QString path = NotificationSettingsRepository::_customAzanDirectory() + QLatin1Char('/') + *name;
    // A file gone missing plays the bundled clip rather than nothing.
    return QFileInfo(path).isFile() ? path : QString();
}
