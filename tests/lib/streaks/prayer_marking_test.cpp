/*
 * Checks marking, unmarking and recounting of prayers, and the achievements that follow from them,
 * by reading back what StreakRepository leaves in its stores. A test builds a StreakWorld at a
 * fixed moment, seeds day history, preferences or a streak record, and drives a repository
 * coroutine to its end with finish. The small helpers then read the day history, the activity
 * counters and the achievements, so the checks rest on stored data and not on return values alone.
 * Two tests also put a recording scheduler behind NotificationService to see which reminders a
 * mark withdraws. That service and the registry sl are state shared between tests, so their set-up
 * has to come before the repository is used.
 */
#include "lib/streaks/streaks_test_support.h"

#include "data/services/desktop_reminder_plan.h"
#include "data/services/notification_service.h"
#include "domain/models/prayer_names.h"
#include "platform/notifications/recording_local_notifications.h"
#include "utils/day_key.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using streaktest::londonAt;
using streaktest::StreakWorld;
using todaytest::finish;

const QStringList kFive = PrayerNames::dailyList();

// Writes an explicit false for each prayer not listed, so the stored day has all five keys. For
// example, {"Fajr"} gives Fajr true and the other four false, while a name outside the five is
// ignored.
QVariantMap dayFlags(const QStringList& done)
{
    QVariantMap flags;
    for (const QString& prayer : kFive)
        flags.insert(prayer, done.contains(prayer));
    return flags;
}

// Reads a day straight from the history box, past the repository. A day or prayer with no entry
// comes back as false, because an invalid QVariant turns into an empty map or false, so false here
// does not prove that anything was written.
QMap<QString, bool> history(StreakWorld& world, QDate day)
{
    QMap<QString, bool> flags;
    const QVariantMap stored = world.boxes.box(QString::fromLatin1(WidgetUpdateService::boxName)).get(dayKey(day)).toMap();
    for (const QString& prayer : kFive)
        flags.insert(prayer, stored.value(prayer).toBool());
    return flags;
}

// A key that was never written reads as 0, the same as a counter that went up and came back down.
qint64 counter(StreakWorld& world, const char* key)
{
    return world.boxes.openBox(QString::fromLatin1(ActivityTrackerRepository::boxName)).get(QString::fromLatin1(key)).toLongLong();
}

// Runs a task and turns its outcome into text: empty when it succeeds, the bare sentence for a
// refusal, and "other: " plus the message for another standard exception. The prefix keeps an
// unrelated failure from passing an exact comparison with a refusal sentence.
std::string refusal(QCoro::Task<> task)
{
    try {
        finish(std::move(task));
    } catch (const PrayerMarkRefusal& refused) {
        return refused.what();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return {};
}

// Returns nothing when the box has no entry for the id, which is a different outcome from an
// achievement that is stored but still locked.
std::optional<Achievement> achievement(StreakWorld& world, const char* id)
{
    const QVariant stored = world.boxes.openBox(QStringLiteral("achievements")).get(QString::fromLatin1(id));
    if (!stored.isValid())
        return std::nullopt;
    return stored.value<Achievement>();
}

// Marks the one-time Isha repair as already done, so that it cannot move flags in the history a
// test has just seeded.
void markRepairDone(StreakWorld& world) { world.prefs->setBool(QString::fromLatin1(StreakRepository::ishaRepairDoneKey), true); }

}  // namespace

