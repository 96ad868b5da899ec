/*
 * Drives the phone prayer scheduler on a fake clock and a recording notification plugin, and
 * compares what ends up pending with plans worked out separately. Day records go into the
 * preference store as JSON under a city and date key; the scheduler reads them there and hands
 * requests to the plugin, where the tests look at ids, times, texts and the log of calls. The
 * scheduler and the notification service keep static state, so the fixture resets both around each
 * test. The tests cover clock changes, wording, switches, damaged data, throttling, overlapping
 * runs, iqamah alerts and follow-ups.
 */
#include "data/repositories/notification_settings_repository.h"
#include "data/repositories/smart_reminder_repository.h"
#include "data/services/app_log.h"
#include "data/services/notification_service.h"
#include "data/services/phone_prayer_notification_scheduler.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/user_profile_service.h"
#include "domain/models/prayer_day_record.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/notifications/recording_local_notifications.h"
#include "support/fake_clock.h"
#include "utils/day_key.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const QTimeZone phoneLondon("Europe/London");
// Chile changes its clocks at midnight itself, so a day there can lack 00:00 or meet the hour
// before it twice; London changes in the small hours.
const QTimeZone phoneSantiago("America/Santiago");

// What the phone plan holds for one id.
struct Planned {
    QDateTime when;
    QString title;
    QString payload;

    // Needed so that EXPECT_EQ can compare whole maps of plans. QDateTime equality compares
    // instants, so the same moment given in UTC and in local time counts as equal.
    bool operator==(const Planned& other) const
    {
        return when == other.when && title == other.title && payload == other.payload;
    }
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Planned; without
// it a failed plan comparison would print raw bytes.
void PrintTo(const Planned& p, std::ostream* os)
{
    *os << p.when.toString(Qt::ISODate).toStdString() << " \"" << p.title.toStdString() << "\" "
        << p.payload.toStdString();
}

// A busy-time source with calendar access and a free calendar.
class FreeCalendar final : public BusyTimeSource {
public:
    CalendarAccess access() override { return CalendarAccess::granted; }
    QCoro::Task<QList<BusyBlock>> busyBlocks(QDateTime, QDateTime, std::optional<QSet<QString>>) override
    {
        co_return {};
    }
};

class PhoneScheduler : public ::testing::Test {
protected:
    // The resets come first, so that the plugin and hooks set afterwards are not wiped again and
    // nothing left by an earlier test, such as its last scheduling time, throttles this one.
    void SetUp() override
    {
        NotificationService::resetForTesting();
        PhonePrayerNotificationScheduler::resetForTesting();
        NotificationService::setPlugin(fake);
        setConsoleSinkForTesting([this](const QString& line) { console << line; });
        PhoneSchedulerHooks hooks;
        // A coroutine lambda reaches its captures through the lambda object, which must outlive
        // any suspension. This body never suspends, so it is finished with `this` before the call
        // returns.
        hooks.completionFor = [this](QDateTime day) -> QCoro::Task<QMap<QString, bool>> {
            completionAsked << day;
            co_return completion;
        };
        // Reads the member at the moment of the call, so a test may replace `reminders` after
        // SetUp and the next run uses the new repository.
        hooks.smartReminders = [this] { return reminders; };
        PhonePrayerNotificationScheduler::setHooks(std::move(hooks));
    }
    // The sink and the hooks capture the fixture, so they have to go before its members are
    // destroyed.
    void TearDown() override
    {
        setConsoleSinkForTesting({});
        PhonePrayerNotificationScheduler::resetForTesting();
        NotificationService::resetForTesting();
    }

    // Writes the key the scheduler looks up, for example London_2026-01-30. The text is stored
    // unchecked, which lets tests plant damaged records.
    void storeDay(const QString& city, QDate day, const QString& json)
    {
        prefs->setString(city + "_" + dayKey(day), json);
    }
    // A computed day, as the day cache's writer stores it, in the clock's zone.
    void storeComputedDays(const QString& city, double lat, double lng, QDate from, int count)
    {
        for (int i = 0; i < count; ++i) {
            const QDate day = from.addDays(i);
            storeDay(city, day, PrayerTimeCalculator::calculatePrayerTimes(city, day, lat, lng, 2).toJsonText());
        }
    }
    QDateTime local(QDate day, int h, int m) const { return QDateTime(day, QTime(h, m), clock.zone()); }

