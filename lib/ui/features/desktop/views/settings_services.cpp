#include "ui/features/desktop/view_models/settings_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/permission_repository.h"
#include "data/services/notification_service.h"
#include "screens/calculation_method_selection_screen.h"
#include "screens/city_selection_screen.h"
#include "ui/features/desktop/views/detected_location_confirmation.h"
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
    s.chooseCity = &showCitySelectionDialog;
    s.chooseMethod = &showCalculationMethodDialog;
    s.checkLocation = []() -> QCoro::Task<LocationCheck> {
        const auto repository = sl.get<AutoLocationRepository>();
        const LocationCheck check = co_await repository->checkLocation();
        co_return check;
    };
    s.confirmPlace = &confirmDetectedLocation;
    s.applyPlace = [](DetectedLocationChange place) -> QCoro::Task<> {
        const auto repository = sl.get<AutoLocationRepository>();
        co_await repository->applyLocationChange(std::move(place));
    };
    s.chooseMethodForPlace = &chooseMethodForDetectedLocation;
    s.sendTestAlert = &NotificationService::showMacTestAlert;
    s.launchAtLogin = &MenubarChannel::launchAtLogin;
    s.setLaunchAtLogin = &MenubarChannel::setLaunchAtLogin;
    return s;
}