// Both zones have a short day inside the three complete ones. London loses an hour on 29 March
// 2026, so 24 hours before 00:30 on the 30th is 23:30 on the 28th and the 29th would be skipped.
// Santiago goes from 00:00 to 01:00 on 7 September 2025, so that day has no midnight. Stepping by
// calendar date must still give a run of 3.
TEST(StreakRecount, CountsCalendarDaysAcrossAShortDayReadingEachOnce)
{
    struct Case {
        const char* zone;
        QDate firstComplete;  // three complete days from here
        QDateTime now;
    };
    const Case cases[] = {
        {"Europe/London", QDate(2026, 3, 27), QDateTime(QDate(2026, 3, 30), QTime(0, 30), QTimeZone("Europe/London"))},
        {"America/Santiago", QDate(2025, 9, 6), QDateTime(QDate(2025, 9, 9), QTime(0, 30), QTimeZone("America/Santiago"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        StreakWorld world(c.now, QTimeZone(c.zone));
        markRepairDone(world);
        // Today gets no history, so the recount has to pass over an empty today and still find the
        // run that ended yesterday.
        for (int i = 0; i < 3; ++i)
            world.storeHistory(c.firstComplete.addDays(i), dayFlags(kFive));
        QList<QDate> asked;
        // Wraps the per-day reader from WidgetUpdateService and notes each date asked for, so the
        // test sees the real stored answers and the order of the reads at once.
        StreakRepository streaks([&](QDateTime date) -> QCoro::Task<QMap<QString, bool>> {
            asked << date.date();
            auto reading = WidgetUpdateService::getPrayerCompletionForDate(date);
            co_return co_await reading;
        });
        finish(streaks.recalculateStreakChain());
        const PrayerStreak record = *world.storedStreak();
        EXPECT_EQ(record.currentStreak, 3);
        // The indexing below needs three entries, hence the assertion. The list runs from the
        // newest day to the oldest: index 0 is yesterday and index 2 is the first complete day.
        ASSERT_EQ(record.streakHistory.size(), 3);
        EXPECT_EQ(record.streakHistory[0].date(), c.now.date().addDays(-1));
        EXPECT_EQ(record.streakHistory[2].date(), c.firstComplete);
        // The roll asks for yesterday once, the count once per day down to the first empty one.
        const QList<QDate> counted = asked.mid(asked.size() - 5);
        // For London the last five reads are 30, 29, 28, 27 and 26 March: today, the three
        // complete days, and the empty day that ends the count. Taking the list from its end
        // leaves out the earlier read made by the roll.
        EXPECT_EQ(counted, (QList<QDate>{c.now.date(), c.now.date().addDays(-1), c.now.date().addDays(-2),
                                         c.now.date().addDays(-3), c.now.date().addDays(-4)}));
    }
}

// The 450 complete days reach well past the limit, so 401 is where the recount stops by itself and
// not where the seeded data runs out.
TEST(StreakRecount, ARunStopsAt401Days)
{
    const QDate today(2026, 3, 5);
    StreakWorld world(londonAt(today, 10));
    markRepairDone(world);
    for (int k = 1; k <= 450; ++k)
        world.storeHistory(today.addDays(-k), dayFlags(kFive));
    world.storeHistory(today, dayFlags({"Fajr"}));
    finish(sl.get<StreakRepository>()->recalculateStreakChain());
    EXPECT_EQ(world.storedStreak()->currentStreak, 401);
}

// The repair moves a lone Isha back to the day before when that day has prayers but no Isha. Here
// the flag on 15 March belongs to 14 March, which holds Fajr and Dhuhr, while the Isha on 11 March
// stays because 10 March has no record.
TEST(StreakRecount, IshaRepairRunsOnceOverOlderDaysOnly)
{
    const QDate today(2026, 3, 20);
    StreakWorld world(londonAt(today, 10));
    // Older history: Isha landed on the day after. Yesterday and today look the same but are left alone.
    world.storeHistory(today.addDays(-6), dayFlags({"Fajr", "Dhuhr"}));
    world.storeHistory(today.addDays(-5), dayFlags({"Isha"}));
    // Yesterday and today form the same pattern as the older pair, with Isha missing on one day
    // and alone on the next. Both must come through unchanged.
    world.storeHistory(today.addDays(-1), dayFlags({"Fajr"}));
    world.storeHistory(today, dayFlags({"Isha"}));
    // An Isha after an empty day stays where it is.
    world.storeHistory(today.addDays(-9), dayFlags({"Isha"}));
    const auto streaks = sl.get<StreakRepository>();
    EXPECT_TRUE(finish(streaks->repairIshaAfterMidnightHistory()));
    // Comparing the whole map shows that the receiving day gains Isha and nothing else: Fajr and
    // Dhuhr stay true, Asr and Maghrib stay false.
    EXPECT_EQ(history(world, today.addDays(-6)), (QMap<QString, bool>{{"Fajr", true}, {"Dhuhr", true}, {"Asr", false}, {"Maghrib", false}, {"Isha", true}}));
    EXPECT_FALSE(history(world, today.addDays(-5)).value("Isha"));
    EXPECT_TRUE(history(world, today).value("Isha"));
    EXPECT_FALSE(history(world, today.addDays(-1)).value("Isha"));
    EXPECT_TRUE(history(world, today.addDays(-9)).value("Isha"));

    // This new pair has the same shape as the one just repaired. Its Isha staying in place
    // therefore shows that the second call does no work, and not that it found nothing to move.
    world.storeHistory(today.addDays(-3), dayFlags({"Fajr"}));
    world.storeHistory(today.addDays(-2), dayFlags({"Isha"}));
    EXPECT_FALSE(finish(streaks->repairIshaAfterMidnightHistory())) << "once per installation";
    EXPECT_TRUE(history(world, today.addDays(-2)).value("Isha"));
}

// Counters move when a flag really changes, not once per call. The clock stands at 10:00
// throughout, yet Isha is accepted and counted for today, so a mark does not depend on the
// prayer's time having come.
TEST(PrayerMarking, CountersFollowWhatChanged)
{
    const QDate today(2026, 3, 5);
    StreakWorld world(londonAt(today, 10));
    const auto streaks = sl.get<StreakRepository>();
    // A mark, the follow-up's "I've prayed" for the same prayer, unmark, mark.
    finish(streaks->markPrayerCompleted("Fajr"));
    // Fajr is already done, so this second mark must leave the counter at 1. Counting calls would
    // give 2, and the single unmark below could not bring it back to 0.
    finish(streaks->markPrayerCompleted("Fajr"));
    EXPECT_EQ(counter(world, ActivityTrackerRepository::fajrKey), 1);
    finish(streaks->unmarkPrayerCompleted("Fajr"));
    EXPECT_EQ(counter(world, ActivityTrackerRepository::fajrKey), 0);
    finish(streaks->markPrayerCompleted("Fajr"));
    EXPECT_EQ(counter(world, ActivityTrackerRepository::fajrKey), 1);

    // Isha comes last and completes the five, which raises the perfect-day counter to 1. Taking
    // back one prayer lowers it to 0, and marking that prayer again restores it.
    for (const char* prayer : {"Dhuhr", "Asr", "Maghrib", "Isha"})
        finish(streaks->markPrayerCompleted(prayer));
    EXPECT_EQ(counter(world, ActivityTrackerRepository::perfectDaysKey), 1);
    finish(streaks->unmarkPrayerCompleted("Asr"));
    EXPECT_EQ(counter(world, ActivityTrackerRepository::perfectDaysKey), 0);
    finish(streaks->markPrayerCompleted("Asr"));
    EXPECT_EQ(counter(world, ActivityTrackerRepository::perfectDaysKey), 1);
    EXPECT_EQ(world.storedStreak()->completedToday(), 5);
}

// At 01:00 a mark of Isha belongs to the evening before. It completes 4 March, so the perfect-day
// counter rises for that day, and neither the record's flags for today nor today's history may
// show it.
TEST(PrayerMarking, IshaAfterMidnightLandsOnYesterdayOnly)
{
    const QDate today(2026, 3, 5);
    StreakWorld world(londonAt(today, 1));
    world.storeHistory(today.addDays(-1), dayFlags({"Fajr", "Dhuhr", "Asr", "Maghrib"}));
    finish(sl.get<StreakRepository>()->markPrayerCompleted("Isha"));
    EXPECT_EQ(history(world, today.addDays(-1)).value("Isha"), true);
    EXPECT_EQ(counter(world, ActivityTrackerRepository::perfectDaysKey), 1);
    const PrayerStreak record = *world.storedStreak();
    EXPECT_EQ(record.completedToday(), 0);
    EXPECT_EQ(history(world, today), (QMap<QString, bool>{{"Fajr", false}, {"Dhuhr", false}, {"Asr", false}, {"Maghrib", false}, {"Isha", false}}));
    // Yesterday is now complete and 3 March has no history, so the run is 1. The empty 5 March
    // adds nothing but does not break the run either.
    EXPECT_EQ(record.currentStreak, 1);
}

// Each case must be refused before anything is stored. The world starts without history or a
// streak record, so either one being present afterwards would reveal a write that came too early.
TEST(PrayerMarking, RefusalsWriteNothing)
{
    const QDate today(2026, 3, 5);
    struct Case {
        const char* what;
        QTime at;
        // Takes the repository as an argument because it is fetched from the registry later, once
        // the world for that case exists.
        std::function<QCoro::Task<>(StreakRepository&)> act;
        std::string sentence;
    };
    // The rest day is 4 March. Isha at 01:00 on 5 March counts for the 4th and is refused for that
    // reason, although today is no rest day. Eight days back is 25 February, one day outside the
    // seven allowed. The third case shows that a rest day blocks unmarking as well as marking.
    const Case cases[] = {
        {"Isha at 01:00 after a rest day", QTime(1, 0), [](StreakRepository& s) { return s.markPrayerCompleted("Isha"); },
         "Prayers cannot be marked during menstrual cycle period"},
        {"a past prayer eight days back", QTime(10, 0),
         [&](StreakRepository& s) { return s.markPastPrayerCompleted("Asr", londonAt(today.addDays(-8), 12)); },
         "Can only mark prayers from the last 7 days"},
        {"unmarking a rest day", QTime(10, 0),
         [&](StreakRepository& s) { return s.unmarkPastPrayerCompleted("Asr", londonAt(today.addDays(-1), 12)); },
         "Prayers cannot be unmarked during menstrual cycle period"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreakWorld world(QDateTime(today, c.at, streaktest::london));
        // Rest days have an effect only for a user who tracks cycles, so without this call the two
        // rest-day cases would not be refused.
        world.tracksCycles();
        world.addRestDays(today.addDays(-1), today.addDays(-1));
        EXPECT_EQ(refusal(c.act(*sl.get<StreakRepository>())), c.sentence);
        EXPECT_TRUE(world.boxes.box(QString::fromLatin1(WidgetUpdateService::boxName)).isEmpty());
        EXPECT_FALSE(world.storedStreak().has_value());
    }
}

// The history write comes first in a mark. When it fails, the error reaches the caller, and the
// streak record, the Fajr counter and the achievements stay as they were.
TEST(PrayerMarking, AFailedHistoryWriteFailsTheMarkAndChangesNothing)
{
    StreakWorld world(londonAt(QDate(2026, 3, 5), 10));
    QList<std::pair<QString, bool>> asked;
    // The second constructor argument replaces the writer of the day history. This one notes what
    // it was asked to store and then fails.
    StreakRepository streaks({}, [&](QString prayer, bool completed, QDateTime) -> QCoro::Task<> {
        asked << std::pair{prayer, completed};
        throw BoxStoreError("disk full");
        // Never reached, but it makes the lambda a coroutine. The exception is then kept in the
        // returned task and appears when that task is awaited, instead of leaving the call itself.
        co_return;
    });
    // The store error is not a refusal, so the helper puts "other: " in front of it. That is why a
    // substring is matched here.
    EXPECT_THAT(refusal(streaks.markPrayerCompleted("Fajr")), ::testing::HasSubstr("disk full"));
    // A single entry shows that the failed write is not tried again.
    EXPECT_EQ(asked, (QList<std::pair<QString, bool>>{{"Fajr", true}}));
    EXPECT_FALSE(world.storedStreak().has_value());
    EXPECT_EQ(counter(world, ActivityTrackerRepository::fajrKey), 0);
    EXPECT_TRUE(world.boxes.openBox(QStringLiteral("achievements")).isEmpty());
}

// Both marks read, change and write the same record. If they overlapped freely, the later write
// could drop the flag set by the earlier one, so each has to build on the finished result of the
// other.
TEST(PrayerMarking, MarksStartedTogetherAreBothKept)
{
    StreakWorld world(londonAt(QDate(2026, 3, 5), 16));
    const auto streaks = sl.get<StreakRepository>();
    // A QCoro task starts running when it is called, so both marks are under way before the first
    // finish waits for either of them.
    auto dhuhr = streaks->markPrayerCompleted("Dhuhr");
    auto asr = streaks->markPrayerCompleted("Asr");
    finish(std::move(dhuhr));
    finish(std::move(asr));
    const PrayerStreak record = *world.storedStreak();
    EXPECT_TRUE(record.isDone("Dhuhr"));
    EXPECT_TRUE(record.isDone("Asr"));
    EXPECT_TRUE(history(world, QDate(2026, 3, 5)).value("Dhuhr"));
    EXPECT_TRUE(history(world, QDate(2026, 3, 5)).value("Asr"));
}

// Marks from the home, a follow-up's "I've prayed" and the widget sync all pass through the streak store.
TEST(PrayerMarking, MarkingIshaWithdrawsTonightsDesktopMidnightRemindersAndUnmarkingBringsThemBack)
{
    const QDate today(2026, 3, 5);
    // At 20:30 Isha has been in for 45 minutes and the midnight reminders are still ahead, so a
    // mark has something to withdraw.
    StreakWorld world(londonAt(today, 20, 30));
    markRepairDone(world);
    world.prefs->setBool(QStringLiteral("notifications_enabled"), true);
    auto scheduler = std::make_shared<RecordingLocalNotifications>();
    // The service keeps its state between tests. Resetting it first drops anything left over
    // before the recording scheduler is installed, and the reset at the end lets go of that
    // scheduler.
    NotificationService::resetForTesting();
    NotificationService::setPlugin(scheduler);
    const auto day = [](QDate d) -> QList<DesktopPrayerTime> {
        return {{"Fajr", londonAt(d, 5, 0)}, {"Dhuhr", londonAt(d, 12, 15)}, {"Asr", londonAt(d, 15, 30)},
                {"Maghrib", londonAt(d, 18, 20)}, {"Isha", londonAt(d, 19, 45)}};
    };
    // The last argument supplies tomorrow's Fajr and yesterday's Maghrib, two times that the list
    // for today alone cannot provide.
    const QList<DesktopReminder> reminders =
        planDesktopReminders(day(today), londonAt(today, 6, 10), {londonAt(today.addDays(1), 5, 0), londonAt(today.addDays(-1), 18, 20)});
    // Tomorrow's prayers are scheduled too, so that the test can tell withdrawing tonight's
    // reminders from clearing the whole schedule.
    finish(NotificationService::scheduleMacDesktopAlerts(day(today) + day(today.addDays(1)), reminders));
    const QStringList midnight{"Upcoming: Islamic Midnight in 30m", "Upcoming: Islamic Midnight in 10m"};
    const auto pendingTitles = [&scheduler] {
        QStringList titles;
        for (const NotificationRequest& request : std::as_const(scheduler->pending))
            titles << request.title;
        return titles;
    };
    // The two midnight reminders must be the last ones pending. If they were never scheduled, the
    // check that they are gone after the mark would pass without proving anything.
    ASSERT_EQ(pendingTitles().mid(pendingTitles().size() - 2), midnight);
    const auto before = scheduler->pending;

    finish(sl.get<StreakRepository>()->markPrayerCompleted("Isha"));
    for (const QString& title : midnight)
        EXPECT_FALSE(pendingTitles().contains(title)) << title.toStdString();
    // Exactly two requests fewer means that the mark removed the midnight pair and nothing else.
    // The check follows finish directly, so the withdrawal has to be over when the mark's task
    // ends.
    EXPECT_EQ(scheduler->pending.size(), before.size() - 2) << "tomorrow's alerts stay";

    finish(sl.get<StreakRepository>()->unmarkPrayerCompleted("Isha"));
    // Unmarking must bring back the same requests as before, not merely the same number of them.
    EXPECT_EQ(scheduler->pending, before);
    NotificationService::resetForTesting();
}

// Follows one answer from the notification button to the stored mark: the scheduled request
// carries a category and a payload, the answer hands them back, and the service marks the prayer
// and withdraws the reminders that depended on it.
TEST(PrayerMarking, IvePrayedOnADesktopFollowUpMarksThePrayerAndWithdrawsItsReminders)
{
    const QDate today(2026, 3, 5);
    StreakWorld world(londonAt(today, 15, 40));
    markRepairDone(world);
    world.prefs->setBool(QStringLiteral("notifications_enabled"), true);
    auto scheduler = std::make_shared<RecordingLocalNotifications>();
    NotificationService::resetForTesting();
    NotificationService::setPlugin(scheduler);
    const QList<DesktopPrayerTime> prayers{{"Fajr", londonAt(today, 5, 0)}, {"Dhuhr", londonAt(today, 12, 15)},
                                           {"Asr", londonAt(today, 15, 30)}, {"Maghrib", londonAt(today, 18, 20)},
                                           {"Isha", londonAt(today, 19, 45)}};
    QList<DesktopReminder> reminders = planDesktopReminders(prayers, londonAt(today, 6, 10));
    // Added by hand so that another prayer has a follow-up pending. It must survive the answer
    // about Asr.
    reminders.append({"followup_Maghrib_2026-03-05", londonAt(today, 19, 0), "Did you pray Maghrib?", "b", true, "Maghrib", today});
    finish(NotificationService::scheduleMacDesktopAlerts(prayers, reminders));

    // Returns a copy of the first pending request with this title, so the result stays usable
    // after the scheduler's list changes.
    const auto pendingOf = [&scheduler](const QString& title) -> std::optional<NotificationRequest> {
        for (const NotificationRequest& request : std::as_const(scheduler->pending)) {
            if (request.title == title)
                return request;
        }
        return std::nullopt;
    };
    const std::optional<NotificationRequest> asked = pendingOf("Have you prayed Asr?");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->categoryId, "follow_up_soft_category");
    // The payload names the prayer and its date, which is enough to tell what an answer refers to,
    // even if it comes much later.
    EXPECT_EQ(asked->payload, "followup:Asr:2026-03-05");
    const std::optional<NotificationRequest> followUp = pendingOf("Did you pray Maghrib?");
    ASSERT_TRUE(followUp);
    EXPECT_EQ(followUp->categoryId, "follow_up_soft_category");
    EXPECT_EQ(followUp->payload, "followup:Maghrib:2026-03-05");
    EXPECT_TRUE(pendingOf("Time for Maghrib")->categoryId.isEmpty()) << "a prayer alert asks nothing";
    const QList<NotificationCategory> registered = scheduler->categories;
    const auto soft = std::find_if(registered.cbegin(), registered.cend(),
                                   [](const NotificationCategory& c) { return c.id == "follow_up_soft_category"; });
    ASSERT_NE(soft, registered.cend());
    // The action id is the one sent back in the answer below. If the two differed, pressing the
    // button would mark nothing.
    EXPECT_EQ(soft->actions, (QList<NotificationAction>{{"followup_prayed", "I've prayed", true}}));

    scheduler->respond({asked->id, "followup_prayed", asked->payload});
    // The answer gives no task to wait for, so the event loop is turned until the Asr reminder
    // disappears. The limit of 2000 passes makes a missing reaction end in failed checks instead
    // of a hang.
    for (int i = 0; i < 2000 && pendingOf("Have you prayed Asr?"); ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(history(world, today).value("Asr"));
    EXPECT_TRUE(world.storedStreak()->isDone("Asr"));
    // Marking Asr also withdraws the two countdowns to Maghrib, since they remind of the time left
    // for Asr.
    for (const char* title : {"Have you prayed Asr?", "Upcoming: Maghrib in 30m", "Upcoming: Maghrib in 10m"})
        EXPECT_FALSE(pendingOf(title)) << title;
    EXPECT_TRUE(pendingOf("Did you pray Maghrib?")) << "another prayer's reminders stay";
    NotificationService::resetForTesting();
}

// The same record is checked twice. The first check stores the whole catalogue, locked entries
// included, and unlocks first_launch from the one counted app start. The second must not queue
// that notification again.
TEST(Achievements, TheFirstCheckSeedsTheCatalogueAndQueuesTheWelcomeOnce)
{
    StreakWorld world(londonAt(QDate(2026, 3, 5), 10));
    const auto counters = sl.get<ActivityTrackerRepository>();
    finish(counters->incrementAppOpenCount());
    const auto streaks = sl.get<StreakRepository>();
    const PrayerStreak record = finish(streaks->getPrayerStreak());
    finish(streaks->checkAchievementsPublic(record));
    finish(streaks->checkAchievementsPublic(record));
    EXPECT_EQ(world.boxes.openBox(QStringLiteral("achievements")).length(), 54);
    EXPECT_TRUE(achievement(world, "first_launch")->isUnlocked);
    EXPECT_EQ(sl.get<AchievementNotificationRepository>()->pending(), QStringList{"first_launch"});
    // Loads after the first answer the stored set in id order.
    const QList<Achievement> loaded = finish(streaks->getAchievements());
    EXPECT_EQ(loaded.first().id, "book_collector");
    EXPECT_EQ(loaded.last().id, "widget_user");
}

// Achievements are measured after the recount. Measuring the provisional run of 7 would unlock
// streak_7 and streak_3, although the history supports a run of 1.
TEST(Achievements, OnlyTheRecountsRunIsMeasured)
{
    const QDate today(2026, 3, 5);
    StreakWorld world(londonAt(today, 10));
    markRepairDone(world);
    PrayerStreak stored = PrayerStreak::empty(londonAt(today, 9));
    stored.currentStreak = 6;
    stored.longestStreak = 6;
    // Dating the record today keeps the day roll out of this test. PrayerStreak::empty dates it
    // yesterday, and a roll would then reset the run of 6 before the mark could build on it.
    stored.lastPrayerDate = londonAt(today, 9);
    world.storeStreak(stored);
    world.storeHistory(today.addDays(-1), dayFlags({"Fajr"}));
    // The mark's provisional run would be 6 + today; the recount finds only today.
    finish(sl.get<StreakRepository>()->markPrayerCompleted("Dhuhr"));
    // Yesterday has only Fajr, so the recount stops there. Today counts with a single prayer done,
    // which gives 1.
    EXPECT_EQ(world.storedStreak()->currentStreak, 1);
    EXPECT_FALSE(achievement(world, "streak_7")->isUnlocked);
    EXPECT_FALSE(achievement(world, "streak_3")->isUnlocked);
    EXPECT_TRUE(achievement(world, "first_prayer")->isUnlocked);

    finish(sl.get<StreakRepository>()->unmarkPrayerCompleted("Dhuhr"));
    const Achievement relocked = *achievement(world, "first_prayer");
    // Taking the prayer back locks the achievement again and returns its progress to 0, while the
    // date of the first unlock is kept.
    EXPECT_FALSE(relocked.isUnlocked);
    EXPECT_EQ(relocked.current, 0);
    EXPECT_TRUE(relocked.unlockedDate.has_value()) << "the earlier unlock date stays";
}

TEST(Achievements, AFailingQuranStoreLeavesOnlyItsOwnAchievements)
{
    // Every read of the Quran data fails. As in the failing history writer, the co_return after
    // the throw makes this a coroutine, so the error travels inside the task.
    class FailingStorage final : public QuranReadingLocalStorage {
    public:
        QCoro::Task<std::optional<nlohmann::ordered_json>> read() override
        {
            throw std::runtime_error("unreadable");
            co_return std::nullopt;
        }
    };
    StreakWorld world(londonAt(QDate(2026, 3, 5), 10));
    // The registry is emptied and filled again with the failing storage before any repository is
    // fetched. One fetched earlier could still hold the working storage.
    sl.resetForTesting();
    StreakWorld::registerServices(std::make_shared<FailingStorage>());
    finish(sl.get<ActivityTrackerRepository>()->incrementAppOpenCount());
    finish(sl.get<StreakRepository>()->markPrayerCompleted("Fajr"));
    EXPECT_TRUE(achievement(world, "first_prayer")->isUnlocked);
    EXPECT_TRUE(achievement(world, "first_launch")->isUnlocked);
    // The Quran achievement is still stored, only locked. The failure costs its own progress but
    // does not stop the other achievements from being checked and saved.
    EXPECT_FALSE(achievement(world, "quran_first_ayah")->isUnlocked);
}

// One bad entry blocks the whole carry-over: "dedicated" has text where a number belongs, so
// early_bird is not stored either. The caller still gets the 54 catalogue entries, and the empty
// box leaves the older list to be tried again on a later load.
TEST(Achievements, OlderAchievementsAreCarriedOverAllOrNothing)
{
    StreakWorld world(londonAt(QDate(2026, 3, 5), 10));
    const QString legacy = QStringLiteral(
        R"([{"id": "early_bird", "current": 4}, {"id": "dedicated", "current": "x"}, {"id": "old_badge", "isUnlocked": true}])");
    world.prefs->setString(QString::fromLatin1(StreakRepository::legacyAchievementsKey), legacy);
    const auto streaks = sl.get<StreakRepository>();
    EXPECT_EQ(finish(streaks->getAchievements()).size(), 54);
    EXPECT_TRUE(world.boxes.openBox(QStringLiteral("achievements")).isEmpty()) << "nothing stored";
    // A check on the stand-in catalogue saves nothing either.
    finish(streaks->checkAchievementsPublic(finish(streaks->getPrayerStreak())));
    EXPECT_TRUE(world.boxes.openBox(QStringLiteral("achievements")).isEmpty());

    // Replaces the text "x" with the number 7, which makes the list readable. The replacement
    // works on a copy because QString::replace changes the string it is called on.
    world.prefs->setString(QString::fromLatin1(StreakRepository::legacyAchievementsKey),
                           QString(legacy).replace(QStringLiteral("\"x\""), QStringLiteral("7")));
    finish(streaks->getAchievements());
    const Achievement earlyBird = *achievement(world, "early_bird");
    // The older entry holds just an id and a count. The title and icon come from the catalogue,
    // while the progress of 4 comes from the older list.
    EXPECT_EQ(earlyBird.title, "Early Bird");
    EXPECT_EQ(earlyBird.current, 4);
    EXPECT_EQ(earlyBird.icon.codePoint, AchievementIcon::starCodePoint);
    EXPECT_EQ(achievement(world, "dedicated")->current, 7);
    const Achievement old = *achievement(world, "old_badge");
    EXPECT_EQ(old.category, "general");
    EXPECT_TRUE(old.title.isEmpty());
    // 54 catalogue entries plus old_badge, which the catalogue does not know, make 55. It is kept
    // at first, with an empty title and the category "general".
    EXPECT_EQ(world.boxes.openBox(QStringLiteral("achievements")).length(), 55);
    // The next load trims what the catalogue no longer has.
    finish(streaks->getAchievements());
    EXPECT_FALSE(achievement(world, "old_badge").has_value());
}

TEST(Achievements, CatalogueGlyphsAndColours)
{
    const QList<Achievement> catalogue = achievementCatalogue();
    ASSERT_EQ(catalogue.size(), 54);
    // Returns a copy. The id must be in the catalogue, because the search result is used without a
    // check.
    const auto find = [&](const char* id) {
        return *std::find_if(catalogue.cbegin(), catalogue.cend(), [&](const Achievement& a) { return a.id == id; });
    };
    EXPECT_EQ(find("widget_user").icon.codePoint, 0xE1BD);
    EXPECT_EQ(find("widget_user").color, QColor::fromRgba(0xFF607D8B));
    EXPECT_EQ(find("dua_devotee").color, QColor::fromRgba(0xFFFF4081));
    EXPECT_EQ(find("cant_stop").title, "Can't Stop!");
    EXPECT_EQ(find("quran_khatm").target, 6236);
    EXPECT_EQ(find("first_prayer").icon.fontFamily, QStringLiteral("Material Icons Round"));

    // A stored achievement survives the box whole.
    const AchievementAdapter adapter;
    Achievement unlocked = find("streak_7");
    unlocked.isUnlocked = true;
    unlocked.unlockedDate = QDateTime::fromMSecsSinceEpoch(1772700000000);
    EXPECT_EQ(adapter.read(adapter.write(unlocked)), unlocked);
    // Without fields 5 and 9 the target is 1 and the category "general".
    const Achievement bare = adapter.read(nlohmann::json::array({1, 0, "x"}));
    // The array above reads as one field, number 0 with the value "x", since the first element is
    // the number of fields and pairs of number and value follow.
    EXPECT_EQ(bare.target, 1);
    EXPECT_EQ(bare.category, "general");
}
