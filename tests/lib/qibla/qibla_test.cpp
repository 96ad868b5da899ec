/*
 * Checks the qibla view model without a page: first its static angle and text functions against
 * tables, then its running behaviour through doubles and a fake clock. A test arranges the
 * doubles, starts the model, lets the event loop settle, then sends headings or tilts and reads
 * the phase, angle, taps and log lines. The order matters, because the model is built on first use
 * and because a heading counts only when enough fake time has passed since the last accepted one.
 */
#include "data/services/crash_reporter.h"
#include "platform/compass/compass_sensors.h"
#include "platform/haptics/haptics.h"
#include "ui/features/qibla/view_models/qibla_view_model.h"

#include "lib/location_doubles.h"
#include "support/fake_clock.h"

#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using testing::ElementsAre;

// The bearing by another road than the forward-azimuth formula: the great
// circle's direction at the start point, from 3-D unit vectors, measured
// against the local north and east.
double bearingByVectors(double latitude, double longitude, double targetLatitude, double targetLongitude)
{
    constexpr double r = std::numbers::pi / 180;
    const double phi = latitude * r, lambda = longitude * r;
    // Start and target become points on a unit sphere, with the z axis through the north pole and
    // the x axis through longitude 0.
    const double p[3] = {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
    const double q[3] = {std::cos(targetLatitude * r) * std::cos(targetLongitude * r),
                         std::cos(targetLatitude * r) * std::sin(targetLongitude * r), std::sin(targetLatitude * r)};
    // North is the direction in which the start point moves as its latitude grows, and east the
    // same for longitude. Both are unit vectors at right angles to p, so together they span the
    // local horizontal plane.
    const double north[3] = {-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda), std::cos(phi)};
    const double east[3] = {-std::sin(lambda), std::cos(lambda), 0};
    // For unit vectors this product is the cosine of the angle between start and target, and so
    // the part of q that points straight up at the start.
    const double along = p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
    // Removing the upward part leaves the horizontal direction to the target. Its length doesn't
    // matter to atan2, but it shrinks to zero when the points coincide or are exactly opposite,
    // where no bearing exists.
    double towards[3];
    for (int i = 0; i < 3; ++i)
        towards[i] = q[i] - along * p[i];
    const double n = towards[0] * north[0] + towards[1] * north[1] + towards[2] * north[2];
    const double e = towards[0] * east[0] + towards[1] * east[1] + towards[2] * east[2];
    // East comes first so that the angle runs clockwise from north. From 0°, 0° to a target at 0°,
    // 90° east, n is 0 and e is 1, which gives 90.
    const double degrees = std::atan2(e, n) / r;
    // atan2 gives -180 to 180, so western directions are shifted: -90 becomes 270.
    return degrees < 0 ? degrees + 360 : degrees;
}

// Keeps the logged lines in order so a test can compare them exactly; recorded errors are dropped
// and their task finishes at once.
class RecordingCrashLog final : public CrashBackend {
public:
    void log(const QString& message) override { lines.append(message); }
    QCoro::Task<> recordError(QString, QString, QString, bool) override { co_return; }
    QStringList lines;
};

struct BearingCase {
    const char* place;
    double latitude;
    double longitude;
    // NaN marks a place without a quoted value, where just the comparison with the vector formula
    // applies.
    double published; // the commonly quoted qibla, to a degree
};

} // namespace

