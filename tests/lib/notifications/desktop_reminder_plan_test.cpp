/*
 * Checks the times, texts, order and ownership of the desktop prayer reminders and iqamah alerts,
 * using fixed timetables. Each test feeds prayer times to a planner and compares the returned
 * list, so what is being pinned is a mapping from inputs to reminders, with no delivery involved.
 * Neighbouring nights enter through the options: tomorrow's Fajr closes tonight's Isha window, and
 * yesterday's Maghrib with today's Fajr closes last night's. Islamic midnight, halfway from
 * Maghrib to the following Fajr, is the deadline in both cases.
 */
#include "data/services/desktop_reminder_plan.h"
#include "lib/notifications/desktop_alert_day.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// The clock times are the same for whatever date is passed, so a Friday plan differs from a
// Thursday one only through its date. Expected values elsewhere are worked out from these five
// times; changing one shifts them.
QList<DesktopPrayerTime> planDayOf(QDate day)
{
    return {{"Fajr", at(day, 4, 59)}, {"Dhuhr", at(day, 12, 15)}, {"Asr", at(day, 15, 30)},
            {"Maghrib", at(day, 18, 20)}, {"Isha", at(day, 19, 45)}};
}

// Keeps order and duplicates, so comparing the result with a list checks the sequence as well as
// the membership.
QStringList keys(const QList<DesktopReminder>& reminders)
{
    QStringList out;
    for (const auto& r : reminders)
        out << r.key;
    return out;
}

class ReminderPlan : public ::testing::Test {
protected:
    FakeClock clock{at(QDate(2026, 3, 26), 3, 0), london};
};

// Both neighbouring times are given here, which yields the full set of 17 reminders: five "_after"
// ones and six pairs of warnings.
TEST_F(ReminderPlan, FullDayInOrder)
{
    const QDate thursday(2026, 3, 26);
    const auto plan = planDesktopReminders(planDayOf(thursday), at(thursday, 6, 0),
                                           {at(thursday.addDays(1), 4, 59), at(thursday.addDays(-1), 18, 20)});
    // The order is by kind, not by time: the "_after" reminders lead, and last night's Isha pair
    // sits just before tonight's although it falls a day earlier.
    EXPECT_EQ(keys(plan), (QStringList{"Fajr_after", "Dhuhr_after", "Asr_after", "Maghrib_after", "Isha_after",
                                       "Fajr_30", "Fajr_10", "Dhuhr_30", "Dhuhr_10", "Asr_30", "Asr_10", "Maghrib_30",
                                       "Maghrib_10", "Isha_previous_30", "Isha_previous_10", "Isha_30", "Isha_10"}));
    struct Expect {
        const char* key;
        QDateTime time;
        const char* title;
        const char* body;
    };
    // An "_after" reminder comes 20 minutes into the prayer (Asr 15:30 gives 15:50). The warnings
    // count back from the end of the window: sunrise at 06:00 gives Fajr 05:30 and 05:50, and Isha
    // at 19:45 gives Maghrib_30 at 19:15.
    const Expect expected[] = {
        {"Asr_after", at(thursday, 15, 50), "Have you prayed Asr?",
         "The best deed is prayer on time. Take a moment while there is still time."},
        {"Fajr_30", at(thursday, 5, 30), "Upcoming: Sunrise in 30m", "Please pray Fajr before it becomes Qada!"},
        {"Fajr_10", at(thursday, 5, 50), "Upcoming: Sunrise in 10m", "Don't miss Fajr! Only 10 minutes left."},
        {"Maghrib_30", at(thursday, 19, 15), "Upcoming: Isha in 30m", "Please pray Maghrib before it becomes Qada!"},
        {"Asr_10", at(thursday, 18, 10), "Upcoming: Maghrib in 10m", "Don't miss Asr! Only 10 minutes left."},
        // Maghrib 18:20 to Fajr 04:59 is 10 h 39 min: midnight at 23:39:30.
        {"Isha_30", at(thursday, 23, 9, 30), "Upcoming: Islamic Midnight in 30m", "Please pray Isha before Islamic midnight!"},
        {"Isha_10", at(thursday, 23, 29, 30), "Upcoming: Islamic Midnight in 10m",
         "Pray Isha now - only 10 minutes left until Islamic midnight."},
        {"Isha_previous_30", at(thursday.addDays(-1), 23, 9, 30), "Upcoming: Islamic Midnight in 30m",
         "Please pray Isha before Islamic midnight!"},
    };
    for (const auto& e : expected) {
        const auto it = std::find_if(plan.begin(), plan.end(), [&](const auto& r) { return r.key == e.key; });
        // A fatal assertion, because the lines below dereference the iterator and must not run on
        // end().
        ASSERT_NE(it, plan.end()) << e.key;
        EXPECT_EQ(it->time, e.time) << e.key;
        EXPECT_EQ(it->title, e.title) << e.key;
        EXPECT_EQ(it->body, e.body) << e.key;
        EXPECT_FALSE(it->isFollowUp);
    }
}

