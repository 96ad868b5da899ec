/*
 * Reads and writes the user's place in the preference store and looks up a city's zone on the
 * backend. storeChosenPlace writes the keys that readStoredUserPlace reads: coordinates under the
 * place's own keys are preferred, and the shared "city_lat" and "city_lng" pair is the fallback.
 * fetchPrayerZone touches no preferences; its result has the type that ChosenPlace carries as
 * prayerZone.
 */
#include "data/repositories/chosen_place.h"
#include "data/repositories/stored_user_place.h"

#include "data/repositories/prayer_times_repository.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"

#include <stdexcept>

// The try block spans the whole function, so a PreferenceError from any read gives none. A city
// and a full pair of coordinates are required, while the country may be empty.
std::optional<StoredUserPlace> readStoredUserPlace(const Preferences& preferences)
try {
    const QString city = preferences.getString(QStringLiteral("user_city"), QString()).trimmed();
    const QString country = preferences.getString(QStringLiteral("user_country"), QString()).trimmed();
    if (city.isEmpty())
        return std::nullopt;
    std::optional<double> latitude = preferences.getDouble(PrayerTimesRepository::placeLatitudeKey(city, country));
    std::optional<double> longitude = preferences.getDouble(PrayerTimesRepository::placeLongitudeKey(city, country));
    // Both values are replaced together, so a latitude from one source is not paired with a
    // longitude from the other.
    if (!latitude || !longitude) {
        latitude = preferences.getDouble(QStringLiteral("city_lat"));
        longitude = preferences.getDouble(QStringLiteral("city_lng"));
    }
    if (!latitude || !longitude)
        return std::nullopt;
    StoredUserPlace place;
    place.city = city;
    place.country = country;
    place.coordinates = CityCoordinates{*latitude, *longitude};
    return place;
} catch (const PreferenceError&) {
    return std::nullopt;
}

void storeChosenPlace(Preferences& preferences, const ChosenPlace& place)
{
    preferences.transaction([&] {
        preferences.setString(QStringLiteral("user_city"), place.city);
        preferences.setString(QStringLiteral("user_country"), place.country);
        if (place.clearAllCachedDays)
            PrayerTimesRepository::removeCachedDays(preferences, place.city);
        for (const QDate day : place.cachedDaysToClear)
            preferences.remove(PrayerTimesRepository::dayCacheKey(place.city, day));
        // Without new coordinates the ones already stored for this place stay, unlike the shared
        // pair below.
        if (place.placeCoordinates) {
            preferences.setDouble(PrayerTimesRepository::placeLatitudeKey(place.city, place.country),
                                  place.placeCoordinates->latitude);
            preferences.setDouble(PrayerTimesRepository::placeLongitudeKey(place.city, place.country),
                                  place.placeCoordinates->longitude);
        }
        // Removing the pair matters because readStoredUserPlace falls back on it and would
        // otherwise give the new city the previous city's coordinates.
        if (place.cityCoordinates) {
            preferences.setDouble(QStringLiteral("city_lat"), place.cityCoordinates->latitude);
            preferences.setDouble(QStringLiteral("city_lng"), place.cityCoordinates->longitude);
        } else {
            preferences.remove(QStringLiteral("city_lat"));
            preferences.remove(QStringLiteral("city_lng"));
        }
        // Without a detected position the earlier one and its anchor stay as they are.
        if (place.devicePosition) {
            preferences.setDouble(QStringLiteral("user_latitude"), place.devicePosition->latitude);
            preferences.setDouble(QStringLiteral("user_longitude"), place.devicePosition->longitude);
            preferences.setDouble(QStringLiteral("auto_loc_last_lat"), place.devicePosition->latitude);
            preferences.setDouble(QStringLiteral("auto_loc_last_lng"), place.devicePosition->longitude);
        }
        if (place.prayerZone)
            preferences.setInt(QStringLiteral("prayer_zone_id"), *place.prayerZone);
        else
            preferences.remove(QStringLiteral("prayer_zone_id"));
    });
}

QCoro::Task<std::optional<qint64>> fetchPrayerZone(QString city)
{
    BackendQuery query = BackendClient::instance().from(QStringLiteral("city_zone_map")).select(QStringLiteral("zone_id"));
    // The filters act on `query` itself, which is why the chain's result can be ignored and
    // `query` executed below.
    query.eq(QStringLiteral("city_name"), city).limit(1).single();
    const nlohmann::json row = co_await query.execute();
    const auto zone = row.find("zone_id");
    if (zone == row.end() || zone->is_null())
        co_return std::nullopt;
    // The JSON library would convert a fraction silently, turning 3.7 into 3, so the type is
    // checked first.
    if (!zone->is_number_integer())
        throw std::runtime_error("zone_id of " + city.toStdString() + " is not an integer");
    co_return zone->get<qint64>();
}
