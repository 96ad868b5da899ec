#pragma once

#include "domain/models/prayer_day_record.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

// Where a prayer day takes over from the day before on the computer's clock:
// at the local midnight of its date, or at its Fajr when that comes first (a
// place east of the clock's zone), but never before the day before's Isha has
// begun (a night whose Isha falls after 00:00). Missing times are left out.
QDateTime prayerDayStart(QDate day, const std::optional<QDateTime>& fajr,
                         const std::optional<QDateTime>& previousIsha, const QTimeZone& zone);

// The same, read from the day's record and the record of the day before (when had).
QDateTime prayerDayStart(QDate day, const PrayerDayRecord& record, const PrayerDayRecord* previous,
                         const QTimeZone& zone);
