/*
 * Tests how a change of place is detected and stored, and how the Qt position source behaves
 * beneath that. AutoLocationTest feeds AutoLocationRepository a fake position and fake
 * permissions: a check goes from service to permission to position to place name and compares the
 * result with the stored city and anchor, while applying a change writes the place, settles the
 * prayer zone and refreshes the widgets. QtPositionTest runs QtDevicePositionSource over recorded,
 * silent, refusing and missing sources. Time comes from the fake clock in PlaceWorld, so limits
 * are reached by advancing it, not by waiting.
 */
#include "place_world.h"

#include "data/repositories/auto_location_repository.h"
#include "data/services/qt_device_position_source.h"

#include <QGeoPositionInfoSource>

#include <cmath>

namespace {

using placetest::kDay;
using placetest::PlaceWorld;
using placetest::settle;

// The point the checks resolve to London; the distance cases start here and move north only.
constexpr double kLondonLat = 51.50853;
constexpr double kLondonLng = -0.12574;
// Half the circumference, diameter times pi over 2, spans 180 degrees, which gives 12742 * pi /
// 360, about 111.19 km for one degree.
constexpr double kKmPerDegreeOfLatitude = 12742.0 * M_PI / 360.0;

// A position service that answers what the test says and records the limits asked for.
class FakePosition final : public DevicePositionSource {
public:
    bool isServiceEnabled() override { return enabled; }
    QCoro::Task<std::optional<CityCoordinates>> currentPosition(qint64 timeLimitMs) override
    {
        limits.append(timeLimitMs);
        co_return position;
    }

    bool enabled = true;
    // No value plays a device that gives no fix.
    std::optional<CityCoordinates> position;
    QList<qint64> limits;
};

// Gives one answer to both calls but counts them apart, so a test can show that a check looked at
// the permission without asking the user for it.
class FakePermissions final : public LocationPermissions {
public:
    QCoro::Task<Permission> checkPermission() override
    {
        ++checks;
        co_return answer;
    }
    QCoro::Task<Permission> requestPermission() override
    {
        ++requests;
        co_return answer;
    }

    Permission answer = Permission::whileInUse;
    int checks = 0;
    int requests = 0;
};

// A source that accepts the request and never answers.
class SilentSource : public QGeoPositionInfoSource {
public:
    using QGeoPositionInfoSource::QGeoPositionInfoSource;
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    void requestUpdate(int timeout) override { requested = timeout; }
    // Stays at -1 until a request arrives, then holds the timeout that was passed.
    int requested = -1;
};

// A source whose every request is refused, as a denied permission is.
class RefusingSource final : public SilentSource {
public:
    using SilentSource::SilentSource;
    Error error() const override { return AccessError; }
    // The error is emitted before requestUpdate returns, so a caller must have connected its
    // handlers and be ready for the answer before it makes the request.
    void requestUpdate(int) override { emit errorOccurred(AccessError); }
};

// The fakes are shared pointers, so a test can go on changing them after a repository has been
// built over them.
class AutoLocationTest : public testing::Test {
protected:
    AutoLocationRepository repository()
    {
        // The refresh callback notes which city is stored at the moment it runs. That proves the
        // order: the place must be written before the widgets are refilled.
        return AutoLocationRepository(world.resolver(), AutoLocationRepository::Platform{position, permissions, [this]() -> QCoro::Task<> {
                                                               // What the widgets see when they are refilled.
                                                               cityWhenWidgetsRefreshed = world.prefs().getString("user_city");
                                                               co_return;
                                                           }});
    }

    std::optional<DetectedLocationChange> check()
    {
        // Held in a local so that the repository outlives the task running on it.
        AutoLocationRepository repo = repository();
        return awaitTask(repo.checkForLocationChange());
    }

    void storePlace(const QString& city, const QString& country)
    {
        world.prefs().setString("user_city", city);
        world.prefs().setString("user_country", country);
    }

    void anchorAt(double latitude, double longitude)
    {
        // The anchor is the position the next check measures its distance from.
        world.prefs().setDouble("auto_loc_last_lat", latitude);
        world.prefs().setDouble("auto_loc_last_lng", longitude);
    }

