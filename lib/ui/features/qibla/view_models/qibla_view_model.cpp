/*
 * Works out the direction to the Kaaba and turns it into a dial angle, with a haptic tap on
 * alignment. start() runs the sensors and a coroutine that seeks a device position, with the
 * stored place as fallback. Both sources end in _showBearingFrom, which sets the bearing and, if
 * there is a compass, lets its readings through; until then they are dropped. Each accepted
 * reading updates the relative angle, checks the alignment and notifies the listeners.
 */
#include "ui/features/qibla/view_models/qibla_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/stored_user_place.h"
#include "data/services/crash_reporter.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/compass/compass_sensors.h"
#include "platform/haptics/haptics.h"
#include "platform/preferences/preferences.h"

#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <numbers>
#include <utility>

namespace {

std::optional<QiblaViewModel::StoredPlace> desktopStoredPlace()
{
    const std::optional<StoredUserPlace> stored = readStoredUserPlace(Preferences::instance());
    if (!stored)
        return std::nullopt;
    QiblaViewModel::StoredPlace place;
    place.name = stored->city;
    place.latitude = stored->coordinates.latitude;
    place.longitude = stored->coordinates.longitude;
    return place;
}

// GNOME's settings have a location page; other desktops offer none we can name.
std::function<void()> desktopLocationSettings()
{
    // Looked up once, when the platform is built. Without the program the returned function is
    // empty, so it must be tested before a call.
    const QString settings = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (settings.isEmpty())
        return {};
    return [settings] {
        if (!QProcess::startDetached(settings, {QStringLiteral("location")}))
            CrashReporter::log(QStringLiteral("Could not open the location settings."));
    };
}

} // namespace

QiblaViewModel::Platform QiblaViewModel::Platform::desktop()
{
    // Filled by position, so the order must match the struct's members. The repository is looked
    // up inside the lambda, when a use is counted and not when the platform is built.
    Platform platform{DevicePositionSource::desktop(), LocationPermissions::desktop(),
        CompassSensors::desktop(), Haptics::desktop(), [] { return sl.get<ActivityTrackerRepository>()->incrementQiblaUsed(); },
        {}, {}};
    platform.storedPlace = &desktopStoredPlace;
    platform.openLocationSettings = desktopLocationSettings();
    return platform;
}

QiblaViewModel::QiblaViewModel(Platform platform, QObject* parent)
    : ChangeNotifier(parent)
    , _platform(std::move(platform))
{
    CompassSensors* sensors = _platform.sensors.get();
    connect(sensors, &CompassSensors::compassRead, this, &QiblaViewModel::_onCompassReading);
    connect(sensors, &CompassSensors::compassFailed, this, &QiblaViewModel::_onCompassError);
    connect(sensors, &CompassSensors::accelerationRead, this, &QiblaViewModel::_onAcceleration);
}

QiblaViewModel::~QiblaViewModel()
{
    // Stops the sensors only if this object started them, which keeps the two calls paired.
    if (_started)
        _platform.sensors->stop();
}

void QiblaViewModel::start()
{
    // A second call would start the sensors again and run a second position request beside the
    // first.
    if (_started)
        return;
    _started = true;
    _platform.sensors->start();
    detached(_getQiblaDirectionStream(), QStringLiteral("qibla direction"));
}

void QiblaViewModel::setAppActive(bool active) { _appActive = active; }

void QiblaViewModel::_fail(const QString& logLine)
{
    CrashReporter::log(logLine);
    _phase = Phase::failed;
    notifyListeners();
}