TEST_F(ReminderPlan, MissingInputsDropOnlyTheirReminders)
{
    const QDate day(2026, 3, 26);
    // With neither tomorrow's Fajr nor yesterday's Maghrib, both Isha midnights are unknown, so
    // two pairs go: 17 - 4 = 13.
    EXPECT_EQ(planDesktopReminders(planDayOf(day), at(day, 6, 0)).size(), 13) << "tomorrow's plan";
    // Tomorrow's Fajr is known but sunrise and yesterday's Maghrib are not, so the Fajr pair and
    // last night's Isha pair drop out. That is 13 again, with different members.
    const auto noSunrise = keys(planDesktopReminders(planDayOf(day), std::nullopt, {at(day.addDays(1), 5, 0), std::nullopt}));
    EXPECT_FALSE(noSunrise.contains("Fajr_30"));
    EXPECT_TRUE(noSunrise.contains("Isha_30"));
    EXPECT_FALSE(noSunrise.contains("Isha_previous_30"));
    EXPECT_EQ(noSunrise.size(), 13);
    // Asr's window closes at Maghrib, which is absent here, so just the reminder counted from Asr
    // itself remains.
    EXPECT_EQ(keys(planDesktopReminders({{"Asr", at(day, 15, 30)}}, std::nullopt)), QStringList{"Asr_after"});
    // A sunrise without a Fajr entry produces nothing.
    EXPECT_TRUE(planDesktopReminders({}, at(day, 6, 0)).isEmpty());
}

TEST_F(ReminderPlan, FridayShowsJummahAndKeepsTheKeys)
{
    const QDate friday(2026, 3, 27);
    const auto plan = planDesktopReminders(planDayOf(friday), at(friday, 6, 0));
    for (const auto& r : plan) {
        if (r.key == "Dhuhr_after")
            EXPECT_EQ(r.title, "Have you prayed Jummah?");
        // The title names the prayer that comes next, Asr, so the Friday name shows up in the body
        // alone.
        if (r.key == "Dhuhr_30") {
            EXPECT_EQ(r.title, "Upcoming: Asr in 30m");
            EXPECT_EQ(r.body, "Please pray Jummah before it becomes Qada!");
        }
        if (r.key == "Fajr_10")
            EXPECT_EQ(r.title, "Upcoming: Sunrise in 10m");
        // Friday changes the displayed text; the key stays Dhuhr, so code matching on keys needs
        // no weekday case.
        EXPECT_FALSE(r.key.contains("Jummah"));
    }
}

TEST_F(ReminderPlan, OffsetsAreElapsedTimeAcrossTheClockChange)
{
    // Early on Sunday 29 March 2026 the clocks go from 01:00 GMT to 02:00 BST.
    const QDate sunday(2026, 3, 29);
    const QDateTime maghrib = at(sunday.addDays(-1), 18, 30);
    const QDateTime fajr = at(sunday, 4, 45);
    // Halving the wall-clock difference instead, 10 h 15 min, would give 23:37:30, half an hour
    // late.
    const QDateTime midnight = islamicMidnightBetween(maghrib, fajr);
    // 18:30 GMT to 03:45 GMT is 9 h 15 min: half is 4 h 37.5 min, 23:07:30 GMT.
    EXPECT_EQ(midnight, QDateTime(sunday.addDays(-1), QTime(23, 7, 30), QTimeZone::utc()));
    const auto plan = planDesktopReminders({{"Fajr", fajr}}, std::nullopt, {std::nullopt, maghrib});
    // Fajr and yesterday's Maghrib are the sole inputs, so the list starts with Fajr_after and
    // ends with Isha_previous_10, 600 seconds before midnight.
    EXPECT_EQ(plan.last().time, midnight.addSecs(-600));
    EXPECT_EQ(plan.first().time, fajr.addSecs(1200));
}

