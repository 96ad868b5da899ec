#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One prayer of the desktop schedule: "Fajr" .. "Isha" at a local date-time.
struct DesktopPrayerTime {
    QString name;
    QDateTime time;

    bool operator==(const DesktopPrayerTime&) const = default;
};
