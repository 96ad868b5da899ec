/*
 * Builds the desktop settings page by itself for a test and lets the test play the outside world.
 * A test sets answer fields such as cityChoice or refuseQuit, calls open(), works the page through
 * finders like row() and control(), then reads the logs, the preferences or pendingAlerts(). The
 * services are closures over the world object that read its fields when they are called, so an
 * answer can be changed while the page is open. The notification service and the status area
 * override are process-wide, which is why the destructor puts both back and why two worlds should
 * not be alive together.
 */
#pragma once

#include "lib/today/today_test_support.h"

#include "data/repositories/prayer_times_repository.h"
#include "data/services/desktop_coordinate_resolver.h"
#include "data/services/auth_service.h"
#include "platform/backend/backend_exception.h"
#include "data/services/notification_service.h"
#include "engine/completer.h"
#include "engine/method_exceptions.h"
#include "platform/notifications/recording_local_notifications.h"
#include "support/shared_names.h"
#include "support/test_env.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_segmented.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/services/desktop_status_area.h"
#include "ui/features/desktop/views/settings_screen.h"
#include "ui/features/desktop/views/settings_widgets.h"

#include <QScrollArea>
#include <QScrollBar>

#include <memory>

namespace settingstest {

using todaytest::at;
using todaytest::finish;
using todaytest::london;
using todaytest::settle;

// Wednesday 4 March 2026, early enough that every prayer of the day is still to come.
using testnames::wednesday;

// One Preferences page over a real Today view model: prayer times computed for
// London by the app's repository, alerts scheduled through the notification
// service into a recording scheduler, and page services that record what they
// are asked and answer what the test sets.
class SettingsWorld : public todaytest::TodayStores {
public:
    // The constructor clears process-wide state before filling it, and leaves the view model and
    // the page to open(), so a test can still change preferences and answers that the first load
    // will see.
    SettingsWorld() : clock(at(wednesday, 0, 30), london)
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
        theme = std::make_unique<DesktopThemeProvider>();
        // Delivers at once what was posted to the provider while it was constructed, so it cannot
        // arrive later in the middle of a test.
        QCoreApplication::sendPostedEvents(theme.get());
        prefs->setDouble(QStringLiteral("city_lat"), 51.50853);
        prefs->setDouble(QStringLiteral("city_lng"), -0.12574);
        // The reset comes first: the recording scheduler has to go into a service already cleared
        // of whatever an earlier test left in it.
        NotificationService::resetForTesting();
        NotificationService::setPlugin(scheduler);
        // Most pages are looked at as on a desktop with a status area.
        DesktopStatusArea::setAvailableForTesting(true);
    }
    // The order matters here. The page is a child of the host, so it goes first; otherwise the
    // host would delete it and the unique_ptr would delete it again. The view model is disposed
    // once its page is gone, and freed after the event loop has been drained.
    ~SettingsWorld()
    {
        DesktopStatusArea::setAvailableForTesting(std::nullopt);
        screen.reset();
        host.reset();
        if (today)
            today->dispose();
        // Lets work still queued at disposal run while the view model and the world's members
        // exist, since the closures point back into this object.
        settle();
        today.reset();
        NotificationService::resetForTesting();
    }

