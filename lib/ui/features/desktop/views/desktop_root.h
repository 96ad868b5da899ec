#pragma once

#include "ui/features/desktop/views/desktop_onboarding_screen.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DesktopShell;
class TodayViewModel;

// The desktop app's home: decides once per run, from the stored place, between
// first-run onboarding and the sidebar shell; a splash shows until it knows.
class DesktopRoot final : public QWidget {
    Q_OBJECT
public:
    // Answers whether a place is stored; the app's reads the preference store.
    using PlaceCheck = std::function<QCoro::Task<bool>()>;

    explicit DesktopRoot(TodayViewModel* viewModel, QWidget* parent = nullptr, PlaceCheck placeCheck = {},
        std::optional<OnboardingServices> onboardingServices = std::nullopt);

    // None until the store has answered.
    const std::optional<bool>& isSetUp() const { return _setUp; }
    QWidget* splash() const { return _splash; }
    DesktopOnboardingScreen* onboarding() const { return _onboarding; }
    DesktopShell* shell() const { return _shell; }

    // Both `user_city` and `user_country` are present and not blank.
    static bool placeIsStored();

private:
    QCoro::Task<> _decide(PlaceCheck placeCheck);
    void _show();

    QPointer<TodayViewModel> _viewModel;
    std::optional<OnboardingServices> _onboardingServices;
    std::optional<bool> _setUp;
    QWidget* _splash = nullptr;
    QPointer<DesktopOnboardingScreen> _onboarding;
    DesktopShell* _shell = nullptr;
};
