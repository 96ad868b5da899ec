#include "platform/notifications/local_notification_scheduler.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QCoro/QCoroTask>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QTimeZone london("Europe/London");

// Records what would reach the desktop.
class RecordingPresenter final : public NotificationPresenter {
public:
    QCoro::Task<bool> isAvailable() override { co_return available; }
    QCoro::Task<> present(NotificationRequest request, QList<NotificationAction> actions) override
    {
        presented.append({request, actions});
        co_return;
    }
    QCoro::Task<> withdraw(int id) override
    {
        withdrawn.append(id);
        co_return;
    }
    void click(int id, const QString& action) { actionInvoked(id, action); }
    void close(int id) { closed(id); }

    bool available = true;
    QList<QPair<NotificationRequest, QList<NotificationAction>>> presented;
    QList<int> withdrawn;
};

// Every call of the scheduler finishes without waiting; this drives it.
template <typename T>
T now(QCoro::Task<T> task)
{
    std::optional<T> out;
    [](QCoro::Task<T> t, std::optional<T>& o) -> QCoro::Task<> {
        T value = co_await t;
        o.emplace(std::move(value));
    }(std::move(task), out);
    EXPECT_TRUE(out.has_value());
    return std::move(*out);
}

void now(QCoro::Task<> task)
{
    std::exception_ptr error;
    [](QCoro::Task<> t, std::exception_ptr& e) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (...) {
            e = std::current_exception();
        }
    }(std::move(task), error);
    if (error)
        std::rethrow_exception(error);
}

NotificationRequest request(int id, const QDateTime& when, const QString& title = QStringLiteral("t"))
{
    NotificationRequest r;
    r.id = id;
    r.title = title;
    r.body = QStringLiteral("body");
    r.when = when;
    return r;
}

class Scheduler : public ::testing::Test {
protected:
    std::unique_ptr<LocalNotificationScheduler> open()
    {
        return std::make_unique<LocalNotificationScheduler>(presenter, dir.file("pending.json"));
    }
    TempDir dir;
    // Saturday 24 October 2026, the evening before London's clocks go back.
    FakeClock clock{QDateTime(QDate(2026, 10, 24), QTime(22, 0), london), london};
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
};

TEST_F(Scheduler, FiresAtTheInstantAcrossTheClockChange)
{
    auto scheduler = open();
    // 01:30 happens twice tonight; the request names the first (BST) one.
    const QDateTime firstHalfPastOne = QDateTime(QDate(2026, 10, 24), QTime(22, 0), london).addSecs(12600);
    now(scheduler->zonedSchedule(request(8000, firstHalfPastOne)));
    clock.advanceMs(12600 * 1000 - 1);
    EXPECT_TRUE(presenter->presented.isEmpty());
    clock.advanceMs(1);
    ASSERT_EQ(presenter->presented.size(), 1);
    EXPECT_EQ(presenter->presented[0].first.id, 8000);
    EXPECT_TRUE(now(scheduler->pendingNotificationRequests()).isEmpty());
}

TEST_F(Scheduler, PendingNotificationsSurviveARestart)
{
    const QDateTime start = AppClock::now();
    {
        auto scheduler = open();
        now(scheduler->zonedSchedule(request(8001, start.addSecs(600), "kept")));
        now(scheduler->zonedSchedule(request(8002, start.addSecs(60), "passes while closed")));
        now(scheduler->zonedSchedule(request(8003, start.addSecs(900), "cancelled")));
        now(scheduler->cancel(8003));
    }
    clock.setNow(start.addSecs(120)); // the app was closed for two minutes
    EXPECT_TRUE(presenter->presented.isEmpty());
    auto scheduler = open();
    const auto pending = now(scheduler->pendingNotificationRequests());
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].title, "kept");
    clock.advanceSeconds(480);
    ASSERT_EQ(presenter->presented.size(), 1);
    EXPECT_EQ(presenter->presented[0].first.title, "kept");
    EXPECT_EQ(presenter->presented[0].first.when.timeZone(), london);
}

