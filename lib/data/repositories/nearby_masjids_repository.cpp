/*
 * Finds mosques around the device through a places web service and opens driving directions to
 * them. A search goes through key, position, address check, timed request and parsing in that
 * order, and stops at the first stage that fails. Distances are computed here from the device's
 * position and decide the order of the result. Both service hosts can be replaced through
 * preferences, so each address is checked before a request is sent or a link opened.
 */
#include "data/repositories/nearby_masjids_repository.h"

#include "data/services/analytics_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/env/dotenv.h"
#include "platform/network/remote_address.h"
#include "platform/preferences/preferences.h"
#include "platform/url_launcher/url_launcher.h"
#include "utils/app_formatters.h"
#include "utils/geo.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

// A missing or null member gives the fallback, while an empty text is kept. A member of another
// type throws a JSON error, which parsePlaces turns into its own.
QString masjidText(const nlohmann::json& place, const char* key, const QString& fallback)
{
    const auto found = place.find(key);
    if (found == place.end() || found->is_null())
        return fallback;
    return QString::fromStdString(found->get<std::string>());
}

NearbyMasjid masjidFromPlace(const nlohmann::json& place, double latitude, double longitude)
{
    NearbyMasjid masjid;
    const auto displayName = place.find("displayName");
    masjid.name = displayName == place.end() || displayName->is_null()
        ? QStringLiteral("Unknown Masjid")
        : masjidText(*displayName, "text", QStringLiteral("Unknown Masjid"));
    masjid.address = masjidText(place, "shortFormattedAddress", QStringLiteral("Address unavailable"));
    // at() throws when a member is missing, so one place without coordinates fails the whole
    // answer instead of getting a false position and distance.
    const nlohmann::json& location = place.at("location");
    masjid.latitude = location.at("latitude").get<double>();
    masjid.longitude = location.at("longitude").get<double>();
    masjid.distanceKm = haversineKm(latitude, longitude, masjid.latitude, masjid.longitude);
    const auto options = place.find("accessibilityOptions");
    if (options != place.end() && !options->is_null()) {
        const auto wheelchair = options->find("wheelchairAccessibleEntrance");
        // Set only when the service states it; otherwise the field keeps its initial value, so
        // "not stated" is not turned into an answer.
        if (wheelchair != options->end() && !wheelchair->is_null())
            masjid.wheelchairAccessibleEntrance = wheelchair->get<bool>();
    }
    return masjid;
}

// The preference is returned unchecked, so callers must test the address before using it.
QUrl masjidHost(const char* key, const char* fallback)
{
    return QUrl(Preferences::instance().getString(QString::fromLatin1(key), QString::fromLatin1(fallback)));
}

} // namespace

NearbyMasjidsRepository::Platform NearbyMasjidsRepository::Platform::desktop()
{
    // The key is a function, not a value, so each search reads the environment as it then stands.
    return Platform{DeviceLocation::desktop(), std::make_shared<QNetworkAccessManager>(),
        [] { return DotEnv::current().value(QString::fromLatin1(apiKeyName)); }};
}

NearbyMasjidsRepository::NearbyMasjidsRepository(Platform platform)
    : _platform(std::move(platform))
{
}

QString NearbyMasjidsRepository::_apiKey() const { return _platform.apiKey ? _platform.apiKey() : QString(); }

QCoro::Task<std::optional<CityCoordinates>> NearbyMasjidsRepository::_getCurrentPosition()
{
    std::optional<CityCoordinates> position = co_await _platform.location.currentPosition(positionTimeLimitMs);
    co_return position;
}

QByteArray NearbyMasjidsRepository::searchBody(double latitude, double longitude)
{
    // An ordered_json keeps members in the order they are added, where plain json sorts them by
    // name; the same position therefore gives the same bytes.
    nlohmann::ordered_json centre;
    centre["latitude"] = latitude;
    centre["longitude"] = longitude;
    nlohmann::ordered_json circle;
    circle["center"] = centre;
    circle["radius"] = searchRadiusMetres;
    nlohmann::ordered_json restriction;
    restriction["circle"] = circle;
    nlohmann::ordered_json body;
    body["includedTypes"] = nlohmann::ordered_json::array({"mosque"});
    body["maxResultCount"] = maxResults;
    // The result count is capped, so the ranking decides which places are left out: by distance,
    // the farthest ones.
    body["rankPreference"] = "DISTANCE";
    body["locationRestriction"] = restriction;
    return QByteArray::fromStdString(body.dump());
}

QList<NearbyMasjid> NearbyMasjidsRepository::parsePlaces(const QByteArray& body, double latitude, double longitude)
{
    QList<NearbyMasjid> masjids;
    try {
        const nlohmann::json answer = nlohmann::json::parse(body.toStdString());
        const auto places = answer.find("places");
        // An answer without places means that nothing was found, which is an empty list and not an
        // error.
        if (places == answer.end() || places->is_null())
            return masjids;
        if (!places->is_array())
            throw NearbyMasjidsError("The places answer's \"places\" is not a list");
        for (const nlohmann::json& place : *places)
            masjids.append(masjidFromPlace(place, latitude, longitude));
    } catch (const nlohmann::json::exception& error) {
        throw NearbyMasjidsError(std::string("The places answer could not be read: ") + error.what());
    }
    // Sorted by the distance shown to the user; places at equal distance keep the service's order.
    std::stable_sort(masjids.begin(), masjids.end(),
                     [](const NearbyMasjid& a, const NearbyMasjid& b) { return a.distanceKm < b.distanceKm; });
    return masjids;
}

