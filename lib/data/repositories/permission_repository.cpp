/*
 * Answers whether the app holds its system permissions and asks for those that can be asked for.
 * PermissionRepository goes through the four members of its Platform; desktop() fills them for
 * this computer, where two small classes derive the answers from the notification server and the
 * position source. A permission the desktop lacks surfaces as a MissingPluginException, which the
 * checks turn into a log line and a fixed answer: true for alarms, false for the rest. No status
 * is cached, so it is read again at each call.
 */
#include "data/repositories/permission_repository.h"

#include "data/repositories/auto_location_repository.h"
#include "data/services/crash_reporter.h"
#include "data/services/notification_service.h"
#include "engine/app_clock.h"
#include "engine/completer.h"
#include "engine/guarded_zone.h"
#include "engine/method_exceptions.h"
#include "platform/notifications/freedesktop_notification_presenter.h"

#include <memory>

namespace {

using Permission = PermissionHandler::Permission;
using Status = PermissionHandler::Status;

// Used for the text of the exception below. The empty text after the switch covers a value outside
// the enum.
QString permissionName(Permission permission)
{
    switch (permission) {
    case Permission::location:
        return QStringLiteral("location");
    case Permission::ignoreBatteryOptimizations:
        return QStringLiteral("ignoreBatteryOptimizations");
    case Permission::notification:
        return QStringLiteral("notification");
    case Permission::scheduleExactAlarm:
        return QStringLiteral("scheduleExactAlarm");
    }
    return QString();
}

QString locationPermissionText(LocationPermissions::Permission permission)
{
    switch (permission) {
    case LocationPermissions::Permission::denied:
        return QStringLiteral("LocationPermission.denied");
    case LocationPermissions::Permission::deniedForever:
        return QStringLiteral("LocationPermission.deniedForever");
    case LocationPermissions::Permission::whileInUse:
        return QStringLiteral("LocationPermission.whileInUse");
    case LocationPermissions::Permission::always:
        return QStringLiteral("LocationPermission.always");
    case LocationPermissions::Permission::unableToDetermine:
        return QStringLiteral("LocationPermission.unableToDetermine");
    }
    return QString();
}

// Both desktop classes below ask this one function, so they agree on whether location is
// available.
bool positionSourceExists() { return DevicePositionSource::desktopSourceExists(); }

class DesktopPermissionHandler final : public PermissionHandler {
public:
    QCoro::Task<Status> status(Permission permission) override
    {
        switch (permission) {
        case Permission::notification: {
            FreedesktopNotificationPresenter presenter;
            co_return (co_await presenter.isAvailable()) ? Status::granted : Status::denied;
        }
        case Permission::location:
            co_return positionSourceExists() ? Status::granted : Status::denied;
        // Covers battery optimization and exact alarms. A throw inside a coroutine is stored in
        // the task, so it reaches the caller at co_await, inside the repository's try blocks.
        default:
            throw MissingPluginException(
                QStringLiteral("No implementation found for the %1 permission on this platform").arg(permissionName(permission)));
        }
    }

    // Nothing on this desktop asks the user: the answer is the current state.
    QCoro::Task<Status> request(Permission permission) override { co_return co_await status(permission); }

    QCoro::Task<bool> openAppSettings() override
    {
        throw MissingPluginException(QStringLiteral("No settings page for the app on this platform"));
        // Never reached, but it makes this function a coroutine: without it the exception would
        // leave the call itself instead of the awaited task.
        co_return false;
    }

    QCoro::Task<> openSettingsIntent(QString, QString) override { co_return; }
};

class DesktopLocationPermissions final : public LocationPermissions {
public:
    QCoro::Task<Permission> checkPermission() override
    {
        co_return positionSourceExists() ? Permission::whileInUse : Permission::denied;
    }
    QCoro::Task<Permission> requestPermission() override { co_return co_await checkPermission(); }
};

void logFailure(const char* line, const std::exception_ptr& error)
{
    CrashReporter::log(QString::fromUtf8(line) + GuardedZone::describe(error));
}

} // namespace

std::shared_ptr<PermissionHandler> PermissionHandler::desktop() { return std::make_shared<DesktopPermissionHandler>(); }

std::shared_ptr<LocationPermissions> LocationPermissions::desktop()
{
    return std::make_shared<DesktopLocationPermissions>();
}

PermissionRepository::Platform PermissionRepository::Platform::desktop()
{
    return Platform { PermissionHandler::desktop(), LocationPermissions::desktop(),
        [] { return NotificationService::requestMacOSPermissions(); },
        [] { return NotificationService::requestExactAlarms(); } };
}

// handler and location must not be null, as they are dereferenced without a check. An empty
// requestNotificationPermission throws std::bad_function_call, which is caught and answered with
// false.
PermissionRepository::PermissionRepository(Platform platform)
    : _platform(std::move(platform))
{
}

// Only granted counts: limited and provisional answer false just as denied does. Errors pass
// through, so each caller chooses its own answer for them.
QCoro::Task<bool> PermissionRepository::_isGranted(Permission permission)
{
    co_return (co_await _platform.handler->status(permission)) == Status::granted;
}

