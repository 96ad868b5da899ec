/*
 * Runs one widget sync over a streak record whose last day was fully prayed, and checks that the
 * rolled record reaches the streak box, the phone widget store and the widget preferences alike.
 * StreakWorld supplies the clock, box and preferences, and StreakWidgetStore captures what the
 * sync pushes out.
 */
#include "lib/streaks/streaks_test_support.h"

#include "data/services/prayer_widget_sync.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The phone widget store: keeps the last value saved under each key.
class StreakWidgetStore final : public HomeWidgetBridge {
public:
    QCoro::Task<> saveWidgetData(QString key, QVariant value) override
    {
        saved.insert(key, value);
        co_return;
    }
    QCoro::Task<QVariant> getWidgetData(QString key, QVariant defaultValue) override
    {
        co_return saved.value(key, defaultValue);
    }
    QCoro::Task<> updateWidget(QString) override { co_return; }
    QMap<QString, QVariant> saved;
};

} // namespace

TEST(StreakWidgetSync, PushesTheRegistrysStreakRecord)
{
    const QDate today(2026, 3, 6);
    streaktest::StreakWorld world(streaktest::londonAt(today, 9));
    PrayerWidgetSyncService::setCollaboratorsForTesting({});
    auto store = std::make_shared<StreakWidgetStore>();
    HomeWidgetBridge::setInstanceForTesting(store);

    // Yesterday complete: the push reads through the store, which rolls the record first.
    PrayerStreak yesterday = PrayerStreak::empty(streaktest::londonAt(today, 9));
    yesterday.currentStreak = 4;
    yesterday.longestStreak = 4;
    yesterday.lastPrayerDate = streaktest::londonAt(today.addDays(-1), 20);
    // With the flags set and the last prayer dated yesterday, the sync at 09:00 today counts that
    // day: current goes from 4 to 5, and longest follows because 5 beats 4.
    for (auto& flag : yesterday.todayPrayers)
        flag.second = true;
    world.storeStreak(yesterday);

    todaytest::finish(PrayerWidgetSyncService::syncToWidget());
    const std::optional<PrayerStreak> rolled = world.storedStreak();
    ASSERT_TRUE(rolled.has_value());
    EXPECT_EQ(rolled->currentStreak, 5);
    EXPECT_EQ(store->saved.value("current_streak"), QVariant(5));
    EXPECT_EQ(store->saved.value("longest_streak"), QVariant(5));
    EXPECT_EQ(store->saved.value("prayer_streak"), QVariant(5));
    // Compared with the record read back after the sync, so pushing the text of the record as
    // stored above would fail here.
    EXPECT_EQ(store->saved.value("streak_data"), QVariant(rolled->toJsonText()));
    // Yesterday's flags were true; the roll opens a new day, so they must not show as today's.
    EXPECT_EQ(store->saved.value("prayer_fajr_completed"), QVariant(false));
    EXPECT_EQ(world.prefs->getBool("prayer_Isha"), false);
    const QJsonObject data =
        QJsonDocument::fromJson(world.prefs->getString("prayer_widget_data", {}).toUtf8()).object();
    EXPECT_EQ(data.value("current_streak").toInt(), 5);
    EXPECT_EQ(data.value("streak_data").toString(), rolled->toJsonText());

    // Detaches this test's store, so that a later test does not push into it.
    HomeWidgetBridge::setInstanceForTesting(nullptr);
}
