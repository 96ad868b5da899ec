/*
 * Finds the instant at which a prayer day begins; the record overload only reads the two times and
 * passes them on.
 */
#include "domain/models/prayer_day_start.h"

QDateTime prayerDayStart(QDate day, const std::optional<QDateTime>& fajr,
                         const std::optional<QDateTime>& previousIsha, const QTimeZone& zone)
{
    QDateTime start = day.startOfDay(zone);
    if (fajr && *fajr < start)
        start = fajr->toTimeZone(zone);
    // Runs last so that Isha wins: midnight with an Isha at 00:40 gives 00:40.
    if (previousIsha && start < *previousIsha)
        start = previousIsha->toTimeZone(zone);
    return start;
}

QDateTime prayerDayStart(QDate day, const PrayerDayRecord& record, const PrayerDayRecord* previous,
                         const QTimeZone& zone)
{
    return prayerDayStart(day, record.localTime("fajr"), previous ? previous->localTime("isha") : std::nullopt, zone);
}
