#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// One prayer's window: from the prayer's time to where the window closes.
struct PrayerWindow {
    QDateTime start;
    QDateTime end;

    bool operator==(const PrayerWindow&) const = default;
};

// Windows by prayer name, in the order Fajr, Dhuhr, Asr, Maghrib, Isha.
using PrayerWindows = QList<QPair<QString, PrayerWindow>>;
