/*
 * Measures how far the device is from the stored home and compares a distance with a fixed
 * threshold. These are two separate steps: the caller takes the result of getDistanceFromHome,
 * which may be none, and passes the number to checkQasrEligibility. Home and madhab go straight
 * through to the storage.
 */
#include "data/repositories/travel_mode_repository.h"

#include "utils/geo.h"

#include <QMap>

TravelModeRepository::TravelModeRepository(std::shared_ptr<TravelModeLocalStorage> storage, DeviceLocation location)
    : _storage(std::move(storage))
    , _location(std::move(location))
{
}

QCoro::Task<std::optional<HomeLocation>> TravelModeRepository::getHomeLocation()
{
    std::optional<HomeLocation> home = co_await _storage->readHomeLocation();
    co_return home;
}

QCoro::Task<QString> TravelModeRepository::getMadhab()
{
    QString madhab = co_await _storage->readMadhab();
    co_return madhab;
}

// The key is stored without being checked against madhabKeys.
QCoro::Task<> TravelModeRepository::setMadhab(QString madhab) { co_await _storage->writeMadhab(madhab); }

QCoro::Task<> TravelModeRepository::setHomeLocation(QString label, double latitude, double longitude)
{
    // HomeLocation is filled by position, latitude, longitude, label, while this method takes the
    // label first; the order here has to follow the struct.
    const HomeLocation home{latitude, longitude, label};
    co_await _storage->writeHomeLocation(home);
}

QCoro::Task<std::optional<CityCoordinates>> TravelModeRepository::getCurrentPosition()
{
    // Waits at most 30,000 ms, half a minute, as asked of the location source.
    std::optional<CityCoordinates> position = co_await _location.currentPosition(positionTimeLimitMs);
    co_return position;
}

QCoro::Task<std::optional<double>> TravelModeRepository::getDistanceFromHome()
{
    const std::optional<HomeLocation> home = co_await _storage->readHomeLocation();
    if (!home)
        co_return std::nullopt;
    const std::optional<CityCoordinates> position = co_await getCurrentPosition();
    if (!position)
        co_return std::nullopt;
    co_return _haversineKm(home->latitude, home->longitude, position->latitude, position->longitude);
}

// The threshold itself qualifies: 81.0 km is eligible and 80.9 km is not. The madhab is left
// unnamed because it does not affect the answer.
TravelEligibility TravelModeRepository::checkQasrEligibility(const QString&, double distanceKm) const
{
    // A NaN compares false and so never qualifies.
    return TravelEligibility{distanceKm >= minimumTravelDistanceKm, minimumTravelDistanceKm};
}

double TravelModeRepository::_haversineKm(double latitude1, double longitude1, double latitude2, double longitude2)
{
    return haversineKm(latitude1, longitude1, latitude2, longitude2);
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QStringList& TravelModeRepository::madhabKeys()
{
    static const QStringList keys{QStringLiteral("hanafi"), QStringLiteral("shafii"), QStringLiteral("maliki"),
        QStringLiteral("hanbali")};
    return keys;
}

QString TravelModeRepository::madhabDisplayName(const QString& madhab)
{
    // Covers the same four keys as madhabKeys; a key added there needs a name here, or it is shown
    // as the bare key.
    static const QMap<QString, QString> names{{QStringLiteral("hanafi"), QStringLiteral("Hanafi")},
        {QStringLiteral("shafii"), QStringLiteral("Shafi'i")}, {QStringLiteral("maliki"), QStringLiteral("Maliki")},
        {QStringLiteral("hanbali"), QStringLiteral("Hanbali")}};
    return names.value(madhab, madhab);
}
