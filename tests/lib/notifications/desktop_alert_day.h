#pragma once

#include "domain/models/desktop_prayer_time.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

// A London day of desktop prayer times shared by the alert tests.
inline const QTimeZone london("Europe/London");

inline QDateTime at(QDate day, int h, int m, int s = 0) { return QDateTime(day, QTime(h, m, s), london); }

inline QList<DesktopPrayerTime> dayOf(QDate day)
{
    return {{"Fajr", at(day, 5, 0)}, {"Dhuhr", at(day, 12, 15)}, {"Asr", at(day, 15, 30)},
            {"Maghrib", at(day, 18, 20)}, {"Isha", at(day, 19, 45)}};
}
