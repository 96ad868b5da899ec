#pragma once

#include "domain/models/prayer_day_record.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Preferences;

// After the place changes: makes sure today's and tomorrow's days of the new place
// are in the prayer-time day cache, and keeps their five times as epoch milliseconds
// under "prayer_time_<name>" (and "prayer_time_tomorrow_fajr") for phone widgets.
// Every step logs and swallows its own failure.
class WidgetSchedulerService {
public:
    struct Prayer {
        QString name;
        QDateTime time;
    };

    static QCoro::Task<> rescheduleWidgetUpdates();
    static QCoro::Task<> scheduleWidgetUpdates();

    static QCoro::Task<PrayerDayRecord> _fetchFromSupabase(QString city, QDate date);
    static QCoro::Task<PrayerDayRecord> _fetchFromOfflineEngine(QString city, QString country, QDate date);
    static QCoro::Task<std::optional<QList<Prayer>>> _fetchAndStoreTomorrowsPrayers(
        QString city, QString country, Preferences& preferences, QDateTime now);
    // The five times on the reference date's day at their local hour and minute; throws
    // when a time is missing or does not parse.
    static QList<Prayer> _parsePrayerData(const PrayerDayRecord& dayRecord, QDate referenceDate);
    static void _storePrayerTimesForNative(const QList<Prayer>& prayers, Preferences& preferences);

    // The stored place and calculation settings of the on-device day.
    struct StoredPlace {
        double latitude = 0;
        double longitude = 0;
        int method = 0;
        bool hanafi = false;
    };
    // Without stored coordinates: logs the two breadcrumbs (each begun with
    // `crumbTag`) and throws "Could not determine location for <city>".
    static StoredPlace _storedPlaceOrThrow(const QString& city, const QString& country, const QString& crumbTag);

private:
    // The day from the cache, else fetched (backend in Sri Lanka, else on the device) and cached.
    static QCoro::Task<PrayerDayRecord> _cachedOrFetched(QString city, QString country, QDate date, bool tomorrow);
};
