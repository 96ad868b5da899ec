/*
 * Checks the chain that turns an "after prayer" reminder into a follow-up placed around calendar
 * busy time. FollowUpPlanner picks a kind and a time inside a prayer window,
 * FollowUpMessageBuilder words the result, and DesktopFollowUps swaps the follow-ups into the
 * plain reminder plan, with SmartReminderRepository supplying the settings and the busy blocks.
 * StubSource stands in for the calendar, FakeClock fixes the time and ScopedPreferences holds the
 * settings. Settings must be written before the call that is to see them, so each test sets its
 * preferences first.
 */
#include "data/repositories/smart_reminder_repository.h"
#include "data/services/desktop_follow_ups.h"
#include "data/services/desktop_reminder_plan.h"
#include "domain/use_cases/follow_up_message_builder.h"
#include "domain/use_cases/follow_up_planner.h"
#include "lib/notifications/desktop_alert_day.h"
#include "lib/notifications/notify_test_support.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

const QDate thursday(2026, 3, 26);

// The follow-up is due 15 minutes into the 13:00 to 14:25 window, so the search for free time runs
// from 13:15 to 14:25. Case times are seconds from 13:15, and the end lies at +4200.
TEST(FollowUpPlannerRules, PlacesTheFollowUpAroundBusyTime)
{
    FakeClock clock(at(thursday, 8, 0), london);
    const PrayerWindow window{at(thursday, 13, 0), at(thursday, 14, 25)};
    const QDateTime start = at(thursday, 13, 15); // window start + 15 min
    const QDateTime end = window.end;
    struct Case {
        const char* name;
        QList<BusyBlock> busy;
        FollowUpKind kind;
        QDateTime time;
        std::optional<QDateTime> freeUntil;
    };
    // A gap counts as a slot from 600 seconds upwards. With blocks ending at +600 and starting at
    // +1200, the slot is 13:25 to 13:35; with the second block one second earlier, there is none.
    // For the same reason the five free minutes before a block at +300 give noFreeSlot, which
    // keeps the default time of 13:15 and carries no freeUntil.
    const Case cases[] = {
        {"no busy time", {}, FollowUpKind::softReminder, start, std::nullopt},
        {"busy outside the window", {{at(thursday, 9, 0), at(thursday, 10, 0)}}, FollowUpKind::softReminder, start, std::nullopt},
        {"busy from +5 min to the end", {{start.addSecs(300), end}}, FollowUpKind::noFreeSlot, start, std::nullopt},
        {"busy first 20 min", {{start.addSecs(-600), start.addSecs(1200)}}, FollowUpKind::nextFreeSlot, start.addSecs(1200), end},
        {"free 15 min then busy", {{start.addSecs(900), end}}, FollowUpKind::freeUntilBusy, start, start.addSecs(900)},
        {"touching blocks merge", {{start, start.addSecs(900)}, {start.addSecs(900), end.addSecs(-1200)}},
         FollowUpKind::nextFreeSlot, end.addSecs(-1200), end},
        {"gap of exactly 10 minutes", {{start, start.addSecs(600)}, {start.addSecs(1200), end}},
         FollowUpKind::nextFreeSlot, start.addSecs(600), start.addSecs(1200)},
        {"gap of 9:59", {{start, start.addSecs(600)}, {start.addSecs(1199), end}}, FollowUpKind::noFreeSlot, start, std::nullopt},
        {"unsorted overlapping blocks", {{start.addSecs(1800), end}, {start, start.addSecs(2000)}}, FollowUpKind::noFreeSlot, start, std::nullopt},
    };
    // The delay is passed in seconds, while the stored preference is in minutes.
    const FollowUpPlanner planner(15 * 60);
    for (const auto& c : cases) {
        // The first flag says the prayer is already done and the second that travel mode is on, as
        // the refusals after the loop show.
        const auto alert = planner.plan(false, c.busy, "Dhuhr", false, window);
        ASSERT_TRUE(alert) << c.name;
        EXPECT_EQ(alert->kind, c.kind) << c.name;
        EXPECT_EQ(alert->time, c.time) << c.name;
        EXPECT_EQ(alert->freeUntil, c.freeUntil) << c.name;
        EXPECT_EQ(alert->windowEnd, end) << c.name;
    }
    EXPECT_FALSE(planner.plan(true, {}, "Dhuhr", false, window)) << "already prayed";
    EXPECT_FALSE(planner.plan(false, {}, "Asr", true, window)) << "Asr in travel mode";
    EXPECT_TRUE(planner.plan(false, {}, "Dhuhr", true, window));
    // The window here is 13:00 to 13:15, exactly the delay, so the follow-up would fall on the
    // closing moment and is not planned.
    EXPECT_FALSE(planner.plan(false, {}, "Dhuhr", false, {window.start, start})) << "window no longer than the delay";
}

