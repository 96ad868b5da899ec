/*
 * Checks how the azan service turns prayer times into timers, and when a fired timer sends
 * "playAzan" over the channel. A test installs a clock, passes times to refresh(), moves the
 * clock, then reads pendingKeys() and the channel calls the fixture recorded. FakeClock is
 * advanced by seconds, while ManualClock keeps setting the time apart from firing, so late, early
 * and stale timers can be acted out. The service is a singleton, so the fixture resets it before
 * and after each test.
 */
#include "data/services/mac_azan_service.h"
#include "data/services/windows_prayer_notification_service.h"
#include "engine/method_exceptions.h"
#include "lib/notifications/desktop_alert_day.h"
#include "lib/notifications/notify_test_support.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A clock whose timers fire only when the test says so, at whatever time the
// test has set: a machine that slept through a timer fires it late.
class ManualClock final : public ClockSource {
public:
    explicit ManualClock(const QDateTime& start) : _nowMs(start.toMSecsSinceEpoch()) { AppClock::setSource(this); }
    ~ManualClock() override { AppClock::setSource(nullptr); }
    qint64 nowMs() const override { return _nowMs; }
    QTimeZone zone() const override { return london; }
    quint64 startTimer(qint64 delayMs, QObject*, std::function<void()> fire) override
    {
        // The due time is only recorded here; fireAll() does not compare it with the clock.
        _timers.emplace(++_nextId, std::make_pair(_nowMs + delayMs, std::move(fire)));
        return _nextId;
    }
    void cancelTimer(quint64 id) override { _timers.erase(id); }

    void setNow(const QDateTime& t) { _nowMs = t.toMSecsSinceEpoch(); }
    // Fires every timer now, whatever its due time.
    void fireAll()
    {
        // The map is emptied before the callbacks run, so one that starts or cancels a timer
        // cannot disturb this loop. A timer started meanwhile waits for the next fireAll().
        auto timers = std::exchange(_timers, {});
        for (auto& [id, timer] : timers)
            timer.second();
    }
    std::map<quint64, std::pair<qint64, std::function<void()>>> _timers;

private:
    qint64 _nowMs;
    quint64 _nextId = 0;
};

class AzanTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        azan.resetForTesting();
        azan.setChannelCall([this](QString method) -> QCoro::Task<> {
            // Noted before a failure is thrown, so a failing call still shows up in calls.
            calls << method;
            if (failure)
                std::rethrow_exception(failure);
            co_return;
        });
        prefs->setBool("notifications_enabled", true);
        WindowsPrayerNotificationService::instance().setSound(WindowsAlertSound::shortAzan);
    }
    void TearDown() override { azan.resetForTesting(); }

    MacAzanService& azan = MacAzanService::instance();
    ScopedPreferences prefs;
    QStringList calls;
    std::exception_ptr failure;
};

// At 12:00 Fajr is past, Asr is now and Maghrib is switched off, which leaves Dhuhr and Isha.
// Advancing 900 s reaches 12:15: Dhuhr plays once and its key goes, while Isha's stays.
TEST_F(AzanTimers, OneTimerPerComingPrayerThatIsSwitchedOn)
{
    const QDate friday(2026, 3, 27);
    FakeClock clock(at(friday, 12, 0), london);
    prefs->setBool("windows_alert_Maghrib", false);
    run(azan.refresh({{"Fajr", at(friday, 5, 0)}, {"Dhuhr", at(friday, 12, 15)}, {"Asr", at(friday, 12, 0)},
                      {"Maghrib", at(friday, 18, 20)}, {"Isha", at(friday, 19, 45)}}));
    // Friday's Dhuhr keeps its plain name; a time equal to now gets no timer.
    EXPECT_EQ(azan.pendingKeys(),
              (QStringList{"Dhuhr:2026-03-27T12:15:00.000", "Isha:2026-03-27T19:45:00.000"}));
    EXPECT_TRUE(calls.isEmpty());

    clock.advanceSeconds(15 * 60);
    EXPECT_EQ(calls, QStringList{"playAzan"});
    EXPECT_EQ(azan.pendingKeys(), QStringList{"Isha:2026-03-27T19:45:00.000"});
}

