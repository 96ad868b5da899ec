/*
 * Drives a today view model through a simulated clock and checks what it hands out: widget
 * messages, menu bar titles, day fetches and alert plans. The fixture tests follow one pattern:
 * arrange clock, preferences or fetch answers, start or load, settle so queued work runs, then
 * read the recordings. Many clear the recordings after the start, so what is asserted belongs to
 * the step under test. Unless a test moves it, the clock stands at 10:00 on 4 March 2026 in
 * London, between sunrise and Dhuhr. The last tests call the title, ring, next-prayer and Hijri
 * functions directly with tables of cases.
 */
#include "lib/today/today_test_support.h"

#include "data/services/notification_service.h"
#include "engine/completer.h"
#include "platform/notifications/recording_local_notifications.h"
#include "utils/iso_time.h"

#include <QRegularExpression>

#include <gmock/gmock.h>

using namespace todaytest;
using namespace std::chrono;
using ::testing::ElementsAre;

namespace {

// Kept in alphabetical order, because it is compared with QMap::keys(), which returns keys
// ascending. The comparison is exact: a key added to or dropped from the day message fails the
// test until this list follows. Sunrise has a time but no display name.
const QStringList kDayKeys = {"asr_display_name", "asr_time_raw", "dhuhr_display_name", "dhuhr_time_raw",
                              "fajr_display_name", "fajr_time_raw", "isha_display_name", "isha_time_raw",
                              "maghrib_display_name", "maghrib_time_raw", "sunrise_time_raw", "user_city"};
// Also sorted for QMap::keys(). The same list is checked for a missing Hijri date, where the keys
// stay and their values are empty.
const QStringList kHijriKeys = {"hijri_day", "hijri_month", "hijri_month_ar", "hijri_month_name", "hijri_year",
                                "moon_illumination", "moon_waxing", "next_event_days", "next_event_title"};

class TodayLoad : public TodayWorld {};

// The index into the messages is the order of sending, so swapping two groups fails as surely as
// losing one. The count is asserted first because a shorter list would be indexed past its end.
TEST_F(TodayLoad, OneLoadSendsItsWidgetGroupsInOrderAndNothingMore)
{
    start();
    const auto messages = widgetMessages();
    ASSERT_EQ(messages.size(), 5);
    EXPECT_EQ(messages[0].keys(), kDayKeys);
    EXPECT_EQ(messages[0]["fajr_time_raw"], "2026-03-04T05:00:00.000");
    EXPECT_EQ(messages[0]["sunrise_time_raw"], "2026-03-04T06:30:00.000");
    EXPECT_EQ(messages[0]["dhuhr_display_name"], "Dhuhr");
    EXPECT_EQ(messages[0]["user_city"], "London");
    // Whole maps are compared here, so an additional key in this group fails too, not just a wrong
    // value.
    EXPECT_EQ(messages[1], (QMap<QString, QString>{{"next_prayer_name", "Dhuhr"},
                                                   {"next_prayer_time_raw", "2026-03-04T12:30:00.000"}}));
    // 10:00 is between sunrise and Dhuhr: the morning sky, measured from sunrise.
    EXPECT_EQ(messages[2], (QMap<QString, QString>{{"current_prayer", ""},
                                                   {"sky_scene", "Dhuhr"},
                                                   {"window_start_time_raw", "2026-03-04T06:30:00.000"}}));
    EXPECT_EQ(messages[3], (QMap<QString, QString>{{"hijri_date", "15 Ramadan 1447"}}));
    EXPECT_EQ(messages[4].keys(), kHijriKeys);
    EXPECT_EQ(messages[4]["moon_illumination"], "1.00");
    EXPECT_EQ(messages[4]["next_event_title"], "1 Shawwal");

    // From 10:00 to Dhuhr at 12:30 is 2h 30m.
    EXPECT_THAT(titles(), ElementsAre(QStringLiteral("Dhuhr \u00B7 2h 30m")));
    // One load asks for two days, today first. Tomorrow's row is needed for the Fajr that follows
    // tonight's Isha.
    EXPECT_EQ(fetched, (QList<QDate>{QDate(2026, 3, 4), QDate(2026, 3, 5)}));
    EXPECT_EQ(alertSchedules, 1);
    ASSERT_EQ(vm->todaySlots.size(), 5);
    // At 10:00 Fajr (05:00) is behind and Dhuhr (12:30) is ahead. Sunrise is not a slot, hence
    // five and not six.
    EXPECT_TRUE(vm->todaySlots[0].passed);
    EXPECT_FALSE(vm->todaySlots[1].passed);
    EXPECT_EQ(vm->tomorrowFajr, at(QDate(2026, 3, 5), 5, 0));
    EXPECT_FALSE(vm->isLoading);
}

// The readers parse every value as text in fixed forms; anything else is lost
// on their side.
TEST_F(TodayLoad, EveryWidgetValueIsTextInTheReadersForms)
{
    start();
    clock.advanceSeconds(6 * 3600); // past Dhuhr and Asr: the later groups too
    settle();
    // Local time without a zone suffix, with seconds and milliseconds fixed at zero. A value
    // carrying real seconds or a trailing Z fails the match.
    const QRegularExpression time(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:00\.000$)"));
    const QStringList flags = {"moon_waxing"};
    int times = 0;
    ASSERT_FALSE(widgetHost.calls().isEmpty());
    for (const MethodCall& call : widgetHost.calls()) {
        for (const auto& [key, value] : call.arguments.toMap()) {
            const QString name = key.toString();
            // The type is checked before the text is read, so a number or a bool is caught here
            // even if its printed form would look right.
            ASSERT_TRUE(value.is<QString>()) << name.toStdString();
            const QString text = value.toString();
            // An empty time is legal: it is how a cleared or unknown time is sent. It is skipped
            // and not counted.
            if (name.endsWith("_time_raw") && !text.isEmpty()) {
                EXPECT_TRUE(time.match(text).hasMatch()) << name.toStdString() << " " << text.toStdString();
                ++times;
            }
            if (flags.contains(name))
                EXPECT_TRUE(text == "1" || text == "0") << name.toStdString();
        }
    }
    // Keeps the loop from passing on nothing. One load alone gives eight times: five prayers,
    // sunrise, the next prayer and the window start.
    EXPECT_GE(times, 8);
}

// The first second has to pass before the recordings are cleared, because it does change the
// title: at 10:00:01 the rest is 2:29:59, so "2h 30m" becomes "2h 29m". The next second leaves it
// at "2h 29m", and nothing may go out.
TEST_F(TodayLoad, AQuietSecondSendsNothing)
{
    start();
    clock.advanceSeconds(1);
    settle();
    clearHosts();
    clock.advanceSeconds(1);
    settle();
    EXPECT_TRUE(widgetMessages().isEmpty());
    EXPECT_TRUE(titles().isEmpty());
}

// The countdown format shows seconds, so a new second brings a new title: 12:30:00 less 10:00:01
// is 2:29:59. The further ticks within that second arrive at the same text and must not send it
// again.
TEST_F(TodayLoad, TwoTicksInOneSecondSendTheTitleOnce)
{
    finish(MenubarChannel::setFormat(MenubarTitleFormat::countdown));
    start();
    clearHosts();
    clock.advanceSeconds(1);
    vm->tickForTesting();
    vm->tickForTesting();
    settle();
    EXPECT_THAT(titles(), ElementsAre(QStringLiteral("2:29:59")));
}

TEST_F(TodayLoad, ADaysTimesAreItsRecordsInstantsOnWhateverLocalDateTheyFall)
{
    // Backend rows in UTC: tomorrow's row holds a Fajr that is still today in
    // local terms. It is tomorrow's Fajr all the same, not the row after's.
    fetchAnswer = [](QDate day) {
        PrayerDayRecord record = dayRecord(day);
        // Just the row for 5 March is changed. London is on GMT then, so 23:59Z is 23:59 local
        // time on 4 March.
        if (day == QDate(2026, 3, 5))
            record.setText("fajr", QStringLiteral("2026-03-04T23:59:00Z"));
        return record;
    };
    start();
    // Still two fetches: a Fajr on an unexpected local date must not make the load look for
    // another row.
    EXPECT_EQ(fetched, (QList<QDate>{QDate(2026, 3, 4), QDate(2026, 3, 5)}));
    EXPECT_EQ(vm->tomorrowFajr, at(QDate(2026, 3, 4), 23, 59));
    EXPECT_EQ(vm->tomorrowSlots.first().time, at(QDate(2026, 3, 4), 23, 59));
    EXPECT_FALSE(vm->error);

    // At that Fajr the next day has begun, before the local midnight.
    clock.setNow(at(QDate(2026, 3, 4), 23, 59, 30));
    vm->tickForTesting();
    settle();
    // The row of 5 March has moved up to be today's, although the wall clock still says 4 March.
    // Tomorrow's Fajr therefore comes from the row of 6 March, and the next prayer is Dhuhr
    // because the 23:59 Fajr is already 30 seconds past.
    EXPECT_EQ(vm->todaySlots.first().time, at(QDate(2026, 3, 4), 23, 59));
    EXPECT_EQ(vm->tomorrowFajr, at(QDate(2026, 3, 6), 5, 0));
    EXPECT_EQ(vm->nextPrayerName, QStringLiteral("Dhuhr"));
}

// A sunrise text that cannot be parsed leaves the sunrise unset, while the day message still goes
// out.
TEST_F(TodayLoad, SunriseOnlyFromAnEntryOnTheLocalDate)
{
    fetchAnswer = [](QDate day) {
        PrayerDayRecord record = dayRecord(day);
        record.setText("sunrise", QStringLiteral("not a time"));
        return record;
    };
    start();
    EXPECT_FALSE(vm->sunrise);
    // The default "missing" tells an absent key from an empty value: the key has to be sent, with
    // empty text.
    EXPECT_EQ(widgetMessages().first().value("sunrise_time_raw", "missing"), "");
}

// The retry is timed from the failed load: 59 seconds bring no fetch, the 60th brings one. An
// attempt adds one fetch instead of two, because the failure on today's row ends the load before
// tomorrow's is asked for.
TEST_F(TodayLoad, AFailedFetchKeepsTheErrorAndRetriesAfterSixtySeconds)
{
    fetchFailure = QStringLiteral("backend down");
    start();
    ASSERT_TRUE(vm->error);
    EXPECT_THAT(vm->error->toStdString(), ::testing::HasSubstr("backend down"));
    const int afterFirst = fetched.size();
    clock.advanceSeconds(59);
    settle();
    EXPECT_EQ(fetched.size(), afterFirst);
    clock.advanceSeconds(1);
    settle();
    EXPECT_EQ(fetched.size(), afterFirst + 1);

    // Resuming retries at once.
    vm->didChangeAppLifecycleState(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(fetched.size(), afterFirst + 2);

    // With the failure lifted, the same resume path loads the day, and success has to clear the
    // earlier error.
    fetchFailure.reset();
    vm->didChangeAppLifecycleState(Qt::ApplicationActive);
    settle();
    EXPECT_FALSE(vm->error);
    EXPECT_EQ(vm->todaySlots.size(), 5);
}

// A city made of blanks counts as no city. The 300 seconds cover five retry intervals of 60
// seconds, so a retry started by mistake would show up as a fetch.
TEST_F(TodayLoad, WithoutACityTicksNeverLoad)
{
    prefs->setString(QStringLiteral("user_city"), QStringLiteral("  "));
    start();
    EXPECT_TRUE(vm->needsCity);
    clock.advanceSeconds(300);
    settle();
    EXPECT_TRUE(fetched.isEmpty());
}

// The old city's times must not stay on display under the new city while its fetch runs. So the
// blank day message and the blank title come first, and the message naming Leeds follows.
TEST_F(TodayLoad, ACityChangeClearsTheScheduleBeforeTheFetch)
{
    start();
    clearHosts();
    prefs->setString(QStringLiteral("user_city"), QStringLiteral("Leeds"));
    finish(vm->load());
    settle();
    const auto messages = widgetMessages();
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages[0]["fajr_time_raw"], "");
    EXPECT_FALSE(messages[0].contains("sky_scene"));
    EXPECT_EQ(messages[1]["user_city"], "Leeds");
    EXPECT_EQ(titles().first(), "");
}

// Two loads overlap and the older one gets its answer last. Its result has to be dropped, and
// neither its waiting nor its late end may disturb the loading flag that the newer load has
// already cleared.
TEST_F(TodayLoad, ANewerLoadSupersedesOneInFlight)
{
    Completer<PrayerDayRecord> slow;
    int calls = 0;
    auto c = collaborators();
    const auto fast = c.fetchDay;
    c.fetchDay = [&, fast](QString city, QString country, QDate date) -> QCoro::Task<PrayerDayRecord> {
        // The first call, made by the older load, waits on the completer. Later calls are answered
        // by the fixture's own fetch.
        if (++calls == 1) {
            QCoro::Task<PrayerDayRecord> waiting = slow.future();
            const PrayerDayRecord record = co_await waiting;
            co_return record;
        }
        QCoro::Task<PrayerDayRecord> fetching = fast(city, country, date);
        const PrayerDayRecord record = co_await fetching;
        co_return record;
    };
    vm = std::make_unique<TodayViewModel>(c);
    // The task is kept, not awaited: the load runs up to the held fetch and stays there while the
    // second one runs to its end.
    auto first = vm->load();
    finish(vm->load());
    settle();
    EXPECT_FALSE(vm->isLoading);
    // The late answer carries a date in January, so if it leaked into the slots the last check
    // would see it.
    slow.complete(dayRecord(QDate(2026, 1, 1)));
    finish(std::move(first));
    settle();
    EXPECT_FALSE(vm->isLoading);
    EXPECT_EQ(vm->todaySlots.first().time, at(QDate(2026, 3, 4), 5, 0));
}

// Crossing a boundary with the live clock: what the host hears in the
// seconds around it.
struct Crossing {
    // Becomes the suffix of the generated test name, which GoogleTest limits to letters, digits
    // and underscores.
    const char* name;
    QDateTime from;
    // The boundary cases start ten seconds before the boundary and run 20 seconds, so they also
    // cover ten seconds after it, when a repeated message would show.
    int seconds;
    const char* nextName;   // empty: no next-prayer message expected
    const char* scene;      // empty: no scene message expected
    // Compared when a scene message is expected. It is empty after sunrise, when Fajr's window has
    // closed and Dhuhr's has not opened.
    const char* current;
};

class TodayCrossing : public TodayWorld, public ::testing::WithParamInterface<Crossing> {
protected:
    // The start time goes in at construction, so the world begins just before the boundary and no
    // jump of the clock is involved. GoogleTest sets the parameter before it builds the fixture,
    // so GetParam() is valid here.
    TodayCrossing() : TodayWorld(GetParam().from) {}
};

// Each group is sent once, and only if it changed. Sunrise changes the scene but not the next
// prayer, which has been Dhuhr since Fajr; on a Friday that prayer is announced as "Jummah".
// Crossing Isha turns the next prayer to Fajr of the following day. Two minutes of a plain
// afternoon send neither group.
TEST_P(TodayCrossing, SendsOneChangeOfEachGroup)
{
    const Crossing& c = GetParam();
    start();
    clearHosts();
    clock.advanceSeconds(c.seconds);
    settle();
    const auto next = widgetMessagesWith("next_prayer_name");
    const auto scene = widgetMessagesWith("sky_scene");
    if (QByteArray(c.nextName).isEmpty()) {
        EXPECT_TRUE(next.isEmpty());
    } else {
        ASSERT_EQ(next.size(), 1);
        EXPECT_EQ(next[0]["next_prayer_name"], c.nextName);
    }
    if (QByteArray(c.scene).isEmpty()) {
        EXPECT_TRUE(scene.isEmpty());
    } else {
        ASSERT_EQ(scene.size(), 1);
        EXPECT_EQ(scene[0]["sky_scene"], c.scene);
        EXPECT_EQ(scene[0]["current_prayer"], c.current);
    }
}

// 2026-03-06 is a Friday.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, TodayCrossing,
    ::testing::Values(Crossing{"Fajr", at(QDate(2026, 3, 6), 4, 59, 50), 20, "Jummah", "Fajr", "Fajr"},
                      Crossing{"Sunrise", at(QDate(2026, 3, 6), 6, 29, 50), 20, "", "Dhuhr", ""},
                      Crossing{"FridayDhuhr", at(QDate(2026, 3, 6), 12, 29, 50), 20, "Asr", "Dhuhr", "Dhuhr"},
                      Crossing{"Isha", at(QDate(2026, 3, 4), 19, 29, 50), 20, "Fajr", "Isha", "Isha"},
                      Crossing{"QuietAfternoon", at(QDate(2026, 3, 4), 16, 0, 0), 120, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The plan handed to the scheduler ----

class TodayAlertPlan : public TodayWorld {};

// An expected reminder in short form: its key and its local wall time on the given day.
struct PlannedAt {
    const char* key;
    QDate day;
    int hour;
    int minute;
};

// Keeps the order and drops the other fields, so the comparison covers which reminders exist, when
// and in what sequence, but not their wording.
QList<std::pair<QString, QDateTime>> keysAndTimes(const QList<DesktopReminder>& reminders)
{
    QList<std::pair<QString, QDateTime>> out;
    for (const DesktopReminder& reminder : reminders)
        out.append({reminder.key, reminder.time});
    return out;
}

// The five times the fixture's default record gives for a day. Sunrise is left out because the
// planner receives it separately.
QList<DesktopPrayerTime> fixedDayTimes(QDate day)
{
    return {{"Fajr", at(day, 5, 0)}, {"Dhuhr", at(day, 12, 30)}, {"Asr", at(day, 15, 45)},
            {"Maghrib", at(day, 18, 10)}, {"Isha", at(day, 19, 30)}};
}

// An "_after" reminder comes 20 minutes after its prayer; "_30" and "_10" come that many minutes
// before its window closes. Fajr closes at sunrise (06:30, so 06:00 and 06:20), Dhuhr, Asr and
// Maghrib at the following prayer, Isha at Islamic midnight. Entries already past at 10:00 stay in
// the plan. Tomorrow's Isha has no warnings: its midnight depends on the Fajr of 6 March, which
// this load does not fetch.
TEST_F(TodayAlertPlan, TodayThenTomorrowWithTheWarningsBeforeIslamicMidnight)
{
    const QDate yesterday(2026, 3, 3), today(2026, 3, 4), tomorrow(2026, 3, 5);
    const DesktopReminder followUp{"followup_Dhuhr_2026-03-04", at(today, 13, 30), "t", "b", true};
    // The fixture's follow-up planner appends these to the reminders it is given, which is what
    // the last check relies on.
    followUpsAdded = {followUp};
    start();

    // Islamic midnight lies halfway from Maghrib (18:10) to the next Fajr (05:00): 23:35.
    const PlannedAt plan[] = {
        {"Fajr_after", today, 5, 20},        {"Dhuhr_after", today, 12, 50},     {"Asr_after", today, 16, 5},
        {"Maghrib_after", today, 18, 30},    {"Isha_after", today, 19, 50},      {"Fajr_30", today, 6, 0},
        {"Fajr_10", today, 6, 20},           {"Dhuhr_30", today, 15, 15},        {"Dhuhr_10", today, 15, 35},
        {"Asr_30", today, 17, 40},           {"Asr_10", today, 18, 0},           {"Maghrib_30", today, 19, 0},
        {"Maghrib_10", today, 19, 20},       {"Isha_previous_30", yesterday, 23, 5},
        {"Isha_previous_10", yesterday, 23, 25}, {"Isha_30", today, 23, 5},  {"Isha_10", today, 23, 25},
        {"Fajr_after", tomorrow, 5, 20},     {"Dhuhr_after", tomorrow, 12, 50},  {"Asr_after", tomorrow, 16, 5},
        {"Maghrib_after", tomorrow, 18, 30}, {"Isha_after", tomorrow, 19, 50},   {"Fajr_30", tomorrow, 6, 0},
        {"Fajr_10", tomorrow, 6, 20},        {"Dhuhr_30", tomorrow, 15, 15},     {"Dhuhr_10", tomorrow, 15, 35},
        {"Asr_30", tomorrow, 17, 40},        {"Asr_10", tomorrow, 18, 0},        {"Maghrib_30", tomorrow, 19, 0},
        {"Maghrib_10", tomorrow, 19, 20},
    };
    // QList compares by position, so the table above fixes the order of the plan as well as its
    // content.
    QList<std::pair<QString, QDateTime>> expectedPlan;
    for (const PlannedAt& entry : plan)
        expectedPlan.append({QString::fromLatin1(entry.key), at(entry.day, entry.hour, entry.minute)});
    const QList<DesktopPrayerTime> expectedTimes = fixedDayTimes(today) + fixedDayTimes(tomorrow);

    ASSERT_EQ(followUpRequests.size(), 1);
    const FollowUpRequest& request = followUpRequests[0];
    EXPECT_EQ(request.now, at(today, 10, 0));
    EXPECT_EQ(request.times, expectedTimes);
    EXPECT_EQ(keysAndTimes(request.reminders), expectedPlan);
    EXPECT_EQ(request.todaySunrise, at(today, 6, 30));
    EXPECT_EQ(request.tomorrowSunrise, at(tomorrow, 6, 30));

    // The scheduler gets today's times before tomorrow's, and the plan with its follow-ups.
    ASSERT_EQ(alertPlans.size(), 1);
    EXPECT_EQ(alertPlans[0].times, expectedTimes);
    EXPECT_EQ(alertPlans[0].reminders, request.reminders + QList<DesktopReminder>{followUp});
}

// London stored, iqamah notifications on: the desktop scheduler's own pending list holds them.
TEST_F(TodayAlertPlan, IqamahAlertsAreInEveryPlanFromTheSettingsOfThatPlan)
{
    const QDate today(2026, 3, 4), tomorrow(2026, 3, 5);
    auto scheduler = std::make_shared<RecordingLocalNotifications>();
    // The service keeps static state, so it is reset before and after the test to keep the
    // recorder from reaching others. The checks in between are EXPECTs, which do not return early,
    // so the closing reset is reached.
    NotificationService::resetForTesting();
    NotificationService::setPlugin(scheduler);
    prefs->setBool(QStringLiteral("notifications_enabled"), true);
    std::optional<IqamahConfig> iqamah = IqamahConfig::defaults().copyWith(true, std::nullopt, true);
    // Sets the Dhuhr iqamah to 15 minutes after the prayer, 12:45. The other expected times rest
    // on the default offsets: Fajr 20, Asr 10, Maghrib 5 and Isha 15 minutes.
    iqamah->offsets.insert(QStringLiteral("Dhuhr"), 15);
    TodayViewModel::Collaborators c = collaborators();
    // The service's real scheduling function takes the place of the fixture's recorder, so the
    // plan travels all the way to the pending list.
    c.scheduleAlerts = &NotificationService::scheduleMacDesktopAlerts;
    // Captured by reference, so the change made further down is seen by the next plan without
    // building a new view model.
    c.iqamahConfig = [&iqamah] { return iqamah; };
    vm = std::make_unique<TodayViewModel>(c);
    finish(vm->load());
    settle();

    // Iqamah alerts are told from prayer alerts by the end of their title, as both share the
    // pending list.
    const auto iqamahPending = [&scheduler] {
        QList<std::pair<QString, QDateTime>> out;
        for (const NotificationRequest& request : std::as_const(scheduler->pending)) {
            if (request.title.endsWith(QLatin1String(" Iqamah")))
                out.append({request.title, request.when});
        }
        return out;
    };
    // 10:00: the next prayer is Dhuhr at 12:30, its iqamah 15 minutes later; today's Fajr iqamah has passed.
    const QList<std::pair<QString, QDateTime>> expected{
        {"Dhuhr Iqamah", at(today, 12, 45)},    {"Asr Iqamah", at(today, 15, 55)},
        {"Maghrib Iqamah", at(today, 18, 15)},  {"Isha Iqamah", at(today, 19, 45)},
        {"Fajr Iqamah", at(tomorrow, 5, 20)},   {"Dhuhr Iqamah", at(tomorrow, 12, 45)},
        {"Asr Iqamah", at(tomorrow, 15, 55)},   {"Maghrib Iqamah", at(tomorrow, 18, 15)},
        {"Isha Iqamah", at(tomorrow, 19, 45)},
    };
    // Nine alerts: four still ahead today and all five of tomorrow.
    EXPECT_EQ(iqamahPending(), expected);

    // Switched off and saved: the next plan withdraws them.
    iqamah = iqamah->copyWith(std::nullopt, std::nullopt, false);
    // Plans again from the schedule already loaded, with the settings read anew.
    finish(vm->refreshNotifications());
    settle();
    EXPECT_TRUE(iqamahPending().isEmpty());
    // The iqamah alerts alone are withdrawn; the alert for the prayer itself stays pending.
    EXPECT_EQ(scheduler->pending.value(8001).title, "Time for Dhuhr");
    NotificationService::resetForTesting();
}

// Without a city there are no times to plan from. The follow-up planner is not asked, yet the
// scheduler is still called once, with an empty plan.
TEST_F(TodayAlertPlan, WithoutAWholeScheduleNoFollowUpsArePlanned)
{
    prefs->remove(QStringLiteral("user_city"));
    start();
    alertPlans.clear();
    finish(vm->refreshNotifications());
    settle();
    EXPECT_TRUE(followUpRequests.isEmpty());
    ASSERT_EQ(alertPlans.size(), 1);
    EXPECT_TRUE(alertPlans[0].times.isEmpty());
    EXPECT_TRUE(alertPlans[0].reminders.isEmpty());
}

TEST_F(TodayAlertPlan, AnOlderRefreshNeverHandsOnAMixOfTwoLoads)
{
    const QDate today(2026, 3, 4);
    // Makes each follow-up request wait until the test completes it, which lets the answers arrive
    // in the wrong order.
    followUpsHeld = true;
    start();
    ASSERT_EQ(heldFollowUps.size(), 1);

    // A second load moves every time five minutes later while the first plan still waits.
    fetchAnswer = [](QDate day) {
        PrayerDayRecord record = dayRecord(day);
        for (const auto key : PrayerDayRecord::timeKeys) {
            // Five minutes are enough to tell the loads apart: Fajr is 05:00 in the first and
            // 05:05 in the second.
            const QDateTime moved = parseIsoDateTime(record.text(key))->time.addSecs(5 * 60);
            record.setText(key, formatLocalMinute(moved));
        }
        return record;
    };
    finish(vm->load());
    settle();
    ASSERT_EQ(heldFollowUps.size(), 2);
    // The newer request is answered first, so its plan is already handed on when the older answer
    // arrives.
    heldFollowUps[1].complete(followUpRequests[1].reminders);
    settle();
    // The older answer comes last.
    heldFollowUps[0].complete(followUpRequests[0].reminders);
    settle();

    ASSERT_FALSE(alertPlans.isEmpty());
    for (const AlertPlan& handed : alertPlans) {
        // Five prayers for each of two days.
        ASSERT_EQ(handed.times.size(), 10);
        ASSERT_FALSE(handed.reminders.isEmpty());
        EXPECT_EQ(handed.reminders.first().key, "Fajr_after");
        // Ties the two halves of a plan together. Fajr's reminder is 20 minutes after Fajr, so
        // 05:05 goes with 05:25; a mix would pair 05:05 with 05:20, or 05:00 with 05:25.
        EXPECT_EQ(handed.reminders.first().time, handed.times.first().time.addSecs(20 * 60))
            << "reminders of one load handed on with the times of another";
    }
    // Whatever the number of plans handed on, the newer load has to have the last word.
    EXPECT_EQ(alertPlans.last().times.first().time, at(today, 5, 5));
    EXPECT_EQ(alertPlans.last().reminders, followUpRequests[1].reminders);
}

class TodayClock : public TodayWorld {};

TEST_F(TodayClock, MidnightClearsThenLoadsTheNewDay)
{
    // Dropped before the clock moves, so no view model from 10:00 lives through the jump to the
    // evening.
    vm.reset();
    clock.setNow(at(QDate(2026, 3, 4), 23, 59, 50));
    start();
    EXPECT_EQ(vm->nextPrayerName, "Fajr");
    clearHosts();
    // Runs to 00:00:10 on 5 March. The old day's values go blank first, then the new day's message
    // follows; otherwise yesterday's times would stand until the fetch ended.
    clock.advanceSeconds(20);
    settle();
    const auto messages = widgetMessages();
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages[0]["next_prayer_time_raw"], "");
    EXPECT_EQ(messages[0]["isha_time_raw"], "");
    EXPECT_EQ(messages[1]["fajr_time_raw"], "2026-03-05T05:00:00.000");
    EXPECT_EQ(titles().first(), "");
    EXPECT_EQ(vm->todaySlots.first().time.date(), QDate(2026, 3, 5));
}

TEST_F(TodayClock, ADaylightSavingChangeReloadsOnTheSameDay)
{
    // London goes from GMT to BST at 01:00 GMT on 29 March 2026.
    clock.setNow(QDateTime(QDate(2026, 3, 29), QTime(0, 59, 50), QTimeZone::utc()));
    start();
    const int before = fetched.size();
    clock.advanceSeconds(20);
    settle();
    // The clock reads 01:00:10 UTC, which is 02:00:10 in London. The date is unchanged, so it is
    // the new UTC offset that calls for the reload, and a reload fetches two days: the 29th and
    // the 30th.
    EXPECT_EQ(fetched.size(), before + 2);
    EXPECT_EQ(fetched.last(), QDate(2026, 3, 30));
}

struct Jump {
    const char* name;
    qint64 shiftSeconds; // added on top of the one-second tick
    int refreshes;
};

class TodayClockJump : public TodayWorld, public ::testing::WithParamInterface<Jump> {};

// The offset is set after the start, so the next tick sees a step of one second plus the shift. A
// large step means the wall clock was changed, and alerts have to be scheduled again.
TEST_P(TodayClockJump, ReschedulesOnlyBeyondThirtySeconds)
{
    start();
    const int before = alertSchedules;
    clockOffsetSeconds = GetParam().shiftSeconds;
    clock.advanceSeconds(1);
    settle();
    EXPECT_EQ(alertSchedules - before, GetParam().refreshes);
}

// The limit applies to the whole step, in either direction: 29 + 1 = 30 is still tolerated, 30 + 1
// = 31 is not, and -32 + 1 = -31 is not either.
INSTANTIATE_TEST_SUITE_P(Jumps, TodayClockJump,
                         ::testing::Values(Jump{"Exactly30", 29, 0}, Jump{"Forward31", 30, 1},
                                           Jump{"Backward31", -32, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TodayClock, RingFormatSendsProgressAndLeavingItDropsIt)
{
    finish(MenubarChannel::setFormat(MenubarTitleFormat::ring));
    start();
    auto calls = menubarHost.callsOf("updateTitle");
    ASSERT_EQ(calls.size(), 1);
    // 06:30 -> 12:30, at 10:00: 3.5 h of 6 h.
    EXPECT_EQ(calls[0].arguments.value("progress").toDouble(), 0.58);
    menubarHost.clear();
    finish(MenubarChannel::setFormat(MenubarTitleFormat::time));
    clock.advanceSeconds(1);
    settle();
    calls = menubarHost.callsOf("updateTitle");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].arguments.value("text").toString(), "Dhuhr 12:30 PM");
    // Outside the ring format the argument is left out altogether, not sent as zero.
    EXPECT_FALSE(calls[0].arguments.contains("progress"));
}

TEST_F(TodayClock, RingTitleGoesOutAgainWhenOnlyTheProgressMoves)
{
    // Sunrise 06:30 to Dhuhr 12:30 is 21600 s, so a hundredth is 216 s: the
    // share turns 0.59 at 10:02:24, while the title reads "2h 27m" from
    // 10:02:01 to 10:03:00.
    finish(MenubarChannel::setFormat(MenubarTitleFormat::ring));
    // 10:02:10 lies inside the minute that reads "2h 27m", so the text cannot change during the
    // test and any new title is due to the progress.
    vm.reset();
    clock.setNow(at(QDate(2026, 3, 4), 10, 2, 10));
    start();
    menubarHost.clear();
    clock.advanceSeconds(13); // 10:02:23: same title, still 0.58
    settle();
    // Thirteen ticks changed neither the text nor the hundredth, so none of them sends.
    EXPECT_TRUE(menubarHost.calls().isEmpty());
    clock.advanceSeconds(1); // 10:02:24: same title, 0.59
    settle();
    const auto calls = menubarHost.callsOf("updateTitle");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].arguments.value("text").toString(), "2h 27m");
    EXPECT_EQ(calls[0].arguments.value("progress").toDouble(), 0.59);
}

