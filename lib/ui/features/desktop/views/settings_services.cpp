/*
 * Fills the table of callables through which the settings view model reaches permissions, dialogs,
 * location, the menu bar and accounts. Entries are either direct function addresses or small
 * lambdas that look their service up when called, so building the table itself touches no
 * repository or backend.
 */
#include "ui/features/desktop/view_models/settings_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/permission_repository.h"
#include "data/services/auth_service.h"
#include "data/services/notification_service.h"
#include "screens/calculation_method_selection_screen.h"
#include "screens/city_selection_screen.h"
#include "platform/backend/backend_client.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "ui/features/desktop/views/detected_location_confirmation.h"

SettingsServices SettingsServices::app()
{
    SettingsServices s;
    // The lookup sits inside the coroutine, so the repository must be registered when permission
    // is asked for, not when the table is made. The lambda captures nothing; its locals live in
    // the coroutine frame and survive the wait.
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
    // Taken by value, so the place is kept in the coroutine frame and the caller's own object may
    // go away during the wait.
    s.applyPlace = [](DetectedLocationChange place) -> QCoro::Task<> {
        const auto repository = sl.get<AutoLocationRepository>();
        co_await repository->applyLocationChange(std::move(place));
    };
    s.chooseMethodForPlace = &chooseMethodForDetectedLocation;
    s.sendTestAlert = &NotificationService::showMacTestAlert;
    s.launchAtLogin = &MenubarChannel::launchAtLogin;
    s.setLaunchAtLogin = &MenubarChannel::setLaunchAtLogin;
    s.quit = &MenubarChannel::quit;
    // `account` is built with the backend's current user id and sign-out.
    s.accountEmail = []() -> std::optional<QString> {
        // An uninitialised backend and a signed-out user both give no email, so callers cannot
        // tell the two apart.
        if (!BackendClient::isInitialized())
            return std::nullopt;
        const std::optional<AuthUser> user = BackendClient::instance().auth().currentUser();
        return user ? user->email : std::nullopt;
    };
    s.currentProfile = &DesktopProfile::current;
    s.refreshProfile = &DesktopProfile::refresh;
    s.signIn = &AuthService::signIn;
    s.signInSetUp = &AuthService::isSetUp;
    s.onAuthStateChange = [](QObject* context, std::function<void(const AuthState&)> listener) {
        // Without a backend nothing is registered and the listener is simply dropped.
        if (BackendClient::isInitialized())
            BackendClient::instance().auth().onAuthStateChange(context, std::move(listener));
    };
    return s;
}
