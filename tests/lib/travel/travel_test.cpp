/*
 * Checks the travel logic without opening a window: stored home and madhab, the distance and its
 * threshold, the view model's state, the question tree and the page's texts. Distance tests feed
 * coordinates through preferences and scripted doubles into a repository, which either measures,
 * returns nothing or throws; the view model sits on top and decides what to keep and when to
 * notify. The tree and text tests need no fixture, since they call static functions on fixed data.
 */
#include "data/repositories/travel_mode_repository.h"
#include "platform/preferences/preferences.h"
#include "ui/features/travel/view_models/travel_guide.h"
#include "ui/features/travel/view_models/travel_mode_view_model.h"

#include "lib/location_doubles.h"
#include "lib/notifications/notify_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace {

using Permission = LocationPermissions::Permission;

// A travel repository over a fresh preference store and scripted location doubles.
class TravelWorld : public testing::Test {
protected:
    // Each call builds a new repository around the doubles held at that moment, so a test that
    // replaces a double must do so before calling. Stored values still carry over between
    // repositories, because they live in the preferences.
    std::shared_ptr<TravelModeRepository> repository()
    {
        return std::make_shared<TravelModeRepository>(std::make_shared<TravelModeLocalStorage>(),
                                                      DeviceLocation(position, permissions));
    }

    ScopedPreferences prefs;
    std::shared_ptr<ScriptedPositionSource> position = std::make_shared<ScriptedPositionSource>();
    std::shared_ptr<ScriptedLocationPermissions> permissions = std::make_shared<ScriptedLocationPermissions>();
};

} // namespace

TEST_F(TravelWorld, HomeAndMadhabLiveInThePreferences)
{
    auto repo = repository();
    EXPECT_EQ(run(repo->getHomeLocation()), std::nullopt);
    // With nothing stored, the madhab defaults to shafii, while a home has no default.
    EXPECT_EQ(run(repo->getMadhab()), "shafii");

    // Written straight to the store, so the test pins the key names as well as the reading code.
    prefs->setDouble("travel_home_lat", 6.9271);
    EXPECT_EQ(run(repo->getHomeLocation()), std::nullopt) << "one coordinate alone is no home";
    prefs->setDouble("travel_home_lng", 79.8612);
    EXPECT_EQ(run(repo->getHomeLocation()), (HomeLocation{6.9271, 79.8612, ""})) << "a missing label is empty";

    // The label comes first here, whereas HomeLocation takes it last, after latitude and
    // longitude.
    run(repo->setHomeLocation("Colombo", 6.93, 79.85));
    EXPECT_EQ(prefs->getDouble("travel_home_lat"), 6.93);
    EXPECT_EQ(prefs->getDouble("travel_home_lng"), 79.85);
    EXPECT_EQ(prefs->getString("travel_home_label"), "Colombo");
    run(repo->setMadhab("hanafi"));
    EXPECT_EQ(run(repo->getMadhab()), "hanafi");
    EXPECT_EQ(TravelModeRepository::madhabDisplayName("shafii"), "Shafi'i");
    // An unknown key is shown as it stands instead of failing.
    EXPECT_EQ(TravelModeRepository::madhabDisplayName("zahiri"), "zahiri");
}

