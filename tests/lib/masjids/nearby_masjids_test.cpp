/*
 * Tests the masjid search from the key and permission checks through the HTTP request to the
 * sorted list, then the directions link and the page's view model. The fixture points the
 * repository at a local server through a preference and scripts the position, the permissions and
 * the key. A test changes one of these, runs a call and reads the result, the recorded request or
 * the logged events. The last test needs no server: it holds two searches open and answers the
 * newer one first.
 */
#include "data/repositories/nearby_masjids_repository.h"
#include "data/services/analytics_service.h"
#include "engine/completer.h"
#include "platform/preferences/preferences.h"
#include "platform/url_launcher/url_launcher.h"
#include "ui/features/nearby_masjids/view_models/nearby_masjids_view_model.h"

#include "lib/location_doubles.h"
#include "lib/masjids/masjid_doubles.h"
#include "lib/notifications/notify_test_support.h"
#include "support/fake_clock.h"
#include "support/http_server.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace {

using testing::ElementsAre;

// Keeps the names of events and drops their parameters, so these tests say nothing about what is
// sent along with an event.
class EventLog final : public AnalyticsBackend {
public:
    QCoro::Task<> logEvent(QString name, AnalyticsParameters) override
    {
        names.append(name);
        co_return;
    }
    QStringList names;
};

// A place of the answer at a given offset north of the searched point (0.009° ≈ 1 km).
QByteArray placeAt(const char* name, double northDegrees, const char* extra = "")
{
    // The longitude is fixed at 79.8612, so the distance depends on the latitude offset alone. The
    // extra text is raw JSON placed after the location and must begin with its own comma.
    return QStringLiteral(R"({"id":"p-%1","displayName":{"text":"%1","languageCode":"en"},)"
                          R"("shortFormattedAddress":"%1 Road","location":{"latitude":%2,"longitude":79.8612}%3})")
        .arg(QString::fromUtf8(name))
        .arg(6.9271 + northDegrees, 0, 'f', 6)
        .arg(QString::fromUtf8(extra))
        .toUtf8();
}

class MasjidSearch : public testing::Test {
protected:
    MasjidSearch()
    {
        // The host is read from preferences, which is what brings the search to the local server.
        prefs->setString(NearbyMasjidsRepository::placesHostKey, server.baseUrl());
        AnalyticsService::setBackend(events);
    }
    // The analytics backend is global, so it is taken out again; otherwise later tests would go on
    // logging into this fixture's list.
    ~MasjidSearch() override { AnalyticsService::setBackend(nullptr); }

    // Builds a new repository on each call, so it picks up the position and permission doubles as
    // they are at that moment. The key is read through the lambda when it is asked for.
    NearbyMasjidsRepository repository()
    {
        return NearbyMasjidsRepository({DeviceLocation(position, permissions), std::make_shared<QNetworkAccessManager>(),
                                        [this] { return apiKey; }});
    }

    void answer(HttpServerResponse response) { server.on("POST", "/v1/places:searchNearby", std::move(response)); }

public:
    // These members are public because the table of early failures changes them through a
    // MasjidSearch reference. C++ does not let a derived test reach protected members through a
    // reference to its base.
    ScopedPreferences prefs;
    HttpServer server;
    std::shared_ptr<ScriptedPositionSource> position = std::make_shared<ScriptedPositionSource>();
    std::shared_ptr<ScriptedLocationPermissions> permissions = std::make_shared<ScriptedLocationPermissions>();
    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    QString apiKey = QStringLiteral("test-places-key");
};

} // namespace