// Prayer and day together identify whose mark applies. Last night's Isha warnings therefore carry
// Wednesday, even though they come out of Thursday's plan.
TEST_F(ReminderPlan, EachReminderBelongsToThePrayerWhoseMarkMakesItPointless)
{
    const QDate thursday(2026, 3, 26);
    const QDate wednesday = thursday.addDays(-1);
    const auto plan = planDesktopReminders(planDayOf(thursday), at(thursday, 6, 0),
                                           {at(thursday.addDays(1), 4, 59), at(wednesday, 18, 20)});
    // The window warnings ask for the prayer whose window closes, not the next one they name.
    const QList<std::tuple<QString, QString, QDate>> expected{
        {"Fajr_after", "Fajr", thursday},       {"Dhuhr_after", "Dhuhr", thursday},
        {"Asr_after", "Asr", thursday},         {"Maghrib_after", "Maghrib", thursday},
        {"Isha_after", "Isha", thursday},       {"Fajr_30", "Fajr", thursday},
        {"Fajr_10", "Fajr", thursday},          {"Dhuhr_30", "Dhuhr", thursday},
        {"Dhuhr_10", "Dhuhr", thursday},        {"Asr_30", "Asr", thursday},
        {"Asr_10", "Asr", thursday},            {"Maghrib_30", "Maghrib", thursday},
        {"Maghrib_10", "Maghrib", thursday},    {"Isha_previous_30", "Isha", wednesday},
        {"Isha_previous_10", "Isha", wednesday}, {"Isha_30", "Isha", thursday},
        {"Isha_10", "Isha", thursday},
    };
    QList<std::tuple<QString, QString, QDate>> owners;
    for (const auto& r : plan)
        owners.append({r.key, r.prayer, r.day});
    EXPECT_EQ(owners, expected);
}

TEST_F(ReminderPlan, IqamahAlertsComeAtEachIqamahTheSettingsGive)
{
    const QDate thursday(2026, 3, 26);
    const QDate friday = thursday.addDays(1);
    // The first and third arguments are the two switches that the end of this test turns off one
    // at a time.
    IqamahConfig config = IqamahConfig::defaults().copyWith(true, std::nullopt, true);
    config.prayerEnabled.insert("Asr", false);
    config.offsets.insert("Isha", 25);
    // Two days go in as one list, and the Friday name must follow each entry's own date: Dhuhr at
    // 12:25 is "Dhuhr Iqamah" on Thursday and "Jummah Iqamah" on Friday.
    const auto alerts = planIqamahAlerts(planDayOf(thursday) + planDayOf(friday), config);

    struct Expect {
        const char* key;
        QDateTime time;
        const char* title;
    };
    // Defaults Fajr 20, Dhuhr 10, Maghrib 5; Isha moved to 25; Asr switched off.
    const Expect expected[] = {
        {"Fajr_iqamah", at(thursday, 5, 19), "Fajr Iqamah"},     {"Dhuhr_iqamah", at(thursday, 12, 25), "Dhuhr Iqamah"},
        {"Maghrib_iqamah", at(thursday, 18, 25), "Maghrib Iqamah"}, {"Isha_iqamah", at(thursday, 20, 10), "Isha Iqamah"},
        {"Fajr_iqamah", at(friday, 5, 19), "Fajr Iqamah"},       {"Dhuhr_iqamah", at(friday, 12, 25), "Jummah Iqamah"},
        {"Maghrib_iqamah", at(friday, 18, 25), "Maghrib Iqamah"},  {"Isha_iqamah", at(friday, 20, 10), "Isha Iqamah"},
    };
    // Must stop the test on a mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(alerts.size(), std::size(expected));
    for (qsizetype i = 0; i < alerts.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(alerts[i].key, expected[i].key);
        EXPECT_EQ(alerts[i].time, expected[i].time);
        EXPECT_EQ(alerts[i].title, expected[i].title);
        // Chopping 7 characters removes " Iqamah" from the title, leaving the name the body uses,
        // Jummah included.
        EXPECT_EQ(alerts[i].body, QStringLiteral("Iqamah for %1 is starting now. Rush to the masjid!")
                                      .arg(QString::fromLatin1(expected[i].title).chopped(7)));
        EXPECT_FALSE(alerts[i].isFollowUp);
        EXPECT_TRUE(alerts[i].prayer.isEmpty()) << "a mark never silences the iqamah";
    }

    // Either switch off: no iqamah alert at all.
    EXPECT_TRUE(planIqamahAlerts(planDayOf(thursday), config.copyWith(std::nullopt, std::nullopt, false)).isEmpty());
    EXPECT_TRUE(planIqamahAlerts(planDayOf(thursday), config.copyWith(false)).isEmpty());
}

