/*
 * Drives the static notification service against a recording plugin, a fixed clock and a captured
 * console, and checks the IDs, texts and stored records it produces. Follow-up responses are
 * parsed, then either mark the prayer and cancel its notifications or schedule a snooze that is
 * also saved in the preferences. The app's side of this is supplied by hooks(), which a test calls
 * before anything that marks a prayer or looks up a window. Many expectations rest on the numeric
 * ID scheme: date, prayer, then a last digit for the kind of notification.
 */
#include "data/services/app_log.h"
#include "data/services/notification_service.h"
#include "lib/notifications/desktop_alert_day.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/notifications/recording_local_notifications.h"
#include "support/fake_clock.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

class NotificationCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        NotificationService::resetForTesting();
        NotificationService::setPlugin(fake);
        setConsoleSinkForTesting([this](const QString& line) { console << line; });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it is taken out before the fixture is destroyed.
        setConsoleSinkForTesting({});
        NotificationService::resetForTesting();
    }
    // Installs a full set of hooks in place of the earlier one, so a test can call it again to
    // change the window. The two times are captured by value, and an empty one means that no such
    // time was found.
    void hooks(std::optional<QDateTime> windowEnd, std::optional<QDateTime> midnight = std::nullopt)
    {
        NotificationServiceHooks h;
        h.markPrayerCompleted = [this](QString prayer) -> QCoro::Task<> {
            // The attempt is recorded even when it is then refused.
            marked << prayer;
            if (refuseMarking)
                throw std::runtime_error("Prayers cannot be marked during menstrual cycle period");
            co_return;
        };
        h.syncToWidget = [this]() -> QCoro::Task<> {
            ++syncs;
            co_return;
        };
        h.prayerWindowEnd = [windowEnd](QString) -> QCoro::Task<std::optional<QDateTime>> { co_return windowEnd; };
        h.islamicMidnight = [midnight](QDateTime) -> QCoro::Task<std::optional<QDateTime>> { co_return midnight; };
        NotificationService::setHooks(std::move(h));
    }

    ScopedPreferences prefs;
    // Saturday 31 January at 16:00: the last day of a month, so "the next day" has to roll over
    // into February.
    FakeClock clock{at(QDate(2026, 1, 31), 16, 0), london};
    std::shared_ptr<RecordingLocalNotifications> fake = std::make_shared<RecordingLocalNotifications>();
    QStringList console;
    QStringList marked;
    int syncs = 0;
    bool refuseMarking = false;
};

TEST_F(NotificationCore, InitRunsOnceWithTheTwoFollowUpCategories)
{
    // The second call returns early with a log line, so the plugin is initialized once.
    run(NotificationService::init());
    run(NotificationService::init());
    EXPECT_EQ(fake->initializeCount, 1);
    EXPECT_TRUE(console.contains("⏭️ NotificationService already initialized, skipping..."));
    EXPECT_TRUE(console.contains("📅 Launch details: launchedByNotification=false action=null payload=null"));
    ASSERT_EQ(fake->categories.size(), 2);
    EXPECT_EQ(fake->categories[0].id, "follow_up_category");
    EXPECT_EQ(fake->categories[0].actions,
              (QList<NotificationAction>{{"followup_prayed", "I've prayed", true}, {"followup_snooze", "Remind me in 10 min", true}}));
    EXPECT_EQ(fake->categories[1].id, "follow_up_soft_category");
    EXPECT_EQ(fake->categories[1].actions, (QList<NotificationAction>{{"followup_prayed", "I've prayed", true}}));
    EXPECT_EQ(NotificationService::localZone(), london);
}

TEST_F(NotificationCore, UnknownDeviceZoneBecomesUtc)
{
    // A default-constructed QTimeZone is invalid, which is how an unknown device zone looks to
    // init().
    clock.setZone(QTimeZone());
    run(NotificationService::init());
    EXPECT_EQ(NotificationService::localZone(), QTimeZone::utc());
}

