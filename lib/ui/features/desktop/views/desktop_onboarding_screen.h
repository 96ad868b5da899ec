#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class TodayViewModel;
struct DetectedLocationChange;

// What first-run onboarding calls; `app` wires the app's services, tests give doubles.
struct OnboardingServices {
    using Change = std::shared_ptr<const DetectedLocationChange>;

    std::function<QCoro::Task<bool>()> requestLocationPermission;
    std::function<QCoro::Task<bool>()> requestNotificationPermission;
    // The city dialog; true when a place was stored (and a method chosen).
    std::function<QCoro::Task<bool>(QWidget* context)> chooseCity;
    // A detected place that differs from the stored one, or none.
    std::function<QCoro::Task<Change>()> checkForLocationChange;
    std::function<QCoro::Task<bool>(QWidget* context, Change change)> confirmDetectedLocation;
    std::function<QCoro::Task<>(Change change)> applyLocationChange;
    std::function<QCoro::Task<>(QWidget* context, Change change)> chooseMethodForDetectedLocation;

    static OnboardingServices app();
};

// First run: choose or detect the place, then two small choices; "Open Velunor"
// hands over to the shell.
class DesktopOnboardingScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 900;

    DesktopOnboardingScreen(TodayViewModel* viewModel, std::function<void()> onDone,
        OnboardingServices services = OnboardingServices::app(), QWidget* parent = nullptr);

    bool isBusy() const { return _busy; }
    const std::optional<QString>& message() const { return _message; }
    bool isSetupStep() const { return _setupStep; }
    bool notificationsOn() const { return _notificationsOn; }
    const std::optional<bool>& launchAtLogin() const { return _launchAtLogin; }
    bool isWide() const { return _wide; }

    // The actions of the two steps, as the controls run them.
    QCoro::Task<> chooseCity();
    QCoro::Task<> useMyLocation();
    QCoro::Task<> finish();
    QCoro::Task<> setNotifications(bool value);
    QCoro::Task<> setLaunchAtLogin(bool value);

    // The location step's failure sentences.
    static QString locationOffMessage();
    static QString cityUnknownMessage();
    static QString detectionFailedMessage();
    static QString notificationsOffMessage();
    static QString notificationsFailedMessage();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _rebuild();
    QWidget* _locationStep(bool wide);
    QWidget* _setup(bool wide);
    QWidget* _header();
    QWidget* _messageLabel();

    QPointer<TodayViewModel> _viewModel;
    std::function<void()> _onDone;
    OnboardingServices _services;
    bool _busy = false;
    std::optional<QString> _message;
    bool _setupStep = false;
    bool _notificationsOn = false;
    std::optional<bool> _launchAtLogin;
    bool _wide = false;
    QScrollArea* _scroll;
    QWidget* _content = nullptr;
};
