/*
 * Holds the state behind the Preferences page and carries out its operations: reading stored
 * settings, changing place, method, prayer offsets and alerts, and following the account. A
 * snapshot of the store is read into `_values`, the page draws from that, and an operation writes
 * the store first and the snapshot after. Changes that affect prayer times end by reloading the
 * Today model, and alert changes by having it reschedule notifications. Since the model can be
 * closed or deleted during a wait, a coroutine holds a guarded pointer to it and tests that before
 * touching members. Outside work goes through the injected services, and outcomes reach the user
 * as one status line.
 */
#include "ui/features/desktop/view_models/settings_view_model.h"

#include "data/repositories/prayer_times_repository.h"
#include "data/services/app_log.h"
#include "domain/models/prayer_names.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/view_models/today_view_model.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Shared by the read and the switch, so both use one key.
const QString kNotificationsKey = QStringLiteral("notifications_enabled");

// Takes an exception_ptr so that handlers catching everything can describe errors not derived from
// std::exception too.
QString settingsErrorText(const std::exception_ptr& error) { return GuardedZone::describe(error); }

} // namespace

// The list also drives `SettingsValues::read`, so a key added here is loaded without further code
// there.
const QStringList& SettingsViewModel::reminderKeys()
{
    static const QStringList keys{QStringLiteral("notif_sunnah_reminder_enabled"),
                                  QStringLiteral("notif_qadha_30m_enabled"), QStringLiteral("notif_qadha_10m_enabled"),
                                  QStringLiteral("notif_midnight_warning_enabled")};
    return keys;
}

// Reads synchronously, without a wait, so the result is one consistent picture of the store. The
// two prayer maps are keyed differently: a prayer named "Fajr" would be "Fajr" in `alerts` but
// "fajr" in `offsets`. Lookups are case-sensitive and fall back to a default, so a wrongly cased
// name gives no error, just the default.
SettingsValues SettingsValues::read()
{
    const Preferences& prefs = Preferences::instance();
    SettingsValues v;
    v.city = prefs.getString(QStringLiteral("user_city"), QString());
    v.country = prefs.getString(QStringLiteral("user_country"), QString());
    v.notificationsEnabled = prefs.getBool(kNotificationsKey, false);
    // A reminder never stored counts as on, the same default `reminderOn` uses for a key missing
    // from the map.
    for (const QString& key : SettingsViewModel::reminderKeys())
        v.reminders.insert(key, prefs.getBool(key, true));
    v.alertSound = WindowsPrayerNotificationService::savedSound();
    for (const char* prayer : PrayerNames::daily) {
        const QString name = QString::fromLatin1(prayer);
        v.alerts.insert(name, WindowsPrayerNotificationService::isPrayerEnabled(name));
        // The lower-case name goes into the preference key as well; `nudge` must be given the same
        // form to write the entry read here.
        v.offsets.insert(name.toLower(), int(prefs.getInt(PrayerTimesRepository::offsetKey(name.toLower()), 0)));
    }
    v.method = int(prefs.getInt(QStringLiteral("prayer_calculation_method"), 2));
    v.asrHanafi = prefs.getBool(QStringLiteral("asr_hanafi"), false);
    return v;
}

// Loads nothing: the page stays at the defaults until `loadState` runs, and the account is not
// followed until `followAccount`. `today` may be null, in which case reloads and rescheduling are
// skipped.
SettingsViewModel::SettingsViewModel(TodayViewModel* today, SettingsServices services, QObject* parent)
    : ChangeNotifier(parent), _today(today), _services(std::move(services))
{
}

// Shows the stored values first and the login-item state in a second notification, so a slow host
// does not hold back the page. `loaded` is sent last, and not at all if the page closes during the
// wait.
QCoro::Task<> SettingsViewModel::loadState()
{
    // Becomes null if the model is deleted while this coroutine is suspended. It has to be tested
    // before `isShown()`, which itself reads a member.
    const QPointer<SettingsViewModel> self(this);
    const SettingsValues values = SettingsValues::read();
    if (!isShown())
        co_return;
    _values = values;
    notifyListeners();
    if (_services.launchAtLogin) {
        QCoro::Task<std::optional<bool>> asking = _services.launchAtLogin();
        const std::optional<bool> answer = co_await asking;
        if (!self || !isShown())
            co_return;
        // An empty answer is stored too and replaces an earlier one, so the page can tell
        // "unknown" from "off".
        _launchAtLogin = answer;
        notifyListeners();
    }
    emit loaded();
}