// The ID is the date as yyyyMMdd, times 100, plus a two-digit prayer code: 20260131 * 100 + 30 =
// 2026013130 for Asr. The name's case does not matter. The 2147 row guards the range, as
// 2147123140 still fits a signed 32-bit int (at most 2147483647) while any date in 2148 would not.
TEST_F(NotificationCore, PrayerBaseIds)
{
    struct Case {
        const char* prayer;
        QDate date;
        int id;
    };
    const Case cases[] = {{"Asr", {2026, 1, 31}, 2026013130}, {"fajr", {2026, 12, 1}, 2026120110},
                          {"ISHA", {2026, 2, 28}, 2026022850}, {"Jummah", {2026, 1, 2}, 2026010290},
                          {"Maghrib", {2147, 12, 31}, 2147123140}};
    for (const auto& c : cases)
        EXPECT_EQ(NotificationService::_getPrayerBaseId(c.prayer, c.date), c.id) << c.prayer;
}

TEST_F(NotificationCore, ResponsesOnlyActOnWellFormedFollowUps)
{
    hooks(at(QDate(2026, 1, 31), 17, 0));
    run(NotificationService::init());
    struct Case {
        const char* action;
        const char* payload;
        bool marks;
    };
    // The refused rows cover an empty or unknown action, a missing date, a date that does not
    // parse, another prefix and a surplus field. The valid row comes last, so the checks after the
    // loop see its results.
    const Case cases[] = {
        {"", "followup:Asr:2026-01-31", false},
        {"followup_prayed", "followup:Asr", false},
        {"followup_prayed", "followup:Asr:tomorrow", false},
        {"followup_prayed", "snoozed:Asr", false},
        {"followup_prayed", "followup:Asr:2026-01-31:x", false},
        {"other", "followup:Asr:2026-01-31", false},
        {"followup_prayed", "followup:Asr:2026-01-31", true},
    };
    for (const auto& c : cases) {
        marked.clear();
        fake->calls.clear();
        fake->respond({7, c.action, c.payload});
        EXPECT_EQ(!marked.isEmpty(), c.marks) << c.action << " " << c.payload;
    }
    EXPECT_EQ(marked, QStringList{"Asr"});
    // Asr's base 2026013130 plus 1. Marking Asr also reaches the next prayer, Maghrib, with base
    // 2026013140 plus 3.
    EXPECT_TRUE(fake->calls.contains("cancel 2026013131"));
    EXPECT_TRUE(fake->calls.contains("cancel 2026013143")) << "Maghrib's warnings of the same day";
    // The counter is not cleared between rows, so one sync in total also shows that the refused
    // rows did not sync.
    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(console.contains("📅 Notification response: action=followup_prayed payload=followup:Asr:2026-01-31"));
}

// The handler marks first and cancels afterwards. When marking throws, the error is caught and
// logged, and the notifications stay because the prayer still counts as not done.
TEST_F(NotificationCore, RefusedMarkingIsLoggedAndCancelsNothing)
{
    hooks(std::nullopt);
    refuseMarking = true;
    run(NotificationService::_onNotificationResponse({1, "followup_prayed", "followup:Asr:2026-01-31"}));
    EXPECT_TRUE(fake->calls.isEmpty());
    EXPECT_TRUE(console.contains(
        "⚠️ Follow-up action \"followup_prayed\" failed: Prayers cannot be marked during menstrual cycle period"));
}

