#pragma once

#include "data/repositories/auto_location_repository.h"
#include "data/repositories/permission_repository.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CompassSensors;
class Haptics;

// The state of the qibla page: the bearing from the device position to the
// Kaaba, the compass heading that follows it, alignment and tilt.
class QiblaViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr double kaabaLatitude = 21.422487;
    static constexpr double kaabaLongitude = 39.826206;
    static constexpr qint64 readingSpacingMs = 100;
    static constexpr qint64 hapticSpacingMs = 500;
    static constexpr double alignmentToleranceDegrees = 5;
    static constexpr double uprightTiltDegrees = 45;
    // The position source needs a bound; a minute stands in for "no time limit".
    static constexpr qint64 positionTimeLimitMs = 60'000;
    // Without a device fix by then, the qibla is drawn from the user's stored place.
    static constexpr qint64 storedPlaceAfterMs = 3'000;

    // The place the user chose, by name, with its coordinates.
    struct StoredPlace {
        QString name;
        double latitude = 0;
        double longitude = 0;
    };

    enum class Phase { loading, failed, ready };

    struct Platform {
        std::shared_ptr<DevicePositionSource> position;
        std::shared_ptr<LocationPermissions> permissions;
        std::shared_ptr<CompassSensors> sensors;
        std::shared_ptr<Haptics> haptics;
        // Counts one use of the qibla; not awaited, its outcome is ignored.
        std::function<QCoro::Task<>()> countQiblaUse;
        // The user's stored place; none when no place with coordinates is stored.
        std::function<std::optional<StoredPlace>()> storedPlace;
        // Opens the desktop's location settings; empty where the desktop has none.
        std::function<void()> openLocationSettings;

        static Platform desktop();
    };

    explicit QiblaViewModel(Platform platform, QObject* parent = nullptr);
    ~QiblaViewModel() override;

    // Starts the tilt readings and the direction look-up; once per page.
    void start();

    Phase phase() const { return _phase; }
    double qiblaBearing() const { return _qiblaBearing; }
    double currentHeading() const { return _currentHeading; }
    // Qibla bearing minus heading, neither wrapped nor normalised; none before the first reading.
    std::optional<double> relativeAngle() const { return _relativeAngle; }
    // Without a compass the heading stays at north and the angle is the bearing itself.
    bool hasCompass() const { return _hasCompass; }
    bool isAppActive() const { return _appActive; }
    bool wasAligned() const { return _wasAligned; }
    double tiltAngle() const { return _tiltAngle; }
    bool prefersDigitalView() const { return _tiltAngle < uprightTiltDegrees; }
    // "From London's position" while the bearing comes from the stored place; empty for a device fix.
    QString positionSourceText() const;
    bool canOpenLocationSettings() const { return static_cast<bool>(_platform.openLocationSettings); }
    void openLocationSettings();

    void setAppActive(bool active);

    QCoro::Task<> _getQiblaDirectionStream();
    void _onCompassReading(double heading, bool hasHeading);
    void _onCompassError(const QString& error);
    void _onAcceleration(double x, double y, double z);
    // The haptic tap on the passage into alignment; answers whether it tapped.
    bool _checkAlignmentAndHaptic(double angle);

    static double _calculateBearing(double latitude, double longitude, double kaabaLatitude, double kaabaLongitude);
    // The angle modulo 360, less 360 above 180: in (-180, 180].
    static double normalisedOffset(double angle);
    static bool _isPointingToQibla(double angle);
    static QString _getCardinalDirection(double degrees);
    // "N 359°": the compass point, a blank and the whole degrees of the heading.
    static QString headingText(double heading);
    // The normalised offset with one decimal and "°" ("-12.3°").
    static QString offsetText(double angle);

private:
    void _fail(const QString& logLine);
    // Shows the qibla from `latitude`, `longitude`; `placeName` is empty for a device fix.
    void _showBearingFrom(double latitude, double longitude, const QString& placeName);
    // Falls back on the stored place; answers false when none is stored.
    bool _useStoredPlace();

    Platform _platform;
    Phase _phase = Phase::loading;
    bool _started = false;
    bool _hasCompass = true;
    bool _appActive = true;
    double _currentHeading = 0;
    double _qiblaBearing = 0;
    std::optional<double> _relativeAngle;
    std::optional<qint64> _lastReadingMs;
    bool _listening = false;
    bool _wasAligned = false;
    std::optional<qint64> _lastHapticMs;
    double _tiltAngle = 90;
    double _smoothedTilt = 90;
    QString _placeName;
    bool _hasDeviceFix = false;
    quint64 _storedPlaceTimer = 0;
    bool _countedUse = false;
};
