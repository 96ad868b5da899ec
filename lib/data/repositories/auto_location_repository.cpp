/*
 * Compares the device position with the stored place and, when a change is to be applied, stores
 * the new place. A check goes through _devicePosition for service, permission and position, then
 * _resolve for city and country, then a comparison with the stored names and the anchor
 * coordinates in the preferences. It writes nothing but the time of the check; applyLocationChange
 * stores the place and then runs the widget refresh. Standard exceptions from the permission,
 * position and resolver calls are logged and end as "unavailable". The position source comes from
 * a separately loaded library.
 */
#include "data/repositories/auto_location_repository.h"

#include "data/repositories/chosen_place.h"
#include "data/services/device_position_library.h"
#include "data/services/widget_scheduler_service.h"
#include "engine/app_clock.h"
#include "engine/lazy_library.h"
#include "platform/preferences/preferences.h"
#include "utils/geo.h"
#include "utils/sri_lanka_districts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

namespace {

// The library object is created on the first call and shared by both users below. Both test the
// returned entry for null before using it.
const DevicePositionLibrary::Entry* positionLibrary()
{
    static LazyLibrary library(QStringLiteral("velunor_location"));
    return library.entry<DevicePositionLibrary::Entry>("velunorLocationEntry");
}

// Loads the position library on the first request; without it there is no position service.
class DesktopPositionSource final : public DevicePositionSource {
public:
    bool isServiceEnabled() override
    {
        DevicePositionSource* source = _source();
        return source && source->isServiceEnabled();
    }

    // The inner source belongs to this object, so the object has to stay alive until the awaited
    // task ends.
    QCoro::Task<std::optional<CityCoordinates>> currentPosition(qint64 timeLimitMs) override
    {
        DevicePositionSource* source = _source();
        if (!source)
            co_return std::nullopt;
        co_return co_await source->currentPosition(timeLimitMs);
    }

private:
    // Keeps the first source it manages to create. While there is no entry, or the entry creates
    // nothing, _loaded stays empty and the next call tries again.
    DevicePositionSource* _source()
    {
        if (!_loaded) {
            if (const DevicePositionLibrary::Entry* entry = positionLibrary())
                _loaded.reset(entry->createDesktopSource());
        }
        return _loaded.get();
    }

    std::unique_ptr<DevicePositionSource> _loaded;
};

} // namespace

std::shared_ptr<DevicePositionSource> DevicePositionSource::desktop() { return std::make_shared<DesktopPositionSource>(); }

bool DevicePositionSource::desktopSourceExists()
{
    const DevicePositionLibrary::Entry* entry = positionLibrary();
    return entry && entry->desktopSourceExists();
}

AutoLocationRepository::Platform AutoLocationRepository::Platform::desktop()
{
    return Platform{DevicePositionSource::desktop(), LocationPermissions::desktop(),
        [] { return WidgetSchedulerService::rescheduleWidgetUpdates(); }};
}

AutoLocationRepository::AutoLocationRepository(std::shared_ptr<DesktopCoordinateResolver> resolver, Platform platform)
    : _resolver(std::move(resolver)), _platform(std::move(platform))
{
}

double AutoLocationRepository::_haversineKm(double latitude1, double longitude1, double latitude2, double longitude2)
{
    return haversineKm(latitude1, longitude1, latitude2, longitude2);
}

QCoro::Task<std::optional<CityCoordinates>> AutoLocationRepository::_devicePosition()
{
    // A missing member of Platform counts like a service that is switched off. The service is
    // tested first, so permission is not looked up when no position could follow.
    if (!_platform.position || !_platform.position->isServiceEnabled())
        co_return std::nullopt;
    if (!_platform.permissions)
        co_return std::nullopt;
    LocationPermissions::Permission permission = LocationPermissions::Permission::denied;
    try {
        const LocationPermissions::Permission checked = co_await _platform.permissions->checkPermission();
        permission = checked;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AutoLocation] Permission check failed:" << error.what();
        co_return std::nullopt;
    }
    // Just these two values go on to the position request; any other answer ends without a
    // position.
    if (permission != LocationPermissions::Permission::always
        && permission != LocationPermissions::Permission::whileInUse)
        co_return std::nullopt;
    try {
        // An empty result and a thrown std::exception look the same to the caller; the log line
        // tells them apart.
        std::optional<CityCoordinates> position = co_await _platform.position->currentPosition(kPositionTimeLimitMs);
        co_return position;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AutoLocation] Position request failed:" << error.what();
    }
    co_return std::nullopt;
}