    // Keeps only ids from 1,000,000 up. Phone ids start with the date, as in 2026013010, while the
    // desktop alerts used here are 8001 and 8210. The map is sorted, so iterating it gives the ids
    // in ascending order, which several tests rely on.
    std::map<int, Planned> phonePlan() const
    {
        std::map<int, Planned> plan;
        for (const auto& request : fake->pending) {
            if (request.id >= 1'000'000)
                plan[request.id] = {request.when, request.title, request.payload};
        }
        return plan;
    }
    // Counts calls, not pending entries: a second schedule of the same id would simply overwrite
    // the first in the pending map and go unseen there.
    int timesScheduled(int id) const { return fake->calls.count(QStringLiteral("schedule %1").arg(id)); }
    // The title serves as a marker: if a run replaces or drops the alert, the title read back is
    // no longer "desktop".
    NotificationRequest desktopAlert(int id, const QDateTime& when)
    {
        NotificationRequest request;
        request.id = id;
        request.title = "desktop";
        request.when = when;
        return request;
    }

    // Declared first, so the store is installed before the other members are built and is removed
    // after they are gone.
    ScopedPreferences prefs;
    // Friday, half an hour past midnight. With Maghrib at 16:48 the evening before, Islamic
    // midnight was 23:29, so the two Fajr warnings tied to it are already past.
    FakeClock clock{QDateTime(QDate(2026, 1, 30), QTime(0, 30), phoneLondon), phoneLondon};
    // Shared with the notification service. A test that replaces it must call setPlugin again, or
    // the service goes on writing to the old recorder.
    std::shared_ptr<RecordingLocalNotifications> fake = std::make_shared<RecordingLocalNotifications>();
    std::shared_ptr<SmartReminderRepository> reminders =
        std::make_shared<SmartReminderRepository>(std::make_shared<UnsupportedBusyTimeSource>());
    // What the completion hook answers. No test fills it, so runs that ask the hook are told of no
    // prayer done.
    QMap<QString, bool> completion;
    QList<QDateTime> completionAsked;
    QStringList console;
};

// The plan written out from the day records: prayer time, sunnah reminder 20
// minutes after, and the warnings 30 and 10 minutes before the deadline (sunrise
// for the Dhuhr key, Islamic midnight after the previous evening's Maghrib for
// the Fajr key, the prayer itself otherwise); everything still ahead of `now`.
std::map<int, Planned> expectedPlan(const Preferences& prefs, const QString& city, const QDateTime& now)
{
    // Each day asked for must already be stored and readable, since the results are dereferenced
    // directly. That includes the day before `now`, whose Maghrib the first Fajr needs.
    const auto record = [&](QDate day) {
        return PrayerDayRecord::fromJsonText(*prefs.getString(city + "_" + dayKey(day)));
    };
    std::map<int, Planned> plan;
    // Strictly later than `now`: an alert due at this very moment is left out of the expected
    // plan.
    const auto add = [&](int id, const QDateTime& when, const QString& title, const QString& payload) {
        if (when > now)
            plan[id] = {when, title, payload};
    };
    const QStringList keys{"fajr", "dhuhr", "asr", "maghrib", "isha"};
    const QStringList names{"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"};
    for (int d = 0; d < 7; ++d) {
        const QDate day = now.date().addDays(d);
        const PrayerDayRecord today = record(day);
        for (int k = 0; k < 5; ++k) {
            const QDateTime t = *today.localTime(keys[k].toStdString());
            // Only the shown name changes on a Friday; the payload keeps the "dhuhr" key, so
            // whoever reads payloads needs no special case.
            const QString shown = (names[k] == "Dhuhr" && t.date().dayOfWeek() == 5) ? QString("Jummah") : names[k];
            // Packs date and prayer into one int: 30 January 2026 with Fajr (k = 0) gives
            // 2026013010, and Dhuhr 2026013020. The last digit is left free for the kind of alert:
            // 0 prayer time, 1 sunnah reminder, 2 and 3 the warnings. A 32-bit int holds this up
            // to the year 2147.
            const int base = day.year() * 1000000 + day.month() * 10000 + day.day() * 100 + (k + 1) * 10;
            add(base, t, "Time for " + shown, keys[k]);
            add(base + 1, t.addSecs(1200), "Have you prayed " + shown + "?", keys[k] + "_sunnah");
            // A warning is filed under the prayer whose arrival ends the previous one, so Asr's
            // own time is the deadline for Dhuhr and carries Asr's id. Dhuhr and Fajr are the
            // exceptions below.
            QDateTime deadline = t;
            QString label = shown;
            if (keys[k] == "dhuhr") {
                deadline = *today.localTime("sunrise");
                label = "Sunrise";
            } else if (keys[k] == "fajr") {
                const QDateTime maghrib = *record(day.addDays(-1)).localTime("maghrib");
                // Half the elapsed time between the two instants, not between wall-clock readings,
                // so a clock change during the night is counted correctly. From 16:48 to 06:10 is
                // 802 minutes; half is 401, giving 23:29.
                deadline = maghrib.addMSecs(maghrib.msecsTo(t) / 2);
                label = "Islamic Midnight";
            }
            add(base + 2, deadline.addSecs(-1800), "Upcoming: " + label + " in 30m", keys[k] + "_warning_30");
            add(base + 3, deadline.addSecs(-600), "Upcoming: " + label + " in 10m", keys[k] + "_warning_10");
        }
    }
    return plan;
}

// Runs the whole week from four moments next to a clock change and compares the result with
// expectedPlan. Adding 86,400 seconds per day would skip or repeat a date in such weeks, so days
// must be stepped by calendar date.
TEST_F(PhoneScheduler, SevenCalendarDaysAcrossClockChangesKeepEveryIdOnceAndLeaveDesktopAlone)
{
    struct Case {
        const char* what;
        QTimeZone zone;
        const char* city;
        double lat;
        double lng;
        QDateTime now;
    };
    const Case cases[] = {
        // 24 h steps from here would jump from 28 to 30 March.
        {"London, spring forward", phoneLondon, "London", 51.5074, -0.1278,
         QDateTime(QDate(2026, 3, 28), QTime(23, 30), phoneLondon)},
        // ... and would land on 25 October twice.
        {"London, fall back", phoneLondon, "London", 51.5074, -0.1278,
         QDateTime(QDate(2026, 10, 25), QTime(0, 30), phoneLondon)},
        {"Santiago, clocks back at midnight", phoneSantiago, "Santiago", -33.4489, -70.6693,
         QDateTime(QDate(2026, 4, 4), QTime(0, 30), phoneSantiago)},
        {"Santiago, midnight skipped", phoneSantiago, "Santiago", -33.4489, -70.6693,
         QDateTime(QDate(2026, 9, 5), QTime(23, 30), phoneSantiago)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own recorder and a scheduler without memory; otherwise pending
        // alerts and call counts of the previous case would leak into this one.
        fake = std::make_shared<RecordingLocalNotifications>();
        NotificationService::resetForTesting();
        NotificationService::setPlugin(fake);
        PhonePrayerNotificationScheduler::resetForTesting();
        // Only the reminder source is given here; the completion hook stays unset, and the full
        // plan is expected all the same.
        PhoneSchedulerHooks hooks;
        hooks.smartReminders = [this] { return reminders; };
        PhonePrayerNotificationScheduler::setHooks(hooks);
        clock.setZone(c.zone);
        clock.setNow(c.now);
        prefs->setString("user_city", c.city);
        // The day before (for the first Fajr's midnight) and a day past the week.
        storeComputedDays(c.city, c.lat, c.lng, c.now.date().addDays(-1), 9);

        // Desktop alerts and a stale phone alert of an earlier run are pending.
        run(fake->zonedSchedule(desktopAlert(8001, c.now.addDays(1))));
        run(fake->zonedSchedule(desktopAlert(8210, c.now.addDays(1))));
        // Isha nine days ahead lies outside the seven days being planned, so the run cannot
        // overwrite it. It has to be cancelled, or its id would show up as an extra entry in
        // phonePlan.
        const int stale = NotificationService::_getPrayerBaseId("isha", c.now.date().addDays(9));
        run(fake->zonedSchedule(desktopAlert(stale, c.now.addDays(9))));
        // Drops the calls made by the preparation above, so the counts below concern the scheduler
        // alone.
        fake->calls.clear();

        run(PhonePrayerNotificationScheduler::schedulePrayersForMultipleDays());

        const auto expected = expectedPlan(*prefs, c.city, c.now);
        EXPECT_EQ(phonePlan(), expected);
        QSet<QDate> days;
        for (const auto& [id, planned] : expected) {
            EXPECT_EQ(timesScheduled(id), 1) << id;
            // Unpacks the date from the id: 2026032910 gives year 2026, month 3 and day 29.
            days.insert(QDate(id / 1000000, id / 10000 % 100, id / 100 % 100));
        }
        // Every following day of the week is there (today's may all be past at 23:30), none beyond it.
        for (int d = 1; d < 7; ++d)
            EXPECT_TRUE(days.contains(c.now.date().addDays(d))) << d;
        for (const QDate& day : days)
            EXPECT_TRUE(day >= c.now.date() && day <= c.now.date().addDays(6)) << day.toString().toStdString();
        EXPECT_EQ(fake->pending.value(8001).title, "desktop");
        EXPECT_EQ(fake->pending.value(8210).title, "desktop");
        EXPECT_FALSE(fake->calls.contains("cancel 8001") || fake->calls.contains("cancel 8210"));
        // A blanket cancel would also remove the desktop alerts, so the phone side must withdraw
        // its own ids one by one.
        EXPECT_FALSE(fake->calls.contains("cancelAll"));
        EXPECT_TRUE(fake->calls.contains(QStringLiteral("cancel %1").arg(stale)));
        EXPECT_TRUE(PhonePrayerNotificationScheduler::lastScheduledAt().has_value());
        EXPECT_FALSE(PhonePrayerNotificationScheduler::isScheduling());
    }
}

// The times carry no zone and are read as local time. The Isha value has stray blanks, and the
// table below still expects 18:30, so reading must tolerate them. Other tests make further days by
// replacing the date text throughout.
const char* fridayRecord = R"({"date":"2026-01-30","city":"London","fajr":"2026-01-30T06:10","sunrise":"2026-01-30T07:45",
"dhuhr":"2026-01-30T12:20","asr":"2026-01-30T14:30","maghrib":"2026-01-30T16:50","isha":" 2026-01-30 T18:30 "})";

