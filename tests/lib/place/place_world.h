/*
 * Builds the surroundings the place tests share: a temporary preference store, a fake clock, a
 * local HTTP server, fixture catalogues and a hidden window with a navigator. The constructor
 * installs these in the application's global access points, so code under test finds them without
 * being handed them, and the destructor takes them out again. Because of those globals, only one
 * PlaceWorld may be alive at a time. Tests open dialogs on the navigator and use the wait helper
 * for work that finishes on other threads or over the server.
 */
#pragma once

#include "app/service_locator.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/services/city_catalogue.h"
#include "data/services/desktop_coordinate_resolver.h"
#include "engine/navigator.h"
#include "lib/today/today_test_support.h"
#include "platform/backend/await_task.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/services/desktop_clock.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimeZone>
#include <QWidget>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>

namespace placetest {

using todaytest::settle;

// London is on summer time on this day, so the world's default start of 10:00 local is 09:00 UTC.
inline const QDate kDay(2024, 5, 20);

inline QString fixturePath(const QString& name) { return TestEnv::fixture(QStringLiteral("place/") + name); }

// The first widget under `root` with that accessible name or tooltip.
inline QWidget* findNamed(QWidget* root, const QString& name)
{
    // Searches the descendants only, not the root itself, and gives null when nothing matches.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->accessibleName() == name || w->toolTip() == name)
            return w;
    }
    return nullptr;
}

// Makes the store fail on a write of `key`, as a full disk or a damaged file
// would, through a trigger in the store's own file.
inline void failWritesOf(const QString& storePath, const QString& key)
{
    sqlite3* db = nullptr;
    // A fatal assertion needs a void function and leaves only this helper, so the calling test
    // goes on after a failure here.
    ASSERT_EQ(sqlite3_open(storePath.toUtf8().constData(), &db), SQLITE_OK);
    // Triggers are stored in the database file, so they also act on the store's own connection.
    // The preferences table must exist already, and the key goes into the SQL text as it is, so it
    // must not contain a single quote. Writes of other keys still succeed.
    const QString sql = QStringLiteral(
                            "CREATE TRIGGER fail_insert BEFORE INSERT ON preferences WHEN NEW.key = '%1' "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                            "CREATE TRIGGER fail_delete BEFORE DELETE ON preferences WHEN OLD.key = '%1' "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                            .arg(key);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// A preference store, a clock on a fixed day, a local backend, the registry's
// prayer times repository over the place fixtures' catalogue, a theme and a
// navigator in a window that is laid out without being painted.
class PlaceWorld {
    // Declared first and so destroyed last: the directory must outlive the store that keeps its
    // file there.
    TempDir _dir;

public:
    explicit PlaceWorld(const char* zone = "Europe/London")
        : _dir(), clock(QDateTime(kDay, QTime(10, 0), QTimeZone(QByteArray(zone))), QTimeZone(QByteArray(zone)))
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
        DesktopClock::resetForTesting();
        preferences = std::make_unique<Preferences>(storePath());
        Preferences::setInstanceForTesting(preferences.get());
        BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
        sl.resetForTesting();
        // Lazy: the repository is built when first asked for, through this world's resolver, so
        // the registration must not outlive the world.
        sl.registerLazySingleton<PrayerTimesRepository>([this] { return std::make_shared<PrayerTimesRepository>(resolver()); });
        catalogue = std::make_shared<CityCatalogue>(fixturePath(QStringLiteral("cities.json")),
                                                    fixturePath(QStringLiteral("states.json")));
        CityCatalogue::setSharedForTesting(catalogue);
        theme = std::make_unique<DesktopThemeProvider>();
        // Delivers events the theme posted to itself while being built, before any widget depends
        // on it.
        QCoreApplication::sendPostedEvents(theme.get());
        window = std::make_unique<QWidget>();
        ThemeProvider::provide(window.get(), theme.get());
        window->setAttribute(Qt::WA_DontShowOnScreen, true);
        window->resize(1000, 760);
        navigator = new Navigator(window.get());
        navigator->setGeometry(window->rect());
        // An empty page lies at the bottom, so popping a dialog still leaves a route on the
        // navigator.
        navigator->push(Route::page(new QWidget));
        window->show();
        settle();
    }

    ~PlaceWorld()
    {
        // The window goes first, while the theme, store and registry its widgets may use still
        // exist. The global pointers are cleared next, before the members they point to are
        // destroyed.
        window.reset();
        settle();
        CityCatalogue::setSharedForTesting(nullptr);
        sl.resetForTesting();
        BackendClient::reset();
        Preferences::setInstanceForTesting(nullptr);
        DesktopClock::resetForTesting();
    }

    QString storePath() const { return _dir.file(QStringLiteral("preferences.sqlite")); }
    Preferences& prefs() { return *preferences; }

    std::shared_ptr<DesktopCoordinateResolver> resolver() const
    {
        return std::make_shared<DesktopCoordinateResolver>([](const QString& key) {
            // The cities key gets the cities fixture; whatever else is asked for gets the
            // countries.
            return TestEnv::fixtureText(key == DesktopCoordinateResolver::citiesAsset
                                            ? QStringLiteral("place/cities.json")
                                            : QStringLiteral("place/countries.json"));
        });
    }

    // Answers the zone query of `city_zone_map` with `body`, and records the requests.
    void answerZones(const QByteArray& body, int status = 200)
    {
        server.on("GET", QStringLiteral("/rest/v1/city_zone_map"), [this, body, status](const HttpServerRequest& request) {
            zoneRequests.append(request);
            return HttpServerResponse::json(body, status);
        });
    }

    // Lets workers and the local server answer.
    template <typename Predicate>
    void waitUntil(Predicate done, int rounds = 400)
    {
        // Gives up silently after the last round, by default after at least 800 ms of sleep, so
        // callers must check the result themselves.
        for (int i = 0; i < rounds && !done(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }

    FakeClock clock;
    HttpServer server;
    QList<HttpServerRequest> zoneRequests;
    std::unique_ptr<Preferences> preferences;
    std::shared_ptr<CityCatalogue> catalogue;
    std::unique_ptr<DesktopThemeProvider> theme;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its Qt parent, so it must not be deleted here or used once the window
    // is gone.
    Navigator* navigator = nullptr;

};

} // namespace placetest