TEST(FollowUpMessages, TextsForEachKind)
{
    FakeClock clock(at(thursday, 8, 0), london);
    const QDateTime end = at(thursday, 15, 45);
    struct Case {
        FollowUpAlert alert;
        const char* title;
        const char* body;
    };
    // The display name passed to the builder replaces the alert's own "Asr" throughout. For
    // nextFreeSlot, a freeUntil equal to the window end drops the "until" part, since the closing
    // time is already named; an earlier one, 14:00, is spelled out. The alert's own time, 13:00,
    // appears in none of the texts. The 9:05 case pins the AM form without a leading zero.
    const Case cases[] = {
        {{"Asr", FollowUpKind::freeUntilBusy, at(thursday, 13, 0), at(thursday, 13, 5), end},
         "Pray Jummah now", "You're free until 1:05 PM, then busy. Now is your best time to pray Jummah."},
        {{"Asr", FollowUpKind::nextFreeSlot, at(thursday, 13, 0), end, end},
         "A free slot for Jummah", "You're free now. Jummah ends at 3:45 PM, so pray before then."},
        {{"Asr", FollowUpKind::nextFreeSlot, at(thursday, 13, 0), at(thursday, 14, 0), end},
         "A free slot for Jummah", "You're free now until 2:00 PM. A good time to pray Jummah before 3:45 PM."},
        {{"Asr", FollowUpKind::noFreeSlot, at(thursday, 13, 0), std::nullopt, end},
         "Jummah is closing", "Your calendar is full until Jummah ends at 3:45 PM. Pray as soon as you can, even briefly."},
        {{"Asr", FollowUpKind::softReminder, at(thursday, 13, 0), std::nullopt, at(thursday, 9, 5)},
         "Have you prayed Jummah?", "Jummah is still open until 9:05 AM. A good moment to pray."},
    };
    for (const auto& c : cases) {
        const auto message = FollowUpMessageBuilder::build(c.alert, "Jummah");
        EXPECT_EQ(message.title, c.title);
        EXPECT_EQ(message.body, c.body);
    }
}

// A calendar source that answers fixed blocks and counts its calls.
class StubSource final : public BusyTimeSource {
public:
    CalendarAccess access() override { return accessAnswer; }
    // The requested range is not applied to the answer: the same blocks come back for whatever
    // dates are asked. Tests that care about the range check lastFrom instead.
    QCoro::Task<QList<BusyBlock>> busyBlocks(QDateTime from, QDateTime to, std::optional<QSet<QString>> ids) override
    {
        ++calls;
        lastFrom = from;
        lastIds = ids;
        co_return blocks;
    }
    CalendarAccess accessAnswer = CalendarAccess::granted;
    QList<BusyBlock> blocks;
    int calls = 0;
    QDateTime lastFrom;
    std::optional<QSet<QString>> lastIds;
};

// Runs DesktopFollowUps on a Friday and the Saturday after it. Member order matters here: the
// clock is built from friday, and followUps from source, so both must be declared after what they
// use. The test and the repository share one StubSource, which lets a test change the calendar's
// answer after construction.
class DesktopFollowUpApply : public ::testing::Test {
protected:
    // The plain plan that apply() starts from, also used as the expected value when nothing should
    // change. Friday is given its neighbours, the next morning's 05:00 and the previous evening's
    // 18:20; Saturday is planned without them.
    QList<DesktopReminder> plans()
    {
        return planDesktopReminders(dayOf(friday), at(friday, 6, 0), {at(friday.addDays(1), 5, 0), at(friday.addDays(-1), 18, 20)})
             + planDesktopReminders(dayOf(friday.addDays(1)), at(friday.addDays(1), 6, 0));
    }
    QList<DesktopReminder> apply(const QDateTime& now)
    {
        // The temporaries passed here live until the whole expression ends, which includes run()
        // waiting for the coroutine's result.
        return run(followUps.apply(now, dayOf(friday) + dayOf(friday.addDays(1)), plans(), at(friday, 6, 0),
                                   at(friday.addDays(1), 6, 0)));
    }
    const QDate friday{2026, 3, 27};
    ScopedPreferences prefs;
    FakeClock clock{at(friday, 11, 0), london};
    std::shared_ptr<StubSource> source = std::make_shared<StubSource>();
    DesktopFollowUps followUps{std::make_shared<SmartReminderRepository>(source)};
};

