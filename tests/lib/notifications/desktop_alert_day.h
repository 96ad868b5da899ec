#pragma once

#include "domain/models/desktop_prayer_time.h"
#include "support/shared_names.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

// A London day of desktop prayer times shared by the alert tests.
using testnames::at;
using testnames::london;

inline QList<DesktopPrayerTime> dayOf(QDate day)
{
    return {{"Fajr", at(day, 5, 0)}, {"Dhuhr", at(day, 12, 15)}, {"Asr", at(day, 15, 30)},
            {"Maghrib", at(day, 18, 20)}, {"Isha", at(day, 19, 45)}};
}
