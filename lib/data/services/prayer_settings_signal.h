#pragma once

#include <QObject>

class QWidget;

// Raised when a phone-layout screen stores a place, a calculation method or
// another prayer setting, so that the desktop window (same process, same
// stores) reloads its day and replans its alerts. Raises within one turn of the
// event loop arrive as one `changed`.
class PrayerSettingsSignal final : public QObject {
    Q_OBJECT
public:
    static PrayerSettingsSignal& instance();

    void raise();
    // Raises only for a screen shown in the phone layout's window: the desktop
    // window reloads after its own dialogs itself.
    static void raiseFrom(const QWidget* screen);

signals:
    void changed();

private:
    PrayerSettingsSignal() = default;
    bool _pending = false;
};
