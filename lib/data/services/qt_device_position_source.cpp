#include "data/services/qt_device_position_source.h"

#include "data/services/device_position_library.h"
#include "engine/app_clock.h"
#include "engine/completer.h"

#include <QDebug>
#include <QGeoPositionInfoSource>

QtDevicePositionSource::QtDevicePositionSource() : QtDevicePositionSource(&QtDevicePositionSource::desktopSource) {}

QtDevicePositionSource::QtDevicePositionSource(SourceFactory makeSource) : _makeSource(std::move(makeSource)) {}

QGeoPositionInfoSource* QtDevicePositionSource::desktopSource(QObject* parent)
{
    // GeoClue2 names the asking program by its desktop entry.
    const QVariantMap parameters{{QStringLiteral("desktopId"), QStringLiteral("velunor")}};
    if (QGeoPositionInfoSource* source = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), parameters, parent))
        return source;
    return QGeoPositionInfoSource::createDefaultSource(parent);
}

bool QtDevicePositionSource::isServiceEnabled()
{
    std::unique_ptr<QGeoPositionInfoSource> source(_makeSource(nullptr));
    return source && source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<std::optional<CityCoordinates>> QtDevicePositionSource::currentPosition(qint64 timeLimitMs)
{
    // The source lives as long as this request, owned by a guard object.
    auto owner = std::make_unique<QObject>();
    QGeoPositionInfoSource* source = _makeSource(owner.get());
    if (!source)
        co_return std::nullopt;
    // Low accuracy: network positions are enough to name a city.
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);

    // The first of a position, an error and the time limit answers.
    Completer<std::optional<CityCoordinates>> answer;
    QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, owner.get(),
                     [answer](const QGeoPositionInfo& info) mutable {
                         const QGeoCoordinate at = info.coordinate();
                         if (at.isValid())
                             answer.complete(CityCoordinates{at.latitude(), at.longitude()});
                         else
                             answer.complete(std::nullopt);
                     });
    QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, owner.get(),
                     [answer](QGeoPositionInfoSource::Error error) mutable {
                         // AccessError is a refused permission; every error answers none.
                         qDebug().noquote() << "[AutoLocation] Position source error" << int(error);
                         answer.complete(std::nullopt);
                     });
    // The app clock's own limit, so a source that never answers cannot hang the check.
    AppClock::singleShot(timeLimitMs, owner.get(), [answer]() mutable { answer.complete(std::nullopt); });
    source->requestUpdate(int(timeLimitMs));
    const std::optional<CityCoordinates> position = co_await answer.future();
    co_return position;
}

extern "C" Q_DECL_EXPORT const void* velunorLocationEntry()
{
    static const DevicePositionLibrary::Entry entry{
        []() -> DevicePositionSource* { return new QtDevicePositionSource(); },
        // The same source and test as a position request: a source that offers no
        // positioning method would grant a permission that "Use my location" then fails.
        [] { return QtDevicePositionSource().isServiceEnabled(); },
    };
    return &entry;
}