TEST_F(MasjidSearch, AFullAnswerComesBackNearestFirstFromTheRequestAsSpecified)
{
    // The searched point equals the base point of placeAt, so each offset there is also the
    // distance from the searcher.
    position->position = CityCoordinates{6.9271, 79.8612};
    answer(HttpServerResponse::json("{\"places\":[" + placeAt("Far", 0.05) + "," + placeAt("Near", 0.002) + ","
                                    + placeAt("Middle", 0.02, R"(,"accessibilityOptions":{"wheelchairAccessibleEntrance":true})")
                                    + "," + R"({"location":{"latitude":6.9271,"longitude":79.8612},"accessibilityOptions":{}})"
                                    + "]}"));
    const QList<NearbyMasjid> found = run(repository().fetchNearbyMasjids());
    ASSERT_EQ(found.size(), 4);
    QStringList names;
    for (const NearbyMasjid& m : found)
        names << m.name;
    EXPECT_EQ(names, (QStringList{"Unknown Masjid", "Near", "Middle", "Far"}));
    EXPECT_EQ(found[0].address, "Address unavailable");
    EXPECT_EQ(found[0].wheelchairAccessibleEntrance, std::nullopt);
    EXPECT_EQ(found[2].wheelchairAccessibleEntrance, true);
    // One degree of latitude is about 111.19 km, so 0.05 degrees gives 5.56 km.
    EXPECT_NEAR(found[3].distanceKm, 5.56, 0.01);
    EXPECT_THAT(events->names, ElementsAre("nearby_masjids_searched"));
    EXPECT_EQ(position->timeLimits, QList<qint64>{NearbyMasjidsRepository::positionTimeLimitMs});

    const HttpServerRequest request = server.lastRequest();
    EXPECT_EQ(request.header("x-goog-api-key"), "test-places-key");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("x-goog-fieldmask"),
              "places.id,places.displayName,places.shortFormattedAddress,places.location,places.accessibilityOptions");
    // The body is compared as exact text, so the order of the members and the decimal in 10000.0
    // are part of the check. The radius is in metres, which makes it 10 km.
    EXPECT_EQ(request.body, R"({"includedTypes":["mosque"],"maxResultCount":20,"rankPreference":"DISTANCE",)"
                            R"("locationRestriction":{"circle":{"center":{"latitude":6.9271,"longitude":79.8612},)"
                            R"("radius":10000.0}}})");
}

TEST_F(MasjidSearch, EmptyErrorAndMalformedAnswers)
{
    struct AnswerCase {
        const char* name;
        HttpServerResponse response;
        std::optional<QString> error; // none: an empty list
    };
    // A missing list and an empty list both mean that nothing was found. Status 201 is refused
    // although its body is the same {} as in the first row. The last row edits a sound place so
    // that the name "X" becomes the number 7.
    const std::vector<AnswerCase> cases = {
        {"no places member", HttpServerResponse::json("{}"), std::nullopt},
        {"empty list", HttpServerResponse::json(R"({"places":[]})"), std::nullopt},
        {"forbidden", HttpServerResponse::json(R"({"error":{}})", 403), "Failed to fetch nearby masjids (HTTP 403)"},
        {"created is not success", HttpServerResponse::json("{}", 201), "Failed to fetch nearby masjids (HTTP 201)"},
        {"not JSON", HttpServerResponse::text("<html>oops</html>"), "The places answer could not be read"},
        {"places not a list", HttpServerResponse::json(R"({"places":{"a":1}})"), "is not a list"},
        {"place without location", HttpServerResponse::json(R"({"places":[{"displayName":{"text":"X"}}]})"),
            "The places answer could not be read"},
        {"name not text", HttpServerResponse::json("{\"places\":[" + placeAt("X", 0).replace("\"X\",\"lang", "7,\"lang") + "]}"),
            "The places answer could not be read"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the route of the case before, so that its answer cannot serve this one.
        server.clearRoutes();
        answer(c.response);
        if (!c.error) {
            EXPECT_TRUE(run(repository().fetchNearbyMasjids()).isEmpty());
            continue;
        }
        try {
            run(repository().fetchNearbyMasjids());
            ADD_FAILURE() << "no error";
        } catch (const NearbyMasjidsError& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(c.error->toStdString()));
        }
    }
    EXPECT_TRUE(events->names.isEmpty()) << "only a search that found mosques is counted";
}