TEST_F(NotificationCore, CancellingIshaReachesIntoTheNextDaysFajr)
{
    fake->pending.insert(5, NotificationRequest{5, "Kept"});
    // Isha's own IDs end in 51 to 53. The other two are Fajr's base for 1 February, 2026020110,
    // plus 2 and 3: the date itself must advance, since adding 100 to the ID would give day 32 of
    // January.
    run(NotificationService::cancelPrayerNotifications("Isha", QDate(2026, 1, 31)));
    EXPECT_EQ(fake->calls, (QStringList{"cancel 2026013151", "cancel 2026013152", "cancel 2026013153",
                                        "cancel 2026020112", "cancel 2026020113"}));
    EXPECT_TRUE(console.contains("ID: 5 | Title: Kept"));
    EXPECT_EQ(console.last(), QString(42, '-'));

    fake->calls.clear();
    // Outside the five daily prayers there is no following prayer to reach into, so just its own
    // three IDs are cancelled.
    run(NotificationService::cancelPrayerNotifications("Tahajjud", QDate(2026, 1, 31)));
    EXPECT_EQ(fake->calls, (QStringList{"cancel 2026013191", "cancel 2026013192", "cancel 2026013193"}));
}

// Snoozing twice gives one request, because the ID depends only on prayer and date: Asr's base
// 2026013130 plus 7. The reminder is due ten minutes after 16:00, well before the window ends at
// 17:00.
TEST_F(NotificationCore, SnoozeSchedulesOnceAndIsStored)
{
    hooks(at(QDate(2026, 1, 31), 17, 0));
    run(NotificationService::_onNotificationResponse({1, "followup_snooze", "followup:Asr:2026-01-31"}));
    run(NotificationService::_onNotificationResponse({1, "followup_snooze", "followup:Asr:2026-01-31"}));
    ASSERT_EQ(fake->pending.keys(), QList<int>{2026013137});
    const auto request = fake->pending.value(2026013137);
    EXPECT_EQ(request.title, "Have you prayed Asr?");
    EXPECT_EQ(request.body, "A reminder, as you asked. Asr ends at 5:00 PM.");
    // A different prefix from the follow-up's own payload, which the response handler does not
    // accept for marking.
    EXPECT_EQ(request.payload, "snoozed:Asr");
    EXPECT_EQ(request.when, at(QDate(2026, 1, 31), 16, 10));
    const QJsonObject snoozes = NotificationService::_readSnoozes(*prefs);
    EXPECT_EQ(snoozes.keys(), QStringList{"Asr:2026-01-31"});
    // Stored as local time without an offset.
    EXPECT_EQ(snoozes.value("Asr:2026-01-31").toObject().value("at").toString(), "2026-01-31T16:10:00.000");
}

// Crashes with GCC 12 (heap corruption inside the snooze coroutine); open fault, see the issue.
TEST_F(NotificationCore, SnoozeNeedsTenMinutesOfWindow)
{
    // The reminder would fall at 16:10, exactly when the window ends, and that already counts as
    // too late.
    hooks(at(QDate(2026, 1, 31), 16, 10));
    run(NotificationService::_snoozeFollowUp("Asr", QDate(2026, 1, 31)));
    EXPECT_TRUE(console.contains("📅 Snooze for Asr skipped: window ends before the reminder"));
    hooks(std::nullopt);
    run(NotificationService::_snoozeFollowUp("Maghrib", QDate(2026, 1, 31)));
    EXPECT_TRUE(console.contains("📅 Snooze for Maghrib skipped: no window found"));
    // Isha's deadline is Islamic midnight when there is one.
    hooks(std::nullopt, at(QDate(2026, 1, 31), 23, 30));
    run(NotificationService::_snoozeFollowUp("Isha", QDate(2026, 1, 31)));
    EXPECT_EQ(fake->pending.value(2026013157).body, "A reminder, as you asked. Isha ends at 11:30 PM.");
    EXPECT_FALSE(prefs->getString("smart_reminder_snoozes")->isEmpty());
}

