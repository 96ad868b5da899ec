#include "data/services/desktop_reminder_plan.h"
#include "data/services/mac_azan_service.h"
#include "data/services/notification_service.h"
#include "data/services/windows_prayer_notification_service.h"
#include "lib/notifications/desktop_alert_day.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/notifications/recording_local_notifications.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {


QList<DesktopPrayerTime> twoDays(QDate today) { return dayOf(today) + dayOf(today.addDays(1)); }

QCoro::Task<> track(QCoro::Task<> task, bool& done)
{
    co_await std::move(task);
    done = true;
}

class DesktopAlerts : public ::testing::Test {
protected:
    void SetUp() override
    {
        NotificationService::resetForTesting();
        NotificationService::setPlugin(fake);
        MacAzanService::instance().resetForTesting();
        MacAzanService::instance().setChannelCall([this](QString method) -> QCoro::Task<> {
            channelCalls << method;
            co_return;
        });
        prefs->setBool("notifications_enabled", true);
    }
    void TearDown() override
    {
        MacAzanService::instance().resetForTesting();
        NotificationService::resetForTesting();
    }

    void schedule(const QList<DesktopPrayerTime>& prayers, const QList<DesktopReminder>& reminders)
    {
        run(NotificationService::scheduleMacDesktopAlerts(prayers, reminders));
    }

    ScopedPreferences prefs;
    // Thursday 26 March 2026, the last Thursday before the clocks go forward.
    FakeClock clock{at(QDate(2026, 3, 26), 13, 0), london};
    std::shared_ptr<RecordingLocalNotifications> fake = std::make_shared<RecordingLocalNotifications>();
    QStringList channelCalls;
};

TEST_F(DesktopAlerts, IdsStayPositionalWhenPrayersAreSkipped)
{
    prefs->setBool("windows_alert_Asr", false);
    const QDate today(2026, 3, 26);
    const auto prayers = twoDays(today);
    const auto reminders = planDesktopReminders(dayOf(today), at(today, 6, 10),
                                                {at(today.addDays(1), 5, 0), at(today.addDays(-1), 18, 20)});
    schedule(prayers, reminders);

    // Fajr and Dhuhr have passed and Asr is switched off: their ids stay unused.
    EXPECT_FALSE(fake->pending.contains(8000));
    EXPECT_FALSE(fake->pending.contains(8001));
    EXPECT_FALSE(fake->pending.contains(8002));
    EXPECT_EQ(fake->pending.value(8003).title, "Time for Maghrib");
    EXPECT_EQ(fake->pending.value(8003).body, "It is now time for Maghrib prayer");
    EXPECT_EQ(fake->pending.value(8004).title, "Time for Isha");
    EXPECT_FALSE(fake->pending.contains(8007)) << "tomorrow's Asr follows the same switch";
    EXPECT_EQ(fake->pending.value(8009).when, at(today.addDays(1), 19, 45));

    // The plain reminders start at 8010 whatever was skipped: Fajr_after, Dhuhr_after passed.
    EXPECT_FALSE(fake->pending.contains(8010));
    EXPECT_FALSE(fake->pending.contains(8011));
    EXPECT_EQ(fake->pending.value(8012).title, "Have you prayed Asr?");
    EXPECT_EQ(fake->pending.value(8012).when, at(today, 15, 50));

    // Same lists again: the same ids carry the same notifications.
    const auto first = fake->pending;
    schedule(prayers, reminders);
    EXPECT_EQ(fake->pending, first);
}

TEST_F(DesktopAlerts, EveryRunWithdrawsBothRangesFirstAndNothingElse)
{
    prefs->setBool("notifications_enabled", false);
    fake->pending.insert(8099, NotificationRequest{8099});
    schedule(twoDays(QDate(2026, 3, 26)), {});

    QStringList expected;
    for (int id = 8000; id <= 8049; ++id)
        expected << QStringLiteral("cancel %1").arg(id);
    for (int id = 8200; id <= 8259; ++id)
        expected << QStringLiteral("cancel %1").arg(id);
    EXPECT_EQ(fake->calls.mid(fake->calls.indexOf("cancel 8000")), expected);
    EXPECT_EQ(fake->pending.keys(), QList<int>{8099}) << "the test alert is never withdrawn here";
}

