#pragma once

#include "data/repositories/auto_location_repository.h"

#include <functional>

class QGeoPositionInfoSource;
class QObject;

// The position service over QtPositioning, in the location library that the
// program loads on the first request (DevicePositionSource::desktop()). Each request makes a source of its
// own: GeoClue2 on this desktop, or whatever `makeSource` builds (tests use the
// NMEA plugin over a recorded file).
class QtDevicePositionSource final : public DevicePositionSource {
public:
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    // GeoClue2 first, then the platform's default source.
    QtDevicePositionSource();
    explicit QtDevicePositionSource(SourceFactory makeSource);

    bool isServiceEnabled() override;
    QCoro::Task<std::optional<CityCoordinates>> currentPosition(qint64 timeLimitMs) override;

    static QGeoPositionInfoSource* desktopSource(QObject* parent);

private:
    SourceFactory _makeSource;
};
