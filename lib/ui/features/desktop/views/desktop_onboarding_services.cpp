/*
 * Fills the onboarding callbacks with the app's repositories and dialogs, and looks each
 * repository up only when its callback runs, so building the struct asks the service locator for
 * nothing.
 */
#include "ui/features/desktop/views/desktop_onboarding_screen.h"

#include "app/service_locator.h"
#include "data/repositories/auto_location_repository.h"
#include "data/repositories/permission_repository.h"
#include "screens/city_selection_screen.h"
#include "ui/features/desktop/views/detected_location_confirmation.h"

OnboardingServices OnboardingServices::app()
{
    OnboardingServices s;
    s.requestLocationPermission = [] { return sl.get<PermissionRepository>()->requestLocationPermission(); };
    s.requestNotificationPermission = [] { return sl.get<PermissionRepository>()->requestNotificationPermission(); };
    s.chooseCity = [](QWidget* context) { return showCitySelectionDialog(context); };
    s.checkForLocationChange = []() -> QCoro::Task<Change> {
        const std::optional<DetectedLocationChange> change =
            co_await sl.get<AutoLocationRepository>()->checkForLocationChange();
        // An empty pointer stands for "no change"; the three callbacks below dereference their
        // Change, so it must not reach them.
        if (!change)
            co_return Change();
        co_return std::make_shared<const DetectedLocationChange>(*change);
    };
    // The leading :: reaches the free function; without it the name would mean the member being
    // assigned.
    s.confirmDetectedLocation = [](QWidget* context, Change change) { return ::confirmDetectedLocation(context, *change); };
    s.applyLocationChange = [](Change change) { return sl.get<AutoLocationRepository>()->applyLocationChange(*change); };
    s.chooseMethodForDetectedLocation = [](QWidget* context, Change change) {
        return ::chooseMethodForDetectedLocation(context, *change);
    };
    return s;
}