TEST_F(DesktopAlerts, APlanLongerThanTheIdRangeStopsAtItsLastIdAndIsWithdrawnWhole)
{
    // Ten prayers and 45 reminders, all ahead: 55 entries for 50 ids.
    const QDate tomorrow(2026, 3, 27);
    QList<DesktopReminder> reminders;
    for (int i = 0; i < 45; ++i)
        reminders.append({QStringLiteral("Asr_after"), at(tomorrow, 14, 0).addSecs(60 * i),
                          QStringLiteral("reminder %1").arg(i), QStringLiteral("b"), false});
    schedule(twoDays(tomorrow), reminders);

    QList<int> expectedIds;
    for (int id = 8000; id <= 8049; ++id)
        expectedIds << id;
    EXPECT_EQ(fake->pending.keys(), expectedIds);
    // The earliest entries of the plan keep their ids; the last reminder to fit is the 40th.
    EXPECT_EQ(fake->pending.value(8009).when, at(tomorrow.addDays(1), 19, 45));
    EXPECT_EQ(fake->pending.value(8010).title, "reminder 0");
    EXPECT_EQ(fake->pending.value(8049).title, "reminder 39");

    // The next run withdraws everything the first one scheduled.
    schedule({}, {});
    EXPECT_TRUE(fake->pending.isEmpty()) << fake->pending.keys().size() << " left behind";
}

TEST_F(DesktopAlerts, MasterSwitchMissingSchedulesNothing)
{
    prefs->remove("notifications_enabled");
    schedule(twoDays(QDate(2026, 3, 26)), {});
    EXPECT_TRUE(fake->pending.isEmpty());
}

TEST_F(DesktopAlerts, ATimeEqualToNowIsSkipped)
{
    const QDateTime now = AppClock::now();
    schedule({{"Asr", now}, {"Maghrib", now.addMSecs(1)}},
             {{"Asr_10", now, "t", "b", false}, {"Asr_30", now.addMSecs(1), "t", "b", false}});
    EXPECT_FALSE(fake->pending.contains(8000));
    EXPECT_TRUE(fake->pending.contains(8001));
    EXPECT_FALSE(fake->pending.contains(8002));
    EXPECT_TRUE(fake->pending.contains(8003));
}

TEST_F(DesktopAlerts, FridayDhuhrSaysJummahButFollowsTheDhuhrSwitch)
{
    const QDate friday(2026, 3, 27);
    schedule(dayOf(friday), {});
    EXPECT_EQ(fake->pending.value(8001).title, "Time for Jummah");
    EXPECT_EQ(fake->pending.value(8001).body, "It is now time for Jummah prayer");

    prefs->setBool("windows_alert_Dhuhr", false);
    schedule(dayOf(friday), {});
    EXPECT_FALSE(fake->pending.contains(8001));
    EXPECT_TRUE(fake->pending.contains(8000));
}

TEST_F(DesktopAlerts, ReminderSwitchIsChosenFromTheKey)
{
    struct Case {
        const char* key;
        const char* switchKey;
    };
    const Case cases[] = {
        {"Asr_after", "notif_sunnah_reminder_enabled"},
        {"Isha_after", "notif_sunnah_reminder_enabled"},
        {"Isha_previous_10", "notif_midnight_warning_enabled"},
        {"Isha_previous_30", "notif_midnight_warning_enabled"},
        {"Isha_30", "notif_midnight_warning_enabled"},
        {"Isha_10", "notif_midnight_warning_enabled"},
        {"Maghrib_30", "notif_qadha_30m_enabled"},
        {"Fajr_10", "notif_qadha_10m_enabled"},
        {"Dhuhr_10", "notif_qadha_10m_enabled"},
    };
    const QStringList switches{"notif_sunnah_reminder_enabled", "notif_qadha_30m_enabled", "notif_qadha_10m_enabled",
                               "notif_midnight_warning_enabled"};
    const QDateTime later = AppClock::now().addSecs(3600);
    for (const auto& c : cases) {
        for (const QString& off : switches) {
            for (const QString& key : switches)
                prefs->setBool(key, key != off);
            schedule({}, {{c.key, later, "title", "body", false}});
            EXPECT_EQ(fake->pending.contains(8000), off != QLatin1String(c.switchKey))
                << c.key << " with " << off.toStdString() << " off";
        }
    }
}