TEST(QiblaBearing, MatchesAnIndependentFormulaAroundTheWorld)
{
    const BearingCase cases[] = {
        {"near Makkah", 21.3891, 39.8579, 318.5},
        {"London", 51.5074, -0.1278, 119.0},
        {"New York", 40.7128, -74.0060, 58.5},
        {"Jakarta", -6.2088, 106.8456, 295.2},
        {"Sydney", -33.8688, 151.2093, 277.5},
        // Almost opposite the Kaaba every direction is nearly as short: the formula must stay stable.
        {"near the antipode", -21.0, -140.5, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const BearingCase& c : cases) {
        SCOPED_TRACE(c.place);
        const double bearing = QiblaViewModel::_calculateBearing(c.latitude, c.longitude, QiblaViewModel::kaabaLatitude,
                                                                 QiblaViewModel::kaabaLongitude);
        const double expected = bearingByVectors(c.latitude, c.longitude, QiblaViewModel::kaabaLatitude,
                                                 QiblaViewModel::kaabaLongitude);
        EXPECT_GE(bearing, 0);
        EXPECT_LT(bearing, 360);
        // The difference is normalised because bearings wrap at north: 359.98 and 0.02 are 0.04
        // apart, not 359.96.
        EXPECT_NEAR(std::abs(QiblaViewModel::normalisedOffset(bearing - expected)), 0, 0.1);
        if (!std::isnan(c.published))
            EXPECT_NEAR(bearing, c.published, 1.0);
    }
}

TEST(QiblaBearing, OffsetsAlignmentAndTexts)
{
    struct OffsetCase {
        double angle;
        double offset;
        bool aligned;
        const char* text;
    };
    // Offsets are brought into the range above -180 up to and including 180: 725 less two turns is
    // 5, 359.5 becomes -0.5, and -180 turns into 180. Exactly 5 on either side still counts as
    // aligned, 5.1 does not.
    const OffsetCase cases[] = {
        {-355, 5.0, true, "5.0°"},   {5.1, 5.1, false, "5.1°"},    {-5, -5, true, "-5.0°"},
        {-12.34, -12.34, false, "-12.3°"}, {180, 180, false, "180.0°"}, {-180, 180, false, "180.0°"},
        {359.5, -0.5, true, "-0.5°"}, {725, 5, true, "5.0°"},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(QiblaViewModel::normalisedOffset(c.angle), c.offset, 1e-9);
        EXPECT_EQ(QiblaViewModel::_isPointingToQibla(c.angle), c.aligned);
        EXPECT_EQ(QiblaViewModel::offsetText(c.angle), QString::fromUtf8(c.text));
    }
    // Comparisons with NaN are false, so a test written as "not more than 5 away" would wrongly
    // report alignment here.
    EXPECT_FALSE(QiblaViewModel::_isPointingToQibla(std::numeric_limits<double>::quiet_NaN()));
}

TEST(QiblaBearing, CompassPointsAndHeadingText)
{
    // Each point covers 45° and owns its lower edge: 22.4 is still N, 22.5 is NE. Angles outside
    // one turn are wrapped first, so -10 is read as 350 and 810 as 90.
    const std::pair<double, const char*> points[] = {
        {337.5, "N"}, {22.5, "NE"}, {22.4, "N"}, {67.5, "E"}, {112.5, "SE"}, {157.5, "S"},
        {202.5, "SW"}, {247.5, "W"}, {292.5, "NW"}, {359.7, "N"}, {-10, "N"}, {720 + 90, "E"},
    };
    for (const auto& [degrees, point] : points)
        EXPECT_EQ(QiblaViewModel::_getCardinalDirection(degrees), QString::fromLatin1(point)) << degrees;
    // Degrees are cut off, not rounded, so 359.7 never shows as 360. The direction comes from the
    // full value: 118.99 lies between 112.5 and 157.5, hence SE.
    EXPECT_EQ(QiblaViewModel::headingText(359.7), QStringLiteral("N 359°"));
    EXPECT_EQ(QiblaViewModel::headingText(118.99), QStringLiteral("SE 118°"));
}

namespace {

// The page's collaborators, all doubles, with the clock standing still.
struct QiblaWorld {
    QiblaWorld() { CrashReporter::setBackend(crashLog); }
    // The static backend is reset so that later tests don't log into this world's list.
    ~QiblaWorld() { CrashReporter::setBackend(nullptr); }

    // The model is built at the first call, so a test can still change the doubles before it;
    // later calls return the same model.
    QiblaViewModel& model()
    {
        if (!_model) {
            QiblaViewModel::Platform platform{position, permissions, sensors, haptics, [this]() -> QCoro::Task<> {
                                                  // Counts how often the model reports a use of the
                                                  // page, which the tests expect once per opening
                                                  // however many readings follow.
                                                  ++useCounts;
                                                  co_return;
                                              }};
            // The place is read when the model asks for it, not copied in when the platform is put
            // together.
            platform.storedPlace = [this] { return storedPlace; };
            _model = std::make_unique<QiblaViewModel>(platform);
        }
        return *_model;
    }

    void startAndSettle()
    {
        model().start();
        // start() leaves its permission and position steps to the event loop; without this call
        // the tests would look at the model too early.
        QCoreApplication::processEvents();
    }

    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc())};
    std::shared_ptr<ScriptedPositionSource> position = std::make_shared<ScriptedPositionSource>();
    std::shared_ptr<ScriptedLocationPermissions> permissions = std::make_shared<ScriptedLocationPermissions>();
    std::shared_ptr<FakeCompassSensors> sensors = std::make_shared<FakeCompassSensors>();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::shared_ptr<RecordingCrashLog> crashLog = std::make_shared<RecordingCrashLog>();
    int useCounts = 0;
    std::optional<QiblaViewModel::StoredPlace> storedPlace;
    // Declared last and so destroyed first, while the counter and the stored place that its
    // callbacks reach through this are still alive.
    std::unique_ptr<QiblaViewModel> _model;
};