// The checks run one after another in the order of the answer, and each catches its own errors, so
// one failure does not cut the list short. On the desktop platform with a notification server but
// no position source, the answers are location false, battery false, autostart false, notification
// true, alarm true.
QCoro::Task<std::vector<std::pair<QString, bool>>> PermissionRepository::checkAllPermissions()
{
    std::vector<std::pair<QString, bool>> answers;
    answers.emplace_back(QStringLiteral("location"), co_await _checkLocationPermission());
    answers.emplace_back(QStringLiteral("battery_optimization"), co_await _checkBatteryOptimizationPermission());
    answers.emplace_back(QStringLiteral("background_autostart"), co_await _checkBackgroundAutostartPermission());
    answers.emplace_back(QStringLiteral("notification"), co_await _checkNotificationPermission());
    answers.emplace_back(QStringLiteral("alarm"), co_await _checkAlarmPermission());
    co_return answers;
}

QCoro::Task<bool> PermissionRepository::_checkLocationPermission()
{
    try {
        co_return co_await _isGranted(Permission::location);
    } catch (...) {
        logFailure("Error checking location permission: ", std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> PermissionRepository::_checkBatteryOptimizationPermission()
{
    try {
        co_return co_await _isGranted(Permission::ignoreBatteryOptimizations);
    } catch (...) {
        logFailure("Error checking battery optimization permission: ", std::current_exception());
        co_return false;
    }
}

// There is no separate status for autostart: the answer is the battery one. A failed status call
// is already logged and turned into false there, so its log line names battery optimization.
QCoro::Task<bool> PermissionRepository::_checkBackgroundAutostartPermission()
{
    try {
        co_return co_await _checkBatteryOptimizationPermission();
    } catch (...) {
        logFailure("Error checking background autostart permission: ", std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> PermissionRepository::_checkNotificationPermission()
{
    try {
        co_return co_await _isGranted(Permission::notification);
    } catch (...) {
        logFailure("Error checking notification permission: ", std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> PermissionRepository::_checkAlarmPermission()
{
    try {
        co_return co_await _isGranted(Permission::scheduleExactAlarm);
    } catch (...) {
        logFailure("Error checking alarm permission: ", std::current_exception());
        co_return true;
    }
}

QCoro::Task<bool> PermissionRepository::requestNotificationPermission()
{
    try {
        co_return co_await _platform.requestNotificationPermission();
    } catch (...) {
        logFailure("Error requesting notification permission: ", std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> PermissionRepository::requestLocationPermission()
{
    try {
        using Location = LocationPermissions::Permission;
        Location permission = co_await _platform.location->checkPermission();
        // Denied for good is not asked again: the system would not show the prompt.
        if (permission == Location::denied)
            permission = co_await _platform.location->requestPermission();
        CrashReporter::log(QStringLiteral("📍 Desktop location permission result: ") + locationPermissionText(permission));
        // While-in-use is enough; denied, deniedForever and unableToDetermine all answer false.
        co_return permission == Location::always || permission == Location::whileInUse;
    } catch (...) {
        logFailure("Error requesting location permission: ", std::current_exception());
        co_return false;
    }
}

// Raises no prompt: it reads the battery status, logs it and reports it. Asking the user is left
// to requestBatteryOptimizationPermission.
QCoro::Task<bool> PermissionRepository::requestBackgroundAutostartPermission()
{
    try {
        if (co_await _isGranted(Permission::ignoreBatteryOptimizations)) {
            CrashReporter::log(QStringLiteral("✅ Battery optimization disabled - autostart should work"));
            co_return true;
        }
        CrashReporter::log(QStringLiteral("⚠️ Battery optimization not disabled - autostart may not work"));
        co_return false;
    } catch (...) {
        logFailure("Error requesting background autostart permission: ", std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> PermissionRepository::requestBatteryOptimizationPermission()
{
    try {
        if (co_await _isGranted(Permission::ignoreBatteryOptimizations))
            co_return true;
        // The answer to the request decides; the status is not read again as it is for alarms.
        co_return (co_await _platform.handler->request(Permission::ignoreBatteryOptimizations)) == Status::granted;
    } catch (...) {
        logFailure("Error requesting battery optimization permission: ", std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> PermissionRepository::requestAlarmPermission()
{
    // C++ forbids co_await inside a catch handler, so the exception is kept here and the settings
    // page is opened after the block.
    std::exception_ptr failure;
    try {
        if (co_await _isGranted(Permission::scheduleExactAlarm)) {
            CrashReporter::log(QStringLiteral("✅ Exact Alarm permission already granted."));
            co_return true;
        }
        co_await _platform.requestExactAlarms();
        // The request gives no result, so the status read after this pause is what shows whether
        // it worked.
        co_await AppClock::delay(500);
        if (co_await _isGranted(Permission::scheduleExactAlarm))
            co_return true;
        CrashReporter::log(QStringLiteral("⚠️ Permission missing. Opening Alarms & Reminders settings..."));
        co_await _platform.handler->openSettingsIntent(
            QStringLiteral("android.settings.REQUEST_SCHEDULE_EXACT_ALARM"), QStringLiteral("package:com.quillmark.velunor"));
        // Answers false without reading the status again, whatever the user does on that page; a
        // later check sees the change.
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("Error requesting alarm permission: ", failure);
    // Stands outside the try, so an error here reaches the caller. On the desktop platform that
    // happens: the first status call throws, and then openAppSettings throws as well.
    co_await _platform.handler->openAppSettings();
    co_return false;
}

// The facility's yes or no is dropped; the caller learns only of an exception.
QCoro::Task<> PermissionRepository::openAppSettings() { co_await _platform.handler->openAppSettings(); }

// A fixed yes; the platform is not asked.
QCoro::Task<bool> PermissionRepository::checkBackgroundRefreshPermission() { co_return true; }