    PlaceWorld world;
    std::shared_ptr<FakePosition> position = std::make_shared<FakePosition>();
    std::shared_ptr<FakePermissions> permissions = std::make_shared<FakePermissions>();
    std::optional<QString> cityWhenWidgetsRefreshed;
};

TEST_F(AutoLocationTest, AChangeIsReportedByPlaceAndByDistanceFromTheAnchor)
{
    struct Case {
        const char* name;
        const char* storedCity;
        bool anchored;
        double kmNorth;
        bool changed;
    };
    // Around the 25 km limit, 24 km is still the same place and 25.01 km is a change, although
    // both are named London. Without an anchor there is nothing to measure from, so even 0 km is
    // reported.
    const Case cases[] = {
        {"same place within 24 km", "London", true, 24, false},
        {"same place in another letter case", "LONDON", true, 3, false},
        {"same place 25 km away", "London", true, 25.01, true},
        {"same place without an anchor", "London", false, 0, true},
        {"another place", "Manchester", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.prefs().clear();
        // The country is stored in lower case throughout, so the unchanged cases also show that
        // letter case is ignored for it.
        storePlace(QString::fromLatin1(c.storedCity), QStringLiteral("united kingdom"));
        if (c.anchored)
            anchorAt(kLondonLat, kLondonLng);
        // Turns kilometres into degrees: 24 km is 24 / 111.19, about 0.216 degrees, so the
        // latitude becomes about 51.724.
        const double latitude = kLondonLat + c.kmNorth / kKmPerDegreeOfLatitude;
        position->position = CityCoordinates{latitude, kLondonLng};
        const auto change = check();
        if (c.changed) {
            ASSERT_TRUE(change);
            // The change carries the measured position, not the coordinates of the city itself.
            EXPECT_EQ(*change, (DetectedLocationChange{"London", "United Kingdom", latitude, kLondonLng}));
        } else {
            EXPECT_FALSE(change);
        }
        // The time of the check is stored whether or not the place has changed.
        EXPECT_EQ(world.prefs().getInt("auto_loc_last_check_ms"), world.clock.nowMs());
    }
    for (const qint64 limit : position->limits)
        EXPECT_EQ(limit, 8000);
}

TEST_F(AutoLocationTest, APositionInSriLankaIsNamedByItsDistrict)
{
    position->position = CityCoordinates{6.05, 80.22};
    const auto change = check();
    ASSERT_TRUE(change);
    EXPECT_EQ(change->city, QStringLiteral("Galle District"));
    EXPECT_EQ(change->country, QStringLiteral("Sri Lanka"));
}

TEST_F(AutoLocationTest, NoServiceNoPermissionNoPositionOrNoPlaceAnswerNone)
{
    using Permission = LocationPermissions::Permission;
    struct Case {
        const char* name;
        bool enabled;
        Permission permission;
        std::optional<CityCoordinates> at;
        // With the service off the check stops before it looks at the permission, hence 0; the
        // other cases get past that point and look once.
        int permissionChecks;
    };
    // The last case has a permission and a position, but a latitude of 95 lies outside the range
    // of -90 to 90 and has no place.
    const Case cases[] = {
        {"service off", false, Permission::always, CityCoordinates{kLondonLat, kLondonLng}, 0},
        {"denied", true, Permission::denied, CityCoordinates{kLondonLat, kLondonLng}, 1},
        {"denied forever", true, Permission::deniedForever, CityCoordinates{kLondonLat, kLondonLng}, 1},
        {"undetermined", true, Permission::unableToDetermine, CityCoordinates{kLondonLat, kLondonLng}, 1},
        {"no position", true, Permission::always, std::nullopt, 1},
        {"off the globe", true, Permission::always, CityCoordinates{95, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *permissions = FakePermissions();
        permissions->answer = c.permission;
        position->enabled = c.enabled;
        position->position = c.at;
        EXPECT_FALSE(check());
        EXPECT_EQ(permissions->checks, c.permissionChecks);
        EXPECT_EQ(permissions->requests, 0); // this routine never asks
        // A check that could not tell leaves no time behind, so it does not pass for one that was
        // completed.
        EXPECT_FALSE(world.prefs().containsKey("auto_loc_last_check_ms"));
    }
}

// The detailed check tells "still here" apart from "could not tell", which the
// plain check answers alike.
TEST_F(AutoLocationTest, TheDetailedCheckSaysWhetherItCouldTell)
{
    using Outcome = LocationCheck::Outcome;
    struct Case {
        const char* name;
        std::optional<CityCoordinates> at;
        const char* storedCity;
        Outcome outcome;
    };
    const Case cases[] = {
        {"still here", CityCoordinates{kLondonLat, kLondonLng}, "London", Outcome::unchanged},
        {"moved", CityCoordinates{kLondonLat, kLondonLng}, "Manchester", Outcome::moved},
        {"no position", std::nullopt, "London", Outcome::unavailable},
        {"no place", CityCoordinates{95, 0}, "London", Outcome::unavailable},
    };
    // The same table of position and stored city must give three different outcomes; the plain
    // check would answer none for all but the move.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.prefs().clear();
        storePlace(QString::fromLatin1(c.storedCity), QStringLiteral("United Kingdom"));
        anchorAt(kLondonLat, kLondonLng);
        position->position = c.at;
        AutoLocationRepository repo = repository();
        const LocationCheck found = awaitTask(repo.checkLocation());
        EXPECT_EQ(found.outcome, c.outcome);
        // The change is filled in for a move and for nothing else.
        EXPECT_EQ(found.change.has_value(), c.outcome == Outcome::moved);
        if (found.change)
            EXPECT_EQ(found.change->city, QStringLiteral("London"));
    }
}

TEST_F(AutoLocationTest, ApplyingAChangeOutsideSriLankaStoresThePositionAndDropsTodayAndTomorrow)
{
    Preferences& prefs = world.prefs();
    // A zone left from an earlier place, which must not survive a move out of Sri Lanka.
    prefs.setInt("prayer_zone_id", 5);
    // The test day is the 20th. The days on either side of today and tomorrow are stored too, to
    // show that the removal stops at exactly those two.
    for (const char* day : {"2024-05-19", "2024-05-20", "2024-05-21", "2024-05-22"})
        prefs.setString(QStringLiteral("London_%1").arg(QLatin1String(day)), "{}");
    AutoLocationRepository repo = repository();
    todaytest::finish(repo.applyLocationChange({"London", "United Kingdom", 51.6, -0.2}));

    EXPECT_EQ(prefs.getString("user_city"), QStringLiteral("London"));
    EXPECT_EQ(prefs.getString("user_country"), QStringLiteral("United Kingdom"));
    // One latitude is kept under four keys: the current city, the city by name and country, the
    // user and the anchor. Moving the anchor along keeps the next check from reporting the same
    // place again.
    for (const char* key : {"city_lat", "city_lat_London_United Kingdom", "user_latitude", "auto_loc_last_lat"})
        EXPECT_EQ(prefs.getDouble(QString::fromLatin1(key)), 51.6) << key;
    for (const char* key : {"city_lng", "city_lng_London_United Kingdom", "user_longitude", "auto_loc_last_lng"})
        EXPECT_EQ(prefs.getDouble(QString::fromLatin1(key)), -0.2) << key;
    EXPECT_FALSE(prefs.containsKey("prayer_zone_id"));
    EXPECT_TRUE(prefs.containsKey("London_2024-05-19"));
    EXPECT_FALSE(prefs.containsKey("London_2024-05-20"));
    EXPECT_FALSE(prefs.containsKey("London_2024-05-21"));
    EXPECT_TRUE(prefs.containsKey("London_2024-05-22"));
    // The refresh ran, and it ran after the new city had been stored.
    EXPECT_EQ(cityWhenWidgetsRefreshed, QStringLiteral("London"));
    EXPECT_TRUE(world.zoneRequests.isEmpty());
}

TEST_F(AutoLocationTest, SriLankaInAnyLetterCaseKeepsTheDaysAndStoresTheZone)
{
    // The zone comes from the server's answer, so each spelling of the country must lead to the
    // query, and the stored day must stay.
    world.answerZones(R"({"zone_id":9})");
    for (const char* country : {"Sri Lanka", "sri lanka", "SRI LANKA"}) {
        SCOPED_TRACE(country);
        // Emptied for each spelling so that the size of 1 below counts this round alone.
        world.zoneRequests.clear();
        world.prefs().clear();
        world.prefs().setString("Galle District_2024-05-20", "{}");
        AutoLocationRepository repo = repository();
        todaytest::finish(repo.applyLocationChange({"Galle District", QString::fromLatin1(country), 6.05, 80.22}));
        EXPECT_EQ(world.prefs().getInt("prayer_zone_id"), 9);
        EXPECT_TRUE(world.prefs().containsKey("Galle District_2024-05-20"));
        ASSERT_EQ(world.zoneRequests.size(), 1);
        EXPECT_EQ(world.zoneRequests[0].queryValue("city_name"), QStringLiteral("eq.Galle District"));
    }
}

TEST_F(AutoLocationTest, AFailedZoneQueryRemovesTheZoneAndGoesOn)
{
    world.answerZones(R"({"message":"down"})", 503);
    world.prefs().setInt("prayer_zone_id", 2);
    AutoLocationRepository repo = repository();
    // The comma, dots and brackets in the name could be read as filter syntax; the query must
    // carry them unchanged as one single value.
    todaytest::finish(repo.applyLocationChange({"a,b.eq(c)", "Sri Lanka", 7.0, 80.0}));
    // The old zone 2 belonged to the former place, so a failed query removes it instead of keeping
    // it, and the new city is stored all the same.
    EXPECT_FALSE(world.prefs().containsKey("prayer_zone_id"));
    EXPECT_EQ(world.prefs().getString("user_city"), QStringLiteral("a,b.eq(c)"));
    ASSERT_EQ(world.zoneRequests.size(), 1);
    EXPECT_EQ(world.zoneRequests[0].queryValues("city_name"), QStringList{"eq.a,b.eq(c)"});
}

TEST_F(AutoLocationTest, AFailedWriteLeavesThePreviousPlaceAndReachesTheCaller)
{
    Preferences& prefs = world.prefs();
    storePlace("Colombo District", "Sri Lanka");
    prefs.setDouble("city_lat", 6.9);
    prefs.setInt("prayer_zone_id", 1);
    anchorAt(6.9, 79.8);
    // One of several writes is made to fail. The checks below then show that the change is stored
    // as a whole or not at all, including the keys that do not fail themselves.
    placetest::failWritesOf(world.storePath(), QStringLiteral("user_latitude"));
    AutoLocationRepository repo = repository();
    EXPECT_THROW(todaytest::finish(repo.applyLocationChange({"London", "United Kingdom", 51.6, -0.2})), PreferenceError);
    EXPECT_EQ(prefs.getString("user_city"), QStringLiteral("Colombo District"));
    EXPECT_EQ(prefs.getString("user_country"), QStringLiteral("Sri Lanka"));
    EXPECT_EQ(prefs.getDouble("city_lat"), 6.9);
    EXPECT_EQ(prefs.getInt("prayer_zone_id"), 1);
    EXPECT_EQ(prefs.getDouble("auto_loc_last_lat"), 6.9);
    EXPECT_FALSE(prefs.containsKey("city_lat_London_United Kingdom"));
    // Still without a value, so the widgets were not refreshed for a place that was not stored.
    EXPECT_FALSE(cityWhenWidgetsRefreshed);
}

TEST(AutoLocationDistanceTest, HaversineOnTheTwelveThousandKilometreDiameter)
{
    EXPECT_DOUBLE_EQ(AutoLocationRepository::_haversineKm(10, 20, 10, 20), 0);
    EXPECT_NEAR(AutoLocationRepository::_haversineKm(0, 0, 1, 0), kKmPerDegreeOfLatitude, 1e-9);
    // Opposite points on the equator are half a circumference apart, 12742 * pi / 2, about 20015
    // km.
    EXPECT_NEAR(AutoLocationRepository::_haversineKm(0, 0, 0, 180), 12742 * M_PI / 2, 1e-6);
}

// ---- the Qt position sources ----

class QtPositionTest : public testing::Test {
protected:
    // Runs one request to its end and returns its answer, whether the source replies by itself or
    // has to be stopped by the time limit.
    std::optional<CityCoordinates> request(QtDevicePositionSource& source)
    {
        bool done = false;
        std::optional<CityCoordinates> answer;
        // The state is handed over as parameters because a lambda's captures live in the lambda
        // object and not in the coroutine's own frame.
        auto run = [](QtDevicePositionSource& s, bool& d, std::optional<CityCoordinates>& a) -> QCoro::Task<> {
            const std::optional<CityCoordinates> got = co_await s.currentPosition(AutoLocationRepository::kPositionTimeLimitMs);
            a = got;
            d = true;
        };
        auto task = run(source, done, answer);
        // Gives a source that does answer the chance to do so before the fake clock is moved.
        world.waitUntil([&] { return done; }, 1500);
        if (!done) {
            // Only the app clock's limit can end a request that is never answered.
            world.clock.advanceMs(AutoLocationRepository::kPositionTimeLimitMs);
            settle();
        }
        EXPECT_TRUE(done);
        return answer;
    }

    PlaceWorld world;
};

TEST_F(QtPositionTest, TheNmeaPluginReplaysARecordedFix)
{
    const QString file = placetest::fixturePath(QStringLiteral("london.nmea"));
    QtDevicePositionSource source([file](QObject* parent) {
        return QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), {{QStringLiteral("nmea.source"), file}}, parent);
    });
    ASSERT_TRUE(source.isServiceEnabled());
    const auto at = request(source);
    ASSERT_TRUE(at);
    // A ten-thousandth of a degree of latitude is about 11 metres, enough room for the rounding in
    // the recorded sentences.
    EXPECT_NEAR(at->latitude, 51.5074, 1e-4);
    EXPECT_NEAR(at->longitude, -0.1278, 1e-4);
}

TEST_F(QtPositionTest, ASourceThatNeverAnswersEndsAtTheTimeLimit)
{
    // A guarded pointer turns null when the source is deleted, which lets the test watch its
    // lifetime without owning it.
    QPointer<SilentSource> made;
    QtDevicePositionSource source([&made](QObject* parent) {
        auto* silent = new SilentSource(parent);
        made = silent;
        return silent;
    });
    bool done = false;
    // Starts with a value on purpose, so that finding it empty at the end proves the request has
    // written its answer.
    std::optional<CityCoordinates> answer = CityCoordinates{};
    auto run = [](QtDevicePositionSource& s, bool& d, std::optional<CityCoordinates>& a) -> QCoro::Task<> {
        const std::optional<CityCoordinates> got = co_await s.currentPosition(AutoLocationRepository::kPositionTimeLimitMs);
        a = got;
        d = true;
    };
    auto task = run(source, done, answer);
    settle();
    ASSERT_TRUE(made);
    // The limit is passed on to the source as well, but this source ignores it, so the app clock
    // has to end the request.
    EXPECT_EQ(made->requested, 8000);
    // One millisecond short of the limit, at 7999, the request must still be open; the next
    // millisecond ends it.
    world.clock.advanceMs(AutoLocationRepository::kPositionTimeLimitMs - 1);
    settle();
    EXPECT_FALSE(done);
    world.clock.advanceMs(1);
    settle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(answer);
    EXPECT_FALSE(made); // the source goes with its request
}

TEST_F(QtPositionTest, ARefusedOrMissingSourceAnswersNone)
{
    QtDevicePositionSource refusing([](QObject* parent) { return new RefusingSource(parent); });
    EXPECT_FALSE(request(refusing));
    // A factory may return null, which counts as having no location service; a request made anyway
    // still ends with no answer.
    QtDevicePositionSource missing([](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
    EXPECT_FALSE(missing.isServiceEnabled());
    EXPECT_FALSE(request(missing));
}

TEST_F(QtPositionTest, TheRepositoryOverARefusingSourceAnswersNone)
{
    auto permissions = std::make_shared<FakePermissions>();
    AutoLocationRepository repo(world.resolver(),
                                {std::make_shared<QtDevicePositionSource>([](QObject* parent) { return new RefusingSource(parent); }),
                                 permissions, {}});
    EXPECT_FALSE(awaitTask(repo.checkForLocationChange()));
    // The permission was looked at once, so the missing answer comes from the position step behind
    // it.
    EXPECT_EQ(permissions->checks, 1);
}

// The program's own source comes from the location library, loaded on first use:
// it sees the same desktop services as Qt Positioning asked directly.
TEST_F(QtPositionTest, TheDesktopSourceComesFromTheLocationLibrary)
{
    // Made without a parent, so the pointer owns it; it may be null on a machine that offers no
    // source.
    std::unique_ptr<QGeoPositionInfoSource> direct(QtDevicePositionSource::desktopSource(nullptr));
    const bool enabled = direct && direct->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
    // A source that offers no positioning method does not count as a location service.
    EXPECT_EQ(DevicePositionSource::desktopSourceExists(), enabled);
    // The expected value is worked out on the machine running the test, so the test holds with and
    // without a location service.
    EXPECT_EQ(DevicePositionSource::desktop()->isServiceEnabled(), enabled);
}

} // namespace
