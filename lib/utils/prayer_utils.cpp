/*
 * Finds Islamic midnight and relabels Dhuhr on Fridays; the instant and current-time variants
 * reduce to the date overload, which holds the rule.
 */
#include "utils/prayer_utils.h"

#include "engine/app_clock.h"

QDateTime islamicMidnightBetween(const QDateTime& maghrib, const QDateTime& followingFajr)
{
    // The Fajr must be the later one: 18:00 to 05:00 spans 11 hours and gives 23:30.
    return maghrib.addMSecs(maghrib.msecsTo(followingFajr) / 2);
}

QString PrayerUtils::getPrayerDisplayName(const QString& name, QDate date)
{
    if (name == QLatin1String("Dhuhr") && date.dayOfWeek() == Qt::Friday)
        return QStringLiteral("Jummah");
    return name;
}

QString PrayerUtils::getPrayerDisplayName(const QString& name, const QDateTime& date)
{
    // The weekday depends on the zone, as one instant can be Friday locally and Thursday in UTC.
    return getPrayerDisplayName(name, date.toTimeZone(AppClock::zone()).date());
}

QString PrayerUtils::getPrayerDisplayNameNow(const QString& name) { return getPrayerDisplayName(name, AppClock::now()); }
