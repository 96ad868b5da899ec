#include "lib/screen_looks.h"
#include "settings_test_support.h"

#include "support/screenshot.h"

#include <QFileInfo>

using namespace settingstest;

namespace {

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
    for (const int bodyWidth : {979, 980}) {
        for (const Look& look : kLightAndDarkLooks) {
            for (const Place& place : kSettingsPlaces) {
                for (const bool notifications : {false, true}) {
                    SettingsWorld world;
                    world.useTheme(look.theme, look.mode);
                    world.prefs->setString(QStringLiteral("user_city"), QString::fromLatin1(place.city));
                    world.prefs->setString(QStringLiteral("user_country"), QString::fromLatin1(place.country));
                    world.prefs->setBool(QStringLiteral("notifications_enabled"), notifications);
                    world.prefs->setInt(QStringLiteral("prayer_offset_maghrib"), 3);
                    world.prefs->setBool(QStringLiteral("windows_alert_Fajr"), false);
                    world.loginItem = notifications;
                    // The schedule is not needed for the page; no load.
                    world.today = std::make_unique<TodayViewModel>(world.collaborators());
                    SettingsScreen& screen = world.open(QSize(1000, 2300));
                    world.resizeBodyTo(bodyWidth);
                    const QSize size = screen.size();
                    const QString name = QStringLiteral("settings_%1_%2_%3_%4")
                                             .arg(bodyWidth)
                                             .arg(QString::fromLatin1(look.label), QString::fromLatin1(place.label),
                                                  notifications ? QStringLiteral("alerts_on")
                                                                : QStringLiteral("alerts_off"));
                    EXPECT_EQ(screen.hasTwoColumns(), bodyWidth >= 980) << name.toStdString();
                    const QString path = saveScreenshot(world.host.get(), name, size);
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
            ASSERT_NE(screen.statusCard(), nullptr);
            const QString name = QStringLiteral("settings_status_%1_%2")
                                     .arg(error ? QStringLiteral("error") : QStringLiteral("success"),
                                          QString::fromLatin1(look.label));
            EXPECT_GT(QFileInfo(saveScreenshot(world.host.get(), name, QSize(1240, 900))).size(), 0);
        }
    }
}