// Gives each test a fresh world; the table-driven tests build a QiblaWorld per case instead, so
// that one case can't affect the next.
class QiblaStream : public testing::Test, public QiblaWorld {};

} // namespace

TEST_F(QiblaStream, ReadingsAreThinnedTo100MsAndIgnoredInTheBackground)
{
    startAndSettle();
    // A position alone is not enough when there is a compass: the page stays in loading until the
    // first heading arrives.
    EXPECT_EQ(model().phase(), QiblaViewModel::Phase::loading);
    EXPECT_TRUE(sensors->running);
    const double bearing = model().qiblaBearing();

    sensors->sendHeading(10);
    ASSERT_EQ(model().phase(), QiblaViewModel::Phase::ready);
    // The relative angle is the bearing less the heading, here without wrapping.
    EXPECT_DOUBLE_EQ(*model().relativeAngle(), bearing - 10);

    clock.advanceMs(60);
    sensors->sendHeading(20); // 60 ms after the accepted one
    EXPECT_DOUBLE_EQ(model().currentHeading(), 10);

    model().setAppActive(false);
    clock.advanceMs(40);
    sensors->sendHeading(30); // in the background: dropped, and the spacing is not reset
    EXPECT_DOUBLE_EQ(model().currentHeading(), 10);
    model().setAppActive(true);
    // A reading without a heading must not take up the 100 ms slot, or the heading sent at the
    // same moment would be dropped.
    sensors->sendReadingWithoutHeading();
    sensors->sendHeading(40); // 100 ms after the accepted one
    EXPECT_DOUBLE_EQ(model().currentHeading(), 40);
    EXPECT_DOUBLE_EQ(*model().relativeAngle(), bearing - 40);
    EXPECT_EQ(useCounts, 1);
    // A single entry shows that the position was asked for once, with the model's own time limit.
    EXPECT_THAT(position->timeLimits, ElementsAre(QiblaViewModel::positionTimeLimitMs));
}

TEST_F(QiblaStream, OneHapticTapPerPassageIntoLineAndNeverTwiceWithin500Ms)
{
    // Counted from the start, the headings come at 0, 100, 200, 300, 400, 500 and 700 ms. The page
    // comes into line at 100, 400 and 700, and the passage at 400 is too close to the first tap.
    startAndSettle();
    const double bearing = model().qiblaBearing();
    sensors->sendHeading(bearing + 40); // turned away
    clock.advanceMs(100);
    sensors->sendHeading(bearing + 2); // into line: tap
    clock.advanceMs(100);
    sensors->sendHeading(bearing - 3); // still in line: none
    clock.advanceMs(100);
    sensors->sendHeading(bearing + 30); // out
    clock.advanceMs(100);
    sensors->sendHeading(bearing); // in again 300 ms after the tap: none
    clock.advanceMs(100);
    sensors->sendHeading(bearing + 30);
    // The longer step puts the last passage at 700 ms, clear of the 500 ms limit; 4.9° is just
    // inside the 5° that count as in line.
    clock.advanceMs(200);
    sensors->sendHeading(bearing + 4.9); // in again 600 ms after the tap
    const qint64 start = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    EXPECT_THAT(haptics->impactsAtMs, ElementsAre(start + 100, start + 700));
}

TEST_F(QiblaStream, PermissionGrantedAtTheRequestGoesOnWithoutReopening)
{
    permissions->checked = LocationPermissions::Permission::denied;
    permissions->requestAnswers = {LocationPermissions::Permission::whileInUse};
    startAndSettle();
    // The permission is checked again after the request, so the model goes on from that second
    // check and not from the request's answer alone.
    EXPECT_EQ(permissions->calls, (QStringList{"check", "request", "check"}));
    sensors->sendHeading(0);
    EXPECT_EQ(model().phase(), QiblaViewModel::Phase::ready);
    EXPECT_EQ(useCounts, 1);
}