// The position is taken by value because a coroutine copies its parameters into its frame, which
// keeps it valid while the resolver is awaited.
QCoro::Task<std::optional<ResolvedDesktopPlace>> AutoLocationRepository::_resolve(CityCoordinates position)
{
    try {
        std::optional<ResolvedDesktopPlace> place = co_await _resolver->resolve(position.latitude, position.longitude);
        co_return place;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AutoLocation] Could not resolve the position:" << error.what();
    }
    co_return std::nullopt;
}

// Built outside the coroutine: GCC 12 mishandles braced temporaries in them.
static LocationCheck locationCheckOf(LocationCheck::Outcome outcome, const QString& city = {}, const QString& country = {},
                              CityCoordinates position = {})
{
    LocationCheck check;
    check.outcome = outcome;
    // The change is filled for moved alone, which lets checkForLocationChange return it as it is:
    // unchanged and unavailable both come out as none.
    if (outcome == LocationCheck::Outcome::moved)
        check.change = DetectedLocationChange{city, country, position.latitude, position.longitude};
    return check;
}

QCoro::Task<std::optional<DetectedLocationChange>> AutoLocationRepository::checkForLocationChange()
{
    const LocationCheck check = co_await checkLocation();
    co_return check.change;
}

QCoro::Task<LocationCheck> AutoLocationRepository::checkLocation()
{
    using Outcome = LocationCheck::Outcome;
    Preferences& preferences = Preferences::instance();
    const std::optional<CityCoordinates> position = co_await _devicePosition();
    if (!position)
        co_return locationCheckOf(Outcome::unavailable);
    const std::optional<double> anchorLatitude = preferences.getDouble(QStringLiteral("auto_loc_last_lat"));
    const std::optional<double> anchorLongitude = preferences.getDouble(QStringLiteral("auto_loc_last_lng"));
    const std::optional<ResolvedDesktopPlace> place = co_await _resolve(*position);
    if (!place)
        co_return locationCheckOf(Outcome::unavailable);
    // Reached only once a position has resolved to a place, so a failed look leaves the earlier
    // check time standing. It is written for unchanged and moved alike.
    preferences.setInt(QStringLiteral("auto_loc_last_check_ms"), AppClock::nowMs());

    const std::optional<QString> storedCity = preferences.getString(QStringLiteral("user_city"));
    const std::optional<QString> storedCountry = preferences.getString(QStringLiteral("user_country"));
    // Letter case does not matter, but both names must be stored; with either one missing the
    // place counts as different.
    const bool samePlace = storedCity && storedCountry
        && storedCity->compare(place->city, Qt::CaseInsensitive) == 0
        && storedCountry->compare(place->country, Qt::CaseInsensitive) == 0;
    // NaN compares false, so an undefined distance is never near.
    const bool nearAnchor = anchorLatitude && anchorLongitude
        && _haversineKm(*anchorLatitude, *anchorLongitude, position->latitude, position->longitude) < kSamePlaceRadiusKm;
    // Both tests must hold: the same city name 33 km from the anchor is reported as moved, and so
    // is another city name 5 km from it.
    if (samePlace && nearAnchor)
        co_return locationCheckOf(Outcome::unchanged);
    co_return locationCheckOf(Outcome::moved, place->city, place->country, *position);
}

QCoro::Task<> AutoLocationRepository::applyLocationChange(DetectedLocationChange change)
{
    const CityCoordinates position{change.latitude, change.longitude};
    ChosenPlace place{change.city, change.country, position, position, std::nullopt, position, false, {}};
    if (isSriLankaCountry(change.country)) {
        // Asked before anything is written, so the place and its zone land together.
        try {
            const std::optional<qint64> zone = co_await fetchPrayerZone(change.city);
            place.prayerZone = zone;
        } catch (...) {
            // A zone lookup that fails in whatever way leaves the zone empty and does not stop the
            // place from being stored.
            place.prayerZone = std::nullopt;
        }
    } else {
        const QDate today = AppClock::today();
        // Outside Sri Lanka no zone is looked up; two days are listed for clearing instead, so on
        // 30 April these are 30 April and 1 May.
        place.cachedDaysToClear = {today, today.addDays(1)};
    }
    // Storing comes before the refresh, which works for the new place. If storing throws, the
    // refresh does not run.
    storeChosenPlace(Preferences::instance(), place);
    if (_platform.rescheduleWidgetUpdates)
        co_await _platform.rescheduleWidgetUpdates();
}
