/*
 * Checks that timers and tickers follow a fake clock, firing only when a test advances the time.
 */
#include "engine/app_clock.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

TEST(FakeClockTimers, FireInDueOrderAsTimePasses)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()));
    QStringList fired;
    AppClock::singleShot(2000, nullptr, [&] { fired << "b"; });
    AppClock::singleShot(1000, nullptr, [&] { fired << "a"; });
    const quint64 cancelled = AppClock::singleShot(1500, nullptr, [&] { fired << "x"; });
    AppClock::cancel(cancelled);
    // Stops one millisecond short of "b", due at 2000, while "a", due at 1000, has passed.
    clock.advanceMs(1999);
    EXPECT_EQ(fired, QStringList{"a"});
    clock.advanceMs(1);
    EXPECT_EQ(fired, (QStringList{"a", "b"}));
}

TEST(FakeClockTimers, TickerRepeatsAndDiesWithItsOwner)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()));
    int ticks = 0;
    {
        ClockTicker ticker(1000);
        QObject::connect(&ticker, &ClockTicker::tick, [&] { ++ticks; });
        ticker.start();
        clock.advanceSeconds(3);
        EXPECT_EQ(ticks, 3);
    }
    // The ticker left scope above, so three more seconds add no ticks and no timer stays pending.
    clock.advanceSeconds(3);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(clock.pendingTimers(), 0);
}
