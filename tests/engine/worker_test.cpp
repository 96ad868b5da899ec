/*
 * Sends functions with their arguments through runOnWorker, waits for each task with settle, and
 * checks the thread the function ran on, its value or the exception it threw.
 */
#include "engine/worker.h"

#include "settle.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

struct Place {
    QString city;
    double latitude;
};

Place nearestOf(QList<Place> places, double latitude)
{
    // An empty list gives a default-constructed Place, and the strict comparison keeps the earlier
    // place on a tie. For 7.3 Kandy is 0.01 away and Colombo 0.37.
    Place best = places.value(0);
    for (const Place& p : places) {
        if (std::abs(p.latitude - latitude) < std::abs(best.latitude - latitude))
            best = p;
    }
    return best;
}

TEST(Worker, RunsOffTheUiThreadAndReturnsItsValue)
{
    const QList<Place> places{{"Colombo", 6.93}, {"Kandy", 7.29}, {"Jaffna", 9.66}};
    const auto result = settle(runOnWorker(&nearestOf, places, 7.3));
    ASSERT_TRUE(result.value);
    EXPECT_EQ(result.value->city, "Kandy");

    const auto thread = settle(runOnWorker([] { return reinterpret_cast<quintptr>(QThread::currentThread()); }));
    ASSERT_TRUE(thread.value);
    EXPECT_NE(*thread.value, reinterpret_cast<quintptr>(QThread::currentThread()));
}

TEST(Worker, ExceptionsReachTheAwaitingCoroutine)
{
    const auto result = settle(runOnWorker([](int code) -> int { throw std::out_of_range("no city " + std::to_string(code)); }, 42));
    ASSERT_TRUE(result.done);
    const auto* error = result.errorAs<std::out_of_range>();
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "no city 42");

    const auto voidResult = settle(runOnWorker([] {}));
    // For a void task settle stores a std::monostate, so a set value means the function returned
    // without throwing.
    EXPECT_TRUE(voidResult.value);
}

} // namespace
