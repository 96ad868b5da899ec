#pragma once

#include "data/repositories/auto_location_repository.h"
#include "data/repositories/permission_repository.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

// The position service answered nothing in time, or failed.
class PositionUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device position for the features that measure from where the device is
// (travel distance, nearby masjids, the home picker), over the same position
// source and permission facility as the location-change detection.
class DeviceLocation {
public:
    DeviceLocation(std::shared_ptr<DevicePositionSource> position, std::shared_ptr<LocationPermissions> permissions);
    static DeviceLocation desktop();

    // None when the position service is off or the permission is refused: a
    // denied permission is requested once, a permanently denied one never.
    // A position that does not come within `timeLimitMs` (or a failing source)
    // raises PositionUnavailableError.
    QCoro::Task<std::optional<CityCoordinates>> currentPosition(qint64 timeLimitMs);

    const std::shared_ptr<DevicePositionSource>& source() const { return _position; }
    const std::shared_ptr<LocationPermissions>& permissions() const { return _permissions; }

private:
    std::shared_ptr<DevicePositionSource> _position;
    std::shared_ptr<LocationPermissions> _permissions;
};