TEST_F(DesktopAlerts, PastOrSurplusFollowUpsTakeNoId)
{
    const QDateTime now = AppClock::now();
    QList<DesktopReminder> reminders{
        {"followup_Asr_2026-03-26", now.addSecs(-60), "past", "b", true},
        {"followup_Maghrib_2026-03-26", now.addSecs(600), "first", "b", true},
        {"Maghrib_30", now.addSecs(900), "plain", "b", false},
        {"followup_Isha_2026-03-26", now.addSecs(1200), "second", "b", true},
    };
    schedule({}, reminders);
    EXPECT_EQ(fake->pending.value(8200).title, "first");
    EXPECT_EQ(fake->pending.value(8201).title, "second");
    EXPECT_EQ(fake->pending.value(8000).title, "plain") << "a follow-up never moves the plain counter";
    EXPECT_EQ(fake->pending.size(), 3);

    QList<DesktopReminder> many;
    for (int i = 0; i < 61; ++i)
        many.append({QStringLiteral("followup_%1").arg(i), now.addSecs(60 * (i + 1)), QString::number(i), "b", true});
    schedule({}, many);
    EXPECT_EQ(fake->pending.size(), 60);
    EXPECT_EQ(fake->pending.value(8259).title, "59");
    EXPECT_FALSE(fake->pending.contains(8260));
}

TEST_F(DesktopAlerts, SoundDecidesWhichNotificationsPlayOne)
{
    struct Case {
        WindowsAlertSound sound;
        bool prayerSound;
        bool reminderSound;
    };
    const Case cases[] = {{WindowsAlertSound::system, true, true},
                          {WindowsAlertSound::shortAzan, false, true},
                          {WindowsAlertSound::silent, false, false}};
    const QDateTime later = AppClock::now().addSecs(3600);
    for (const auto& c : cases) {
        WindowsPrayerNotificationService::instance().setSound(c.sound);
        schedule({{"Asr", later}}, {{"Asr_after", later, "t", "b", false}, {"followup_Asr", later, "t", "b", true}});
        SCOPED_TRACE(windowsAlertSoundName(c.sound).toStdString());
        EXPECT_TRUE(fake->pending.value(8000).presentAlert);
        EXPECT_EQ(fake->pending.value(8000).playSound, c.prayerSound);
        EXPECT_EQ(fake->pending.value(8001).playSound, c.reminderSound);
        EXPECT_EQ(fake->pending.value(8200).playSound, c.reminderSound);
        EXPECT_TRUE(fake->pending.value(8000).categoryId.isEmpty());
        EXPECT_TRUE(fake->pending.value(8000).payload.isEmpty());
    }
}

