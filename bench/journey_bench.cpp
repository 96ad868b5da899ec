/*
 * Times a load of the streak dashboard, and the same load followed by a drawing of its screen,
 * against stores in a temporary folder. JourneyStores sets its clock, preferences and boxes as the
 * process-wide ones and fills the registry, so it must exist before sources() is called and
 * outlive the model or screen that uses them. runToEnd turns the event loop until a load is over,
 * which lets each benchmark time asynchronous work as one plain call.
 */
#include "bench_clock.h"

#include "app/service_locator.h"
#include "data/repositories/cycle_local_storage.h"
#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/prayer_streak_adapter.h"
#include "data/repositories/streak_repository.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"
#include "ui/features/journey/view_models/streak_dashboard_view_model.h"
#include "ui/features/journey/views/streak_dashboard_screen.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The journey dashboard: one load over 30 days of stored history through the
// real stores, and the first paint of the page once its figures are in.

namespace {

class StillClock final : public ClockSource {
public:
    // The instant is fixed at 20:00 London time on 15 March 2026, so the marks and the days
    // counted back from today are the same in every run.
    qint64 nowMs() const override { return QDateTime(QDate(2026, 3, 15), QTime(20, 0), london).toMSecsSinceEpoch(); }
    QTimeZone zone() const override { return london; }
    // The callback is dropped, but each call still gets its own id, starting at 1.
    quint64 startTimer(qint64, QObject*, std::function<void()>) override { return ++_ids; }
    void cancelTimer(quint64) override {}

private:
    quint64 _ids = 0;
};

// Stores holding a month of marks: every prayer of every other day.
struct JourneyStores {
    JourneyStores()
    {
        // The clock goes in before the history is written, because the keys below are counted back
        // from AppClock::today().
        AppClock::setSource(&clock);
        Preferences::setInstanceForTesting(&prefs);
        boxes.registerAdapter(std::make_shared<PrayerStreakAdapter>());
        boxes.openBox(QString::fromLatin1(StreakRepository::boxName));
        Box& history = boxes.openBox(QString::fromLatin1(WidgetUpdateService::boxName));
        BoxStore::setInstanceForTesting(&boxes);
        WidgetUpdateService::resetForTesting();
        // The odd offsets 1, 3 up to 29 give 15 marked days, from 14 March back to 14 February;
        // today itself has no mark.
        for (int n = 1; n < 30; n += 2) {
            QVariantMap flags;
            for (const QString& prayer : PrayerNames::dailyList())
                flags.insert(prayer, true);
            history.put(AppClock::today().addDays(-n).toString(Qt::ISODate), flags);
        }
        sl.resetForTesting();
        sl.registerLazySingleton<CycleLocalStorage>([] { return std::make_shared<CycleLocalStorage>(); });
        sl.registerLazySingleton<CycleTrackingRepository>(
            [] { return std::make_shared<CycleTrackingRepository>(sl.get<CycleLocalStorage>()); });
        sl.registerLazySingleton<StreakRepository>([] { return std::make_shared<StreakRepository>(); });
        prefs.setString(QStringLiteral("user_gender"), QStringLiteral("female"));
        prefs.setBool(QStringLiteral("cycle_tracking_enabled"), true);
    }
    // The registry is emptied while the stores are still installed, and the global pointers are
    // cleared here because the members they point to are destroyed right after this body.
    ~JourneyStores()
    {
        sl.resetForTesting();
        BoxStore::setInstanceForTesting(nullptr);
        Preferences::setInstanceForTesting(nullptr);
        AppClock::setSource(nullptr);
    }

    // The registry's streak and rest-period stores; the dhikr and achievement
    // counts stand still (their stores are other pages').
    static JourneySources sources()
    {
        JourneySources sources = JourneySources::fromRegistry();
        sources.achievements = []() -> QCoro::Task<AchievementTally> { co_return AchievementTally{12, 54}; };
        sources.dhikrProgress = []() -> QCoro::Task<DailyDhikrProgress> { co_return DailyDhikrProgress{3, 10}; };
        return sources;
    }

    StillClock clock;
    // Declared before the two stores, since their initialisers take paths from it; destruction
    // runs in reverse, so the folder is removed after both are gone.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
    BoxStore boxes{dir.filePath(QStringLiteral("boxes.sqlite"))};
};

void runToEnd(QCoro::Task<> task)
{
    bool done = false;
    // The task and the flag's address are passed as parameters, not captured: parameters live in
    // the coroutine's frame, while the lambda itself is gone at the end of this statement. The
    // flag stays valid because the loop below does not leave before it is set.
    detached([](QCoro::Task<> inner, bool* flag) -> QCoro::Task<> {
        co_await inner;
        *flag = true;
    }(std::move(task), &done));
    while (!done)
        QCoreApplication::processEvents();
}

void BM_JourneyDashboardLoad(benchmark::State& state)
{
    JourneyStores stores;
    StreakDashboardViewModel model(JourneyStores::sources());
    for (auto _ : state)
        runToEnd(model.load());
    state.counters["fajr_marks"] = model.figures().countOf(QStringLiteral("Fajr"));
}
BENCHMARK(BM_JourneyDashboardLoad)->Unit(benchmark::kMillisecond);

void BM_JourneyDashboardFirstPaint(benchmark::State& state)
{
    JourneyStores stores;
    // The window, the screen and the load are made anew in each pass, so the figure covers all of
    // them and not the drawing alone.
    for (auto _ : state) {
        Navigator navigator;
        navigator.resize(420, 900);
        // Lets show() polish and lay out the widgets without putting a window on the screen.
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        navigator.show();
        auto* screen = new StreakDashboardScreen(JourneyStores::sources());
        navigator.push(Route::page(screen));
        runToEnd(screen->viewModel()->load());
        QImage frame(navigator.size(), QImage::Format_ARGB32_Premultiplied);
        navigator.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_JourneyDashboardFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