TEST(TravelDistance, HaversineAndTheThresholdForEveryMadhab)
{
    // One degree along the equator on a sphere of radius 6371 km: 6371 × π / 180 is about 111.195.
    // The tolerance is tight enough to reject the equatorial radius of 6378 km, which gives about
    // 111.32.
    EXPECT_NEAR(TravelModeRepository::_haversineKm(0, 0, 0, 1), 111.19, 0.01);
    EXPECT_DOUBLE_EQ(TravelModeRepository::_haversineKm(51.5, -0.12, 51.5, -0.12), 0);
    TravelModeRepository repo(std::make_shared<TravelModeLocalStorage>(),
                              DeviceLocation(std::make_shared<ScriptedPositionSource>(),
                                             std::make_shared<ScriptedLocationPermissions>()));
    // The threshold is inclusive: 81.0 qualifies and 80.99 does not. NaN must come out as not
    // eligible, which holds for a test of the form km >= 81 but not for a negated km < 81.
    const std::pair<double, bool> distances[] = {{80.99, false}, {81.0, true}, {500, true}, {0, false},
        {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const QString& madhab : TravelModeRepository::madhabKeys()) {
        for (const auto& [km, eligible] : distances) {
            const TravelEligibility answer = repo.checkQasrEligibility(madhab, km);
            EXPECT_EQ(answer.eligible, eligible) << madhab.toStdString() << " " << km;
            EXPECT_EQ(answer.thresholdKm, 81.0);
        }
    }
}

TEST_F(TravelWorld, ThePositionIsAskedForOnlyWithAHomeAndAPermission)
{
    // One path through the service and permission checks: the scripted state, the exact permission
    // calls expected in order, and whether a distance results.
    struct PositionCase {
        const char* name;
        bool serviceOn;
        Permission checked;
        QList<Permission> answers;
        QStringList calls;
        bool measured;
    };
    // The service is looked at before the permission, so a disabled service leaves the call list
    // empty. A plain denial leads to one request, whose answer decides; a permanent denial is not
    // followed by a request.
    const std::vector<PositionCase> cases = {
        {"granted", true, Permission::whileInUse, {}, {"check"}, true},
        {"service off", false, Permission::whileInUse, {}, {}, false},
        {"denied, then refused", true, Permission::denied, {Permission::denied}, {"check", "request"}, false},
        {"denied, then granted", true, Permission::denied, {Permission::always}, {"check", "request"}, true},
        {"denied forever", true, Permission::deniedForever, {}, {"check"}, false},
    };
    prefs->setDouble("travel_home_lat", 51.5074);
    prefs->setDouble("travel_home_lng", -0.1278);
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New doubles for each case, so the call list starts empty. They are assigned before
        // repository() runs, which is when they are picked up.
        position = std::make_shared<ScriptedPositionSource>();
        position->serviceEnabled = c.serviceOn;
        position->position = CityCoordinates{52.4862, -1.8904}; // Birmingham
        permissions = std::make_shared<ScriptedLocationPermissions>();
        permissions->checked = c.checked;
        permissions->requestAnswers = c.answers;
        const std::optional<double> km = run(repository()->getDistanceFromHome());
        EXPECT_EQ(permissions->calls, c.calls);
        EXPECT_EQ(km.has_value(), c.measured);
        // The great-circle distance from the stored London point is about 163 km.
        if (km)
            EXPECT_NEAR(*km, 163, 1);
    }
}

TEST_F(TravelWorld, WithoutAHomeNoPermissionIsAskedAndAFailedReadReachesTheCaller)
{
    // Nothing is stored yet, so the method stops at the missing home, before it touches the
    // permission.
    EXPECT_EQ(run(repository()->getDistanceFromHome()), std::nullopt);
    EXPECT_TRUE(permissions->calls.isEmpty());

    prefs->setDouble("travel_home_lat", 51.5074);
    prefs->setDouble("travel_home_lng", -0.1278);
    // A permitted read that fails throws, unlike a missing home or permission, which gives an
    // empty result. Callers have to handle both.
    position->position.reset(); // no answer in time
    EXPECT_THROW(run(repository()->getDistanceFromHome()), PositionUnavailableError);
    position->failure = QStringLiteral("position source crashed");
    EXPECT_THROW(run(repository()->getDistanceFromHome()), std::runtime_error);
    // Both reads above carried the repository's own time limit, including the one that failed with
    // an error.
    EXPECT_THAT(position->timeLimits, testing::Each(TravelModeRepository::positionTimeLimitMs));
}

// Covers the three outcomes of a check: true with a new distance, false when it can't be
// attempted, and an exception when the read fails. The last two leave the stored distance alone.
TEST_F(TravelWorld, TheViewModelMeasuresFromItsHomeAndANewHomeClearsTheDistance)
{
    TravelModeViewModel model(repository());
    int notified = 0;
    QObject::connect(&model, &ChangeNotifier::changed, [&] { ++notified; });
    EXPECT_FALSE(run(model.checkDistance()));
    EXPECT_EQ(notified, 0) << "no home: nothing is attempted";

    run(model.loadPreferences());
    EXPECT_EQ(model.madhab(), "shafii");
    // Loading sets home and madhab but notifies a single time.
    EXPECT_EQ(notified, 1);
    run(model.setHomeLocation("Home", 51.5074, -0.1278));
    // Due east of the home on the same latitude, about 78.1 km away.
    position->position = CityCoordinates{51.5074, 1.0};
    EXPECT_TRUE(run(model.checkDistance()));
    ASSERT_TRUE(model.distanceKm());
    EXPECT_NEAR(*model.distanceKm(), 78.1, 0.5);

    position->position.reset();
    EXPECT_THROW(run(model.checkDistance()), PositionUnavailableError);
    EXPECT_TRUE(model.distanceKm()) << "a failed check keeps the previous distance";
    // The position is still missing here, yet the result is false and not an exception, because
    // the permission is checked before the position is read.
    permissions->checked = Permission::deniedForever;
    EXPECT_FALSE(run(model.checkDistance()));
    EXPECT_TRUE(model.distanceKm());

    // The old distance was measured from the previous home, so keeping it would pair a number with
    // the wrong starting point.
    run(model.setHomeLocation("Office", 52.0, 0.0));
    EXPECT_EQ(model.distanceKm(), std::nullopt);
    EXPECT_EQ(model.homeLocation()->label, "Office");
    run(model.setMadhab("maliki"));
    EXPECT_EQ(prefs->getString("travel_madhab"), "maliki");
}

