#include "app/service_locator.h"
#include "data/repositories/achievement_adapters.h"
#include "data/repositories/prayer_streak_adapter.h"
#include "data/repositories/streak_repository.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Fresh stores with `completeDays` complete days before today, and the services a mark reaches.
class StreakBenchWorld {
public:
    explicit StreakBenchWorld(int completeDays)
        : prefs(dir.filePath(QStringLiteral("p.sqlite")))
        , boxes(dir.filePath(QStringLiteral("b.sqlite")))
    {
        Preferences::setInstanceForTesting(&prefs);
        prefs.setBool(QString::fromLatin1(StreakRepository::ishaRepairDoneKey), true);
        boxes.registerAdapter(std::make_shared<PrayerStreakAdapter>());
        boxes.registerAdapter(std::make_shared<ColorAdapter>());
        boxes.registerAdapter(std::make_shared<IconDataAdapter>());
        boxes.registerAdapter(std::make_shared<AchievementAdapter>());
        for (const char* name : {"prayer_data", "achievements", "activity_tracker", "prayer_history", "achievement_notifications"})
            boxes.openBox(QString::fromLatin1(name));
        BoxStore::setInstanceForTesting(&boxes);
        WidgetUpdateService::resetForTesting();
        QVariantMap complete;
        for (const char* prayer : PrayerNames::daily)
            complete.insert(QString::fromLatin1(prayer), true);
        const QDate today = AppClock::today();
        for (int k = 1; k <= completeDays; ++k)
            boxes.box(QStringLiteral("prayer_history")).put(dayKey(today.addDays(-k)), complete);
        // The app's own registry, once per process; its services read the stores installed above.
        static const bool registered = [] {
            registerDependencies();
            return true;
        }();
        (void)registered;
    }
    ~StreakBenchWorld()
    {
        BoxStore::setInstanceForTesting(nullptr);
        Preferences::setInstanceForTesting(nullptr);
    }

    QTemporaryDir dir;
    Preferences prefs;
    BoxStore boxes;
};

// Runs a task to its end on the event loop.
void runToEnd(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    auto driver = [](QCoro::Task<> inner, bool* finished, QEventLoop* waiting) -> QCoro::Task<> {
        co_await inner;
        *finished = true;
        waiting->quit();
    }(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

// One mark of a prayer that is not marked yet: history, record, counters, the recount and its check.
void BM_MarkPrayer(benchmark::State& state)
{
    StreakBenchWorld world(int(state.range(0)));
    const std::shared_ptr<StreakRepository> streaks = sl.get<StreakRepository>();
    runToEnd(streaks->markPrayerCompleted(QStringLiteral("Fajr")));
    for (auto _ : state) {
        runToEnd(streaks->markPrayerCompleted(QStringLiteral("Dhuhr")));
        state.PauseTiming();
        runToEnd(streaks->unmarkPrayerCompleted(QStringLiteral("Dhuhr")));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MarkPrayer)->Arg(30)->Arg(401)->Unit(benchmark::kMillisecond);

// One achievement check, as a counter step or a Quran read asks for it.
void BM_AchievementCheck(benchmark::State& state)
{
    StreakBenchWorld world(30);
    const std::shared_ptr<StreakRepository> streaks = sl.get<StreakRepository>();
    runToEnd(streaks->markPrayerCompleted(QStringLiteral("Fajr")));
    PrayerStreak record;
    runToEnd([&]() -> QCoro::Task<> {
        auto reading = streaks->getPrayerStreak();
        record = co_await reading;
    }());
    for (auto _ : state)
        runToEnd(streaks->checkAchievementsPublic(record));
}
BENCHMARK(BM_AchievementCheck)->Unit(benchmark::kMillisecond);

}  // namespace
