#pragma once

#include "data/repositories/permission_repository.h"
#include "data/services/desktop_coordinate_resolver.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A place detected from the device position.
struct DetectedLocationChange {
    QString city;      // a district name in Sri Lanka
    QString country;
    double latitude = 0;  // the device position, not the catalogue city's
    double longitude = 0;

    bool operator==(const DetectedLocationChange&) const = default;
};

// What a look at the device position found.
struct LocationCheck {
    enum class Outcome {
        moved,       // `change` holds the detected place
        unchanged,   // still in the stored place, near the last applied position
        unavailable, // no position service, permission or position, or no place for it
    };
    Outcome outcome = Outcome::unavailable;
    std::optional<DetectedLocationChange> change;
};

// The device's position service.
class DevicePositionSource {
public:
    virtual ~DevicePositionSource() = default;
    // Whether a position service exists and is switched on.
    virtual bool isServiceEnabled() = 0;
    // One position at low accuracy within `timeLimitMs` of the app clock; none
    // when the source fails, refuses access or does not answer in time.
    virtual QCoro::Task<std::optional<CityCoordinates>> currentPosition(qint64 timeLimitMs) = 0;

    // This desktop's position service (GeoClue2, else the default source of
    // Qt Positioning), whose library is loaded on the first request.
    static std::shared_ptr<DevicePositionSource> desktop();
    // Whether this desktop has a position source that offers a positioning
    // method, as position requests ask (loads that library).
    static bool desktopSourceExists();
};

// Whether the device is somewhere else than the stored place, and how a
// confirmed change is stored.
class AutoLocationRepository {
public:
    static constexpr qint64 kPositionTimeLimitMs = 8'000;
    static constexpr double kSamePlaceRadiusKm = 25;

    struct Platform {
        std::shared_ptr<DevicePositionSource> position;
        std::shared_ptr<LocationPermissions> permissions;
        // Refills today's and tomorrow's cached days of the new place and the
        // widget values after a change; never fails.
        std::function<QCoro::Task<>()> rescheduleWidgetUpdates;

        static Platform desktop();
    };

    explicit AutoLocationRepository(std::shared_ptr<DesktopCoordinateResolver> resolver,
                                    Platform platform = Platform::desktop());

    // The detected place when it differs from the stored one or lies 25 km or
    // more from the last applied position; none when the position service is
    // off, permission is missing, no position comes in time or the position
    // resolves to no place. Only a failure of the preference store is thrown.
    QCoro::Task<std::optional<DetectedLocationChange>> checkForLocationChange();
    // The same look, telling "still here" apart from "could not tell".
    QCoro::Task<LocationCheck> checkLocation();
    // Stores the detected place and position in one transaction (nothing when
    // a write fails, and the failure reaches the caller), then refreshes the widgets.
    QCoro::Task<> applyLocationChange(DetectedLocationChange change);

    static double _haversineKm(double latitude1, double longitude1, double latitude2, double longitude2);

private:
    QCoro::Task<std::optional<CityCoordinates>> _devicePosition();
    QCoro::Task<std::optional<ResolvedDesktopPlace>> _resolve(CityCoordinates position);

    std::shared_ptr<DesktopCoordinateResolver> _resolver;
    Platform _platform;
};