// The message stays until another replaces it or an operation resets it; nothing here times it
// out.
void SettingsViewModel::status(const QString& message, bool isError)
{
    _statusText = message;
    _statusIsError = isError;
    notifyListeners();
}

// The technical error goes to the log alone; the page shows just the sentence.
void SettingsViewModel::fail(const QString& message, const QString& error)
{
    AppLog::w(message, error);
    status(message, true);
}

// A flag, not a count: two overlapping operations do not add up, and the first to finish clears
// it.
void SettingsViewModel::_setBusy(bool busy)
{
    _busy = busy;
    notifyListeners();
}

// Starts the load and returns without waiting, so callers finish before new prayer times arrive.
// The pointer is null once the Today model is gone.
void SettingsViewModel::_reload()
{
    if (_today)
        detached(_today->load(), QStringLiteral("TodayViewModel::load"));
}

// ---- location and calculation ----

QCoro::Task<> SettingsViewModel::changeLocationManually()
{
    const QPointer<SettingsViewModel> self(this);
    QCoro::Task<bool> choosing = _services.chooseCity(_context);
    const bool stored = co_await choosing;
    if (stored && self && isShown())
        co_await _reloadAfterPlaceChange();
}

// The dialog's answer has three states; comparing with true treats both "none" and false as
// nothing stored, so no reload follows.
QCoro::Task<> SettingsViewModel::changeMethod()
{
    const QPointer<SettingsViewModel> self(this);
    QCoro::Task<std::optional<bool>> choosing = _services.chooseMethod(_context, _values.city, _values.country);
    const std::optional<bool> stored = co_await choosing;
    if (stored == true && self && isShown())
        co_await _reloadAfterPlaceChange();
}

// The settings are read again before the Today model reloads, so `_values` already has the new
// city and country when the new times are requested. The second check is needed because
// `loadState` may have waited for the host.
QCoro::Task<> SettingsViewModel::_reloadAfterPlaceChange()
{
    const QPointer<SettingsViewModel> self(this);
    co_await loadState();
    if (self && isShown())
        _reload();
}

// Runs permission, position check, confirmation, storing, method choice and reload in that order,
// each step starting only if the page is still shown. Declining the confirmation stores nothing
// and leaves no message.
QCoro::Task<> SettingsViewModel::detectLocation()
{
    const QPointer<SettingsViewModel> self(this);
    _busy = true;
    // Clears the previous outcome so an old error is not read as the result of this attempt.
    _statusText.reset();
    notifyListeners();
    try {
        QCoro::Task<bool> asking = _services.requestLocationPermission();
        const bool granted = co_await asking;
        if (self && isShown() && !granted)
            status(QStringLiteral("Location access is off. Allow Velunor in your desktop’s privacy settings "
                                  "(Location Services), or use \"Change city\"."),
                   true);
        // Tested separately from the refusal above rather than as its else, because a closed page
        // must enter neither branch.
        if (self && isShown() && granted) {
            QCoro::Task<LocationCheck> checking = _services.checkLocation();
            const LocationCheck found = co_await checking;
            if (!self || !isShown())
                co_return;
            if (found.outcome == LocationCheck::Outcome::unchanged) {
                status(QStringLiteral("You are still in %1. Nothing changed.").arg(_values.city));
            } else if (found.outcome == LocationCheck::Outcome::unavailable) {
                // No position is not "nothing changed": the user would think detection worked.
                status(QStringLiteral("Could not detect your location. Use \"Change city\" instead."), true);
            } else if (found.change) {
                const DetectedLocationChange place = *found.change;
                QCoro::Task<bool> confirming = _services.confirmPlace(_context, place);
                const bool accepted = co_await confirming;
                if (self && isShown() && accepted) {
                    QCoro::Task<> applying = _services.applyPlace(place);
                    co_await applying;
                    // The place is already stored at this point, so the method dialog cannot undo
                    // it; whatever is chosen there, the reload below follows.
                    if (self && isShown()) {
                        QCoro::Task<> method = _services.chooseMethodForPlace(_context, place);
                        co_await method;
                    }
                    // One reload after both steps picks up the new place and any new method
                    // together.
                    if (self && isShown())
                        co_await _reloadAfterPlaceChange();
                    // Said after the reload, when the page already shows the new city.
                    if (self && isShown())
                        status(QStringLiteral("Location updated."));
                }
            }
        }
    } catch (...) {
        // A throw from any step above ends here, from the permission request to the final reload.
        if (self && isShown())
            fail(QStringLiteral("Could not detect your location. Use \"Change city\" instead."),
                 settingsErrorText(std::current_exception()));
    }
    // Needs only a living model, not a shown page, because it touches nothing but members.
    if (self)
        _setBusy(false);
}

