#pragma once

#include "data/services/desktop_coordinate_resolver.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class Preferences;

// Everything a change of the user's place writes. storeChosenPlace writes it in
// one transaction of the preference store, so a failure part-way leaves the
// previous place whole: city, country, coordinates and zone change together.
struct ChosenPlace {
    QString city;
    QString country;
    // Written under the place's own keys "city_lat_<city>_<country>" and "city_lng_…".
    std::optional<CityCoordinates> placeCoordinates;
    // `city_lat` and `city_lng`; none removes them.
    std::optional<CityCoordinates> cityCoordinates;
    // `prayer_zone_id`; none removes it.
    std::optional<qint64> prayerZone;
    // The device position of a detected change: `user_latitude`/`user_longitude`
    // and the anchor `auto_loc_last_lat`/`auto_loc_last_lng`.
    std::optional<CityCoordinates> devicePosition;
    // Every cached day of the city goes, or only these days.
    bool clearAllCachedDays = false;
    QList<QDate> cachedDaysToClear;
};

void storeChosenPlace(Preferences& preferences, const ChosenPlace& place);

// The `zone_id` of a Sri Lanka district in the backend table `city_zone_map`:
// none when the row's zone is null. Throws BackendException when the query
// fails or finds no row. The name travels as a quoted filter value.
QCoro::Task<std::optional<qint64>> fetchPrayerZone(QString city);