// Both conditions are needed before anything changes: the switch must be on and calendar access
// granted. In either refusal the list comes back equal to the input and the calendar is not
// queried.
TEST_F(DesktopFollowUpApply, SwitchedOffOrWithoutAccessLeavesTheRemindersAlone)
{
    EXPECT_EQ(apply(AppClock::now()), plans());
    prefs->setBool("smart_reminders_enabled", true);
    source->accessAnswer = CalendarAccess::notDetermined;
    EXPECT_EQ(apply(AppClock::now()), plans());
    EXPECT_EQ(source->calls, 0);
}

TEST_F(DesktopFollowUpApply, ReplacesAfterPrayerRemindersByFollowUps)
{
    prefs->setBool("smart_reminders_enabled", true);
    prefs->setInt("smart_reminders_delay_minutes", 25); // not offered: counts as 15
    prefs->setStringList("smart_reminders_calendar_ids", {"link"});
    source->blocks = {{at(friday, 12, 30), at(friday, 13, 0)}};
    // Dhuhr's follow-up would be due at 12:30, but the block from 12:30 to 13:00 covers it, so it
    // moves to 13:00. The slot then lasts until the window closes at 15:30, which selects the
    // shorter text.
    const auto result = apply(at(friday, 11, 0));

    QStringList keys;
    for (const auto& r : result)
        keys << r.key;
    // Fajr follow-ups are off by default, so Fajr_after stays; the others go.
    EXPECT_TRUE(keys.contains("Fajr_after"));
    EXPECT_FALSE(keys.contains("Dhuhr_after"));
    EXPECT_FALSE(keys.contains("Isha_after"));
    // Follow-up keys carry the day, so the same prayer on two days stays distinct, whereas the
    // "_after" keys have none. The key keeps "Dhuhr" even on a Friday, when the text says Jummah.
    EXPECT_TRUE(keys.contains("followup_Dhuhr_2026-03-27"));
    EXPECT_TRUE(keys.contains("followup_Isha_2026-03-28"));
    EXPECT_FALSE(keys.contains("followup_Fajr_2026-03-28"));

    const auto dhuhr = std::find_if(result.begin(), result.end(), [](const auto& r) { return r.key == "followup_Dhuhr_2026-03-27"; });
    // Stops the test before the iterator is dereferenced if the follow-up is absent.
    ASSERT_NE(dhuhr, result.end());
    EXPECT_TRUE(dhuhr->isFollowUp);
    EXPECT_EQ(dhuhr->time, at(friday, 13, 0));
    EXPECT_EQ(dhuhr->title, "A free slot for Jummah");
    EXPECT_EQ(dhuhr->body, "You're free now. Jummah ends at 3:30 PM, so pray before then.");
    // Busy time is requested from midnight of the first day, not from the current time of 11:00.
    EXPECT_EQ(source->lastFrom, at(friday, 0, 0));
    EXPECT_EQ(source->lastIds, (QSet<QString>{"link"}));
}

TEST_F(DesktopFollowUpApply, PastFollowUpsAreDroppedButTheirAfterRemindersStillGo)
{
    prefs->setBool("smart_reminders_enabled", true);
    // The fixture clock still says 11:00, when 12:30 would lie ahead, so the dropping follows the
    // time passed in as an argument.
    const auto result = apply(at(friday, 15, 0)); // today's Dhuhr follow-up (12:30) has passed
    QStringList keys;
    for (const auto& r : result)
        keys << r.key;
    EXPECT_FALSE(keys.contains("followup_Dhuhr_2026-03-27"));
    EXPECT_TRUE(keys.contains("followup_Dhuhr_2026-03-28"));
    // The plain reminder is removed although today has no follow-up to take its place.
    EXPECT_FALSE(keys.contains("Dhuhr_after"));
}

// The planner gives no Asr alert in travel mode, and here the plain reminder stays. This differs
// from a follow-up that was planned but has passed, where both disappear.
TEST_F(DesktopFollowUpApply, TravelModeKeepsAsrAsItWas)
{
    prefs->setBool("smart_reminders_enabled", true);
    prefs->setString("app_mode", "travel");
    QStringList keys;
    for (const auto& r : apply(at(friday, 11, 0)))
        keys << r.key;
    EXPECT_TRUE(keys.contains("Asr_after"));
    EXPECT_FALSE(keys.contains("followup_Asr_2026-03-27"));
}