// The order matters: the rule is stored, then the cached days are dropped, then the Today model
// reloads. Reloading before the cache is cleared could bring back an Asr time worked out under the
// old rule.
QCoro::Task<> SettingsViewModel::setHanafiAsr(bool hanafi)
{
    const QPointer<SettingsViewModel> self(this);
    try {
        Preferences::instance().setBool(QStringLiteral("asr_hanafi"), hanafi);
        // A cached day carries an Asr time worked out under the old rule.
        co_await PrayerTimesRepository::clearDayCache(_values.city);
    } catch (...) {
        AppLog::w(QStringLiteral("Could not change the Asr rule"), settingsErrorText(std::current_exception()));
        co_return;
    }
    if (!self || !isShown())
        co_return;
    // Set only after both steps succeeded, so a failed change is not shown as made.
    _values.asrHanafi = hanafi;
    notifyListeners();
    _reload();
}

// Adds to the shown offset and keeps the result within ±60: at 58 a step of 5 gives 63, stored as
// 60. `prayer` must be the lower-case name. There is no wait between reading and writing, so two
// quick presses of +1 from 0 give 2.
void SettingsViewModel::nudge(const QString& prayer, int delta)
{
    const int next = std::clamp(offset(prayer) + delta, -maxOffset, maxOffset);
    try {
        Preferences::instance().setInt(PrayerTimesRepository::offsetKey(prayer), next);
    } catch (const std::exception& error) {
        // Returns before the map changes, so the shown offset remains the stored one.
        AppLog::w(QStringLiteral("Could not change the %1 offset").arg(prayer), error);
        return;
    }
    _values.offsets.insert(prayer, next);
    notifyListeners();
    _reload();
}

// ---- alerts, reminders and sound ----

