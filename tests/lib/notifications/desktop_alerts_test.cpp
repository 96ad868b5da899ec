/*
 * Checks how NotificationService turns prayers and reminders into numbered desktop notifications,
 * using a recording plugin in place of the scheduler. Prayers and plain reminders take ids by
 * position from 8000 to 8098, the test alert has 8099 and follow-ups have 8200 to 8259. A test
 * sets switches or the clock, hands over a plan and then reads the plugin's pending map and its
 * list of calls. Held calls let some tests overlap runs, and a hook for prayer marks lets others
 * withdraw and restore reminders. The last tests check how the sound and prayer switches are
 * stored.
 */
#include "data/services/app_log.h"
#include "data/services/desktop_reminder_plan.h"
#include "data/services/mac_azan_service.h"
#include "data/services/notification_service.h"
#include "data/services/windows_prayer_notification_service.h"
#include "lib/notifications/desktop_alert_day.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/notifications/recording_local_notifications.h"
#include "platform/paths/app_paths.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <tuple>

namespace {


QList<DesktopPrayerTime> twoDays(QDate today) { return dayOf(today) + dayOf(today.addDays(1)); }

// Lets a test start a task, go on with other work and see later whether it has ended. The flag
// stays false if the task throws, since the line that sets it is then never reached.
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
        // Stands in for the player: it notes the method, followed by the file when there is one.
        // "playAzan" alone therefore means that no file was named.
        MacAzanService::instance().setChannelCall([this](QString method, QString file) -> QCoro::Task<> {
            channelCalls << (file.isEmpty() ? method : method + QLatin1Char(' ') + file);
            co_return;
        });
        prefs->setBool("notifications_enabled", true);
    }
    void TearDown() override
    {
        // The channel lambda captures this fixture, so the service must be reset before the
        // fixture goes away.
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
    // The last pair holds the next Fajr and the previous Maghrib, which are needed to place
    // Islamic midnight for tonight and for last night.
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
    // Tomorrow's prayers follow today's five, so tomorrow's Asr is 8000 + 5 + 2 = 8007.
    EXPECT_FALSE(fake->pending.contains(8007)) << "tomorrow's Asr follows the same switch";
    EXPECT_EQ(fake->pending.value(8009).when, at(today.addDays(1), 19, 45));

    // The plain reminders start at 8010 whatever was skipped: Fajr_after, Dhuhr_after passed.
    EXPECT_FALSE(fake->pending.contains(8010));
    EXPECT_FALSE(fake->pending.contains(8011));
    // Asr's own switch is off, yet its reminder is planned for 20 minutes after 15:30: that switch
    // silences the prayer alert and not the reminder.
    EXPECT_EQ(fake->pending.value(8012).title, "Have you prayed Asr?");
    EXPECT_EQ(fake->pending.value(8012).when, at(today, 15, 50));

    // Same lists again: the same ids carry the same notifications.
    const auto first = fake->pending;
    // Stable ids matter because a new run replaces a notification by its number.
    schedule(prayers, reminders);
    EXPECT_EQ(fake->pending, first);
}

TEST_F(DesktopAlerts, EveryRunWithdrawsBothRangesFirstAndNothingElse)
{
    // Even with alerts switched off the run must withdraw, or an earlier plan would go on firing.
    prefs->setBool("notifications_enabled", false);
    fake->pending.insert(8099, NotificationRequest{8099});
    schedule(twoDays(QDate(2026, 3, 26)), {});

    QStringList expected;
    // 8000-8098 holds the plan and covers the 8000-8049 of earlier versions.
    for (int id = 8000; id <= 8098; ++id)
        expected << QStringLiteral("cancel %1").arg(id);
    for (int id = 8200; id <= 8259; ++id)
        expected << QStringLiteral("cancel %1").arg(id);
    // Starts at the first cancel, so any set-up calls before it are ignored. Equality up to the
    // end also shows that nothing is scheduled after the 99 + 60 withdrawals.
    EXPECT_EQ(fake->calls.mid(fake->calls.indexOf("cancel 8000")), expected);
    EXPECT_EQ(fake->pending.keys(), QList<int>{8099}) << "the test alert is never withdrawn here";
}