// The wall clock moves from 23:00 to 04:50, which reads as 5 h 50 min, but only 4 h 50 min (17400
// s) pass. A delay taken from the wall-clock readings would fire an hour late.
TEST_F(AzanTimers, KeysFollowLocalTimeAcrossTheClockChange)
{
    // Sunday 29 March 2026: London moves from GMT to BST at 01:00 GMT.
    const QDate sunday(2026, 3, 29);
    FakeClock clock(at(sunday.addDays(-1), 23, 0), london);
    run(azan.refresh({{"Fajr", at(sunday, 4, 50)}}));
    EXPECT_EQ(azan.pendingKeys(), QStringList{"Fajr:2026-03-29T04:50:00.000"});
    clock.advanceSeconds(4 * 3600 + 49 * 60); // 23:00 GMT + 4h49m = 03:49 GMT = 04:49 BST
    EXPECT_TRUE(calls.isEmpty());
    clock.advanceSeconds(60);
    EXPECT_EQ(calls, QStringList{"playAzan"});
}

TEST_F(AzanTimers, PlaysOnlyWithinTwoMinutesOfThePrayerTime)
{
    struct Case {
        qint64 offsetSecs;
        bool plays;
    };
    // Both ends of the window belong to it: 15:28:00 and 15:32:00 play, 15:27:59 and 15:32:01 do
    // not.
    const Case cases[] = {{-121, false}, {-120, true}, {0, true}, {120, true}, {121, false}, {3600, false}};
    const QDate day(2026, 10, 24);
    for (const auto& c : cases) {
        calls.clear();
        // A new clock for each case goes back to noon, so refresh() sees Asr as still to come.
        ManualClock clock(at(day, 12, 0));
        run(azan.refresh({{"Asr", at(day, 15, 30)}}));
        clock.setNow(at(day, 15, 30).addSecs(c.offsetSecs));
        clock.fireAll();
        EXPECT_EQ(calls == QStringList{"playAzan"}, c.plays) << "fired " << c.offsetSecs << " s from the prayer time";
        EXPECT_TRUE(azan.pendingKeys().isEmpty());
    }
}

TEST_F(AzanTimers, OtherSoundsOrAlertsOffSendStopOnEveryRefresh)
{
    const QDate day(2026, 10, 25);
    FakeClock clock(at(day, 6, 0), london);
    struct Case {
        WindowsAlertSound sound;
        bool enabled;
    };
    // Each row breaks just one condition for playing: the sound is not the short azan, or alerts
    // are off.
    const Case cases[] = {{WindowsAlertSound::system, true},
                          {WindowsAlertSound::silent, true},
                          {WindowsAlertSound::shortAzan, false}};
    for (const auto& c : cases) {
        calls.clear();
        WindowsPrayerNotificationService::instance().setSound(c.sound);
        prefs->setBool("notifications_enabled", c.enabled);
        run(azan.refresh({{"Dhuhr", at(day, 12, 0)}}));
        run(azan.refresh({{"Dhuhr", at(day, 12, 0)}}));
        EXPECT_EQ(calls, (QStringList{"stopAzan", "stopAzan"}));
        EXPECT_TRUE(azan.pendingKeys().isEmpty());
    }
}

TEST_F(AzanTimers, OnlyTheLatestRefreshOwnsTimers)
{
    const QDate day(2026, 10, 25);
    ManualClock clock(at(day, 6, 0));
    run(azan.refresh({{"Dhuhr", at(day, 12, 0)}}));
    // A timer of the first generation that was not cancelled still never plays.
    auto stale = clock._timers;
    run(azan.refresh({{"Asr", at(day, 15, 0)}}));
    EXPECT_EQ(azan.pendingKeys(), QStringList{"Asr:2026-10-25T15:00:00.000"});
    // Noon is the old Dhuhr time itself, so the two-minute window would let it play. Belonging to
    // a replaced refresh is what keeps it silent.
    clock.setNow(at(day, 12, 0));
    for (auto& [id, timer] : stale)
        timer.second();
    EXPECT_TRUE(calls.isEmpty());

    azan.cancelPending();
    EXPECT_TRUE(azan.pendingKeys().isEmpty());
    EXPECT_TRUE(clock._timers.empty());
}

// A missing plugin or a platform error ends inside play() and stop(), while a plain
// std::runtime_error reaches the caller.
TEST_F(AzanTimers, HostFailures)
{
    failure = std::make_exception_ptr(MissingPluginException());
    EXPECT_NO_THROW(run(azan.play()));
    failure = std::make_exception_ptr(PlatformException("AZAN_FAILED", "no sound"));
    EXPECT_NO_THROW(run(azan.stop())) << "a platform error is reported, not raised";
    failure = std::make_exception_ptr(std::runtime_error("broken"));
    EXPECT_THROW(run(azan.play()), std::runtime_error);
    EXPECT_EQ(calls, (QStringList{"playAzan", "stopAzan", "playAzan"}));
}

} // namespace
