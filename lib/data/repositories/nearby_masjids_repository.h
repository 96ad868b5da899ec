#pragma once

#include "data/services/device_location.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

// One mosque found around the device.
struct NearbyMasjid {
    QString name;
    QString address;
    double latitude = 0;
    double longitude = 0;
    double distanceKm = 0;
    std::optional<bool> wheelchairAccessibleEntrance;

    bool operator==(const NearbyMasjid&) const = default;
};

// A search failure whose message is what went wrong, in words.
class NearbyMasjidsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The places key is not in the configuration: the search cannot be made at all.
class MissingPlacesKeyError : public NearbyMasjidsError {
public:
    using NearbyMasjidsError::NearbyMasjidsError;
};

// The mosques within 10 km of the device, nearest first, from the places
// search service; driving directions open in the maps web page. Keeps no state.
class NearbyMasjidsRepository {
public:
    static constexpr qint64 positionTimeLimitMs = 10'000;
    // The service gets this long to answer before the search gives up.
    static constexpr qint64 searchTimeLimitMs = 20'000;
    static constexpr double searchRadiusMetres = 10000.0;
    static constexpr int maxResults = 20;
    static constexpr const char* placesHostKey = "places_search_host";
    static constexpr const char* mapsHostKey = "maps_directions_host";
    static constexpr const char* defaultPlacesHost = "https://places.googleapis.com";
    static constexpr const char* defaultMapsHost = "https://www.google.com";
    static constexpr const char* apiKeyName = "GOOGLE_PLACES_API_KEY";

    struct Platform {
        DeviceLocation location;
        std::shared_ptr<QNetworkAccessManager> network;
        // The places key from the configuration; empty when missing.
        std::function<QString()> apiKey;

        static Platform desktop();
    };

    explicit NearbyMasjidsRepository(Platform platform = Platform::desktop());
    virtual ~NearbyMasjidsRepository() = default;

    // Fails with a NearbyMasjidsError for no position, a missing key, a status
    // other than 200, a time-out or a malformed answer.
    virtual QCoro::Task<QList<NearbyMasjid>> fetchNearbyMasjids();
    // Fails with "Could not open Google Maps" when the link cannot be opened.
    virtual QCoro::Task<> openInGoogleMaps(double latitude, double longitude);

    static QString formatDistance(double distanceKm);
    // The directions page for a destination, on the maps host setting.
    static QUrl directionsUrl(double latitude, double longitude);
    // The shortest decimal text that reads back to the same double, with a digit after the point.
    static QString shortestDecimal(double value);
    // The request body, members in their fixed order.
    static QByteArray searchBody(double latitude, double longitude);
    // The answer's places, nearest first, measured from the searched position.
    static QList<NearbyMasjid> parsePlaces(const QByteArray& body, double latitude, double longitude);

private:
    QCoro::Task<std::optional<CityCoordinates>> _getCurrentPosition();
    QString _apiKey() const;

    Platform _platform;
};
