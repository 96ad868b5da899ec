#pragma once

#include "data/repositories/auto_location_repository.h"
#include "data/services/windows_account_service.h"
#include "data/services/windows_prayer_notification_service.h"
#include "domain/models/sign_in_provider.h"
#include "engine/change_notifier.h"
#include "platform/backend/backend_auth.h"
#include "ui/features/desktop/widgets/account_card.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TodayViewModel;

// The outside operations the Preferences page calls; tests replace them.
struct SettingsServices {
    std::function<QCoro::Task<bool>()> requestNotificationPermission;
    std::function<QCoro::Task<bool>()> requestLocationPermission;
    // The city dialog: true once a place was stored.
    std::function<QCoro::Task<bool>(QWidget* context)> chooseCity;
    // The calculation-method dialog: true once a method was stored.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context, QString city, QString country)> chooseMethod;
    std::function<QCoro::Task<LocationCheck>()> checkLocation;
    std::function<QCoro::Task<bool>(QWidget* context, DetectedLocationChange place)> confirmPlace;
    std::function<QCoro::Task<>(DetectedLocationChange place)> applyPlace;
    std::function<QCoro::Task<>(QWidget* context, DetectedLocationChange place)> chooseMethodForPlace;
    std::function<QCoro::Task<>()> sendTestAlert;
    // None when the host gives no answer.
    std::function<QCoro::Task<std::optional<bool>>()> launchAtLogin;
    std::function<QCoro::Task<>(bool enabled)> setLaunchAtLogin;
    // Ends the program through the host ("Quit Velunor").
    std::function<QCoro::Task<>()> quit;

    // The account: the current user's id and sign-out.
    WindowsAccountService account;
    // The signed-in user's e-mail; none when signed out.
    std::function<std::optional<QString>()> accountEmail;
    std::function<std::optional<DesktopProfile>()> currentProfile;
    std::function<QCoro::Task<std::optional<DesktopProfile>>()> refreshProfile;
    // Opens the provider's sign-in page in the browser: false when it could not.
    std::function<QCoro::Task<bool>(SignInProvider provider)> signIn;
    // Whether this install was given what a sign-in needs; unset counts as given.
    std::function<bool()> signInSetUp;
    // Calls `listener` at once with the latest auth state, then with every
    // change while `context` lives; without a backend it does nothing.
    std::function<void(QObject* context, std::function<void(const AuthState&)> listener)> onAuthStateChange;

    // The app's own: permissions, dialogs, notification service, host channel
    // and the backend's sign-in.
    static SettingsServices app();
};

// The stored settings the page shows.
struct SettingsValues {
    QString city;
    QString country;
    bool notificationsEnabled = false;
    QMap<QString, bool> reminders; // by preference key
    WindowsAlertSound alertSound = WindowsAlertSound::system;
    QMap<QString, bool> alerts; // by prayer name
    int method = 2;
    bool asrHanafi = false;
    QMap<QString, int> offsets; // by lower-case prayer name

    // Each key absent takes its default.
    static SettingsValues read();
    bool operator==(const SettingsValues&) const = default;
};

// The Preferences page's state and operations. Every operation checks after
// each wait that the page is still shown (`dispose` marks it gone).
class SettingsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    // The four reminder switches, in page order.
    static const QStringList& reminderKeys();
    static constexpr int maxOffset = 60;

    SettingsViewModel(TodayViewModel* today, SettingsServices services, QObject* parent = nullptr);

    // Dialogs open over this widget.
    void setContext(QWidget* context) { _context = context; }
    void dispose() { _disposed = true; }
    bool isShown() const { return !_disposed; }

    const SettingsValues& values() const { return _values; }
    const std::optional<bool>& launchAtLogin() const { return _launchAtLogin; }
    bool isBusy() const { return _busy; }
    const std::optional<QString>& statusText() const { return _statusText; }
    bool statusIsError() const { return _statusIsError; }
    bool isSriLanka() const { return _values.country == QStringLiteral("Sri Lanka"); }
    bool reminderOn(const QString& key) const { return _values.reminders.value(key, true); }
    bool alertOn(const QString& prayer) const { return _values.alerts.value(prayer, true); }
    int offset(const QString& prayer) const { return _values.offsets.value(prayer, 0); }

    QCoro::Task<> loadState();
    void status(const QString& message, bool isError = false);
    void fail(const QString& message, const QString& error);

    // Location and calculation.
    QCoro::Task<> changeLocationManually();
    QCoro::Task<> detectLocation();
    QCoro::Task<> changeMethod();
    QCoro::Task<> setHanafiAsr(bool hanafi);
    // Applied to the shown value at once, so quick presses never read a stale one.
    void nudge(const QString& prayer, int delta);

    // Alerts, reminders and sound.
    QCoro::Task<> toggleNotifications(bool enabled);
    QCoro::Task<> toggleReminder(QString key, bool value);
    QCoro::Task<> togglePrayerAlert(QString prayer, bool enabled);
    QCoro::Task<> changeAlertSound(WindowsAlertSound sound);
    QCoro::Task<> sendTestAlert();

    // Clock format and login item.
    QCoro::Task<> setUse24(bool use24);
    QCoro::Task<> setLaunchAtLogin(bool enabled);
    // "Quit Velunor": the host ends the program; a refusal is said on the page.
    QCoro::Task<> quit();

    // Account. The card asks the backend again on every build.
    AccountCardState accountCard() const;
    // Follows the auth state: every sign-in and sign-out is announced, and the
    // profile is refreshed once without announcement.
    void followAccount();
    QCoro::Task<> signIn(SignInProvider provider);
    QCoro::Task<> signOut();
    // Starts a profile refresh (the page is rebuilt when it lands); with
    // `announce`, says at once whether someone is signed in.
    void refreshAccount(bool announce = false);

    // Sent after every completed load of the stored settings.
    Q_SIGNAL void loaded();

private:
    // Stores a change, reschedules, and on a failed reschedule puts the old
    // stored value back and reschedules again, so the switch, the store and the
    // scheduled alerts agree. False when it failed.
    QCoro::Task<bool> _storeAndReschedule(std::function<void()> store, std::function<void()> restore,
                                          QString failureMessage);
    // A gated _storeAndReschedule that shows the change (`show`) only when it held.
    QCoro::Task<> _gatedChange(std::function<void()> store, std::function<void()> restore, QString failureMessage,
                               std::function<void()> show);
    // A gated call that ends in `done` or, when it throws, in `failure`.
    QCoro::Task<> _gatedCall(std::function<QCoro::Task<>()> call, QString done, QString failure);
    QCoro::Task<> _reloadAfterPlaceChange();
    QCoro::Task<> _refreshProfile(bool announce);
    void _onAuthState(const AuthState& state, bool replayed);
    bool _safeSignedIn() const;
    std::optional<QString> _safeEmail() const;
    void _setBusy(bool busy);
    void _reload();

    QPointer<TodayViewModel> _today;
    SettingsServices _services;
    QPointer<QWidget> _context;
    SettingsValues _values;
    std::optional<bool> _launchAtLogin;
    bool _busy = false;
    std::optional<QString> _statusText;
    bool _statusIsError = false;
    bool _disposed = false;
    // True while the auth stream hands over its latest state.
    bool _replayingAuth = false;
};