QCoro::Task<> QiblaViewModel::_getQiblaDirectionStream()
{
    using Permission = LocationPermissions::Permission;
    // The view model can be destroyed while the coroutine is suspended, so self is checked after
    // each wait before a member is touched. The two shared pointers keep the services alive for as
    // long as the coroutine uses them.
    const QPointer<QiblaViewModel> self(this);
    const std::shared_ptr<LocationPermissions> permissions = _platform.permissions;
    const std::shared_ptr<DevicePositionSource> position = _platform.position;
    // Skipped while a timer is pending or a place is already shown, so the rerun after a granted
    // request does not stack a second one.
    if (!_storedPlaceTimer && !_hasDeviceFix && _placeName.isEmpty()) {
        // Many desktops never give a fix; the stored place stands in after a short wait.
        _storedPlaceTimer = AppClock::singleShot(storedPlaceAfterMs, this, [this] {
            // This timer has fired, so its id is cleared before _useStoredPlace could try to
            // cancel it.
            _storedPlaceTimer = 0;
            if (!_hasDeviceFix && _placeName.isEmpty())
                _useStoredPlace();
        });
    }
    std::optional<CityCoordinates> here;
    try {
        Permission permission = co_await permissions->checkPermission();
        if (!self)
            co_return;
        if (permission != Permission::whileInUse && permission != Permission::always) {
            const Permission answered = co_await permissions->requestPermission();
            permission = answered;
            if (!self)
                co_return;
            if (permission != Permission::whileInUse && permission != Permission::always) {
                // A refusal is a failure only if the timer has not already put up the stored place
                // and there is none to use now.
                if (_placeName.isEmpty() && !_useStoredPlace())
                    _fail(QStringLiteral("Location permission denied."));
                co_return;
            }
            // Granted at the request: a fresh run looks the permission up again.
            co_await _getQiblaDirectionStream();
            co_return;
        }
        const std::optional<CityCoordinates> read = co_await position->currentPosition(positionTimeLimitMs);
        here = read;
        // Thrown into the catch below, so a missing position and an error from the service share
        // one fallback.
        if (!here)
            throw std::runtime_error("no position came from the position service");
    } catch (const std::exception& error) {
        // A stored place already on the dial stays there when the position fails.
        if (self && _placeName.isEmpty() && !_useStoredPlace())
            _fail(QStringLiteral("Error getting location: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self)
        co_return;
    // A device fix wins even if it comes after the stored place was shown: the bearing is computed
    // again, and the empty name marks it as the device's own.
    _hasDeviceFix = true;
    if (_storedPlaceTimer)
        AppClock::cancel(std::exchange(_storedPlaceTimer, 0));
    _showBearingFrom(here->latitude, here->longitude, QString());
}

bool QiblaViewModel::_useStoredPlace()
{
    // Returns false both without a supplier and without a saved place, and leaves it to the caller
    // whether that is a failure.
    const std::optional<StoredPlace> place = _platform.storedPlace ? _platform.storedPlace() : std::nullopt;
    if (!place)
        return false;
    if (_storedPlaceTimer)
        AppClock::cancel(std::exchange(_storedPlaceTimer, 0));
    CrashReporter::log(QStringLiteral("No device position for the qibla: using the stored place."));
    _showBearingFrom(place->latitude, place->longitude, place->name);
    return true;
}

void QiblaViewModel::_showBearingFrom(double latitude, double longitude, const QString& placeName)
{
    _placeName = placeName;
    _qiblaBearing = _calculateBearing(latitude, longitude, kaabaLatitude, kaabaLongitude);
    // This method can run twice, for the stored place and then for a late fix, but the use is
    // counted once per view model.
    if (_platform.countQiblaUse && !std::exchange(_countedUse, true))
        detached(_platform.countQiblaUse(), QStringLiteral("qibla use count"));
    // Forgetting the last reading lets the next one through without the spacing, so the new
    // bearing shows at once.
    _lastReadingMs.reset();
    _hasCompass = _platform.sensors->hasCompass();
    if (!_hasCompass) {
        // No compass: the dial stays at north and shows the bearing from there.
        _relativeAngle = _qiblaBearing;
        _phase = Phase::ready;
        _checkAlignmentAndHaptic(*_relativeAngle);
        notifyListeners();
        return;
    }
    // The phase is left alone here; the first accepted reading makes it ready.
    _listening = true;
    notifyListeners();
}

QString QiblaViewModel::positionSourceText() const
{
    if (_placeName.isEmpty())
        return QString();
    return QStringLiteral("From %1's position").arg(_placeName);
}

void QiblaViewModel::openLocationSettings()
{
    if (_platform.openLocationSettings)
        _platform.openLocationSettings();
}

void QiblaViewModel::_onCompassReading(double heading, bool hasHeading)
{
    if (!_listening || !_appActive || !hasHeading)
        return;
    const qint64 now = AppClock::nowMs();
    // Readings that come too soon are dropped, not queued.
    if (_lastReadingMs && now - *_lastReadingMs < readingSpacingMs)
        return;
    _lastReadingMs = now;
    _currentHeading = heading;
    // Left unwrapped: bearing 10 and heading 350 give -340, which normalisedOffset turns into 20.
    _relativeAngle = _qiblaBearing - heading;
    _phase = Phase::ready;
    _checkAlignmentAndHaptic(*_relativeAngle);
    notifyListeners();
}

void QiblaViewModel::_onCompassError(const QString&)
{
    if (!_listening)
        return;
    // Not final: listening goes on, and the next accepted reading sets the phase back to ready.
    _phase = Phase::failed;
    notifyListeners();
}

void QiblaViewModel::_onAcceleration(double, double y, double z)
{
    // Gives 0 when gravity lies along y and 90 when it lies along z; the absolute values make the
    // sign of either axis irrelevant.
    const double tilt = std::atan2(std::abs(z), std::abs(y)) * 180 / std::numbers::pi;
    // Damps jitter by moving 30% of the way to each new sample: from 60, a sample of 90 gives 69.
    _smoothedTilt = 0.7 * _smoothedTilt + 0.3 * tilt;
    _tiltAngle = _smoothedTilt;
    if (_relativeAngle && _phase == Phase::ready)
        _checkAlignmentAndHaptic(*_relativeAngle);
    notifyListeners();
}

bool QiblaViewModel::_checkAlignmentAndHaptic(double angle)
{
    const bool aligned = _isPointingToQibla(angle);
    const qint64 now = AppClock::nowMs();
    bool tapped = false;
    // Taps on entering alignment, not while it lasts, and the spacing keeps a hand trembling at
    // the edge from tapping repeatedly.
    if (aligned && !_wasAligned && (!_lastHapticMs || now - *_lastHapticMs > hapticSpacingMs)) {
        _platform.haptics->mediumImpact();
        _lastHapticMs = now;
        tapped = true;
    }
    // Updated even when the spacing held the tap back, so that tap is not made up later while the
    // dial stays aligned.
    _wasAligned = aligned;
    return tapped;
}

// Initial great-circle bearing (the forward azimuth).
double QiblaViewModel::_calculateBearing(double latitude, double longitude, double targetLatitude,
                                         double targetLongitude)
{
    constexpr double toRadians = std::numbers::pi / 180;
    const double phi1 = latitude * toRadians;
    const double phi2 = targetLatitude * toRadians;
    const double deltaLambda = targetLongitude * toRadians - longitude * toRadians;
    const double y = std::sin(deltaLambda) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(deltaLambda);
    // atan2 gives -180 to 180, and the shift by 360 with the remainder maps that to 0 up to 360,
    // so -90 becomes 270. From 0, 0 to a point on the equator at 90 east, y is 1 and x is 0, which
    // gives 90.
    return std::fmod(std::atan2(y, x) * 180 / std::numbers::pi + 360, 360);
}

double QiblaViewModel::normalisedOffset(double angle)
{
    double wrapped = std::fmod(angle, 360);
    if (wrapped < 0)
        wrapped += 360;
    // The result is above -180 and at most 180, the shorter way round: 350 becomes -10, and -190
    // is first raised to 170.
    return wrapped > 180 ? wrapped - 360 : wrapped;
}

bool QiblaViewModel::_isPointingToQibla(double angle)
{
    // A NaN compares false, so it never counts as aligned.
    return std::abs(normalisedOffset(angle)) <= alignmentToleranceDegrees;
}

QString QiblaViewModel::_getCardinalDirection(double degrees)
{
    static const char* const points[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    double d = std::fmod(degrees, 360);
    if (d < 0)
        d += 360;
    // Adding half a sector centres each 45 degree sector on its point, and the remainder closes
    // the circle: 350 gives 372.5 / 45, floored to 8, which wraps to 0, north.
    const int sector = static_cast<int>(std::floor((d + 22.5) / 45)) % 8;
    return QString::fromLatin1(points[sector]);
}

QString QiblaViewModel::headingText(double heading)
{
    // Cuts the fraction instead of rounding, so 359.9 reads "N 359°" and never 360.
    const int whole = static_cast<int>(std::trunc(std::abs(heading)));
    return _getCardinalDirection(heading) + QLatin1Char(' ') + QString::number(whole) + QStringLiteral("°");
}

QString QiblaViewModel::offsetText(double angle)
{
    // The sign tells the side: 350 reads "-10.0°".
    return QString::number(normalisedOffset(angle), 'f', 1) + QStringLiteral("°");
}