    // The closures hold a plain pointer to the world, so the view model made from them must not
    // outlive it. Only the prayer times are computed; the Hijri text is absent and the Hijri date
    // is fixed at 15 Ramadan 1447, whatever date is asked for.
    TodayViewModel::Collaborators collaborators()
    {
        TodayViewModel::Collaborators c;
        c.fetchDay = [this](QString city, QString country, QDate date) -> QCoro::Task<PrayerDayRecord> {
            // Counted before the await, so a request that fails or is still running shows up in
            // the count too.
            ++fetches;
            PrayerDayRecord record = co_await repository.fetchDay(city, country, date);
            co_return record;
        };
        c.hijriText = [](QDateTime, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        c.hijriInfo = [](QDateTime, QString) -> QCoro::Task<std::optional<HijriDateInfo>> {
            co_return HijriDateInfo{15, 9, 1447, QStringLiteral("Ramadan")};
        };
        return c;
    }

    // Makes a fresh set of closures for each page. They share the world's fields, so a page opened
    // second sees the log and the account state the first one left.
    SettingsServices services()
    {
        SettingsServices s;
        // The answers below may outlive the page that asked (and the closure with it): after a wait
        // they read the world through a pointer kept in the coroutine, never through the capture.
        s.requestNotificationPermission = [this]() -> QCoro::Task<bool> {
            SettingsWorld* world = this;
            // Logged before the gate, so a test can see that the question was asked while the
            // answer is still held back.
            world->log << QStringLiteral("notification permission");
            if (world->gate) {
                // The task is kept in a named local, which lives in the coroutine frame for as
                // long as the wait lasts.
                QCoro::Task<> wait = world->gate->future();
                co_await std::move(wait);
            }
            // Read after the wait: a test may change the answer between the request and the
            // release of the gate.
            co_return world->notificationPermission;
        };
        // There is no suspension in this coroutine, so it can use the capture directly, unlike the
        // gated ones.
        s.requestLocationPermission = [this]() -> QCoro::Task<bool> {
            log << QStringLiteral("location permission");
            co_return locationPermission;
        };
        // Plays the city dialog. With cityChoice set, both preferences are written before true is
        // returned; without it nothing is written and the answer is false, as after a cancelled
        // dialog.
        s.chooseCity = [this](QWidget* context) -> QCoro::Task<bool> {
            log << QStringLiteral("city dialog over %1").arg(context ? context->objectName() : QStringLiteral("none"));
            if (cityChoice) {
                prefs->setString(QStringLiteral("user_city"), cityChoice->first);
                prefs->setString(QStringLiteral("user_country"), cityChoice->second);
            }
            co_return cityChoice.has_value();
        };
        // The answer is nullopt when no method is set and true once one has been stored; false is
        // not produced here.
        s.chooseMethod = [this](QWidget*, QString city, QString country) -> QCoro::Task<std::optional<bool>> {
            log << QStringLiteral("method dialog for %1, %2").arg(city, country);
            if (!methodChoice)
                co_return std::nullopt;
            prefs->setInt(QStringLiteral("prayer_calculation_method"), *methodChoice);
            // Drops the cached days of that city before the page hears of the change, so times
            // worked out under the previous method are not served again. After this await the
            // capture is not touched.
            co_await PrayerTimesRepository::clearDayCache(city);
            co_return true;
        };
        // The exception is thrown inside the coroutine, so it reaches the page when it awaits the
        // task, not at the call itself.
        s.checkLocation = [this]() -> QCoro::Task<LocationCheck> {
            log << QStringLiteral("check location");
            if (locationFailure)
                throw std::runtime_error("position service failed");
            co_return detected;
        };
        s.confirmPlace = [this](QWidget*, DetectedLocationChange place) -> QCoro::Task<bool> {
            log << QStringLiteral("confirm %1, %2").arg(place.city, place.country);
            co_return acceptPlace;
        };
        // Writes the place straight to the preferences, city and country together, without asking
        // again; the asking is done in confirmPlace.
        s.applyPlace = [this](DetectedLocationChange place) -> QCoro::Task<> {
            log << QStringLiteral("apply %1, %2").arg(place.city, place.country);
            prefs->setString(QStringLiteral("user_city"), place.city);
            prefs->setString(QStringLiteral("user_country"), place.country);
            co_return;
        };
        s.chooseMethodForPlace = [this](QWidget*, DetectedLocationChange place) -> QCoro::Task<> {
            log << QStringLiteral("method for %1").arg(place.city);
            co_return;
        };
        // This one is the service's own function and not a double, so a test alert passes through
        // the notification service that holds the recording scheduler.
        s.sendTestAlert = &NotificationService::showMacTestAlert;
        s.launchAtLogin = [this]() -> QCoro::Task<std::optional<bool>> { co_return loginItem; };
        // Logs the request but leaves loginItem alone: a page that reads the state back gets what
        // the test set, not what was just requested.
        s.setLaunchAtLogin = [this](bool enabled) -> QCoro::Task<> {
            log << QStringLiteral("set login item %1").arg(enabled ? "on" : "off");
            if (refuseLoginItem)
                throw std::runtime_error("not allowed");
            co_return;
        };
        s.quit = [this]() -> QCoro::Task<> {
            log << QStringLiteral("quit");
            if (refuseQuit)
                throw MissingPluginException();
            co_return;
        };
        // The user id is looked up at each call through the closure. Signing out logs, waits at
        // the gate if there is one, clears the user, reports it, and only then may fail, so a
        // failed revocation still leaves the user signed out.
        s.account = WindowsAccountService([this] { return userId; },
                                          [this]() -> QCoro::Task<> {
                                              SettingsWorld* world = this;
                                              world->accountLog << QStringLiteral("sign out");
                                              if (world->accountGate) {
                                                  QCoro::Task<> wait = world->accountGate->future();
                                                  co_await std::move(wait);
                                              }
                                              // As the backend does: signed out locally before the revocation.
                                              world->userId.reset();
                                              world->email.reset();
                                              world->profile.reset();
                                              // Comes after the three resets because the listener
                                              // runs inside this call and may read the email or
                                              // profile straight away.
                                              world->emitAuth(AuthChangeEvent::signedOut);
                                              if (world->revocationFails)
                                                  throw std::runtime_error("revocation answered 500");
                                          });
        s.accountEmail = [this] { return email; };
        s.currentProfile = [this] { return profile; };
        // A failed refresh leaves the stored profile as it was. A successful one replaces it only
        // if refreshedProfile is set, and otherwise answers with the current one.
        s.refreshProfile = [this]() -> QCoro::Task<std::optional<DesktopProfile>> {
            SettingsWorld* world = this;
            world->accountLog << QStringLiteral("refresh profile");
            if (world->refreshGate) {
                QCoro::Task<> wait = world->refreshGate->future();
                co_await std::move(wait);
            }
            if (world->refreshFails)
                throw std::runtime_error("network down");
            if (world->refreshedProfile)
                world->profile = world->refreshedProfile;
            // A copy: GCC 12 moves from a member named in co_return.
            const std::optional<DesktopProfile> answer = world->profile;
            co_return answer;
        };
        // Answers whether the browser opened and signs nobody in; a test completes the sign-in
        // with signInAs(). If both failures are set, the missing configuration wins because it is
        // checked first.
        s.signIn = [this](SignInProvider provider) -> QCoro::Task<bool> {
            SettingsWorld* world = this;
            world->accountLog << QStringLiteral("sign in %1").arg(signInProviderName(provider));
            if (world->accountGate) {
                QCoro::Task<> wait = world->accountGate->future();
                co_await std::move(wait);
            }
            if (world->signInNotConfigured)
                throw BackendException::notConfigured();
            if (world->signInFailure)
                throw AccountError(*world->signInFailure);
            co_return world->browserOpens;
        };
        s.signInSetUp = [this] { return signInSetUp; };
        // Keeps a single listener, so a later follower replaces the earlier one. The latest state
        // is replayed at once, inside the call, so the follower does not have to wait for the next
        // change.
        s.onAuthStateChange = [this](QObject* context, std::function<void(const AuthState&)> listener) {
            accountLog << QStringLiteral("follow auth");
            authListener = std::move(listener);
            authContext = context;
            authListener(latestAuth);
        };
        return s;
    }

    // The backend's sign-in of a user, as the auth stream reports it.
    void signInAs(const DesktopProfile& shown, const std::optional<QString>& mail)
    {
        userId = QStringLiteral("user-1");
        profile = shown;
        email = mail;
        // Last on purpose: the listener must find the id, profile and email already in place.
        emitAuth(AuthChangeEvent::signedIn);
    }
    // The state is stored even with nobody listening, and the next follower receives it. The
    // context pointer turns null when its object is destroyed, which keeps events from reaching a
    // page that has gone.
    void emitAuth(AuthChangeEvent event, const QString& error = QString())
    {
        latestAuth = AuthState{event, std::nullopt, error};
        if (authListener && authContext)
            authListener(latestAuth);
    }

    // Loads the schedule, then opens the page in a host of the given size.
    SettingsScreen& open(QSize size = QSize(1240, 900), bool atAccount = false, bool painted = false)
    {
        // The schedule is loaded on the first call only. Opening a second page reuses it, so
        // fetches does not grow from reopening alone.
        if (!today) {
            today = std::make_unique<TodayViewModel>(collaborators());
            finish(today->load());
            settle();
        }
        // The old page must go before the next line replaces its host, for the same reason as in
        // the destructor.
        screen.reset();
        host = std::make_unique<QWidget>();
        // The theme is attached to the host before the page is built, so the page can find it
        // through its parent from the start.
        ThemeProvider::provide(host.get(), theme.get());
        // Unless painted is set, the host counts as shown and is laid out without a window
        // appearing on the screen.
        host->setAttribute(Qt::WA_DontShowOnScreen, !painted);
        host->resize(size);
        screen.reset(new SettingsScreen(today.get(), atAccount, services(), host.get()));
        // The host has no layout, so the page gets its geometry by hand; resizeBodyTo() has to
        // resize both for the same reason.
        screen->setGeometry(QRect(QPoint(0, 0), size));
        host->show();
        settle();
        return *screen;
    }

    // The page's own margins decide the body width: sizes the window so the body gets exactly this.
    void resizeBodyTo(int bodyWidth)
    {
        // Adds the missing width to the window and measures again, because the margins may change
        // with the width. A window of 1240 with a body of 900 and a target of 700 becomes 1040.
        // After three rounds it stops without reporting, so a caller that needs the exact width
        // should check it.
        for (int attempt = 0; attempt < 3 && screen->page()->body()->width() != bodyWidth; ++attempt) {
            const QSize size(screen->width() + bodyWidth - screen->page()->body()->width(), screen->height());
            host->resize(size);
            screen->resize(size);
            settle();
        }
    }

    void useTheme(const char* id, ThemeMode mode)
    {
        theme->setColorTheme(AppThemes::getThemeById(QString::fromLatin1(id)));
        theme->setThemeMode(mode);
    }

    // The page's visible row of that title; null when absent.
    SettingsUi::Row* row(const QString& title) const
    {
        // Visibility is judged relative to the page, so it does not depend on the host being on
        // screen. The first match wins if titles repeat.
        for (auto* each : screen->findChildren<SettingsUi::Row*>()) {
            if (each->title() == title && each->isVisibleTo(screen.get()))
                return each;
        }
        return nullptr;
    }
    // Hidden rows are listed as well, unlike in row(). Groups that share a title are joined, and
    // an unknown title gives an empty list.
    QStringList rowTitles(const QString& group) const
    {
        QStringList out;
        for (auto* each : screen->groups()) {
            if (each->title() == group) {
                for (auto* r : each->rows())
                    out << r->title();
            }
        }
        return out;
    }
    // Finds the first descendant of type W in the row; null when the row is absent or hidden, or
    // holds no such control.
    template <typename W>
    W* control(const QString& rowTitle) const
    {
        SettingsUi::Row* r = row(rowTitle);
        return r ? r->findChild<W*>() : nullptr;
    }
    DesktopButton* button(const QString& label) const
    {
        for (auto* each : screen->findChildren<DesktopButton*>()) {
            if (each->label() == label && each->isVisibleTo(screen.get()))
                return each;
        }
        return nullptr;
    }
    SettingsUi::PrayerToggleChip* chip(const QString& label) const
    {
        for (auto* each : screen->findChildren<SettingsUi::PrayerToggleChip*>()) {
            if (each->accessibleName() == label + QStringLiteral(" alert") && each->isVisibleTo(screen.get()))
                return each;
        }
        return nullptr;
    }
    // Matches the start of the accessible name only, so whatever follows the word "adjustment"
    // does not matter.
    SettingsUi::OffsetStepper* stepper(const QString& label) const
    {
        for (auto* each : screen->findChildren<SettingsUi::OffsetStepper*>()) {
            if (each->accessibleName().startsWith(label + QStringLiteral(" adjustment")) &&
                each->isVisibleTo(screen.get()))
                return each;
        }
        return nullptr;
    }
    QString statusText() const
    {
        QWidget* card = screen->statusCard();
        return card ? card->accessibleName() : QString();
    }
    // The time of a prayer on the Today view model's schedule.
    QDateTime todayTime(const QString& prayer) const
    {
        for (const PrayerSlot& slot : today->todaySlots) {
            if (slot.name == prayer)
                return slot.time;
        }
        // An invalid QDateTime tells the caller that the schedule has no such prayer.
        return {};
    }
    // Pending alert ids and their times.
    QMap<int, QDateTime> pendingAlerts() const
    {
        QMap<int, QDateTime> out;
        for (auto it = scheduler->pending.cbegin(); it != scheduler->pending.cend(); ++it)
            out.insert(it.key(), it.value().when);
        return out;
    }

    // Members are destroyed in reverse order, so the clock, declared first, outlives the others.
    FakeClock clock;
    MethodCallRecorder menubarHost{QString::fromLatin1(MenubarChannel::channelName)};
    MethodCallRecorder widgetHost{QStringLiteral("com.quillmark.velunor/widget_data")};
    std::shared_ptr<RecordingLocalNotifications> scheduler = std::make_shared<RecordingLocalNotifications>();
    // Reads place data from fixtures instead of the app's assets; a key other than the cities
    // asset gets the countries file.
    PrayerTimesRepository repository{std::make_shared<DesktopCoordinateResolver>([](const QString& key) {
        return TestEnv::fixtureText(key == DesktopCoordinateResolver::citiesAsset ? QStringLiteral("prayer_repo/cities.json")
                                                                                  : QStringLiteral("prayer_repo/countries.json"));
    })};
    // Declared before the host, which uses it, so it is destroyed after it.
    std::unique_ptr<DesktopThemeProvider> theme;
    int fetches = 0;

    QStringList log;
    bool notificationPermission = true;
    bool locationPermission = true;
    std::optional<Completer<void>> gate;
    std::optional<std::pair<QString, QString>> cityChoice;
    std::optional<int> methodChoice;
    LocationCheck detected;
    bool locationFailure = false;
    bool acceptPlace = true;
    std::optional<bool> loginItem;
    bool refuseLoginItem = false;
    bool refuseQuit = false;

    // The account double: the backend's current user, what the browser
    // sign-in answers, and the auth stream's latest state and listener; its
    // calls go to their own log.
    QStringList accountLog;
    std::optional<QString> userId;
    std::optional<QString> email;
    std::optional<DesktopProfile> profile;
    std::optional<DesktopProfile> refreshedProfile;
    bool browserOpens = true;
    std::optional<std::string> signInFailure;
    bool signInNotConfigured = false;
    bool signInSetUp = true;
    bool revocationFails = false;
    bool refreshFails = false;
    // Shared by signing in and signing out: while it is set, both stop here until the test
    // completes it.
    std::optional<Completer<void>> accountGate;
    std::optional<Completer<void>> refreshGate;
    AuthState latestAuth;
    std::function<void(const AuthState&)> authListener;
    QPointer<QObject> authContext;

    std::unique_ptr<TodayViewModel> today;
    std::unique_ptr<QWidget> host;
    // Declared last: goes before the view model it observes.
    std::unique_ptr<SettingsScreen> screen;
};

} // namespace settingstest