TEST(QiblaStreamFailures, FailuresBeforeTheCompassShowTheErrorWithTheirLogLine)
{
    struct FailureCase {
        const char* name;
        std::function<void(QiblaWorld&)> arrange;
        QString logLine;
        // A refusal must end before any position is asked for, so it expects 0 reads, while the
        // failing position expects its one attempt.
        int positionReads;
    };
    const std::vector<FailureCase> cases = {
        {"refused", [](QiblaWorld& t) {
             t.permissions->checked = LocationPermissions::Permission::denied;
             t.permissions->requestAnswers = {LocationPermissions::Permission::deniedForever};
         }, QStringLiteral("Location permission denied."), 0},
        {"position fails", [](QiblaWorld& t) { t.position->failure = QStringLiteral("GeoClue timed out"); },
         QStringLiteral("Error getting location: GeoClue timed out"), 1},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        QiblaWorld fixture;
        // The case is arranged before startAndSettle() builds and starts the model, so the failure
        // is in place from the first step.
        c.arrange(fixture);
        fixture.startAndSettle();
        EXPECT_EQ(fixture.model().phase(), QiblaViewModel::Phase::failed);
        // The whole list is compared, so a second or repeated log line would fail too.
        EXPECT_EQ(fixture.crashLog->lines, QStringList{c.logLine});
        EXPECT_EQ(fixture.position->timeLimits.size(), c.positionReads);
        EXPECT_EQ(fixture.useCounts, 0);
        fixture.sensors->sendHeading(0); // the stream has ended: readings change nothing
        EXPECT_EQ(fixture.model().phase(), QiblaViewModel::Phase::failed);
    }
}

namespace {

// The same coordinates as London in the bearing table, so tests that use this place can expect
// about 119°.
QiblaViewModel::StoredPlace london()
{
    QiblaViewModel::StoredPlace place;
    place.name = QStringLiteral("London");
    place.latitude = 51.5074;
    place.longitude = -0.1278;
    return place;
}

} // namespace

TEST_F(QiblaStream, WithoutADeviceFixTheStoredPlaceShowsTheQiblaAfterThreeSecondsUntilAFixComes)
{
    // Without a compass the heading counts as 0, so the relative angle below is the bearing itself
    // and shows which position is in use.
    sensors->compassPresent = false;
    storedPlace = london();
    position->hold = true;
    startAndSettle();
    // One millisecond short of the limit must still be loading, and the next one must switch,
    // which pins the exact moment.
    clock.advanceMs(QiblaViewModel::storedPlaceAfterMs - 1);
    EXPECT_EQ(model().phase(), QiblaViewModel::Phase::loading);
    clock.advanceMs(1);
    ASSERT_EQ(model().phase(), QiblaViewModel::Phase::ready);
    EXPECT_NEAR(*model().relativeAngle(), 119.0, 0.5);
    EXPECT_EQ(model().positionSourceText(), QStringLiteral("From London's position"));

    // A fix that comes later takes over.
    position->position = CityCoordinates{40.7128, -74.0060};
    position->answer.complete();
    QCoreApplication::processEvents();
    EXPECT_NEAR(*model().relativeAngle(), 58.5, 0.5);
    EXPECT_EQ(model().positionSourceText(), QString());
    // The stored place and the later fix are both shown, but the page is still counted as used
    // once.
    EXPECT_EQ(useCounts, 1);
}

TEST_F(QiblaStream, AFixWithinThreeSecondsIsUsedAndTheStoredPlaceNeverShows)
{
    sensors->compassPresent = false;
    storedPlace = london();
    position->position = CityCoordinates{40.7128, -74.0060};
    startAndSettle();
    EXPECT_NEAR(*model().relativeAngle(), 58.5, 0.5);
    // Going to twice the waiting time shows that the fallback does nothing once a fix is there,
    // instead of replacing it with London.
    clock.advanceMs(QiblaViewModel::storedPlaceAfterMs * 2);
    EXPECT_NEAR(*model().relativeAngle(), 58.5, 0.5);
    EXPECT_EQ(model().positionSourceText(), QString());
}