TEST_F(MasjidSearch, ASlowAnswerEndsInATimeOut)
{
    // The time limit is measured on this clock, so the test does not wait for it in real time.
    FakeClock clock(QDateTime(QDate(2026, 5, 4), QTime(18, 0), QTimeZone::utc()));
    answer(HttpServerResponse::stalled());
    std::optional<QString> failure;
    bool done = false;
    auto search = [&]() -> QCoro::Task<> {
        try {
            auto fetch = repository().fetchNearbyMasjids();
            co_await fetch;
        } catch (const NearbyMasjidsError& error) {
            failure = QString::fromUtf8(error.what());
        }
        done = true;
    }();
    // Waits until the request has reached the server, so the search is past its key and position
    // checks before the clock moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));
    // One millisecond short of the limit the search must still be waiting; the next millisecond
    // ends it. Events are processed in between, so an early time-out would have shown.
    clock.advanceMs(NearbyMasjidsRepository::searchTimeLimitMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock.advanceMs(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(failure, "The places search did not answer in time");
}

TEST_F(MasjidSearch, NoPositionOrNoKeyFailsBeforeAnyRequest)
{
    struct EarlyCase {
        const char* name;
        std::function<void(MasjidSearch&)> arrange;
        const char* message;
        QStringList permissionCalls;
    };
    // The recorded calls show how far each search got. With the service off, permission is not
    // even looked up; denied forever stops after the look-up; plain denied leads to one request. A
    // missing key stops before all of these, even when location is denied too.
    const std::vector<EarlyCase> cases = {
        {"denied forever", [](MasjidSearch& t) { t.permissions->checked = LocationPermissions::Permission::deniedForever; },
            "Unable to get current location. Please enable GPS.", {"check"}},
        {"refused again", [](MasjidSearch& t) {
             t.permissions->checked = LocationPermissions::Permission::denied;
             t.permissions->requestAnswers = {LocationPermissions::Permission::denied};
         }, "Unable to get current location. Please enable GPS.", {"check", "request"}},
        {"service off", [](MasjidSearch& t) { t.position->serviceEnabled = false; },
            "Unable to get current location. Please enable GPS.", {}},
        // The missing key is named before the position is asked for: no location advice mends it.
        {"no key", [](MasjidSearch& t) { t.apiKey.clear(); }, "GOOGLE_PLACES_API_KEY", {}},
        {"no key and no location", [](MasjidSearch& t) {
             t.apiKey.clear();
             t.permissions->checked = LocationPermissions::Permission::deniedForever;
         }, "GOOGLE_PLACES_API_KEY", {}},
    };
    for (const EarlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh doubles keep the permissions and recorded calls of one case out of the next. They
        // must be in place before the case is arranged, because arranging changes them.
        position = std::make_shared<ScriptedPositionSource>();
        permissions = std::make_shared<ScriptedLocationPermissions>();
        apiKey = QStringLiteral("test-places-key");
        c.arrange(*this);
        EXPECT_THAT([&] { run(repository().fetchNearbyMasjids()); },
                    testing::ThrowsMessage<NearbyMasjidsError>(testing::HasSubstr(c.message)));
        EXPECT_EQ(permissions->calls, c.permissionCalls);
    }
    // Counted over the whole table: not one of these cases reached the server.
    EXPECT_EQ(server.requestCount(), 0);
    apiKey.clear();
    // The table matches the general error type. The missing key has a narrower type as well, which
    // lets the page tell a set-up problem from a failed search.
    EXPECT_THROW(run(repository().fetchNearbyMasjids()), MissingPlacesKeyError);
}

// The key travels in a request header, so following a redirect could carry it to another server.
// Each redirect status must therefore end as an error.
TEST_F(MasjidSearch, TheKeyNeverLeavesForAnotherOriginOrOverPlainHttp)
{
    HttpServer elsewhere;
    // A redirect followed with its POST kept, as 307 and 308 ask, would find a valid empty list
    // here and raise no error, so the check below would notice it.
    elsewhere.on("POST", "/v1/places:searchNearby", HttpServerResponse::json(R"({"places":[]})"));
    for (const int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        server.clearRoutes();
        answer(HttpServerResponse::json("{}", status).withHeader("Location", elsewhere.url("/v1/places:searchNearby").toEncoded()));
        EXPECT_THROW(run(repository().fetchNearbyMasjids()), NearbyMasjidsError);
    }
    EXPECT_EQ(elsewhere.requestCount(), 0);

    // The redirect cases have already raised the count, so it is compared with its value here and
    // not with 0.
    const int before = server.requestCount();
    prefs->setString(NearbyMasjidsRepository::placesHostKey, "http://places.example.org");
    EXPECT_THAT([&] { run(repository().fetchNearbyMasjids()); },
                testing::ThrowsMessage<NearbyMasjidsError>(testing::HasSubstr("https")));
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(MasjidSearch, DistancesAndDirections)
{
    // Distances below 1 km are shown in whole metres, others in kilometres with one decimal. The
    // unit is chosen before rounding: 0.9996 km is 999.6 m and becomes "1000 m", not "1.0 km".
    // 0.0005 km is half a metre and rounds up to 1 m.
    const std::pair<double, const char*> distances[] = {{1.0, "1.0 km"}, {12.34, "12.3 km"}, {0.25, "250 m"},
        {0, "0 m"}, {0.9996, "1000 m"}, {0.0004, "0 m"}, {0.0005, "1 m"}};
    for (const auto& [km, text] : distances)
        EXPECT_EQ(NearbyMasjidsRepository::formatDistance(km), QString::fromLatin1(text)) << km;
    // A whole number keeps one decimal, so latitude 7 appears as 7.0 in the directions link below.
    EXPECT_EQ(NearbyMasjidsRepository::shortestDecimal(7), "7.0");
    EXPECT_EQ(NearbyMasjidsRepository::shortestDecimal(6.9271), "6.9271");
    EXPECT_EQ(NearbyMasjidsRepository::shortestDecimal(-0.1), "-0.1");

    RecordingUrlLauncher launcher;
    // The launcher is a local object behind a global pointer, so the pointer is cleared at the end
    // of the test, before the object goes.
    UrlLauncher::setInstance(&launcher);
    run(repository().openInGoogleMaps(7, 79.8612));
    ASSERT_EQ(launcher.launched.size(), 1);
    EXPECT_EQ(launcher.launched[0].toString(),
              "https://www.google.com/maps/dir/?api=1&destination=7.0,79.8612&travelmode=driving");
    EXPECT_THAT(events->names, ElementsAre("masjid_directions_opened"));

    // A maps address over plain http is refused before the launcher is called, so the number of
    // launched links stays at 1.
    prefs->setString(NearbyMasjidsRepository::mapsHostKey, "http://maps.example.org");
    EXPECT_THAT([&] { run(repository().openInGoogleMaps(7, 79.8612)); },
                testing::ThrowsMessage<NearbyMasjidsError>(testing::StrEq("Could not open Google Maps")));
    EXPECT_EQ(launcher.launched.size(), 1);
    EXPECT_EQ(events->names.size(), 1) << "no event when the link cannot be opened";
    UrlLauncher::setInstance(nullptr);
}


// Each refresh starts its own search, and the newest one decides what the page shows. An answer to
// the older search that comes later must change neither the list nor the error.
TEST(NearbyMasjidsPage, TwoSearchesInFlightNeverMixTheirAnswers)
{
    auto searches = std::make_shared<HeldSearches>();
    NearbyMasjidsViewModel model(searches);
    auto first = model.refresh();
    auto second = model.refresh();
    ASSERT_EQ(searches->pending.size(), 2);
    EXPECT_EQ(model.body(), NearbyMasjidsViewModel::Body::loading);

    searches->pending[1].complete({masjidNamed("Newer", 0.4)});
    // Loading ends with the newest search, although search 0 is still open at this point.
    QTest::qWaitFor([&] { return !model.isLoading(); }, 2000);
    ASSERT_EQ(model.body(), NearbyMasjidsViewModel::Body::list);
    searches->pending[0].completeWithError(std::make_exception_ptr(NearbyMasjidsError("late failure")));
    searches->pending[0].complete({masjidNamed("Older", 0.1)});
    // A late answer is delivered through the event loop. Without these turns the checks below
    // could pass before it had arrived.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(model.masjids().size(), 1);
    EXPECT_EQ(model.masjids()[0].name, "Newer");
    EXPECT_EQ(model.error(), std::nullopt);

    auto third = model.refresh();
    // The type of the exception, not its text, marks the failure as a configuration error.
    searches->pending[2].completeWithError(std::make_exception_ptr(MissingPlacesKeyError("no key")));
    QTest::qWaitFor([&] { return !model.isLoading(); }, 2000);
    EXPECT_EQ(model.body(), NearbyMasjidsViewModel::Body::error);
    EXPECT_TRUE(model.isConfigurationError());
    EXPECT_TRUE(model.masjids().isEmpty()) << "a failure after a success empties the list";
    EXPECT_EQ(NearbyMasjidsViewModel::countText(1), "1 masjid");
    EXPECT_EQ(NearbyMasjidsViewModel::countText(2), "2 masjids");
}