TEST_F(DesktopAlerts, APlanLongerThanTheIdRangeIsRefusedWholeAndLeavesThePendingPlan)
{
    QStringList console;
    // The sink refers to a local list, so it is taken out again at the end of this test.
    setConsoleSinkForTesting([&console](const QString& line) { console << line; });
    const QDate tomorrow(2026, 3, 27);
    schedule(twoDays(tomorrow), {});
    const auto before = fake->pending;
    // From here on the list holds just what the refused run does, which must be nothing.
    fake->calls.clear();

    // Ten prayers and 90 plain reminders: 100 entries for the 99 ids 8000-8098.
    // Follow-ups have their own range and do not count.
    QList<DesktopReminder> reminders;
    for (int i = 0; i < 90; ++i)
        reminders.append({QStringLiteral("Asr_after"), at(tomorrow, 14, 0).addSecs(60 * i),
                          QStringLiteral("reminder %1").arg(i), QStringLiteral("b"), false});
    reminders.append({QStringLiteral("followup_Asr_2026-03-27"), at(tomorrow, 16, 0), "f", "b", true});
    // The length is checked before anything is withdrawn; otherwise a refused plan would leave the
    // user with no alerts at all.
    EXPECT_THROW(schedule(twoDays(tomorrow), reminders), DesktopPlanTooLong);
    EXPECT_TRUE(fake->calls.isEmpty()) << "nothing withdrawn, nothing scheduled: " << fake->calls.join(", ").toStdString();
    EXPECT_EQ(fake->pending, before);
    EXPECT_TRUE(console.contains("❌ Desktop alert plan refused: 100 alerts and reminders for the 99 ids 8000-8098"))
        << console.join("\n").toStdString();

    // One fewer fits, on the range's last id.
    reminders.removeAt(0);
    // 89 plain reminders are left, on 8010 to 8098. "reminder 0" was removed, so the last one is
    // still "reminder 89".
    schedule(twoDays(tomorrow), reminders);
    EXPECT_EQ(fake->pending.value(8098).title, "reminder 89");
    EXPECT_EQ(fake->pending.value(8200).title, "f");
    setConsoleSinkForTesting({});
}

TEST_F(DesktopAlerts, MasterSwitchMissingSchedulesNothing)
{
    // A missing switch counts as off, not as on.
    prefs->remove("notifications_enabled");
    schedule(twoDays(QDate(2026, 3, 26)), {});
    EXPECT_TRUE(fake->pending.isEmpty());
}

TEST_F(DesktopAlerts, ATimeEqualToNowIsSkipped)
{
    const QDateTime now = AppClock::now();
    // A time must be strictly later than now. The two prayers take 8000 and 8001 and the reminders
    // 8002 and 8003, so the skipped first entry of each pair still uses up its number.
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

    // The text says Jummah, but the setting is looked up under Dhuhr; there is no switch for
    // Jummah.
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
    // The ending "_after" picks the sunnah switch, even for Isha. The other Isha keys go to the
    // midnight switch whatever their minutes, so "Isha_30" does not follow the 30-minute qadha
    // switch as "Maghrib_30" does.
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
            // Exactly one switch is off in each round, so a missing reminder can be blamed on that
            // switch alone.
            for (const QString& key : switches)
                prefs->setBool(key, key != off);
            schedule({}, {{c.key, later, "title", "body", false}});
            // With no prayers in the plan the reminder is entry 0 and gets 8000. Each run
            // withdraws the one before, so an id left from the last round cannot pass for a new
            // one.
            EXPECT_EQ(fake->pending.contains(8000), off != QLatin1String(c.switchKey))
                << c.key << " with " << off.toStdString() << " off";
        }
    }
}