// Checks wording, time and payload for a single day through the per-day step, without the week
// loop. The warning bodies name the prayer that is running out, not the one in the title:
// "Upcoming: Asr" urges the reader to pray Jummah.
TEST_F(PhoneScheduler, OneFridayGivesEveryRowOfTheTable)
{
    prefs->setString("user_city", "London");
    // Maghrib is the only field of the previous day that matters here, as the start of the night
    // whose midpoint is computed.
    storeDay("London", QDate(2026, 1, 29), R"({"maghrib":"2026-01-29T16:48"})");
    storeDay("London", QDate(2026, 1, 30), fridayRecord);
    NotificationSettingsRepository settings;
    // Set before scheduling, because the sound is fixed in the request when it is made; the checks
    // at the end compare Asr with the untouched Dhuhr.
    run(settings.setSoundSetting("asr", "default"));
    run(NotificationService::init());

    const int n = run(PhonePrayerNotificationScheduler::_scheduleForDate(QDate(2026, 1, 30), "London", {}, {}, {}));

    struct Row {
        int id;
        QDateTime when;
        const char* title;
        const char* body;
        const char* payload;
    };
    const QDate d(2026, 1, 30);
    // Midnight between 16:48 and 06:10: 16:48 + 6 h 41 min.
    const Row rows[] = {
        {2026013010, local(d, 6, 10), "Time for Fajr", "It is now time for Fajr prayer", "fajr"},
        {2026013011, local(d, 6, 30), "Have you prayed Fajr?", "The best deed is prayer on time. Mark it done to keep your streak!", "fajr_sunnah"},
        {2026013020, local(d, 12, 20), "Time for Jummah", "It is now time for Jummah prayer", "dhuhr"},
        {2026013021, local(d, 12, 40), "Have you prayed Jummah?", "The best deed is prayer on time. Mark it done to keep your streak!", "dhuhr_sunnah"},
        {2026013022, local(d, 7, 15), "Upcoming: Sunrise in 30m", "Please pray Fajr before it becomes Qada!", "dhuhr_warning_30"},
        {2026013023, local(d, 7, 35), "Upcoming: Sunrise in 10m", "Don't miss Fajr! Only 10 minutes left.", "dhuhr_warning_10"},
        {2026013030, local(d, 14, 30), "Time for Asr", "It is now time for Asr prayer", "asr"},
        {2026013031, local(d, 14, 50), "Have you prayed Asr?", "The best deed is prayer on time. Mark it done to keep your streak!", "asr_sunnah"},
        {2026013032, local(d, 14, 0), "Upcoming: Asr in 30m", "Please pray Jummah before it becomes Qada!", "asr_warning_30"},
        {2026013033, local(d, 14, 20), "Upcoming: Asr in 10m", "Don't miss Jummah! Only 10 minutes left.", "asr_warning_10"},
        {2026013040, local(d, 16, 50), "Time for Maghrib", "It is now time for Maghrib prayer", "maghrib"},
        {2026013042, local(d, 16, 20), "Upcoming: Maghrib in 30m", "Please pray Asr before it becomes Qada!", "maghrib_warning_30"},
        {2026013050, local(d, 18, 30), "Time for Isha", "It is now time for Isha prayer", "isha"},
        {2026013053, local(d, 18, 20), "Upcoming: Isha in 10m", "Don't miss Maghrib! Only 10 minutes left.", "isha_warning_10"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Must stop the test when the id is absent, since the index operator on the next line
        // would insert an empty request and blur the failure.
        ASSERT_TRUE(fake->pending.contains(row.id));
        const NotificationRequest& r = fake->pending[row.id];
        EXPECT_EQ(r.when, row.when);
        EXPECT_EQ(r.title, row.title);
        EXPECT_EQ(r.body, row.body);
        EXPECT_EQ(r.payload, row.payload);
    }
    // The night's midnight warnings were already past at 00:30.
    EXPECT_FALSE(fake->pending.contains(2026013012));
    // The message is dated by the evening the night began, although the alerts belong to Fajr of
    // the 30th.
    EXPECT_TRUE(console.contains("🌙 Islamic Midnight for 2026-01-29: 2026-01-29T23:29"));
    // Asr is on the plain alert channel, Dhuhr keeps the call to prayer.
    EXPECT_EQ(fake->pending[2026013030].soundName, "");
    EXPECT_EQ(fake->pending[2026013020].soundName, "azan.aiff");
    // Five prayers with four alerts each make 20; the two past midnight warnings leave 18. The
    // table above spells out fourteen of them.
    EXPECT_EQ(n, 18);
}

// Shows which alerts vanish for a given mix of settings, done flags and follow-ups, by comparing
// the complete list of ids left for one day.
TEST_F(PhoneScheduler, SwitchesSoundOffAndDoneFlags)
{
    prefs->setString("user_city", "London");
    storeDay("London", QDate(2026, 1, 30), fridayRecord);
    // The evening before: Islamic midnight (23:29) and its warnings are still ahead.
    storeDay("London", QDate(2026, 1, 29), R"({"maghrib":"2026-01-29T16:48"})");
    // Moved back to the evening before, so that all 20 alerts of the 30th lie ahead and a missing
    // id can only come from the settings under test.
    clock.setNow(local(QDate(2026, 1, 29), 20, 0));
    run(NotificationService::init());
    const QDate d(2026, 1, 30);
    const auto ids = [this] {
        QList<int> list;
        // Cuts the date off: 2026013052 becomes 52, where 5 stands for Isha and 2 for the
        // 30-minute warning.
        for (const auto& [id, planned] : phonePlan())
            list << id % 100;
        return list;
    };
    struct Case {
        const char* what;
        bool streaks;
        bool switchesOn;
        const char* asrSound;
        QMap<QString, bool> today;
        QMap<QString, bool> dayBefore;
        QSet<QString> followUps;
        QList<int> expected;
    };
    // A done prayer silences its own sunnah reminder and the warnings filed under the next prayer:
    // Fajr done removes 11, 22 and 23. Isha done the night before removes 12 and 13, because
    // Fajr's warnings are about that Isha. Follow-ups for Dhuhr and Isha remove 21 and 51 but add
    // no ids here, as this step only makes room for them.
    const Case cases[] = {
        {"streaks on overrule switches that are off", true, false, "azan", {}, {}, {},
         {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33, 40, 41, 42, 43, 50, 51, 52, 53}},
        {"switches off without streaks", false, false, "azan", {}, {}, {}, {10, 20, 30, 40, 50}},
        {"Asr off: nothing of Asr, Maghrib still warns about it", true, true, "off", {}, {}, {},
         {10, 11, 12, 13, 20, 21, 22, 23, 40, 41, 42, 43, 50, 51, 52, 53}},
        {"Fajr done: no sunrise warnings, no Fajr reminder", true, true, "azan", {{"Fajr", true}}, {}, {},
         {10, 12, 13, 20, 21, 30, 31, 32, 33, 40, 41, 42, 43, 50, 51, 52, 53}},
        {"last night's Isha done, looked up in the day before", true, true, "azan", {}, {{"Isha", true}}, {},
         {10, 11, 20, 21, 22, 23, 30, 31, 32, 33, 40, 41, 42, 43, 50, 51, 52, 53}},
        {"follow-ups replace the sunnah reminder", true, true, "azan", {}, {}, {"Dhuhr", "Isha"},
         {10, 11, 12, 13, 20, 22, 23, 30, 31, 32, 33, 40, 41, 42, 43, 50, 52, 53}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The step for one day is called directly, so alerts of the previous case are cleared by
        // hand.
        fake->pending.clear();
        run(UserProfileService::setStreakTrackingEnabled(c.streaks));
        NotificationSettingsRepository settings;
        // The four switches move together in this test, so it does not show which switch rules
        // which id.
        run(settings.setSunnahReminderEnabled(c.switchesOn));
        run(settings.setQadha30mWarningEnabled(c.switchesOn));
        run(settings.setQadha10mWarningEnabled(c.switchesOn));
        run(settings.setMidnightWarningEnabled(c.switchesOn));
        run(settings.setSoundSetting("asr", c.asrSound));
        // The follow-up set stands between the two maps of done flags: today's flags first, the
        // day before's last.
        run(PhonePrayerNotificationScheduler::_scheduleForDate(d, "London", c.today, c.followUps, c.dayBefore));
        EXPECT_EQ(ids(), c.expected);
    }
}

// The lookup ignores case, wraps from Fajr round to Isha, and answers "Prayer" for a name it does
// not know. Asr gives plain Dhuhr although the fixture's day is a Friday, so the Jummah wording is
// added elsewhere.
TEST_F(PhoneScheduler, PreviousPrayerNames)
{
    const std::pair<const char*, const char*> cases[] = {{"dhuhr", "Fajr"}, {"Asr", "Dhuhr"}, {"maghrib", "Asr"},
                                                         {"ISHA", "Maghrib"}, {"fajr", "Isha"}, {"sunrise", "Prayer"}};
    for (const auto& [prayer, previous] : cases)
        EXPECT_EQ(PhonePrayerNotificationScheduler::_getPreviousPrayerName(prayer), previous) << prayer;
}

// One unreadable time must not cost the other prayers of its day, nor one unreadable day the rest
// of the week. Here Asr of the 30th is broken, the 31st is no record at all, 1 February is whole
// and the later days are absent.
TEST_F(PhoneScheduler, ADamagedTimeOrDayCostsOnlyItselfAndMissingDaysAreReported)
{
    prefs->setString("user_city", "London");
    storeDay("London", QDate(2026, 1, 30), QString(fridayRecord).replace("2026-01-30T14:30", "half past two"));
    // Valid JSON, but an array instead of an object; it is reported with the same message as a day
    // that was never stored.
    storeDay("London", QDate(2026, 1, 31), "[1, 2]");
    storeDay("London", QDate(2026, 2, 1), QString(fridayRecord).replace("2026-01-30", "2026-02-01"));

    run(PhonePrayerNotificationScheduler::schedulePrayersForMultipleDays());

    const auto plan = phonePlan();
    EXPECT_EQ(plan.count(2026013030), 0u);
    EXPECT_EQ(plan.count(2026013031), 0u);
    EXPECT_EQ(plan.count(2026013040), 1u);
    EXPECT_EQ(plan.count(2026020140), 1u);
    EXPECT_TRUE(console.contains("⚠️ Skipping asr on 2026-01-30: unreadable time \"half past two\""));
    EXPECT_TRUE(console.contains("⚠️ Day 2: No cached data for 2026-01-31"));
    EXPECT_TRUE(console.contains("⚠️ No data found for date: London_2026-02-02"));
    EXPECT_TRUE(console.contains("⚠️ Day 7: No cached data for 2026-02-05"));
    // A run with gaps still counts as done, so its time is recorded.
    EXPECT_TRUE(PhonePrayerNotificationScheduler::lastScheduledAt().has_value());
    // The completion of today was asked for with the run's moment.
    EXPECT_EQ(completionAsked, QList<QDateTime>{AppClock::now()});
}

// The throttle lasts 300 seconds from the last completed run: at 299 a plain call is skipped and
// leaves the recorded time alone, at 300 it runs. Forcing gets past the throttle but not past a
// run in progress.
TEST_F(PhoneScheduler, ThrottleForceAndRunsInProgress)
{
    prefs->setString("user_city", "London");
    storeDay("London", QDate(2026, 1, 30), fridayRecord);
    run(PhonePrayerNotificationScheduler::schedulePrayers());
    const QDateTime first = *PhonePrayerNotificationScheduler::lastScheduledAt();

    clock.advanceSeconds(299);
    run(PhonePrayerNotificationScheduler::schedulePrayers());
    EXPECT_TRUE(console.contains("⏭️ Skipping notification scheduling (throttled - last scheduled 299s ago)"));
    EXPECT_EQ(*PhonePrayerNotificationScheduler::lastScheduledAt(), first);

    run(PhonePrayerNotificationScheduler::schedulePrayers(true));
    EXPECT_EQ(*PhonePrayerNotificationScheduler::lastScheduledAt(), AppClock::now());

    clock.advanceSeconds(300);
    const QDateTime second = AppClock::now();
    // Makes plugin calls wait, which freezes the next run midway. The task starts running as soon
    // as it is called, so it is already under way on the following line.
    fake->holdCalls = true;
    auto held = PhonePrayerNotificationScheduler::schedulePrayers();
    EXPECT_TRUE(PhonePrayerNotificationScheduler::isScheduling());
    // Must return without waiting for the held run; otherwise this line would spin the event loop
    // forever, as the release comes only later.
    run(PhonePrayerNotificationScheduler::schedulePrayers(true));
    EXPECT_TRUE(console.contains("⏭️ Skipping notification scheduling (already in progress)"));
    // Switched off before the release, so that the calls the run makes after waking are not held
    // in turn.
    fake->holdCalls = false;
    fake->releaseHeld();
    run(std::move(held));
    EXPECT_EQ(*PhonePrayerNotificationScheduler::lastScheduledAt(), second);
    EXPECT_FALSE(PhonePrayerNotificationScheduler::isScheduling());
}

// Unlike schedulePrayers, which skips when busy, the direct call waits its turn and then does the
// full job. The older run notices it has been overtaken and gives up early.
TEST_F(PhoneScheduler, ADirectRunWaitsForTheRunInProgressAndNothingIsScheduledTwice)
{
    prefs->setString("user_city", "London");
    storeDay("London", QDate(2026, 1, 30), fridayRecord);
    storeDay("London", QDate(2026, 1, 31), QString(fridayRecord).replace("2026-01-30", "2026-01-31"));
    // Done up front and followed by clearing the log, so that the exact call count below holds
    // nothing but scheduling and cancelling.
    run(NotificationService::init());
    fake->calls.clear();

    fake->holdCalls = true;
    auto foreground = PhonePrayerNotificationScheduler::schedulePrayersForMultipleDays();
    auto background = PhonePrayerNotificationScheduler::schedulePrayersForMultipleDays();
    fake->holdCalls = false;
    fake->releaseHeld();
    run(std::move(foreground));
    run(std::move(background));

    // The first run, overtaken, stops after the one call it had started; the
    // second withdraws that and schedules the whole plan once.
    const auto plan = phonePlan();
    // 18 of Friday (last night's midnight warnings are past), 20 of Saturday.
    ASSERT_EQ(plan.size(), 38u);
    // One schedule by the first run, one cancel of it by the second, then 38 schedules: 40 in all.
    ASSERT_EQ(fake->calls.size(), 40);
    // The lowest id, Friday's Fajr, is also the first one scheduled, so it is the one the
    // overtaken run had in flight.
    const int first = plan.begin()->first;
    EXPECT_EQ(fake->calls.mid(0, 2), (QStringList{QStringLiteral("schedule %1").arg(first), QStringLiteral("cancel %1").arg(first)}));
    const QStringList second = fake->calls.mid(2);
    for (const auto& [id, planned] : plan)
        EXPECT_EQ(second.count(QStringLiteral("schedule %1").arg(id)), 1) << id;
    // Both runs print their opening line, which shows that the second was carried out and not
    // dropped.
    EXPECT_EQ(console.count("🔔 Starting Multi-Day Prayer Scheduling (7 days)..."), 2);
    EXPECT_FALSE(PhonePrayerNotificationScheduler::isScheduling());
}

// Nothing may be scheduled before the notification service is initialised, nor for a time already
// past, even by one second.
TEST_F(PhoneScheduler, IqamahOnlyWhenSetUpAndAhead)
{
    const QDateTime iqamah = local(QDate(2026, 1, 30), 13, 0);
    run(PhonePrayerNotificationScheduler::scheduleIqamahNotification(iqamah, "Jummah", "Dhuhr"));
    EXPECT_TRUE(fake->pending.isEmpty());

    run(NotificationService::init());
    run(PhonePrayerNotificationScheduler::scheduleIqamahNotification(AppClock::now().addSecs(-1), "Asr", "Asr"));
    EXPECT_TRUE(fake->pending.isEmpty());

    // Given in UTC, placed by the local date of the iqamah.
    run(PhonePrayerNotificationScheduler::scheduleIqamahNotification(iqamah.toUTC(), "Jummah", "Dhuhr"));
    // Dhuhr's base 2026013020 plus 5, a last digit the other alert kinds do not use. The title
    // takes the shown name, Jummah, while the id and payload come from the prayer name, Dhuhr.
    ASSERT_TRUE(fake->pending.contains(2026013025));
    const NotificationRequest& r = fake->pending[2026013025];
    EXPECT_EQ(r.when, iqamah);
    EXPECT_EQ(r.title, "Jummah Iqamah");
    EXPECT_EQ(r.body, "Iqamah for Jummah is starting now. Rush to the masjid!");
    EXPECT_EQ(r.payload, "iqamah_Dhuhr");
}

// With smart reminders on, today and tomorrow get a follow-up (last digit 6) in place of the
// sunnah reminder (last digit 1); from the third day on the sunnah reminder stays.
TEST_F(PhoneScheduler, FollowUpsCarryTheirActionsAndReplaceTheSunnahReminderOnTwoDays)
{
    prefs->setString("user_city", "London");
    prefs->setBool("smart_reminders_enabled", true);
    // Follow-ups need both the preference above and a calendar source; this one grants access and
    // reports no busy time. The hook picks up the new repository by itself.
    reminders = std::make_shared<SmartReminderRepository>(std::make_shared<FreeCalendar>());
    // Stores 29 January to 2 February, so the third day, 1 February, has data and its lack of a
    // follow-up is no accident of a missing record.
    for (int i = -1; i < 4; ++i) {
        const QDate day = QDate(2026, 1, 30).addDays(i);
        storeDay("London", day, QString(fridayRecord).replace("2026-01-30", dayKey(day)));
    }
    run(PhonePrayerNotificationScheduler::schedulePrayersForMultipleDays());

    const auto plan = phonePlan();
    // Follow-ups of today and tomorrow instead of the sunnah reminders...
    EXPECT_EQ(plan.count(2026013021), 0u);
    EXPECT_EQ(plan.count(2026013121), 0u);
    EXPECT_EQ(plan.count(2026020121), 1u);
    ASSERT_EQ(plan.count(2026013026), 1u);
    EXPECT_EQ(plan.at(2026013026).payload, "followup:Dhuhr:2026-01-30");
    EXPECT_EQ(fake->pending[2026013026].categoryId, "follow_up_soft_category");
    EXPECT_EQ(plan.count(2026013126), 1u);
    EXPECT_EQ(plan.count(2026020126), 0u);
}

} // namespace