TEST_F(ReminderPlan, MidnightHalfIsTruncatedToWholeMilliseconds)
{
    const QDateTime maghrib = at(QDate(2026, 6, 1), 21, 0);
    // Half of 3 ms is 1.5, which becomes 1; the even span of 4 ms below divides exactly.
    EXPECT_EQ(islamicMidnightBetween(maghrib, maghrib.addMSecs(3)), maghrib.addMSecs(1));
    EXPECT_EQ(islamicMidnightBetween(maghrib, maghrib.addMSecs(4)), maghrib.addMSecs(2));
}

} // namespace

namespace {

// A summer night far north: Maghrib 22:40, the next Fajr 01:40, Islamic midnight 00:10.
QList<DesktopPrayerTime> northernDayWithIshaAt(QDate day, const QDateTime& isha)
{
    return {{"Fajr", at(day, 1, 30)}, {"Dhuhr", at(day, 13, 20)}, {"Asr", at(day, 17, 50)},
            {"Maghrib", at(day, 22, 40)}, {"Isha", isha}};
}

} // namespace

TEST_F(ReminderPlan, ANightsMidnightWarningsNeverComeBeforeItsIsha)
{
    const QDate day(2027, 6, 20);
    const QDateTime midnight = at(day.addDays(1), 0, 10);
    // The warnings for tonight would fall at 23:40 and 00:00. Isha at 23:50 removes the first and
    // keeps the second; Isha at 00:10 or later removes both.
    const struct {
        const char* label;
        QDateTime isha;
        QStringList warnings;
    } cases[] = {
        {"Isha well before midnight", at(day, 23, 0), {"Isha_30", "Isha_10"}},
        {"Isha between the two warnings", at(day, 23, 50), {"Isha_10"}},
        {"Isha at midnight", midnight, {}},
        {"Isha after midnight", at(day.addDays(1), 1, 19), {}},
    };
    for (const auto& c : cases) {
        DesktopReminderPlanOptions options;
        options.tomorrowFajr = at(day.addDays(1), 1, 40);
        // Last night alike: Maghrib 22:40, Isha a day before this one.
        options.yesterdayMaghrib = at(day.addDays(-1), 22, 40);
        // Last night ends at this day's Fajr, 01:30, so its midnight is 00:05 and its warnings
        // 23:35 and 23:55. Isha at 23:50 still separates them, which is why one expected list
        // serves both nights.
        options.yesterdayIsha = c.isha.addDays(-1);
        const auto plan = planDesktopReminders(northernDayWithIshaAt(day, c.isha), std::nullopt, options);
        QStringList tonight;
        QStringList lastNight;
        for (const DesktopReminder& r : plan) {
            if (r.key == "Isha_30" || r.key == "Isha_10")
                tonight << r.key;
            // Rewrites "Isha_previous_30" as "Isha_30" so that last night can be compared with the
            // same expected list.
            if (r.key.startsWith("Isha_previous_"))
                lastNight << r.key.mid(QStringLiteral("Isha_previous").size()).prepend("Isha");
            // Isha_after is left out because it is counted from Isha, not from midnight. Each
            // remaining warning is held against the Isha of its own night.
            if (r.key.startsWith("Isha_") && r.key != "Isha_after")
                EXPECT_GE(r.time, r.key.startsWith("Isha_previous") ? *options.yesterdayIsha : c.isha) << c.label;
        }
        EXPECT_EQ(tonight, c.warnings) << c.label;
        EXPECT_EQ(lastNight, c.warnings) << c.label << " (last night)";
    }
}

TEST_F(ReminderPlan, ADayGivenOwnsItsRemindersThoughItsFajrFallsTheDateBefore)
{
    // Colombo on a London clock: Friday's Fajr is at 23:31 on Thursday here.
    const QDate friday(2026, 12, 18);
    const QList<DesktopPrayerTime> colombo{{"Fajr", at(friday.addDays(-1), 23, 31)}, {"Dhuhr", at(friday, 6, 40)},
                                           {"Asr", at(friday, 9, 58)}, {"Maghrib", at(friday, 12, 30)},
                                           {"Isha", at(friday, 13, 45)}};
    DesktopReminderPlanOptions options;
    // Fajr's own date is Thursday, so the day is stated explicitly. Fajr_after, at 23:51 on
    // Thursday, must still be filed under Friday.
    options.day = friday;
    // Yesterday's Maghrib is not set, so no reminder for the previous night appears and Friday is
    // the right owner for the whole list.
    for (const DesktopReminder& r : planDesktopReminders(colombo, at(friday, 0, 50), options))
        EXPECT_EQ(r.day, friday) << r.key.toStdString();
}