TEST_F(DesktopAlerts, AnOlderRunNeverSchedulesAfterANewerOneWithdrew)
{
    fake->holdCalls = true;
    bool firstDone = false;
    bool secondDone = false;
    auto first = track(NotificationService::scheduleMacDesktopAlerts(twoDays(QDate(2026, 3, 26)), {}), firstDone);
    // The user switches alerts off while the first run is still cancelling.
    prefs->setBool("notifications_enabled", false);
    auto second = track(NotificationService::scheduleMacDesktopAlerts({}, {}), secondDone);
    for (int i = 0; i < 1000 && !(firstDone && secondDone); ++i) {
        fake->releaseHeld();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(firstDone && secondDone);
    EXPECT_TRUE(fake->pending.isEmpty());
    EXPECT_FALSE(fake->calls.contains("schedule 8003"));
}

TEST_F(DesktopAlerts, TheNewestOfSeveralQueuedRunsDecides)
{
    fake->holdCalls = true;
    bool done[3] = {false, false, false};
    const QDateTime later = AppClock::now().addSecs(3600);
    auto a = track(NotificationService::scheduleMacDesktopAlerts({{"Asr", later}}, {}), done[0]);
    auto b = track(NotificationService::scheduleMacDesktopAlerts({{"Maghrib", later}}, {}), done[1]);
    auto c = track(NotificationService::scheduleMacDesktopAlerts({{"Isha", later}}, {}), done[2]);
    for (int i = 0; i < 1000 && !(done[0] && done[1] && done[2]); ++i) {
        fake->releaseHeld();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(done[0] && done[1] && done[2]);
    EXPECT_EQ(fake->pending.value(8000).title, "Time for Isha");
    EXPECT_EQ(fake->pending.size(), 1);
}

TEST_F(DesktopAlerts, SchedulerErrorsReachTheCallerAndLaterRunsStillWork)
{
    const QDateTime later = AppClock::now().addSecs(3600);
    fake->failScheduleOf = 8001;
    EXPECT_THROW(schedule({{"Asr", later}, {"Maghrib", later}, {"Isha", later}}, {}), NotificationError);
    EXPECT_TRUE(fake->pending.contains(8000)) << "what was scheduled before the failure stays";
    fake->failScheduleOf.reset();
    schedule({{"Isha", later}}, {});
    EXPECT_EQ(fake->pending.keys(), QList<int>{8000});
}

TEST_F(DesktopAlerts, TestAlert)
{
    prefs->setBool("notifications_enabled", false);
    try {
        run(NotificationService::showMacTestAlert());
        FAIL() << "expected a state error";
    } catch (const NotificationStateError& error) {
        EXPECT_STREQ(error.what(), "Prayer notifications are not active yet.");
    }
    EXPECT_TRUE(fake->shown.isEmpty());

    prefs->setBool("notifications_enabled", true);
    WindowsPrayerNotificationService::instance().setSound(WindowsAlertSound::shortAzan);
    run(NotificationService::showMacTestAlert());
    ASSERT_EQ(fake->shown.size(), 1);
    EXPECT_EQ(fake->shown[0].id, 8099);
    EXPECT_EQ(fake->shown[0].title, "Velunor test alert");
    EXPECT_EQ(fake->shown[0].body, "Prayer notifications are ready.");
    EXPECT_FALSE(fake->shown[0].playSound);
    EXPECT_EQ(channelCalls, QStringList{"playAzan"});
}

TEST_F(DesktopAlerts, PermissionRequest)
{
    fake->permissionAnswer = std::nullopt;
    EXPECT_FALSE(run(NotificationService::requestMacOSPermissions()));
    fake->permissionAnswer = true;
    EXPECT_TRUE(run(NotificationService::requestMacOSPermissions()));
    fake->desktopSide = false;
    fake->calls.clear();
    EXPECT_FALSE(run(NotificationService::requestMacOSPermissions()));
    EXPECT_FALSE(fake->calls.contains("requestPermissions"));
}

TEST(WindowsAlertSoundStore, SavedSoundFallsBackOnTheOlderFlag)
{
    ScopedPreferences prefs;
    struct Case {
        std::optional<QString> stored;
        std::optional<bool> azanEnabled;
        WindowsAlertSound expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, WindowsAlertSound::system},
        {std::nullopt, true, WindowsAlertSound::shortAzan},
        {QStringLiteral("silent"), true, WindowsAlertSound::silent},
        {QStringLiteral("bogus"), true, WindowsAlertSound::shortAzan},
        {QStringLiteral("bogus"), false, WindowsAlertSound::system},
        {QStringLiteral("shortAzan"), false, WindowsAlertSound::shortAzan},
    };
    for (const auto& c : cases) {
        prefs->clear();
        if (c.stored)
            prefs->setString("windows_alert_sound", *c.stored);
        if (c.azanEnabled)
            prefs->setBool("windows_azan_enabled", *c.azanEnabled);
        EXPECT_EQ(WindowsPrayerNotificationService::savedSound(), c.expected) << c.stored.value_or("-").toStdString();
    }

    WindowsPrayerNotificationService::instance().setSound(WindowsAlertSound::shortAzan);
    EXPECT_EQ(prefs->getString("windows_alert_sound"), "shortAzan");
    EXPECT_EQ(prefs->getBool("windows_azan_enabled"), true);
    WindowsPrayerNotificationService::instance().setSound(WindowsAlertSound::silent);
    EXPECT_EQ(prefs->getBool("windows_azan_enabled"), false);
}

TEST(WindowsAlertSoundStore, PrayerSwitchTakesOnlyTheFivePrayers)
{
    ScopedPreferences prefs;
    auto& service = WindowsPrayerNotificationService::instance();
    service.setPrayerEnabled("Isha", false);
    EXPECT_EQ(prefs->getBool("windows_alert_Isha"), false);
    try {
        service.setPrayerEnabled("Jummah", false);
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(QString(error.what()).indexOf("name"), -1);
        EXPECT_NE(QString(error.what()).indexOf("Jummah"), -1);
    }
    EXPECT_FALSE(prefs->containsKey("windows_alert_Jummah"));
}

} // namespace
