#include "ui/features/desktop/view_models/settings_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/permission_repository.h"
#include "data/services/notification_service.h"
#include "ui/features/desktop/services/menubar_channel.h"

SettingsServices SettingsServices::app()
{
    SettingsServices s;
    s.requestNotificationPermission = []() -> QCoro::Task<bool> {
        const auto permissions = sl.get<PermissionRepository>();
        const bool granted = co_await permissions->requestNotificationPermission();
        co_return granted;
    };
    s.requestLocationPermission = []() -> QCoro::Task<bool> {
        const auto permissions = sl.get<PermissionRepository>();
        const bool granted = co_await permissions->requestLocationPermission();
        co_return granted;
    };
    // The place dialogs and location detection come with the place screens.
    s.chooseCity = [](QWidget*) -> QCoro::Task<bool> { co_return false; };
    s.chooseMethod = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; };
    s.checkLocation = []() -> QCoro::Task<LocationCheck> { co_return LocationCheck{}; };
    s.confirmPlace = [](QWidget*, LocationCheck) -> QCoro::Task<bool> { co_return false; };
    s.applyPlace = [](LocationCheck) -> QCoro::Task<> { co_return; };
    s.chooseMethodForPlace = [](QWidget*, LocationCheck) -> QCoro::Task<> { co_return; };
    s.sendTestAlert = &NotificationService::showMacTestAlert;
    s.launchAtLogin = &MenubarChannel::launchAtLogin;
    s.setLaunchAtLogin = &MenubarChannel::setLaunchAtLogin;
    return s;
}