// Guards the links between nodes, which are plain strings: a mistyped id would otherwise only show
// when someone taps the button.
TEST(TravelGuideTree, EveryButtonLeadsToANodeOfTheTree)
{
    const QList<QANode>& tree = TravelGuide::nodes();
    ASSERT_EQ(tree.size(), 18);
    EXPECT_EQ(tree.first().id, "start");
    // Collected in full before the targets are checked, since an option may point to a node later
    // in the list.
    QSet<QString> ids;
    for (const QANode& node : tree)
        ids.insert(node.id);
    EXPECT_EQ(ids.size(), tree.size()) << "ids are unique";
    // Buttons with the same label and target count once: the six "More questions" buttons of the
    // answers add a single pair.
    QSet<QPair<QString, QString>> distinct;
    for (const QANode& node : tree) {
        for (const QAOption& option : node.options) {
            EXPECT_TRUE(ids.contains(option.target)) << option.target.toStdString();
            distinct.insert({option.label, option.target});
        }
    }
    EXPECT_EQ(distinct.size(), 20);
    EXPECT_EQ(TravelGuide::start().options.size(), 6);
    const QANode& faq = TravelGuide::find("faq");
    ASSERT_EQ(faq.options.size(), 7);
    EXPECT_EQ(faq.options.last().label, QStringLiteral("⬅️ Back to main menu"));
    // The seventh option leads back to the menu, so the loop covers the six questions. Each answer
    // offers one way on, back to the list.
    for (int i = 0; i < 6; ++i) {
        const QANode& answer = TravelGuide::find(faq.options[i].target);
        ASSERT_EQ(answer.options.size(), 1) << answer.id.toStdString();
        EXPECT_EQ(answer.options.first().target, "faq");
        EXPECT_EQ(answer.options.first().label, QStringLiteral("⬅️ More questions"));
    }
}

TEST(TravelGuideTree, FormattedTextMarksStayOnOneLine)
{
    using Style = FormattedSpan::Style;
    struct FormatCase {
        const char* text;
        QList<FormattedSpan> spans;
    };
    // A mark needs a closing partner on the same line and some text in between; otherwise the
    // asterisks stay as typed, in a single plain span. So "****" is neither an empty bold nor an
    // italic asterisk, and the lone asterisk in "5 * 3 = 15" is left alone.
    const FormatCase cases[] = {
        {"**Reference**: al-Mughni", {{"Reference", Style::bold}, {": al-Mughni", Style::plain}}},
        {"see *al-Majmu'*, Vol. 4", {{"see ", Style::plain}, {"al-Majmu'", Style::italic}, {", Vol. 4", Style::plain}}},
        {"**two\nlines**", {{"**two\nlines**", Style::plain}}},
        {"5 * 3 = 15", {{"5 * 3 = 15", Style::plain}}},
        {"*a\nb*", {{"*a\nb*", Style::plain}}},
        {"****", {{"****", Style::plain}}},
        {"**Hanafi**: *wajib*", {{"Hanafi", Style::bold}, {": ", Style::plain}, {"wajib", Style::italic}}},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(TravelGuide::formatted(QString::fromUtf8(c.text)), c.spans) << c.text;
    // The text is escaped and the tags are added around it, so a typed <b> shows as characters
    // while the bold mark yields a real tag.
    EXPECT_EQ(TravelGuide::formattedHtml("**<b>** & x"), "<b>&lt;b&gt;</b> &amp; x");
}

TEST(TravelPageTexts, DistanceLineAndToasts)
{
    EXPECT_EQ(TravelPageText::distanceLine(93.44, 81), QStringLiteral("93.4 km from home · threshold: 81 km"));
    // Rounding affects the display alone: 80.96 reads as 81.0, though the eligibility check
    // compares the unrounded value and finds it below 81.
    EXPECT_EQ(TravelPageText::distanceLine(80.96, 81), QStringLiteral("81.0 km from home · threshold: 81 km"));
    EXPECT_EQ(TravelPageText::madhabChosen("shafii"), QStringLiteral("Shafi'i selected · Chat reset"));
    // Without a home the label is not used, even when one is passed.
    EXPECT_EQ(TravelPageText::homeLine(false, "ignored"), "No home location set");
    EXPECT_EQ(TravelPageText::homeLine(true, "Colombo"), QStringLiteral("📍 Colombo"));
}
