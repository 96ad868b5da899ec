/*
 * Plans desktop alerts through NotificationService and the real scheduler, then moves a fake clock
 * and looks at what a recording presenter was asked to show. The tests run for three starting days
 * in London: two before a clock change and a Thursday before Jummah. The service is static, so
 * each test gives it a new scheduler with its own pending file and resets it at the end. The clock
 * must move forward through the plan, since reaching a due time is what makes an alert appear.
 */
#include "data/services/notification_service.h"
#include "lib/notifications/desktop_alert_day.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/notifications/local_notification_scheduler.h"
#include "utils/prayer_utils.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

// The desktop alerts through the real scheduler: what reaches the screen, and when.
namespace {


class ScreenPresenter final : public NotificationPresenter {
public:
    QCoro::Task<bool> isAvailable() override { co_return true; }
    QCoro::Task<> present(NotificationRequest request, QList<NotificationAction>) override
    {
        // Stamps the request with the fake clock's time at delivery, so a test can compare it with
        // the planned time.
        shown.append({request, AppClock::now()});
        co_return;
    }
    // Does nothing, so an alert once shown stays in the list whatever is withdrawn later.
    QCoro::Task<> withdraw(int) override { co_return; }

    struct Shown {
        NotificationRequest request;
        QDateTime at;
    };
    QList<Shown> shown;
};

struct Day {
    const char* label;
    QDate today; // the morning of this day, 00:30 local time
};

class AlertDelivery : public ::testing::TestWithParam<Day> {
protected:
    void SetUp() override
    {
        NotificationService::resetForTesting();
        // The pending file lies in this test's own temporary folder, so no plan carries over from
        // another test.
        NotificationService::setPlugin(
            std::make_shared<LocalNotificationScheduler>(presenter, dir.file("pending.json")));
        // Without this switch the service schedules nothing at all.
        prefs->setBool("notifications_enabled", true);
    }
    void TearDown() override { NotificationService::resetForTesting(); }

    // Positions 0 to 4 are today and 5 to 9 tomorrow; the ids 8000 to 8009 follow this order.
    QList<DesktopPrayerTime> twoDays() const { return dayOf(GetParam().today) + dayOf(GetParam().today.addDays(1)); }
    void schedule(const QList<DesktopPrayerTime>& prayers, const QList<DesktopReminder>& reminders)
    {
        run(NotificationService::scheduleMacDesktopAlerts(prayers, reminders));
    }

    TempDir dir;
    ScopedPreferences prefs;
    // At 00:30 all ten prayers are still ahead, so none is skipped as past.
    FakeClock clock{at(GetParam().today, 0, 30), london};
    std::shared_ptr<ScreenPresenter> presenter = std::make_shared<ScreenPresenter>();
};

TEST_P(AlertDelivery, EachAlertFiresAtItsMinuteOnItsIdWithItsText)
{
    const auto prayers = twoDays();
    const QDateTime reminderAt = at(GetParam().today, 4, 30);
    schedule(prayers, {{"Fajr_30", reminderAt, "Upcoming: Sunrise in 30m", "Please pray Fajr before it becomes Qada!",
                        false}});

    // One millisecond early must show nothing and the exact time must show the alert, which pins
    // the moment from both sides.
    clock.setNow(reminderAt.addMSecs(-1));
    EXPECT_TRUE(presenter->shown.isEmpty());
    clock.setNow(reminderAt);
    ASSERT_EQ(presenter->shown.size(), 1);
    // Reminders are numbered after the prayers: ten prayers take 8000 to 8009, so the first
    // reminder gets 8010.
    EXPECT_EQ(presenter->shown[0].request.id, 8010);
    EXPECT_EQ(presenter->shown[0].request.title, "Upcoming: Sunrise in 30m");

    for (int i = 0; i < prayers.size(); ++i) {
        const auto& prayer = prayers[i];
        // Read before the clock moves, so the checks count what this prayer alone adds.
        const int before = presenter->shown.size();
        clock.setNow(prayer.time.addMSecs(-1));
        EXPECT_EQ(presenter->shown.size(), before) << prayer.name.toStdString() << " came early";
        clock.setNow(prayer.time);
        ASSERT_EQ(presenter->shown.size(), before + 1) << prayer.name.toStdString();
        const auto& shown = presenter->shown.last();
        EXPECT_EQ(shown.request.id, 8000 + i);
        // The display name depends on the date: Dhuhr on a Friday reads Jummah, which the Thursday
        // start reaches on its second day.
        const QString name = PrayerUtils::getPrayerDisplayName(prayer.name, prayer.time);
        EXPECT_EQ(shown.request.title, "Time for " + name);
        EXPECT_EQ(shown.request.body, "It is now time for " + name + " prayer");
        // Across a clock change this differs from adding 24 hours: Fajr at 05:00 on 28 March plus
        // 24 hours would be 06:00 summer time on the 29th.
        EXPECT_EQ(shown.at.toTimeZone(london).time(), prayer.time.time()) << "the wall-clock minute of the prayer";
    }
}

TEST_P(AlertDelivery, NothingFiresOnceSwitchedOff)
{
    schedule(twoDays(), {{"Dhuhr_after", at(GetParam().today, 12, 35), "Have you prayed Dhuhr?", "b", false},
                         {"followup_Asr", at(GetParam().today, 15, 45), "Asr follow-up", "b", true}});
    prefs->setBool("windows_alert_Asr", false);
    // The second plan replaces the first, so the two reminders it leaves out must vanish along
    // with both Asr alerts.
    schedule(twoDays(), {});
    // A single jump past both days makes everything still pending due.
    clock.setNow(at(GetParam().today.addDays(2), 0, 0));
    QStringList titles;
    for (const auto& shown : std::as_const(presenter->shown))
        titles << shown.request.title;
    EXPECT_FALSE(titles.contains("Time for Asr")) << "the Asr switch is off";
    EXPECT_FALSE(titles.contains("Have you prayed Dhuhr?")) << "left out of the newer plan";
    EXPECT_FALSE(titles.contains("Asr follow-up"));
    // Ten prayers less the Asr of both days.
    EXPECT_EQ(titles.size(), 8);

    presenter->shown.clear();
    clock.setNow(at(GetParam().today.addDays(2), 0, 30));
    schedule(dayOf(GetParam().today.addDays(2)), {});
    prefs->setBool("notifications_enabled", false);
    // The same day planned again with the master switch off: this run has to withdraw what the
    // line before last scheduled.
    schedule(dayOf(GetParam().today.addDays(2)), {});
    clock.setNow(at(GetParam().today.addDays(3), 0, 0));
    EXPECT_TRUE(presenter->shown.isEmpty()) << "alerts switched off never fire";
}

// The Saturdays before London's clocks go forward and back, and the Fridays
// a Thursday whose next day has Jummah.
INSTANTIATE_TEST_SUITE_P(Europe_London, AlertDelivery,
                         ::testing::Values(Day{"SpringForward", QDate(2026, 3, 28)},
                                           Day{"FallBack", QDate(2026, 10, 24)},
                                           Day{"ThursdayIntoFriday", QDate(2026, 4, 2)}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
