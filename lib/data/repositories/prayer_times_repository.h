#pragma once

#include "data/services/desktop_coordinate_resolver.h"
#include "domain/models/prayer_day_record.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class Preferences;

// A day whose prayer times cannot be had (no coordinates for the place).
class PrayerTimesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The prayer times of a place on a Gregorian day: cached per place and day in
// the preferences under "<city>_<yyyy-MM-dd>" without the user's offsets, taken
// from the hosted timetable for Sri Lanka and computed on the device elsewhere.
// The per-prayer offsets are applied on every read.
class PrayerTimesRepository {
public:
    explicit PrayerTimesRepository(std::shared_ptr<DesktopCoordinateResolver> resolver);

    // The day's record with the offsets applied. Throws PrayerTimesError when
    // the place has no coordinates, the calculator's error when the day has no
    // prayer times there, and BackendException when the Sri Lanka row cannot be
    // had; nothing is cached then.
    QCoro::Task<PrayerDayRecord> fetchDay(QString city, QString country, QDate date);
    // Only the date's own year, month and day count.
    QCoro::Task<PrayerDayRecord> fetchDay(QString city, QString country, QDateTime date);

    // "prayer_offset_" followed by the lower-case prayer name.
    static QString offsetKey(const QString& prayer);
    // The cache key of a place and day.
    static QString dayCacheKey(const QString& city, QDate date);
    // Removes every cached day of that place (the name compared exactly).
    static QCoro::Task<> clearDayCache(QString city);
    // The same, on the caller's store and inside the caller's transaction.
    static void removeCachedDays(Preferences& preferences, const QString& city);
    // "city_lat_<city>_<country>" and "city_lng_<city>_<country>": the remembered
    // coordinates of one place, city and country exactly as passed.
    static QString placeLatitudeKey(const QString& city, const QString& country);
    static QString placeLongitudeKey(const QString& city, const QString& country);
    // Removes cached days older than seven days.
    static QCoro::Task<> pruneDayCache();

    // Remembered coordinates of the place, else the catalogue's (remembered
    // when found); none when the catalogue does not know the place.
    QCoro::Task<std::optional<CityCoordinates>> resolveCoordinates(QString city, QString country);

    // Today's calculator records under every method of the table, in table
    // order, each with "method" and "method_name"; methods whose calculation
    // fails are left out. Uses neither the cache nor the offsets. Throws
    // PrayerTimesError when the place has no coordinates.
    QCoro::Task<QList<PrayerDayRecord>> fetchPrayerTimesComparison(QString city, QString country, QDate date);

    // Display name of a method id; "Unknown Method" for ids without a row.
    static QString getCalculationMethodName(int id);

    // The coordinate look-up of the calculation: per-place keys, then the
    // user's city keys, then the catalogue.
    QCoro::Task<std::optional<CityCoordinates>> _coordinatesFor(QString city, QString country,
                                                                Preferences& preferences);
    // The catalogue's answer; every failure becomes none.
    QCoro::Task<std::optional<CityCoordinates>> _getCoordsFromGeocoding(QString city, QString country);

    // The hosted row of a Sri Lanka day (zone or city filter) with its Hijri
    // record from the date service; no cache, no offsets.
    QCoro::Task<PrayerDayRecord> _fetchFromBackend(QString city, QDate date);

private:
    QCoro::Task<PrayerDayRecord> _calculate(QString city, QString country, QDate date);

    std::shared_ptr<DesktopCoordinateResolver> _resolver;
};
