#pragma once

#include "data/repositories/travel_mode_local_storage.h"
#include "data/services/device_location.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Whether a distance allows shortening the prayers.
struct TravelEligibility {
    bool eligible = false;
    double thresholdKm = 0;

    bool operator==(const TravelEligibility&) const = default;
};

// Travel mode: the stored home and madhab, the distance from home to the
// device and the shortening threshold. Keeps no state.
class TravelModeRepository {
public:
    // The same for every madhab.
    static constexpr double minimumTravelDistanceKm = 81.0;
    static constexpr qint64 positionTimeLimitMs = 30'000;

    TravelModeRepository(std::shared_ptr<TravelModeLocalStorage> storage,
                         DeviceLocation location = DeviceLocation::desktop());

    QCoro::Task<std::optional<HomeLocation>> getHomeLocation();
    QCoro::Task<QString> getMadhab();
    QCoro::Task<> setMadhab(QString madhab);
    QCoro::Task<> setHomeLocation(QString label, double latitude, double longitude);
    // None when the position service is off or the permission refused; a
    // position that cannot be read is an error that reaches the caller.
    QCoro::Task<std::optional<CityCoordinates>> getCurrentPosition();
    // Whether this computer has a position service to ask at all.
    bool hasPositionService() const { return _location.source()->isServiceEnabled(); }
    // None without a stored home (the position is then not asked for) or without a position.
    QCoro::Task<std::optional<double>> getDistanceFromHome();
    TravelEligibility checkQasrEligibility(const QString& madhab, double distanceKm) const;

    static double _haversineKm(double latitude1, double longitude1, double latitude2, double longitude2);

    // "Hanafi", "Shafi'i", "Maliki", "Hanbali"; any other key unchanged.
    static QString madhabDisplayName(const QString& madhab);
    static const QStringList& madhabKeys();

private:
    std::shared_ptr<TravelModeLocalStorage> _storage;
    DeviceLocation _location;
};