TEST(QiblaStreamFailures, WithAStoredPlaceARefusalOrAFailedFixShowsTheQiblaAtOnce)
{
    const std::vector<std::pair<const char*, std::function<void(QiblaWorld&)>>> cases = {
        {"refused", [](QiblaWorld& t) {
             t.permissions->checked = LocationPermissions::Permission::denied;
             t.permissions->requestAnswers = {LocationPermissions::Permission::deniedForever};
         }},
        {"position fails", [](QiblaWorld& t) { t.position->failure = QStringLiteral("GeoClue timed out"); }},
    };
    for (const auto& [name, arrange] : cases) {
        SCOPED_TRACE(name);
        QiblaWorld fixture;
        fixture.sensors->compassPresent = false;
        fixture.storedPlace = london();
        arrange(fixture);
        fixture.startAndSettle();
        // The clock has not moved, so a known failure must bring up the stored place directly and
        // not after the three seconds.
        ASSERT_EQ(fixture.model().phase(), QiblaViewModel::Phase::ready);
        EXPECT_NEAR(*fixture.model().relativeAngle(), 119.0, 0.5);
        EXPECT_EQ(fixture.model().positionSourceText(), QStringLiteral("From London's position"));
        // This line stands in place of the failure's own one: with a fallback on show, neither the
        // refusal nor the position error is logged separately.
        EXPECT_EQ(fixture.crashLog->lines, QStringList{"No device position for the qibla: using the stored place."});
        EXPECT_FALSE(fixture.model().canOpenLocationSettings());
    }
}

TEST_F(QiblaStream, ACompassErrorShowsTheErrorUntilTheNextAcceptedReading)
{
    startAndSettle();
    sensors->sendHeading(10);
    // Unlike a failure before the compass starts, this error leaves the stream running, so a later
    // heading can bring the page back.
    sensors->sendError(QStringLiteral("sensor unavailable"));
    EXPECT_EQ(model().phase(), QiblaViewModel::Phase::failed);
    // The error doesn't reset the spacing known from the heading at 0 ms, so the test waits the
    // full 100 ms to be sure that the next one is accepted.
    clock.advanceMs(100);
    sensors->sendHeading(11);
    EXPECT_EQ(model().phase(), QiblaViewModel::Phase::ready);
    EXPECT_EQ(useCounts, 1);
}

TEST_F(QiblaStream, WithoutACompassTheBearingIsShownFromNorth)
{
    sensors->compassPresent = false;
    position->position = CityCoordinates{51.5074, -0.1278};
    startAndSettle();
    // Ready is reached without any heading being sent, since none can come.
    ASSERT_EQ(model().phase(), QiblaViewModel::Phase::ready);
    EXPECT_FALSE(model().hasCompass());
    EXPECT_DOUBLE_EQ(model().currentHeading(), 0);
    EXPECT_NEAR(*model().relativeAngle(), 119.0, 0.5);
}

TEST_F(QiblaStream, RaisingTheDevicePast45DegreesPrefersTheDigitalView)
{
    startAndSettle();
    EXPECT_FALSE(model().prefersDigitalView());
    sensors->sendAcceleration(0, 0, 9.81); // flat
    EXPECT_FALSE(model().prefersDigitalView());
    // Smoothing keeps 0.7 of the old tilt, and upright adds nothing: 90 becomes 63, still above
    // 45, so one jerk of the hand doesn't switch the view.
    sensors->sendAcceleration(0, 9.81, 0); // upright: 0.7 × 90 = 63
    EXPECT_NEAR(model().tiltAngle(), 63, 1e-9);
    EXPECT_FALSE(model().prefersDigitalView());
    sensors->sendAcceleration(0, 9.81, 0); // 44.1
    EXPECT_TRUE(model().prefersDigitalView());
    // Three flat readings in a row are enough to bring the smoothed tilt back and leave the
    // digital view.
    for (int i = 0; i < 3; ++i)
        sensors->sendAcceleration(0, 0, 9.81);
    EXPECT_FALSE(model().prefersDigitalView());
}

TEST_F(QiblaStream, ClosingThePageStopsTheSensors)
{
    {
        // A local model is used instead of model(), so that it is destroyed at the closing brace
        // and the sensors can be checked afterwards.
        QiblaViewModel::Platform platform{position, permissions, sensors, haptics, {}};
        QiblaViewModel page(platform);
        page.start();
        // The second start must have no effect, or the sensors would be started twice for one
        // page.
        page.start();
        EXPECT_EQ(sensors->startCount, 1);
        EXPECT_TRUE(sensors->running);
    }
    EXPECT_FALSE(sensors->running);
}