// At 16:00 the Asr record, due at 16:10, is scheduled again and kept. Dhuhr's, due at 15:50, has
// passed, and the third has a date that does not parse, so both are dropped even though the
// third's time is still to come.
TEST_F(NotificationCore, RestoreKeepsOnlyComingSnoozes)
{
    const QJsonObject stored{
        {"Asr:2026-01-31", QJsonObject{{"prayer", "Asr"}, {"date", "2026-01-31"}, {"at", "2026-01-31T16:10:00.000"},
                                       {"title", "Have you prayed Asr?"}, {"body", "b"}}},
        {"Dhuhr:2026-01-31", QJsonObject{{"prayer", "Dhuhr"}, {"date", "2026-01-31"}, {"at", "2026-01-31T15:50:00.000"},
                                         {"title", "t"}, {"body", "b"}}},
        {"Fajr:bad", QJsonObject{{"prayer", "Fajr"}, {"date", "soon"}, {"at", "2026-01-31T18:00:00.000"}}},
    };
    NotificationService::_writeSnoozes(*prefs, stored);
    run(NotificationService::_restoreSnoozes(AppClock::now()));
    EXPECT_EQ(fake->pending.keys(), QList<int>{2026013137});
    EXPECT_EQ(NotificationService::_readSnoozes(*prefs).keys(), QStringList{"Asr:2026-01-31"});

    // Now 17:00, so the Asr record has passed as well.
    clock.advanceSeconds(3600);
    run(NotificationService::_restoreSnoozes(AppClock::now()));
    EXPECT_FALSE(prefs->containsKey("smart_reminder_snoozes")) << "the last record gone, the key goes too";

    prefs->setString("smart_reminder_snoozes", "[not an object");
    EXPECT_TRUE(NotificationService::_readSnoozes(*prefs).isEmpty());
    // Text that is not JSON reads as no snoozes, but a coming record whose prayer is a number is
    // raised as an error. Its time is the next morning, so it is not dropped as past first.
    prefs->setString("smart_reminder_snoozes", R"({"Asr:2026-01-31":{"prayer":1,"date":"2026-01-31","at":"2026-02-01T10:00:00.000"}})");
    EXPECT_THROW(run(NotificationService::_restoreSnoozes(AppClock::now())), std::runtime_error);
}

TEST_F(NotificationCore, CancelFollowUpsForgetsThePrayersSnoozes)
{
    NotificationService::_writeSnoozes(*prefs, QJsonObject{{"Asr:2026-01-30", QJsonObject{{"prayer", "Asr"}}},
                                                           {"Isha:2026-01-31", QJsonObject{{"prayer", "Isha"}}}});
    run(NotificationService::cancelFollowUps("Asr"));
    // Today's and yesterday's IDs, ending in 6 and 7, where 7 is the snooze. Yesterday is included
    // since a follow-up may belong to a prayer of the day before.
    EXPECT_EQ(fake->calls, (QStringList{"cancel 2026013136", "cancel 2026013137", "cancel 2026013036", "cancel 2026013037"}));
    EXPECT_EQ(NotificationService::_readSnoozes(*prefs).keys(), QStringList{"Isha:2026-01-31"});
}

// The sound is looked up when a notification is scheduled: "azan.aiff" by default, or the stored
// file name once the voice is "custom". The azan channel counts in both versions used here, while
// the alerts channel gets no sound name even with a custom voice stored.
TEST_F(NotificationCore, AzanChannelCarriesTheCustomSound)
{
    const QDateTime later = AppClock::now().addSecs(60);
    run(NotificationService::_scheduleSingleNotification(1, "t", "b", later, "channel_azan_v2", "p"));
    EXPECT_EQ(fake->pending.value(1).soundName, "azan.aiff");
    prefs->setString("azan_voice", "custom");
    prefs->setString("azan_custom_filename", "custom_azan.wav");
    run(NotificationService::_scheduleSingleNotification(2, "t", "b", later, "channel_azan_v3", "p", {}, "follow_up_category"));
    EXPECT_EQ(fake->pending.value(2).soundName, "custom_azan.wav");
    EXPECT_EQ(fake->pending.value(2).categoryId, "follow_up_category");
    run(NotificationService::_scheduleSingleNotification(3, "t", "b", later, "channel_alerts_v1", "p"));
    EXPECT_TRUE(fake->pending.value(3).soundName.isEmpty());
}

} // namespace
