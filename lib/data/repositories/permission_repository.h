#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The operating system's general permission facility.
class PermissionHandler {
public:
    enum class Permission { location, ignoreBatteryOptimizations, notification, scheduleExactAlarm };
    enum class Status { denied, granted, restricted, limited, permanentlyDenied, provisional };

    virtual ~PermissionHandler() = default;
    virtual QCoro::Task<Status> status(Permission permission) = 0;
    virtual QCoro::Task<Status> request(Permission permission) = 0;
    // The app's page in the system settings.
    virtual QCoro::Task<bool> openAppSettings() = 0;
    // A system settings page named by an intent action; platforms without intents ignore it.
    virtual QCoro::Task<> openSettingsIntent(QString action, QString data) = 0;

    // This desktop: notifications are granted while a notification server owns
    // org.freedesktop.Notifications on the session bus, location while a position
    // source exists; everything else fails as a platform without it.
    static std::shared_ptr<PermissionHandler> desktop();
};

// The location services' own permission.
class LocationPermissions {
public:
    enum class Permission { denied, deniedForever, whileInUse, always, unableToDetermine };

    virtual ~LocationPermissions() = default;
    virtual QCoro::Task<Permission> checkPermission() = 0;
    virtual QCoro::Task<Permission> requestPermission() = 0;

    // This desktop: while-in-use when a position source exists, else denied.
    static std::shared_ptr<LocationPermissions> desktop();
};

// The one place where screens check and request operating-system permissions.
// Every operation but openAppSettings answers yes or no and never throws: a
// failure becomes a breadcrumb line and the answer its table gives.
class PermissionRepository {
public:
    struct Platform {
        std::shared_ptr<PermissionHandler> handler;
        std::shared_ptr<LocationPermissions> location;
        // The notification service's permission request (alert, badge, sound).
        std::function<QCoro::Task<bool>()> requestNotificationPermission;
        // The notification service's exact-alarm request (phones only).
        std::function<QCoro::Task<>()> requestExactAlarms;

        static Platform desktop();
    };

    explicit PermissionRepository(Platform platform = Platform::desktop());

    // "location", "battery_optimization", "background_autostart", "notification", "alarm", in that order.
    QCoro::Task<std::vector<std::pair<QString, bool>>> checkAllPermissions();

    QCoro::Task<bool> _checkLocationPermission();
    QCoro::Task<bool> _checkBatteryOptimizationPermission();
    QCoro::Task<bool> _checkBackgroundAutostartPermission();
    QCoro::Task<bool> _checkNotificationPermission();
    // True on error, so a platform without exact alarms never shows it missing.
    QCoro::Task<bool> _checkAlarmPermission();

    QCoro::Task<bool> requestNotificationPermission();
    QCoro::Task<bool> requestLocationPermission();
    QCoro::Task<bool> requestBackgroundAutostartPermission();
    QCoro::Task<bool> requestBatteryOptimizationPermission();
    // Fails only when opening the app's settings after an error fails too.
    QCoro::Task<bool> requestAlarmPermission();
    // Lets the facility's error reach the caller.
    QCoro::Task<> openAppSettings();
    QCoro::Task<bool> checkBackgroundRefreshPermission();

private:
    QCoro::Task<bool> _isGranted(PermissionHandler::Permission permission);

    Platform _platform;
};
