/*
 * Merges raises into one queued `changed`.
 */
#include "data/services/prayer_settings_signal.h"

#include <QMetaObject>
#include <QWidget>

PrayerSettingsSignal& PrayerSettingsSignal::instance()
{
    // Never deleted, so no destructor runs at program exit.
    static PrayerSettingsSignal* signal = new PrayerSettingsSignal();
    return *signal;
}

void PrayerSettingsSignal::raise()
{
    if (_pending)
        return;
    _pending = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before emitting, so a raise from within a slot queues another signal.
        _pending = false;
        emit changed();
    }, Qt::QueuedConnection);
}

void PrayerSettingsSignal::raiseFrom(const QWidget* screen)
{
    if (screen && screen->window()->objectName() == QLatin1String("velunorPhoneRoot"))
        instance().raise();
}