TEST_F(Scheduler, AnUnreadableStoreStartsEmpty)
{
    QFile file(dir.file("pending.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"pending\":[{\"id\":\"x\"},{\"id\":5,\"atMs\":\"nope\"}");
    file.close();
    auto scheduler = open();
    EXPECT_TRUE(now(scheduler->pendingNotificationRequests()).isEmpty());
    now(scheduler->zonedSchedule(request(1, AppClock::now().addSecs(5))));
    EXPECT_EQ(now(scheduler->pendingNotificationRequests()).size(), 1);
}

TEST_F(Scheduler, RefusesTimesThatAreNotInTheFuture)
{
    auto scheduler = open();
    EXPECT_THROW(now(scheduler->zonedSchedule(request(1, AppClock::now()))), NotificationError);
    EXPECT_THROW(now(scheduler->zonedSchedule(request(1, QDateTime()))), NotificationError);
    EXPECT_TRUE(now(scheduler->pendingNotificationRequests()).isEmpty());
}

TEST_F(Scheduler, ASecondScheduleUnderAnIdReplacesTheFirst)
{
    auto scheduler = open();
    now(scheduler->zonedSchedule(request(7, AppClock::now().addSecs(60), "old")));
    now(scheduler->zonedSchedule(request(7, AppClock::now().addSecs(120), "new")));
    clock.advanceSeconds(200);
    ASSERT_EQ(presenter->presented.size(), 1);
    EXPECT_EQ(presenter->presented[0].first.title, "new");
}

TEST_F(Scheduler, ActionsComeFromTheCategoryAndResponsesCarryThePayload)
{
    auto scheduler = open();
    QList<NotificationResponse> responses;
    const NotificationAction prayed{"followup_prayed", "I've prayed"};
    now(scheduler->initialize({{"follow_up_category", {prayed}}},
                              [&](const NotificationResponse& r) { responses.append(r); }));
    auto r = request(20260131, AppClock::now().addSecs(60));
    r.categoryId = "follow_up_category";
    r.payload = "followup:Asr:2026-01-31";
    now(scheduler->zonedSchedule(r));
    clock.advanceSeconds(60);
    ASSERT_EQ(presenter->presented.size(), 1);
    EXPECT_EQ(presenter->presented[0].second, QList<NotificationAction>{prayed});

    presenter->click(20260131, "followup_prayed");
    presenter->click(20260131, "");
    presenter->click(99, "followup_prayed"); // not ours
    EXPECT_EQ(responses, (QList<NotificationResponse>{{20260131, "followup_prayed", "followup:Asr:2026-01-31"},
                                                      {20260131, "", "followup:Asr:2026-01-31"}}));
    presenter->close(20260131);
    presenter->click(20260131, "followup_prayed");
    EXPECT_EQ(responses.size(), 2) << "a closed notification answers no more";
}

TEST_F(Scheduler, CancelWithdrawsWhatIsOnScreen)
{
    auto scheduler = open();
    now(scheduler->show(request(8099, QDateTime())));
    now(scheduler->zonedSchedule(request(8000, AppClock::now().addSecs(60))));
    now(scheduler->cancel(8099));
    now(scheduler->cancel(8099));
    EXPECT_EQ(presenter->withdrawn, QList<int>{8099});
    now(scheduler->cancelAll());
    clock.advanceSeconds(60);
    EXPECT_EQ(presenter->presented.size(), 1) << "only the immediate one";
    EXPECT_EQ(now(scheduler->requestPermissions(true, true, true)), true);
    presenter->available = false;
    EXPECT_EQ(now(scheduler->requestPermissions(true, true, true)), false);
}

TEST_F(Scheduler, SilentAndHiddenRequestsAreNotPresented)
{
    auto scheduler = open();
    auto r = request(1, AppClock::now().addSecs(1));
    r.presentAlert = false;
    r.playSound = false;
    now(scheduler->zonedSchedule(r));
    clock.advanceSeconds(1);
    EXPECT_TRUE(presenter->presented.isEmpty());
}

} // namespace