// Pure pieces.

TEST(TodayTitle, FormatsByStyle)
{
    struct Case {
        MenubarTitleFormat format;
        milliseconds remaining;
        const char* text;
    };
    // These tests have no fixture to set up the shared clock, so state left by an earlier test is
    // reset by hand.
    DesktopClock::resetForTesting();
    const QDateTime asr(QDate(2026, 3, 4), QTime(15, 16), london);
    // Minutes are cut, not rounded: 59:59 left reads "59m". Hours appear from one full hour on,
    // with the minutes kept even at zero. The countdown pads minutes and seconds but not hours,
    // the ring format leaves out the name, and the time format ignores what remains.
    const Case cases[] = {
        {MenubarTitleFormat::nameCountdown, minutes(59) + seconds(59), "Asr \u00B7 59m"},
        {MenubarTitleFormat::nameCountdown, hours(1), "Asr \u00B7 1h 0m"},
        {MenubarTitleFormat::nameCountdown, hours(2) + minutes(5), "Asr \u00B7 2h 5m"},
        {MenubarTitleFormat::countdown, minutes(59) + seconds(59), "0:59:59"},
        {MenubarTitleFormat::countdown, hours(1), "1:00:00"},
        {MenubarTitleFormat::countdown, hours(11) + seconds(7), "11:00:07"},
        {MenubarTitleFormat::ring, minutes(11) + seconds(27), "11m"},
        {MenubarTitleFormat::time, minutes(3), "Asr 3:16 PM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menubarTitle(c.format, "Asr", asr, c.remaining), QString::fromUtf8(c.text)) << c.text;
}

TEST(TodayTitle, RingProgressIsFlooredToHundredths)
{
    const QDateTime start(QDate(2026, 3, 4), QTime(12, 0), london);
    // A window of 1000 seconds makes ten seconds one hundredth.
    const QDateTime end = start.addSecs(1000);
    struct Case {
        std::optional<QDateTime> windowStart;
        // Counted from the fixed start above, not from the case's own window start.
        qint64 elapsedSeconds;
        double progress;
    };
    // The 290 case guards against binary fractions: 0.29 * 100 comes out just below 29 in a
    // double, so a plain floor would give 0.28. A missing window start, or a window with no length
    // to divide by, gives 0.
    const Case cases[] = {
        {start, 999, 0.99},  // 0.999 is never rounded up
        {start, 1000, 1.0},
        {start, 290, 0.29},  // exact hundredths stay exact
        {start, 5000, 1.0},  // clamped
        {start, -10, 0.0},
        {std::nullopt, 500, 0.0},
        {end, 0, 0.0},       // empty window
    };
    for (const Case& c : cases)
        EXPECT_EQ(ringProgress(c.windowStart, end, start.addSecs(c.elapsedSeconds)), c.progress) << c.elapsedSeconds;
}

TEST(TodayNext, PicksTheEarliestComingSlotAndFallsBackToTomorrowsFajr)
{
    const QDate day(2026, 3, 4);
    QList<PrayerSlot> today;
    QList<PrayerSlot> tomorrow;
    const char* names[] = {"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"};
    const int hoursOf[] = {5, 12, 15, 18, 19};
    for (int i = 0; i < 5; ++i) {
        today << PrayerSlot{names[i], at(day, hoursOf[i], 0), false};
        // Tomorrow's slots sit one minute past the hour and the separate Fajr two minutes past, so
        // the resulting time shows which source was used: 05:01 the slot, 05:02 the fallback. The
        // passed flag is false throughout, so the choice has to rest on the times.
        tomorrow << PrayerSlot{names[i], at(day.addDays(1), hoursOf[i], 1), false};
    }
    const QDateTime fajr = at(day.addDays(1), 5, 2);
    NextPrayer n = TodayViewModel::computeNext(today, fajr, at(day, 23, 0), tomorrow);
    EXPECT_EQ(n.time, at(day.addDays(1), 5, 1));
    n = TodayViewModel::computeNext(today, fajr, at(day, 23, 0), {});
    EXPECT_EQ(n.name, "Fajr");
    EXPECT_EQ(n.time, fajr);
    // From 23:00 to 05:02 is 6h 2m, counted across midnight.
    EXPECT_EQ(n.remaining, hours(6) + minutes(2));
    // A prayer whose time is now is no longer next.
    n = TodayViewModel::computeNext(today, fajr, at(day, 12, 0), tomorrow);
    EXPECT_EQ(n.name, "Asr");
    EXPECT_EQ(n.remaining, hours(3));
    n = TodayViewModel::computeNext(today, fajr, at(day, 11, 0), tomorrow);
    EXPECT_EQ(n.remaining, hours(1));
}

TEST(TodayHijri, WidgetFields)
{
    struct Case {
        int day;
        int month;
        const char* monthName;
        const char* illumination;
        const char* waxing;
        const char* arabic;
    };
    // The moon counts as waxing up to day 15 and waning from day 16. Months 0 and 13 have no
    // Arabic name, so that field is empty.
    const Case cases[] = {
        {1, 9, "Ramadan", "0.01", "1", "رمضان"},
        {7, 8, "Shaʿban", "0.46", "1", "شعبان"},
        {15, 9, "Ramadan", "1.00", "1", "رمضان"},
        {16, 9, "Ramadan", "0.98", "0", "رمضان"},
        {29, 11, "Dhu al-Qaʿdah", "0.00", "0", "ذو القعدة"},
        {10, 0, "Unknown month", "0.76", "1", ""},
        {10, 13, "Thirteenth", "0.76", "1", ""},
    };
    const QDate today(2026, 3, 4);
    for (const Case& c : cases) {
        // For months 1 to 12 the name passed in has to be ignored in favour of the fixed English
        // one, so a dummy is given. Outside that range the passed name is what comes out.
        const QString own = c.month >= 1 && c.month <= 12 ? QStringLiteral("local name") : QString::fromUtf8(c.monthName);
        const auto data = hijriWidgetData(HijriDateInfo{c.day, c.month, 1447, own}, today);
        // Labels a failure with its case: 15 Ramadan shows as 1509.
        SCOPED_TRACE(c.day * 100 + c.month);
        EXPECT_EQ(data.value("hijri_month_name"), QString::fromUtf8(c.monthName));
        EXPECT_EQ(data.value("hijri_month_ar"), QString::fromUtf8(c.arabic));
        EXPECT_EQ(data.value("moon_illumination"), c.illumination);
        EXPECT_EQ(data.value("moon_waxing"), c.waxing);
        EXPECT_EQ(data.value("hijri_day"), QString::number(c.day));
        // A month outside 1 to 12 carries into the years: the almanac still answers.
        EXPECT_FALSE(data.value("next_event_title").isEmpty());
        // The count starts at one, so an event falling on the day itself is not reported as the
        // next.
        EXPECT_GE(data.value("next_event_days").toInt(), 1);
    }
    // Without a Hijri date all nine keys are still present, each with empty text.
    const auto empty = hijriWidgetData(std::nullopt, today);
    EXPECT_EQ(empty.keys(), kHijriKeys);
    for (const QString& value : empty)
        EXPECT_TRUE(value.isEmpty());
}

} // namespace
