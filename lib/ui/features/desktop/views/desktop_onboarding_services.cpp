#include "ui/features/desktop/views/desktop_onboarding_screen.h"

#include "app/service_locator.h"
#include "data/repositories/permission_repository.h"

#include <stdexcept>

// TEMPORARY until the place entry points are merged.
OnboardingServices OnboardingServices::app()
{
    OnboardingServices s;
    s.requestLocationPermission = [] { return sl.get<PermissionRepository>()->requestLocationPermission(); };
    s.requestNotificationPermission = [] { return sl.get<PermissionRepository>()->requestNotificationPermission(); };
    s.chooseCity = [](QWidget*) -> QCoro::Task<bool> { co_return false; };
    s.checkForLocationChange = []() -> QCoro::Task<Change> { co_return OnboardingServices::Change(); };
    s.confirmDetectedLocation = [](QWidget*, Change) -> QCoro::Task<bool> { co_return false; };
    s.applyLocationChange = [](Change) -> QCoro::Task<> { co_return; };
    s.chooseMethodForDetectedLocation = [](QWidget*, Change) -> QCoro::Task<> { co_return; };
    return s;
}
