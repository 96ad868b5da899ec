/*
 * Reads the device position once the service is on and permission is granted, asking the user for
 * permission if needed.
 */
#include "data/services/device_location.h"

DeviceLocation::DeviceLocation(std::shared_ptr<DevicePositionSource> position,
                               std::shared_ptr<LocationPermissions> permissions)
    : _position(std::move(position))
    , _permissions(std::move(permissions))
{
}

DeviceLocation DeviceLocation::desktop()
{
    return DeviceLocation(DevicePositionSource::desktop(), LocationPermissions::desktop());
}

QCoro::Task<std::optional<CityCoordinates>> DeviceLocation::currentPosition(qint64 timeLimitMs)
{
    using Permission = LocationPermissions::Permission;
    // Checked before the permission, so that nobody is prompted while the service is off.
    if (!_position->isServiceEnabled())
        co_return std::nullopt;
    Permission permission = co_await _permissions->checkPermission();
    if (permission == Permission::deniedForever)
        co_return std::nullopt;
    if (permission == Permission::denied) {
        const Permission answered = co_await _permissions->requestPermission();
        permission = answered;
        if (permission == Permission::denied || permission == Permission::deniedForever)
            co_return std::nullopt;
    }
    std::optional<CityCoordinates> position = co_await _position->currentPosition(timeLimitMs);
    // An absent reading is raised as an error, which lets callers tell it from the empty result
    // for a disabled service or refused permission.
    if (!position)
        throw PositionUnavailableError("The device position could not be read in time");
    co_return position;
}
