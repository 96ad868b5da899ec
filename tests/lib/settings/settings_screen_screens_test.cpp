/*
 * Renders the settings page in its main states and saves a picture of each, named after the state
 * it shows. Every shot builds a fresh world, sets theme and preferences, opens the screen, brings
 * it into the wanted state and only then saves. The tests check that the state was reached and
 * that the file is not empty; they do not compare pixels, so how a picture looks is left to
 * whoever opens it.
 */
#include "lib/accounts/avatar_picture.h"
#include "lib/screen_looks.h"
#include "settings_test_support.h"

#include "support/screenshot.h"
#include "ui/features/desktop/widgets/account_card.h"
#include "ui/features/desktop/widgets/desktop_avatar.h"

#include <QFileInfo>
#include <QTest>

using namespace settingstest;

namespace {

// `label` goes into the file name, while city and country are stored as the user's preferences.
struct Place {
    const char* city;
    const char* country;
    const char* label;
};

const Place kSettingsPlaces[] = {
    {"London", "United Kingdom", "london"},
    {"Colombo", "Sri Lanka", "srilanka"},
};

} // namespace

// Both sides of the column threshold, both looks, both kinds of place, with
// notifications on and off.
TEST(SettingsScreenShots, EveryLayoutLookPlaceAndNotificationState)
{
    // These widths lie on either side of the column threshold. With two looks, two places and two
    // notification states they make 16 shots.
    for (const int bodyWidth : {979, 980}) {
        for (const Look& look : kLightAndDarkLooks) {
            for (const Place& place : kSettingsPlaces) {
                for (const bool notifications : {false, true}) {
                    // A new world for each shot keeps preferences and widgets of the one before
                    // out of the picture.
                    SettingsWorld world;
                    world.useTheme(look.theme, look.mode);
                    world.prefs->setString(QStringLiteral("user_city"), QString::fromLatin1(place.city));
                    world.prefs->setString(QStringLiteral("user_country"), QString::fromLatin1(place.country));
                    world.prefs->setBool(QStringLiteral("notifications_enabled"), notifications);
                    // A changed offset and one muted prayer make the picture show values other
                    // than the defaults.
                    world.prefs->setInt(QStringLiteral("prayer_offset_maghrib"), 3);
                    world.prefs->setBool(QStringLiteral("windows_alert_Fajr"), false);
                    // False is still an answer from the host, so the login row appears in both
                    // states and only its switch differs.
                    world.loginItem = notifications;
                    // The schedule is not needed for the page; no load.
                    world.today = std::make_unique<TodayViewModel>(world.collaborators());
                    SettingsScreen& screen = world.open(QSize(1000, 2300));
                    world.resizeBodyTo(bodyWidth);
                    // Taken after the body was resized, since fitting the body to a width can
                    // change the size of the screen.
                    const QSize size = screen.size();
                    // The number fills %1 first, then the three strings fill %2 to %4 in one pass,
                    // as in settings_979_light_london_alerts_off. All four parts are needed, or
                    // shots would overwrite each other.
                    const QString name = QStringLiteral("settings_%1_%2_%3_%4")
                                             .arg(bodyWidth)
                                             .arg(QString::fromLatin1(look.label), QString::fromLatin1(place.label),
                                                  notifications ? QStringLiteral("alerts_on")
                                                                : QStringLiteral("alerts_off"));
                    EXPECT_EQ(screen.hasTwoColumns(), bodyWidth >= 980) << name.toStdString();
                    const QString path = saveScreenshot(world.host.get(), name, size);
                    // An empty or absent file has size 0, so this catches a save that failed.
                    EXPECT_GT(QFileInfo(path).size(), 0) << name.toStdString();
                }
            }
        }
    }
}

