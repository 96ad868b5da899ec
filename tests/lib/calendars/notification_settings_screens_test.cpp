/*
 * Renders the notification settings page with nothing stored and with a mixed set of choices, in
 * each light and dark look, and saves a screenshot of each. Every combination gets its own world,
 * so no setting carries over.
 */
#include "lib/calendars/phone_calendars_support.h"
#include "lib/screen_looks.h"

#include "data/repositories/notification_settings_repository.h"
#include "screens/notification_settings_screen.h"
#include "support/screenshot.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(NotificationSettingsScreens, DefaultsAndAMixedChoice)
{
    for (const bool mixed : {false, true}) {
        for (const Look& look : kLightAndDarkLooks) {
            CalendarWorld world(QDateTime(QDate(2026, 3, 6), QTime(10, 0), calendarLondon));
            world.useTheme(look.theme, look.mode);
            // Written before the page is built, because the page reads its settings on loading.
            // Fajr becomes "default" and Asr "off", while the other three prayers stay on "azan".
            if (mixed) {
                NotificationSettingsRepository repository;
                run(repository.setSoundSetting("fajr", "default"));
                run(repository.setSoundSetting("asr", "off"));
                // Only the preferences are set; no sound file is put in place.
                world.prefs->setString("azan_voice", "custom");
                world.prefs->setString("azan_custom_filename", "custom_azan.mp3");
            }
            auto* screen = new NotificationSettingsScreen(world.host(QSize(420, 1320)));
            screen->resize(420, 1320);
            world.drain();
            EXPECT_EQ(screen->soundFor("asr"), mixed ? "off" : "azan");
            EXPECT_EQ(screen->voice(), mixed ? "custom" : "default");
            const QString path = saveScreenshot(screen, QStringLiteral("phone_notification_settings_%1_%2")
                                                            .arg(mixed ? "mixed" : "defaults", look.label));
            EXPECT_TRUE(QFileInfo::exists(path));
        }
    }
}

} // namespace
