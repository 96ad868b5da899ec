/*
 * Checks that the app's real dependency registration yields working notification services, each
 * resolved to one shared object. The fixture clears the locator, registers everything afresh and
 * clears it again afterwards, with scoped preferences that exist before registration and outlive
 * the reset.
 */
#include "app/service_locator.h"
#include "data/repositories/notification_settings_repository.h"
#include "data/repositories/smart_reminder_repository.h"
#include "data/services/calendar/ics_busy_time_source.h"
#include "lib/notifications/notify_test_support.h"

#include <gtest/gtest.h>

namespace {

class NotificationRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        sl.resetForTesting();
        registerDependencies();
    }
    void TearDown() override { sl.resetForTesting(); }

    ScopedPreferences prefs;
};

TEST_F(NotificationRegistry, ResolvesTheNotificationServicesOncePerProcess)
{
    const auto settings = sl.get<NotificationSettingsRepository>();
    const auto source = sl.get<IcsBusyTimeSource>();
    const auto reminders = sl.get<SmartReminderRepository>();
    // Stops the test here if a lookup gave nothing, since settings is dereferenced below.
    ASSERT_TRUE(settings && source && reminders);
    EXPECT_EQ(settings, sl.get<NotificationSettingsRepository>());
    EXPECT_EQ(source, sl.get<IcsBusyTimeSource>());
    EXPECT_EQ(reminders, sl.get<SmartReminderRepository>());
    EXPECT_EQ(run(settings->getAzanChannelId()), "channel_azan_v1");
}

TEST_F(NotificationRegistry, FollowUpsStayOffWithoutACalendarLink)
{
    // Switched on, but the registry's calendar source has no link and so no access.
    prefs->setBool("smart_reminders_enabled", true);
    // The switch is on, so the missing link alone has to explain the empty follow-up list.
    const auto source = sl.get<IcsBusyTimeSource>();
    EXPECT_FALSE(source->hasLink());
    EXPECT_TRUE(sl.get<SmartReminderRepository>()->prayersWithFollowUp().isEmpty());
}

} // namespace