TEST(SettingsScreenShots, AFailureAndASuccessInTheStatusCard)
{
    for (const Look& look : kLightAndDarkLooks) {
        for (const bool error : {true, false}) {
            SettingsWorld world;
            world.useTheme(look.theme, look.mode);
            world.today = std::make_unique<TodayViewModel>(world.collaborators());
            SettingsScreen& screen = world.open(QSize(1240, 900));
            if (error)
                screen.viewModel().status(QStringLiteral("Could not change notifications. Please try again."), true);
            else
                screen.viewModel().status(QStringLiteral("Location updated."));
            settle();
            // Stops here without a card, because the picture would then show a page with no status
            // at all.
            ASSERT_NE(screen.statusCard(), nullptr);
            const QString name = QStringLiteral("settings_status_%1_%2")
                                     .arg(error ? QStringLiteral("error") : QStringLiteral("success"),
                                          QString::fromLatin1(look.label));
            EXPECT_GT(QFileInfo(saveScreenshot(world.host.get(), name, QSize(1240, 900))).size(), 0);
        }
    }
}

// The account card through a sign-in: signed out, the browser opening, waiting
// for the browser, then signed in with a picture and an e-mail, or with neither.
TEST(SettingsScreenShots, TheAccountCardThroughASignIn)
{
    // The full signed-in shot waits for a cached picture, so the picture is put in place before
    // any world is built.
    seedAvatarPicture();
    enum class Stage { signedOut, signingIn, waitingForBrowser, signedInFull, signedInBare };
    struct Shot {
        Stage stage;
        const char* label;
    };
    const Shot shots[] = {
        {Stage::signedOut, "signed_out"},
        {Stage::signingIn, "signing_in"},
        {Stage::waitingForBrowser, "waiting_for_browser"},
        {Stage::signedInFull, "signed_in_avatar_email"},
        {Stage::signedInBare, "signed_in_initial_no_email"},
    };
    for (const Look& look : kLightAndDarkLooks) {
        for (const Shot& shot : shots) {
            const QString name = QStringLiteral("settings_account_%1_%2")
                                     .arg(QString::fromLatin1(shot.label), QString::fromLatin1(look.label));
            SCOPED_TRACE(name.toStdString());
            SettingsWorld world;
            world.useTheme(look.theme, look.mode);
            world.prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
            world.prefs->setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
            world.today = std::make_unique<TodayViewModel>(world.collaborators());
            // The gate has to exist before the button is pressed. Without it the sign-in runs on
            // at once and the page is already waiting for the browser.
            if (shot.stage == Stage::signingIn)
                world.accountGate = Completer<void>();
            SettingsScreen& screen = world.open(QSize(1240, 640));
            if (shot.stage == Stage::signingIn || shot.stage == Stage::waitingForBrowser) {
                world.button(QStringLiteral("Continue with Google"))->accessiblePress();
                settle();
                // Busy lasts only while the browser is being opened. Waiting for the user to
                // finish there leaves the page usable.
                EXPECT_EQ(screen.viewModel().isBusy(), shot.stage == Stage::signingIn);
            } else if (shot.stage == Stage::signedInFull) {
                world.signInAs(DesktopProfile{QStringLiteral("Amina Rahman"), kAvatarUrl.toString(),
                                              QStringLiteral("amina@example.org"), true},
                               QStringLiteral("amina@example.org"));
            } else if (shot.stage == Stage::signedInBare) {
                // With neither picture nor e-mail the card has to fall back to an initial and a
                // general subtitle.
                world.signInAs(DesktopProfile{QStringLiteral("Bilal"), std::nullopt, std::nullopt, true}, std::nullopt);
            }
            settle();
            auto* card = screen.findChild<AccountCard*>();
            ASSERT_NE(card, nullptr);
            if (shot.stage == Stage::signedInFull) {
                // The wait below runs the event loop, in which the card may replace its avatar.
                // QPointer turns null if that happens, so the lambda never touches a deleted
                // widget.
                const QPointer<DesktopAvatar> avatar = qobject_cast<DesktopAvatar*>(card->leading());
                ASSERT_NE(avatar, nullptr);
                // The picture loads asynchronously, so the shot waits up to 5 seconds for it
                // rather than catching the avatar without it.
                ASSERT_TRUE(QTest::qWaitFor([&] { return avatar && avatar->hasImage(); }, 5000)) << "the cached picture did not load";
            }
            EXPECT_GT(QFileInfo(saveScreenshot(world.host.get(), name, QSize(1240, 640))).size(), 0);
            // Releases the suspended sign-in while its world still exists, so it does not stay
            // waiting on the gate.
            if (world.accountGate)
                world.accountGate->complete();
        }
    }
}