TEST_F(DesktopAlerts, PastOrSurplusFollowUpsTakeNoId)
{
    const QDateTime now = AppClock::now();
    // Follow-ups are counted differently from the rest: a past one uses up no number, so "first"
    // gets 8200 although it comes second in the list. The plain reminder among them keeps its own
    // count from 8000.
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
    // 61 follow-ups for 60 ids: number 59 lands on 8259 and number 60 is dropped quietly, whereas
    // too many plain reminders make the run throw.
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
    // With the short azan the prayer's notification is quiet, because the call is played
    // separately, while reminders keep their tone. Silent mutes both, yet the alert itself is
    // still presented.
    const Case cases[] = {{WindowsAlertSound::system, true, true},
                          {WindowsAlertSound::shortAzan, false, true},
                          {WindowsAlertSound::silent, false, false}};
    const QDateTime later = AppClock::now().addSecs(3600);
    for (const auto& c : cases) {
        WindowsPrayerNotificationService::instance().setSound(c.sound);
        // One entry of each kind: the prayer gets 8000, the reminder 8001 and the follow-up 8200.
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

TEST_F(DesktopAlerts, EachPrayersOwnSoundAndTheChosenCallToPrayerApply)
{
    // Chosen on Notification Sounds: Fajr off, Dhuhr the default tone, Asr the call
    // to prayer from the user's own file; Maghrib has no choice and follows the desktop.
    TempDir root;
    // Moves the app's folders below the temporary one, so the custom sound file can be created
    // without touching the user's own data.
    AppPaths::overrideRoot(root.file(QStringLiteral("app")));
    const QString folder = AppPaths::support() + QStringLiteral("/azan_sounds");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/custom_azan.ogg"));
    // An empty file will do, since the recording channel plays nothing and just notes the path.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    prefs->setString("notification_sound_fajr", "off");
    prefs->setString("notification_sound_dhuhr", "default");
    prefs->setString("notification_sound_asr", "azan");
    prefs->setString("azan_voice", "custom");
    prefs->setString("azan_custom_filename", "custom_azan.ogg");
    WindowsPrayerNotificationService::instance().setSound(WindowsAlertSound::system);

    const QDate friday(2026, 3, 27);
    const QList<DesktopPrayerTime> prayers = dayOf(friday);
    // All of Friday is still ahead of the clock, so Fajr is missing because of its "off" and not
    // because it has passed.
    schedule(prayers, {});
    EXPECT_FALSE(fake->pending.contains(8000)) << "Fajr: Off gets no alert";
    EXPECT_TRUE(fake->pending.value(8001).playSound) << "Jummah plays the tone";
    EXPECT_FALSE(fake->pending.value(8002).playSound) << "Asr is quiet: the call plays instead";
    EXPECT_TRUE(fake->pending.value(8003).playSound) << "Maghrib follows the desktop sound";

    auto& azan = MacAzanService::instance();
    run(azan.refresh(prayers));
    // The service keeps its own list of calls to play. Asr alone is in it: Fajr is off, Dhuhr has
    // the default tone and Maghrib follows the desktop's system sound.
    EXPECT_EQ(azan.pendingKeys(), QStringList{"Asr:2026-03-27T15:30:00.000"});
    // Reaching 15:30 on the fake clock starts the call, with the user's file as its argument.
    clock.setNow(at(friday, 15, 30));
    EXPECT_EQ(channelCalls, QStringList{"playAzan " + folder + "/custom_azan.ogg"});

    // The chosen file is gone: the bundled clip is asked for.
    QFile::remove(folder + QStringLiteral("/custom_azan.ogg"));
    channelCalls.clear();
    run(azan.play());
    // No path follows the method, so the missing file is noticed when playing and the choice
    // stored earlier does not lead to silence.
    EXPECT_EQ(channelCalls, QStringList{"playAzan"});
}

TEST_F(DesktopAlerts, AnOlderRunNeverSchedulesAfterANewerOneWithdrew)
{
    // The plugin's calls now wait until the test releases them, which keeps the first run busy
    // while a second one is asked for.
    fake->holdCalls = true;
    bool firstDone = false;
    bool secondDone = false;
    auto first = track(NotificationService::scheduleMacDesktopAlerts(twoDays(QDate(2026, 3, 26)), {}), firstDone);
    // The user switches alerts off while the first run is still cancelling.
    prefs->setBool("notifications_enabled", false);
    // The newer run has an empty plan and finds the switch off, so the right end state is nothing
    // pending.
    auto second = track(NotificationService::scheduleMacDesktopAlerts({}, {}), secondDone);
    // Each pass releases held calls and lets the coroutines go on. The limit turns a deadlock into
    // a failed check.
    for (int i = 0; i < 1000 && !(firstDone && secondDone); ++i) {
        fake->releaseHeld();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(firstDone && secondDone);
    EXPECT_TRUE(fake->pending.isEmpty());
    // Today's Maghrib is still ahead at 13:00, so the first run would have scheduled it. Its
    // absence from the calls shows that the run gave up, not that its work was withdrawn later.
    EXPECT_FALSE(fake->calls.contains("schedule 8003"));
}

TEST_F(DesktopAlerts, TheNewestOfSeveralQueuedRunsDecides)
{
    fake->holdCalls = true;
    bool done[3] = {false, false, false};
    const QDateTime later = AppClock::now().addSecs(3600);
    auto a = track(NotificationService::scheduleMacDesktopAlerts({{"Asr", later}}, {}), done[0]);
    auto b = track(NotificationService::scheduleMacDesktopAlerts({{"Maghrib", later}}, {}), done[1]);
    // All three plans have one prayer and so want id 8000; the title is what shows whose plan won.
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
    // Makes the second of three prayers fail, so there is one before it that was scheduled
    // already.
    fake->failScheduleOf = 8001;
    EXPECT_THROW(schedule({{"Asr", later}, {"Maghrib", later}, {"Isha", later}}, {}), NotificationError);
    EXPECT_TRUE(fake->pending.contains(8000)) << "what was scheduled before the failure stays";
    fake->failScheduleOf.reset();
    // The failed run must not block the next one, which also clears what was left behind: Isha is
    // now entry 0 and the one thing pending.
    schedule({{"Isha", later}}, {});
    EXPECT_EQ(fake->pending.keys(), QList<int>{8000});
}

// Today's and tomorrow's whole plan as the desktop hands it over: 10 prayers, 30 reminders, 10 iqamah alerts.
QList<DesktopReminder> wholePlan(QDate today, const IqamahConfig& iqamah)
{
    // The order of the three parts fixes the ids after the ten prayers: today's 17 reminders on
    // 8010 to 8026, tomorrow's 13 on 8027 to 8039 and the iqamah alerts on 8040 to 8049.
    // Tomorrow's part is planned without the neighbouring Maghrib and Fajr and so has none of the
    // four midnight reminders.
    return planDesktopReminders(dayOf(today), at(today, 6, 10), {at(today.addDays(1), 5, 0), at(today.addDays(-1), 18, 20)})
        + planDesktopReminders(dayOf(today.addDays(1)), at(today.addDays(1), 6, 8))
        + planIqamahAlerts(twoDays(today), iqamah);
}

IqamahConfig iqamahAlertsOn() { return IqamahConfig::defaults().copyWith(true, std::nullopt, true); }

// Reduces a range of ids to number, title and time. Ids with nothing pending are left out, so
// comparing the list also proves which ones are absent.
QList<std::tuple<int, QString, QDateTime>> pendingEntries(const RecordingLocalNotifications& fake, int first, int last)
{
    QList<std::tuple<int, QString, QDateTime>> out;
    for (int id = first; id <= last; ++id) {
        if (fake.pending.contains(id))
            out.append({id, fake.pending.value(id).title, fake.pending.value(id).when});
    }
    return out;
}

TEST_F(DesktopAlerts, IqamahAlertsComeWithThePrayerAlertsOnTheLastIdsOfTheRange)
{
    // Thursday 13:00: today's Fajr and Dhuhr iqamah have passed; tomorrow is a Friday.
    const QDate today(2026, 3, 26), friday(2026, 3, 27);
    schedule(twoDays(today), wholePlan(today, iqamahAlertsOn()));

    // Each time is the prayer plus its delay, for example Asr at 15:30 plus 10 minutes and Fajr at
    // 05:00 plus 20. Friday's Dhuhr appears as Jummah.
    const QList<std::tuple<int, QString, QDateTime>> expected{
        {8042, "Asr Iqamah", at(today, 15, 40)},      {8043, "Maghrib Iqamah", at(today, 18, 25)},
        {8044, "Isha Iqamah", at(today, 20, 0)},      {8045, "Fajr Iqamah", at(friday, 5, 20)},
        {8046, "Jummah Iqamah", at(friday, 12, 25)},  {8047, "Asr Iqamah", at(friday, 15, 40)},
        {8048, "Maghrib Iqamah", at(friday, 18, 25)}, {8049, "Isha Iqamah", at(friday, 20, 0)},
    };
    // The range begins at 8040 so that the two alerts already past, Fajr and Dhuhr of today, are
    // seen to be missing while their numbers stay reserved.
    EXPECT_EQ(pendingEntries(*fake, 8040, 8049), expected);
    EXPECT_EQ(fake->pending.value(8042).body, "Iqamah for Asr is starting now. Rush to the masjid!");
    EXPECT_EQ(fake->pending.value(8002).title, "Time for Asr") << "the prayer alerts keep their ids";
    EXPECT_EQ(fake->pending.value(8039).title, "Upcoming: Isha in 10m") << "so do the reminders";

    // The reminder switches do not hold the iqamah back: the iqamah settings decide.
    for (const char* key : {"notif_sunnah_reminder_enabled", "notif_qadha_30m_enabled", "notif_qadha_10m_enabled",
                            "notif_midnight_warning_enabled"})
        prefs->setBool(key, false);
    schedule(twoDays(today), wholePlan(today, iqamahAlertsOn()));
    EXPECT_EQ(pendingEntries(*fake, 8040, 8049), expected);
}

TEST_F(DesktopAlerts, TheLargestPlanTheDesktopHandsOverFitsWithRoom)
{
    // Today's and tomorrow's plans at their largest, with every iqamah alert.
    const QDate today(2026, 3, 26);
    const QList<DesktopReminder> plan = wholePlan(today, iqamahAlertsOn());
    // 10 prayers and 40 other entries make 50. With the 25 spare ids asked for below, the capacity
    // has to be at least 75.
    const int entries = static_cast<int>(twoDays(today).size() + plan.size());
    EXPECT_LE(entries + 25, NotificationService::desktopAlertCapacity)
        << entries << " entries leave less than 25 spare ids of " << NotificationService::desktopAlertCapacity;
    schedule(twoDays(today), plan);
    EXPECT_EQ(fake->pending.value(8049).title, "Isha Iqamah") << "ids already planned keep their positions";
}

// Adds stored prayer marks to the fixture through the service's hook, so a test can say which
// prayers count as prayed and which days cannot be read.
class DesktopAlertMarks : public DesktopAlerts {
protected:
    void SetUp() override
    {
        // The base set-up resets the service, so it has to run before the hook is installed.
        DesktopAlerts::SetUp();
        NotificationServiceHooks hooks;
        hooks.marksOfDay = [this](QDate day) -> QCoro::Task<QMap<QString, bool>> {
            // Noted before the possible throw, so a failed read is counted as well.
            asked << day;
            if (unreadable.contains(day))
                throw std::runtime_error("history unreadable");
            // A day without an entry gives an empty map, which means that nothing is marked.
            co_return marks.value(day);
        };
        NotificationService::setHooks(hooks);
    }

    QMap<QDate, QMap<QString, bool>> marks;
    QList<QDate> unreadable;
    QList<QDate> asked;
};

TEST_F(DesktopAlertMarks, MarkingIshaWithdrawsTonightsMidnightRemindersAndUnmarkingPlansThemAgain)
{
    // 20:30: Isha's alert (19:45), its iqamah (20:00) and "Have you prayed Isha?" (20:05) were shown.
    const QDate today(2026, 3, 26);
    clock.setNow(at(today, 20, 30));
    QList<DesktopReminder> plan = wholePlan(today, iqamahAlertsOn());
    // The last two fields name the prayer and the day this follow-up belongs to; a mark for Isha
    // on that day has to find it along with the plain reminders.
    plan.append({"followup_Isha_2026-03-26", at(today, 21, 0), "Did you pray Isha?", "b", true, "Isha", today});
    schedule(twoDays(today), plan);
    const auto before = fake->pending;
    // Maghrib 18:20 to Fajr 05:00 is 10 h 40 min: Islamic midnight at 23:40.
    ASSERT_EQ(before.value(8025).title, "Upcoming: Islamic Midnight in 30m");
    // 30 minutes before 23:40; the second warning is 10 minutes before it. Both are still ahead of
    // the clock at 20:30.
    ASSERT_EQ(before.value(8025).when, at(today, 23, 10));
    ASSERT_EQ(before.value(8026).title, "Upcoming: Islamic Midnight in 10m");
    ASSERT_EQ(before.value(8026).when, at(today, 23, 30));
    ASSERT_EQ(before.value(8200).title, "Did you pray Isha?");

    fake->calls.clear();
    // Just the three entries still to come are cancelled. "Have you prayed Isha?" was due at
    // 20:05, so it is not touched, and tomorrow's Isha reminder belongs to another day.
    run(NotificationService::desktopPrayerMarkChanged("Isha", today, true));
    EXPECT_EQ(fake->calls, (QStringList{"cancel 8025", "cancel 8026", "cancel 8200"}))
        << "nothing shown is withdrawn, nothing of another prayer or day is touched";
    // The expected map is the old one less these three ids, so a change to any other pending entry
    // would show up here.
    auto withdrawn = before;
    withdrawn.remove(8025);
    withdrawn.remove(8026);
    withdrawn.remove(8200);
    EXPECT_EQ(fake->pending, withdrawn);

    fake->calls.clear();
    // Unmarking restores the entries from the plan the service has kept; the test does not hand
    // the plan over again.
    run(NotificationService::desktopPrayerMarkChanged("Isha", today, false));
    EXPECT_EQ(fake->calls, (QStringList{"schedule 8025", "schedule 8026", "schedule 8200"}));
    EXPECT_EQ(fake->pending, before) << "the same ids, times, texts and sounds come back";

    // Last night's Isha owns only warnings that were shown long ago.
    fake->calls.clear();
    // Those warnings were due at 23:10 and 23:30 last night, so there is nothing left to withdraw.
    run(NotificationService::desktopPrayerMarkChanged("Isha", today.addDays(-1), true));
    EXPECT_TRUE(fake->calls.isEmpty()) << fake->calls.join(", ").toStdString();
}

TEST_F(DesktopAlertMarks, APlanLeavesOutTheRemindersOfPrayersAlreadyMarked)
{
    const QDate today(2026, 3, 26);
    // Maghrib is stored as false, which must have the same effect as no entry at all.
    marks.insert(today, {{"Fajr", true}, {"Asr", true}, {"Maghrib", false}});
    schedule(twoDays(today), wholePlan(today, iqamahAlertsOn()));

    // Yesterday is asked for because last night's midnight warnings belong to yesterday's Isha.
    // The days come in the order in which the plan first mentions them, and several reminders of
    // one day share a single read.
    EXPECT_EQ(asked, (QList<QDate>{today, today.addDays(-1), today.addDays(1)})) << "each day read once";
    EXPECT_EQ(fake->pending.value(8002).title, "Time for Asr") << "a start alert is never held back";
    EXPECT_EQ(fake->pending.value(8042).title, "Asr Iqamah");
    // These are "Have you prayed Asr?" and the two warnings at 17:50 and 18:10, before Asr ends at
    // Maghrib.
    for (int id : {8012, 8019, 8020})
        EXPECT_FALSE(fake->pending.contains(id)) << id << " belongs to the marked Asr";
    EXPECT_EQ(fake->pending.value(8013).title, "Have you prayed Maghrib?");
    EXPECT_EQ(fake->pending.value(8021).title, "Upcoming: Isha in 30m");
    EXPECT_EQ(fake->pending.value(8029).title, "Have you prayed Asr?") << "tomorrow's Asr is not marked";

    // Taken back: the held reminders come on their own ids.
    fake->calls.clear();
    // The hook still reports Asr as marked, so the value passed here is what decides.
    run(NotificationService::desktopPrayerMarkChanged("Asr", today, false));
    EXPECT_EQ(fake->calls, (QStringList{"schedule 8012", "schedule 8019", "schedule 8020"}));
    EXPECT_EQ(fake->pending.value(8012).title, "Have you prayed Asr?");
    EXPECT_EQ(fake->pending.value(8019).when, at(today, 17, 50));
    EXPECT_EQ(fake->pending.value(8020).when, at(today, 18, 10));
}

TEST_F(DesktopAlertMarks, UnreadableMarksLeaveEveryReminderPlanned)
{
    const QDate today(2026, 3, 26);
    marks.insert(today, {{"Asr", true}});
    // The hook throws for today, so the Asr mark set above never reaches the service.
    unreadable << today;
    // Does not throw: a reminder too many is accepted where the marks cannot be read, and none is
    // lost. Of 10 + 40 entries, 40 are left after the ten that have passed.
    schedule(twoDays(today), wholePlan(today, iqamahAlertsOn()));
    EXPECT_EQ(fake->pending.value(8012).title, "Have you prayed Asr?");
    // Only the ten entries that have passed by 13:00 are missing: Fajr's and Dhuhr's
    // alerts, reminders and iqamah, the sunrise warnings and last night's midnight warnings.
    EXPECT_EQ(fake->pending.size(), 40);
}

TEST_F(DesktopAlertMarks, AMarkWaitsForARunInProgressAndHasTheLastWord)
{
    // The run reads the marks before the mark is stored, then the mark arrives while it schedules.
    const QDate today(2026, 3, 26);
    fake->holdCalls = true;
    bool planned = false;
    bool followed = false;
    // The marks read by this run do not contain Asr, so it sets out to plan all three Asr
    // reminders.
    auto planning = track(NotificationService::scheduleMacDesktopAlerts(twoDays(today), wholePlan(today, iqamahAlertsOn())),
                          planned);
    auto following = track(NotificationService::desktopPrayerMarkChanged("Asr", today, true), followed);
    // A higher limit than in the other tests, since this run has a full plan to withdraw and
    // schedule through held calls.
    for (int i = 0; i < 5000 && !(planned && followed); ++i) {
        fake->releaseHeld();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(planned && followed);
    for (int id : {8012, 8019, 8020})
        EXPECT_FALSE(fake->pending.contains(id)) << id;
    // The cancels have to be the very last calls. Had they gone out during the run, its later
    // schedules would have put the Asr reminders back.
    EXPECT_EQ(fake->calls.mid(fake->calls.size() - 3), (QStringList{"cancel 8012", "cancel 8019", "cancel 8020"}));
}

TEST_F(DesktopAlertMarks, NothingPlannedForThePrayerTouchesNoScheduler)
{
    // No plan was handed over yet, so the mark finds nothing and makes no call, not even a cancel.
    run(NotificationService::desktopPrayerMarkChanged("Isha", QDate(2026, 3, 26), true));
    EXPECT_TRUE(fake->calls.isEmpty());

    // Alerts switched off: the plan holds nothing, so unmarking schedules nothing either.
    prefs->setBool("notifications_enabled", false);
    schedule(twoDays(QDate(2026, 3, 26)), wholePlan(QDate(2026, 3, 26), iqamahAlertsOn()));
    fake->calls.clear();
    // Maghrib's reminders are still ahead at 13:00, so it is the switched-off plan, and not the
    // time, that keeps them from being scheduled.
    run(NotificationService::desktopPrayerMarkChanged("Maghrib", QDate(2026, 3, 26), false));
    EXPECT_TRUE(fake->calls.isEmpty());
    EXPECT_TRUE(fake->pending.isEmpty());
}

TEST_F(DesktopAlerts, TestAlert)
{
    prefs->setBool("notifications_enabled", false);
    try {
        run(NotificationService::showMacTestAlert());
        // Reached just when no error was thrown, so a missing exception fails the test.
        FAIL() << "expected a state error";
    } catch (const NotificationStateError& error) {
        EXPECT_STREQ(error.what(), "Prayer notifications are not active yet.");
    }
    EXPECT_TRUE(fake->shown.isEmpty());

    prefs->setBool("notifications_enabled", true);
    // With the short azan the test alert behaves like a prayer alert: the notification is quiet
    // and the call is played through the channel.
    WindowsPrayerNotificationService::instance().setSound(WindowsAlertSound::shortAzan);
    run(NotificationService::showMacTestAlert());
    ASSERT_EQ(fake->shown.size(), 1);
    // 8099 lies just past the plan's last id, so planning neither withdraws nor replaces the test
    // alert.
    EXPECT_EQ(fake->shown[0].id, 8099);
    EXPECT_EQ(fake->shown[0].title, "Velunor test alert");
    EXPECT_EQ(fake->shown[0].body, "Prayer notifications are ready.");
    EXPECT_FALSE(fake->shown[0].playSound);
    EXPECT_EQ(channelCalls, QStringList{"playAzan"});
}

TEST_F(DesktopAlerts, PermissionRequest)
{
    // No answer from the system counts as a refusal.
    fake->permissionAnswer = std::nullopt;
    EXPECT_FALSE(run(NotificationService::requestMacOSPermissions()));
    fake->permissionAnswer = true;
    EXPECT_TRUE(run(NotificationService::requestMacOSPermissions()));
    // The prepared answer is still true, so the false below comes from the platform check, and the
    // plugin is not even asked.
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
    // A known stored name wins over the older flag: "silent" stays silent with the flag on. A
    // missing or unknown name falls back on the flag, so "bogus" gives the short azan when it is
    // on and the system sound when it is off.
    const Case cases[] = {
        {std::nullopt, std::nullopt, WindowsAlertSound::system},
        {std::nullopt, true, WindowsAlertSound::shortAzan},
        {QStringLiteral("silent"), true, WindowsAlertSound::silent},
        {QStringLiteral("bogus"), true, WindowsAlertSound::shortAzan},
        {QStringLiteral("bogus"), false, WindowsAlertSound::system},
        {QStringLiteral("shortAzan"), false, WindowsAlertSound::shortAzan},
    };
    for (const auto& c : cases) {
        // Both keys are optional in a case, so values from the case before must be gone first.
        prefs->clear();
        if (c.stored)
            prefs->setString("windows_alert_sound", *c.stored);
        if (c.azanEnabled)
            prefs->setBool("windows_azan_enabled", *c.azanEnabled);
        EXPECT_EQ(WindowsPrayerNotificationService::savedSound(), c.expected) << c.stored.value_or("-").toStdString();
    }

    // Setting a sound writes both keys, which keeps the older flag in step: on for the short azan
    // and off for silent.
    WindowsPrayerNotificationService::instance().setSound(WindowsAlertSound::shortAzan);
    EXPECT_EQ(prefs->getString("windows_alert_sound"), "shortAzan");
    EXPECT_EQ(prefs->getBool("windows_azan_enabled"), true);
    WindowsPrayerNotificationService::instance().setSound(WindowsAlertSound::silent);
    EXPECT_EQ(prefs->getBool("windows_azan_enabled"), false);
}

TEST(WindowsAlertSoundStore, APrayersOwnChoiceAndSwitchMeetTheDesktopSound)
{
    ScopedPreferences prefs;
    struct Case {
        WindowsAlertSound sound;
        std::optional<QString> own;
        bool switchedOn;
        PrayerAlertSound expected;
    };
    const PrayerAlertSound tone{true, true, false}, call{true, false, true}, quiet{true, false, false}, none{false, false, false};
    // The order of precedence: a prayer switched off or set to "off" gets no alert, whatever else
    // is chosen. A silent desktop then mutes even a prayer's own "azan" but still shows the alert.
    // After that the prayer's own choice beats the desktop sound, and an unknown choice such as
    // "bogus" counts as none.
    const Case cases[] = {
        {WindowsAlertSound::system, std::nullopt, true, tone},
        {WindowsAlertSound::shortAzan, std::nullopt, true, call},
        {WindowsAlertSound::silent, std::nullopt, true, quiet},
        {WindowsAlertSound::system, QStringLiteral("azan"), true, call},
        {WindowsAlertSound::shortAzan, QStringLiteral("default"), true, tone},
        {WindowsAlertSound::shortAzan, QStringLiteral("off"), true, none},
        {WindowsAlertSound::silent, QStringLiteral("azan"), true, quiet},
        {WindowsAlertSound::system, QStringLiteral("azan"), false, none},
        {WindowsAlertSound::shortAzan, QStringLiteral("bogus"), true, call},
    };
    for (const auto& c : cases) {
        // Must come before the setters, as these write to the same preferences.
        prefs->clear();
        WindowsPrayerNotificationService::instance().setSound(c.sound);
        WindowsPrayerNotificationService::instance().setPrayerEnabled("Isha", c.switchedOn);
        // The sound key uses the prayer's name in lower case, unlike the switch key
        // windows_alert_Isha.
        if (c.own)
            prefs->setString("notification_sound_isha", *c.own);
        const PrayerAlertSound got = WindowsPrayerNotificationService::prayerAlertSound("Isha");
        EXPECT_EQ(got, c.expected) << windowsAlertSoundName(c.sound).toStdString() << " / " << c.own.value_or("-").toStdString()
                                   << " / " << c.switchedOn << ": " << got.alert << got.playsTone << got.playsCall;
    }
}

TEST(WindowsAlertSoundStore, PrayerSwitchTakesOnlyTheFivePrayers)
{
    ScopedPreferences prefs;
    auto& service = WindowsPrayerNotificationService::instance();
    service.setPrayerEnabled("Isha", false);
    EXPECT_EQ(prefs->getBool("windows_alert_Isha"), false);
    try {
        // Jummah is a display name and not one of the five prayers. Storing it would create a
        // switch that no alert follows, since Friday's alert goes by Dhuhr.
        service.setPrayerEnabled("Jummah", false);
        FAIL();
    } catch (const std::invalid_argument& error) {
        // The message must name both the argument and the rejected value.
        EXPECT_NE(QString(error.what()).indexOf("name"), -1);
        EXPECT_NE(QString(error.what()).indexOf("Jummah"), -1);
    }
    // The name is checked before anything is written, so a refused call leaves no key behind.
    EXPECT_FALSE(prefs->containsKey("windows_alert_Jummah"));
}

} // namespace