QCoro::Task<QList<NearbyMasjid>> NearbyMasjidsRepository::fetchNearbyMasjids()
{
    // The missing key first: it is the cause whatever the location says, and no permission is asked for in vain.
    const QString key = _apiKey();
    if (key.isEmpty())
        throw MissingPlacesKeyError("The places search key (GOOGLE_PLACES_API_KEY) is missing from the configuration");
    const std::optional<CityCoordinates> position = co_await _getCurrentPosition();
    if (!position)
        throw NearbyMasjidsError("Unable to get current location. Please enable GPS.");

    QUrl url = masjidHost(placesHostKey, defaultPlacesHost);
    // The key travels in a header: never in the clear to another machine.
    if (!isAllowedRemoteAddress(url))
        throw NearbyMasjidsError("The places search address must be an https address");
    // Replaces any path the preference held, so a host given with a path still reaches the search
    // endpoint.
    url.setPath(QStringLiteral("/v1/places:searchNearby"));
    QNetworkRequest request(url);
    // A redirect would carry the key to wherever it points: it fails instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-Goog-Api-Key", key.toUtf8());
    // The service returns only the fields named here. Whatever masjidFromPlace reads must be
    // listed: a missing name or address would show its fallback, and a missing location would fail
    // the parse.
    request.setRawHeader("X-Goog-FieldMask",
                         "places.id,places.displayName,places.shortFormattedAddress,places.location,"
                         "places.accessibilityOptions");
    // A local share keeps the manager alive while the coroutine waits. Destroying the manager
    // would destroy the reply with it.
    const std::shared_ptr<QNetworkAccessManager> network = _platform.network;
    QNetworkReply* reply = network->post(request, searchBody(position->latitude, position->longitude));
    // Aborting finishes the reply and so resumes the wait below. This flag then tells a timeout
    // from other network errors.
    auto timedOut = std::make_shared<bool>(false);
    const quint64 timer = AppClock::singleShot(searchTimeLimitMs, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    co_await reply;
    // The reply has finished, so the time limit must not fire on it any more.
    AppClock::cancel(timer);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply is closed and has nothing left to read.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QNetworkReply::NetworkError networkError = reply->error();
    const QString errorText = reply->errorString();
    // Everything needed has been copied out by now, so releasing the reply here covers each of the
    // throws below as well as success.
    reply->deleteLater();

    // Tested first, because an aborted request can also have status 0 and would be reported as
    // unreachable.
    if (*timedOut)
        throw NearbyMasjidsError("The places search did not answer in time");
    // Status 0 means that no HTTP answer came. An answer such as 403 also sets a network error but
    // has a status, so it goes on to the next test and is reported by number.
    if (status == 0 && networkError != QNetworkReply::NoError)
        throw NearbyMasjidsError(("The places search could not be reached: " + errorText).toStdString());
    // Redirects end here too, since they are not followed: a 302 is reported as a failure.
    if (status != 200)
        throw NearbyMasjidsError(QStringLiteral("Failed to fetch nearby masjids (HTTP %1)").arg(status).toStdString());
    QList<NearbyMasjid> masjids = parsePlaces(body, position->latitude, position->longitude);
    if (!masjids.isEmpty())
        detached(AnalyticsService::logNearbyMasjidsSearched(), QStringLiteral("nearby_masjids_searched"));
    co_return masjids;
}

QString NearbyMasjidsRepository::formatDistance(double distanceKm)
{
    // Below one kilometre the distance is in whole metres, otherwise in kilometres with one
    // decimal: 0.2346 gives "235 m" and 1.26 gives "1.3 km".
    if (distanceKm < 1) {
        const double metres = std::round(distanceKm * 1000); // halves away from zero
        return QString::number(static_cast<qint64>(metres)) + QStringLiteral(" m");
    }
    return QString::number(distanceKm, 'f', 1) + QStringLiteral(" km");
}

QString NearbyMasjidsRepository::shortestDecimal(double value) { return AppFormatters::shortestDecimal(value); }

QUrl NearbyMasjidsRepository::directionsUrl(double latitude, double longitude)
{
    QUrl url = masjidHost(mapsHostKey, defaultMapsHost);
    url.setPath(QStringLiteral("/maps/dir/"));
    // The coordinates are turned into text first because arg() with a double keeps six significant
    // digits by default: 51.507351 would become 51.5074 and move the destination.
    url.setQuery(QStringLiteral("api=1&destination=%1,%2&travelmode=driving")
                     .arg(shortestDecimal(latitude), shortestDecimal(longitude)));
    return url;
}

QCoro::Task<> NearbyMasjidsRepository::openInGoogleMaps(double latitude, double longitude)
{
    const QUrl url = directionsUrl(latitude, longitude);
    // The host may come from preferences, so it is tested before the system is asked to open it. A
    // refused address and a failed launch give the caller the same message.
    if (!isAllowedRemoteAddress(url))
        throw NearbyMasjidsError("Could not open Google Maps");
    detached(AnalyticsService::logMasjidDirectionsOpened(), QStringLiteral("masjid_directions_opened"));
    if (!UrlLauncher::instance().launch(url))
        throw NearbyMasjidsError("Could not open Google Maps");
    co_return;
}