QCoro::Task<bool> SettingsViewModel::_storeAndReschedule(std::function<void()> store, std::function<void()> restore,
                                                         QString failureMessage)
{
    const QPointer<SettingsViewModel> self(this);
    // Copied: the value put back is scheduled even when this model closes meanwhile.
    const QPointer<TodayViewModel> today = _today;
    // Kept for later because C++ does not allow `co_await` inside a catch block, and the recovery
    // below has to wait for a reschedule.
    std::exception_ptr failure;
    try {
        // Must come before the reschedule, which works from the stored value. Without a Today
        // model, storing alone counts as success.
        store();
        if (today) {
            QCoro::Task<> rescheduling = today->refreshNotifications();
            co_await rescheduling;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    // Put the old value back and schedule by it, so what is shown, stored and scheduled agree.
    try {
        // Runs also when `store` itself threw, since it may have written part of the change. It
        // does not depend on this model, so it happens even after the page has closed.
        restore();
        if (today) {
            QCoro::Task<> rescheduling = today->refreshNotifications();
            co_await rescheduling;
        }
    } catch (const std::exception& error) {
        // A second failure is only logged; the user is told about the first, which is the one they
        // caused.
        AppLog::w(QStringLiteral("Could not restore the alerts after a failed change"), error);
    }
    if (self && isShown())
        fail(failureMessage, settingsErrorText(failure));
    co_return false;
}

// Does not use `_gatedChange`, because the permission request has to come first and already within
// the busy period.
QCoro::Task<> SettingsViewModel::toggleNotifications(bool enabled)
{
    const QPointer<SettingsViewModel> self(this);
    _busy = true;
    _statusText.reset();
    notifyListeners();
    // Starts true so that switching off never asks for permission.
    bool granted = true;
    if (enabled) {
        try {
            QCoro::Task<bool> asking = _services.requestNotificationPermission();
            granted = co_await asking;
        } catch (const std::exception& error) {
            AppLog::w(QStringLiteral("Notification permission request failed"), error);
            // A request that throws is treated as a refusal: the same message is shown and nothing
            // is stored.
            granted = false;
        }
    }
    if (self && isShown() && !granted)
        status(QStringLiteral("Notification permission denied."), true);
    if (self && isShown() && granted) {
        // Captured by value in the restore function, which may run after this model is gone.
        const bool old = _values.notificationsEnabled;
        QCoro::Task<bool> changing = _storeAndReschedule(
            [enabled] { Preferences::instance().setBool(kNotificationsKey, enabled); },
            [old] { Preferences::instance().setBool(kNotificationsKey, old); },
            QStringLiteral("Could not change notifications. Please try again."));
        const bool changed = co_await changing;
        // No notification here; the `_setBusy(false)` below sends it, so the switch and the busy
        // state change together.
        if (changed && self && isShown())
            _values.notificationsEnabled = enabled;
    }
    if (self)
        _setBusy(false);
}

// `show` runs only after the change held and the model was found alive, which is why callers may
// capture `this` in it but not in `store` or `restore`. It need not notify, as clearing the busy
// flag does.
QCoro::Task<> SettingsViewModel::_gatedChange(std::function<void()> store, std::function<void()> restore,
                                              QString failureMessage, std::function<void()> show)
{
    const QPointer<SettingsViewModel> self(this);
    _setBusy(true);
    QCoro::Task<bool> changing = _storeAndReschedule(std::move(store), std::move(restore), std::move(failureMessage));
    const bool changed = co_await changing;
    if (changed && self && isShown())
        show();
    if (self)
        _setBusy(false);
}

// The old value is read before anything is stored. For a key never stored it is the default, so a
// failed switch-off writes false and then an explicit true, not an absent key.
QCoro::Task<> SettingsViewModel::toggleReminder(QString key, bool value)
{
    const bool old = reminderOn(key);
    return _gatedChange([key, value] { Preferences::instance().setBool(key, value); },
                        [key, old] { Preferences::instance().setBool(key, old); },
                        QStringLiteral("Could not change that reminder. Please try again."),
                        [this, key, value] { _values.reminders.insert(key, value); });
}

// `prayer` is spelled as in `PrayerNames::daily`, unlike the lower-case names for offsets; another
// spelling would miss the entry in `alerts` and read as on.
QCoro::Task<> SettingsViewModel::togglePrayerAlert(QString prayer, bool enabled)
{
    const bool old = alertOn(prayer);
    return _gatedChange(
        [prayer, enabled] { WindowsPrayerNotificationService::instance().setPrayerEnabled(prayer, enabled); },
        [prayer, old] { WindowsPrayerNotificationService::instance().setPrayerEnabled(prayer, old); },
        QStringLiteral("Could not change the %1 alert. Please try again.").arg(prayer),
        [this, prayer, enabled] { _values.alerts.insert(prayer, enabled); });
}

// The sound goes through the same reschedule as the switches, so a sound that cannot be applied is
// put back as well.
QCoro::Task<> SettingsViewModel::changeAlertSound(WindowsAlertSound sound)
{
    const WindowsAlertSound old = _values.alertSound;
    return _gatedChange([sound] { WindowsPrayerNotificationService::instance().setSound(sound); },
                        [old] { WindowsPrayerNotificationService::instance().setSound(old); },
                        QStringLiteral("Could not change the alert sound. Please try again."),
                        [this, sound] { _values.alertSound = sound; });
}

// `call` is taken by value so that it and its captures live in this coroutine until the wait ends.
// It is invoked inside the try, so an unset function, which throws when called, also ends in the
// `failure` message.
QCoro::Task<> SettingsViewModel::_gatedCall(std::function<QCoro::Task<>()> call, QString done, QString failure)
{
    const QPointer<SettingsViewModel> self(this);
    _setBusy(true);
    try {
        QCoro::Task<> calling = call();
        co_await calling;
        if (self && isShown())
            status(done);
    } catch (...) {
        if (self && isShown())
            fail(failure, settingsErrorText(std::current_exception()));
    }
    if (self)
        _setBusy(false);
}

QCoro::Task<> SettingsViewModel::sendTestAlert()
{
    return _gatedCall(_services.sendTestAlert, QStringLiteral("Test alert sent. Check your desktop notifications."),
                      QStringLiteral("The test alert could not be sent."));
}

// ---- clock format and login item ----

QCoro::Task<> SettingsViewModel::setUse24(bool use24)
{
    // The model keeps no copy of the clock format; a successful change shows up through the Today
    // reload alone.
    const QPointer<SettingsViewModel> self(this);
    try {
        co_await DesktopClock::set(use24);
    } catch (const std::exception& error) {
        AppLog::w(QStringLiteral("Could not change the clock format"), error);
        co_return;
    }
    if (self && isShown())
        _reload();
}

// The shown state follows the host: it changes only once the call returns without a throw, so a
// refusal leaves the switch where it was.
QCoro::Task<> SettingsViewModel::setLaunchAtLogin(bool enabled)
{
    const QPointer<SettingsViewModel> self(this);
    try {
        QCoro::Task<> asking = _services.setLaunchAtLogin(enabled);
        co_await asking;
        if (self && isShown()) {
            _launchAtLogin = enabled;
            notifyListeners();
        }
    } catch (...) {
        if (self && isShown())
            fail(QStringLiteral("Your desktop did not allow that. Check the autostart settings of your session."),
                 settingsErrorText(std::current_exception()));
    }
}

QCoro::Task<> SettingsViewModel::quit()
{
    const QPointer<SettingsViewModel> self(this);
    try {
        // An unset function is turned into an exception so that it reaches the same advice as a
        // host that refuses.
        if (!_services.quit)
            throw std::runtime_error("no host to quit through");
        QCoro::Task<> asking = _services.quit();
        co_await asking;
    } catch (...) {
        if (self && isShown())
            fail(QStringLiteral("Velunor could not quit from here. Press Ctrl+Q to quit."),
                 settingsErrorText(std::current_exception()));
    }
}

// ---- account ----

bool SettingsViewModel::_safeSignedIn() const
{
    // Used while the page is being built, so a backend that throws must not break it; it counts as
    // signed out.
    try {
        return _services.account.currentUserId().has_value();
    } catch (...) {
        return false;
    }
}

// No e-mail, an unset function and a throw all look the same to the card.
std::optional<QString> SettingsViewModel::_safeEmail() const
{
    try {
        return _services.accountEmail ? _services.accountEmail() : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

// Built anew from the services on each call, with nothing kept here, so a plain notification is
// enough to show a refreshed profile.
AccountCardState SettingsViewModel::accountCard() const
{
    const bool signedIn = _safeSignedIn();
    std::optional<DesktopProfile> profile;
    if (signedIn && _services.currentProfile) {
        try {
            profile = _services.currentProfile();
        } catch (...) {
            // A profile that cannot be built leaves the neutral card.
        }
    }
    // Profile and e-mail are passed only for a signed-in user, so leftovers of an earlier account
    // cannot appear on a signed-out card.
    AccountCardState state = AccountCardState::of(signedIn, profile, signedIn ? _safeEmail() : std::nullopt);
    // Replaces the subtitle only when the check exists and says no; an unset check leaves the
    // normal sign-in card.
    if (!signedIn && _services.signInSetUp && !_services.signInSetUp()) {
        state.signInUnavailable = AccountFlow::signInNotSetUpText();
        state.subtitle = state.signInUnavailable;
    }
    return state;
}

// Subscribes first, then starts one silent refresh, which also runs when there is no auth state to
// follow.
void SettingsViewModel::followAccount()
{
    if (_services.onAuthStateChange) {
        // The latest state arrives at once, inside this call.
        _replayingAuth = true;
        try {
            // The lambda reads the flag when it is called, not when it is registered, so the same
            // listener sees true during this call and false for later changes.
            _services.onAuthStateChange(this, [this](const AuthState& state) { _onAuthState(state, _replayingAuth); });
        } catch (const std::exception& error) {
            AppLog::d(QStringLiteral("Preferences: no auth state to follow: %1").arg(QString::fromUtf8(error.what())));
        }
        // Placed after the catch so that a failed subscription also clears the flag; left on, it
        // would silence later sign-in errors.
        _replayingAuth = false;
    }
    refreshAccount();
}

// The context ties the listener to the model's lifetime, not to the page being shown, so a closed
// page has to be filtered out here.
void SettingsViewModel::_onAuthState(const AuthState& state, bool replayed)
{
    if (!isShown())
        return;
    switch (state.event) {
    case AuthChangeEvent::signedIn:
    case AuthChangeEvent::signedOut:
        // Replayed too: a page opened after a sign-in or sign-out says so at once.
        refreshAccount(true);
        break;
    case AuthChangeEvent::error:
        // The browser came back without a session (refused, cancelled, or the
        // code exchange failed); an old failure is not news to a new page.
        if (!replayed)
            fail(QStringLiteral("Sign-in did not complete. Please try again."), state.error);
        break;
    default:
        break;
    }
}

// The announcement asks the backend who is signed in now instead of trusting the event that led
// here. The refresh is started without waiting.
void SettingsViewModel::refreshAccount(bool announce)
{
    // Said before the refresh starts: a refresh that fails at once must not be hidden by it.
    if (announce && isShown())
        status(_safeSignedIn() ? QStringLiteral("Signed in.") : QStringLiteral("Signed out."));
    detached(_refreshProfile(announce), QStringLiteral("Preferences account refresh"));
}

QCoro::Task<> SettingsViewModel::_refreshProfile(bool announce)
{
    const QPointer<SettingsViewModel> self(this);
    if (!_services.refreshProfile)
        co_return;
    try {
        QCoro::Task<std::optional<DesktopProfile>> refreshing = _services.refreshProfile();
        // The returned profile is not used.
        co_await refreshing;
        // The card reads the refreshed profile from the cache.
        if (self && isShown())
            notifyListeners();
    } catch (...) {
        // A silent refresh fails without a message, so opening the page offline does not show an
        // error nobody asked about.
        if (self && isShown() && announce)
            fail(QStringLiteral("Could not sync your account. Check your connection."),
                 settingsErrorText(std::current_exception()));
    }
}

// Success here means only that the browser opened. The sign-in itself finishes later and is
// reported by `_onAuthState`, so the busy state ends before the user has signed in.
QCoro::Task<> SettingsViewModel::signIn(SignInProvider provider)
{
    const QPointer<SettingsViewModel> self(this);
    _setBusy(true);
    try {
        QCoro::Task<bool> opening = _services.signIn(provider);
        const bool opened = co_await opening;
        if (self && isShown()) {
            if (opened)
                status(QStringLiteral("Finish signing in with your browser."));
            else
                status(QStringLiteral("Could not open sign-in."), true);
        }
    } catch (...) {
        if (self && isShown()) {
            // A missing setup gets its own explanation and is not logged as an error, since trying
            // again would not help.
            if (NotSetUp::isCause(std::current_exception()))
                status(AccountFlow::signInNotSetUpText(), true);
            else
                fail(QStringLiteral("Sign-in did not complete. Please try again."),
                     settingsErrorText(std::current_exception()));
        }
    }
    if (self)
        _setBusy(false);
}

QCoro::Task<> SettingsViewModel::signOut()
{
    // The card needs no update here: it asks the backend again when the status notification
    // rebuilds the page.
    return _gatedCall([this] { return _services.account.signOut(); }, QStringLiteral("Signed out."),
                      QStringLiteral("Could not sign out. Please try again."));
}
