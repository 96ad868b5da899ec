/*
 * Hosts the home view in a margin-free layout and turns outside events into work on it.
 * Construction fills in missing collaborators, subscribes to resume signals and navigation routes,
 * records the city, country and time, and starts push messaging. A heard route goes through
 * pageFor and, when it names a page, on to PhoneRoutes. A resume compares the recorded place and
 * day with fresh ones to decide whether the home and the prayer schedule need refreshing.
 */
#include "screens/main_screen.h"

#include "app/phone_lifecycle.h"
#include "app/phone_routes.h"
#include "app/service_locator.h"
#include "data/repositories/buddy_repository.h"
#include "data/services/app_log.h"
#include "data/services/fcm_notification_service.h"
#include "data/services/navigation_service.h"
#include "data/services/prayer_widget_sync.h"
#include "data/services/refresh_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/features/home/views/home_screen_v2.h"
#include "ui/features/widgets/view_models/widget_catalogue_page.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Each default is filled in on its own, so a caller can replace one action and keep the others;
// c.home passes through as given.
MainScreen::Collaborators withDefaults(MainScreen::Collaborators c)
{
    if (!c.checkPendingSync)
        c.checkPendingSync = [] { detached(PrayerSyncMonitorService::checkPendingSync(), QStringLiteral("widget marks")); };
    if (!c.syncPrayerSchedule)
        c.syncPrayerSchedule = [] {
            // The repository is looked up when the action runs, not when the default is built, so
            // it may be registered later; without it the call does nothing.
            if (sl.isRegistered<BuddyRepository>())
                detached(sl.get<BuddyRepository>()->syncPrayerSchedule(), QStringLiteral("prayer schedule"));
        };
    if (!c.startPush)
        c.startPush = [] {
            // The lambda captures nothing because the temporary closure is gone once the coroutine
            // suspends. The shared pointer lives in the coroutine frame and keeps the service
            // alive across the await.
            detached([]() -> QCoro::Task<> {
                try {
                    auto service = std::make_shared<FcmNotificationService>();
                    co_await service->init();
                } catch (const std::exception& error) {
                    consolePrint(QStringLiteral("Error initializing FCM: ") + QString::fromUtf8(error.what()));
                }
            }(),
                     QStringLiteral("push messaging"));
        };
    return c;
}

} // namespace

MainScreen::MainScreen(Collaborators collaborators, QWidget* parent)
    : QWidget(parent), _c(withDefaults(std::move(collaborators)))
{
    setObjectName(QStringLiteral("MainScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#MainScreen { background: %1; }")
                      .arg(ThemeProvider::of(this)->colors().background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _home = new HomeScreenV2(_c.home, this);
    layout->addWidget(_home);

    connect(&PhoneLifecycle::instance(), &PhoneLifecycle::resumed, this, &MainScreen::didResume);
    NavigationService::getInitialRoute();
    QPointer<MainScreen> self(this);
    _listenerId = NavigationService::addListener([self](const std::optional<QString>& route) {
        if (!self || !route)
            return;
        // Never navigate while a page is being built: wait for the event loop.
        const QString name = *route;
        // The name is copied because the listener's reference need not outlive the call, and
        // passing self as context drops the timer if the screen is destroyed first.
        QTimer::singleShot(0, self, [self, name] {
            if (self)
                self->openRoute(name);
        });
    });
    _capturePlace();
    _c.startPush();
}

MainScreen::~MainScreen()
{
    if (_listenerId >= 0)
        NavigationService::removeListener(_listenerId);
}

QString MainScreen::widgetIdOf(const QString& route)
{
    // "widget_config:next:extra" gives "next", while a route without a colon, such as "tasbih",
    // gives an empty string.
    const QStringList pieces = route.split(u':');
    return pieces.size() > 1 ? pieces[1] : QString();
}

std::optional<QString> MainScreen::pageFor(const QString& route)
{
    if (route.startsWith(QLatin1String("widget_config:"))) {
        const QString id = widgetIdOf(route);
        // Only widgets of the catalogue have a configuration page.
        if (id.isEmpty() || !WidgetCataloguePage::isConfigurationTarget(id))
            return std::nullopt;
        // Rebuilt from the id, so anything after a second colon is dropped from the page name.
        return QStringLiteral("widget_config:") + id;
    }
    if (route == QLatin1String("tasbih"))
        return route;
    static const QStringList explore{QStringLiteral("progress"), QStringLiteral("streak"), QStringLiteral("analytics"),
                                     QStringLiteral("travel_mode")};
    if (explore.contains(route))
        return QStringLiteral("MoreScreen");
    return std::nullopt;
}

void MainScreen::openRoute(const QString& route)
{
    const std::optional<QString> page = pageFor(route);
    if (!page) {
        // Said on the console: a route from the command line must not vanish silently.
        consolePrint(QStringLiteral("Phone layout: \"%1\" names no page to open").arg(route));
        return;
    }
    PhoneRoutes::push(this, *page);
}

void MainScreen::pullToRefresh() { _home->pullToRefresh(); }

void MainScreen::swipe(int direction) { _home->swipe(direction); }

void MainScreen::_capturePlace()
{
    const Preferences& prefs = Preferences::instance();
    // The same fallbacks apply at each capture, so a place that was never set does not look like a
    // change on resume.
    _city = prefs.getString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
    _country = prefs.getString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
    _capturedAt = AppClock::now();
}

void MainScreen::didResume()
{
    _c.checkPendingSync();
    // Copied before _capturePlace overwrites them; otherwise the comparison below would find no
    // difference.
    const QString oldCity = _city;
    const QString oldCountry = _country;
    const std::optional<QDateTime> oldDay = _capturedAt;
    _capturePlace();
    // Calendar dates are compared, not elapsed time: 23:59 to 00:01 counts as a new day, 08:00 to
    // 20:00 on one date does not.
    const bool dayChanged = !oldDay || oldDay->date() != _capturedAt->date();
    const bool placeChanged = oldCity != _city || oldCountry != _country;
    if (dayChanged || placeChanged) {
        RefreshService::instance().triggerRefresh(QString::fromLatin1(RefreshTopics::home));
        _c.syncPrayerSchedule();
    }
}