TEST(DesktopFollowUpWindows, WindowsOfBothDays)
{
    FakeClock clock(at(thursday, 8, 0), london);
    // Saturday 24 October to Sunday 25 October: the clocks go back overnight.
    const QDate saturday(2026, 10, 24);
    const auto windows = DesktopFollowUps::windowsFor(dayOf(saturday) + dayOf(saturday.addDays(1)), std::nullopt,
                                                      at(saturday.addDays(1), 6, 40));
    ASSERT_EQ(windows.keys(), (QList<QDate>{saturday, saturday.addDays(1)}));
    EXPECT_FALSE(windows[saturday].contains("Fajr")) << "no sunrise, no Fajr window";
    // Maghrib 18:20 BST to Fajr 05:00 GMT spans 11 h 40 min: midnight at 00:10 BST = 23:10 UTC.
    EXPECT_EQ(windows[saturday]["Isha"].end, QDateTime(saturday, QTime(23, 10), QTimeZone::utc()));
    EXPECT_EQ(windows[saturday.addDays(1)]["Fajr"].end, at(saturday.addDays(1), 6, 40));
    // The second day's following Fajr is its own plus 24 hours.
    EXPECT_EQ(windows[saturday.addDays(1)]["Isha"].end, at(saturday.addDays(1), 18, 20).addMSecs(at(saturday.addDays(1), 18, 20).msecsTo(at(saturday.addDays(1), 5, 0).addSecs(86400)) / 2));
    // A day cut to its first four entries gives no windows at all rather than a partial set.
    EXPECT_TRUE(DesktopFollowUps::windowsFor(dayOf(saturday).mid(0, 4), std::nullopt, std::nullopt).isEmpty());
}

TEST(SmartReminderSettings, DefaultsAndAcceptedValues)
{
    ScopedPreferences prefs;
    SmartReminderRepository repo(std::make_shared<StubSource>());
    EXPECT_FALSE(repo.isEnabled());
    EXPECT_FALSE(repo.isPrayerEnabled("Fajr"));
    EXPECT_TRUE(repo.isPrayerEnabled("Isha"));
    // Nothing stored reads as no value, which is distinct from an empty selection.
    EXPECT_FALSE(repo.getSelectedCalendarIds());
    // Values outside the offered 10, 15, 20 and 30 read as 15, so 25 is not rounded to a neighbour
    // and 0 does not mean "at once".
    for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{10, 10}, {15, 15}, {20, 20}, {30, 30}, {25, 15}, {0, 15}}) {
        prefs->setInt("smart_reminders_delay_minutes", stored);
        EXPECT_EQ(repo.getDelayMinutes(), expected) << stored;
    }
    prefs->setBool("smart_reminder_prayer_fajr", true);
    EXPECT_TRUE(repo.isPrayerEnabled("Fajr"));
}

TEST(SmartReminderPhonePlan, ReadsTheDayCache)
{
    ScopedPreferences prefs;
    FakeClock clock(at(thursday, 8, 0), london);
    prefs->setBool("smart_reminders_enabled", true);
    prefs->setString("user_city", "Leeds");
    prefs->setString("Leeds_2026-03-26", R"({"fajr":"2026-03-26T05:00","sunrise":"2026-03-26T06:00","dhuhr":"2026-03-26T12:15",)"
                                         R"("asr":"2026-03-26T15:30","maghrib":"2026-03-26T18:20","isha":"2026-03-26T19:45"})");
    // Tomorrow's entry cannot be parsed; it must contribute no follow-ups without spoiling
    // today's.
    prefs->setString("Leeds_2026-03-27", "not json");
    auto source = std::make_shared<StubSource>();
    SmartReminderRepository repo(source, [](QDate) -> QCoro::Task<bool> { co_return false; },
                                 [](QDate) -> QCoro::Task<QMap<QString, bool>> { co_return QMap<QString, bool>{{"Asr", true}}; });
    const auto planned = run(repo.planFollowUps(AppClock::now()));
    QStringList prayers;
    for (const auto& p : planned) {
        EXPECT_EQ(p.day, thursday);
        prayers << p.alert.prayer;
    }
    EXPECT_EQ(prayers, (QStringList{"Dhuhr", "Maghrib", "Isha"})) << "Asr is done; Fajr is off by default";
    // One calendar query serves the three planned prayers, rather than one query for each.
    EXPECT_EQ(source->calls, 1);
}

} // namespace
