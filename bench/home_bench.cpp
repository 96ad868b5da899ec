#include "engine/app_clock.h"
#include "platform/preferences/preferences.h"
#include "ui/features/desktop/widgets/sky_layer.h"
#include "ui/features/home/view_models/home_view_model.h"
#include "ui/features/home/views/home_screen_v2.h"
#include "ui/features/home/views/immersive_intro_dialog.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// The phone home: a load whose stores answer at once (nine days, 111 history
// reads, seven past days), one second of the home with its repaint, and the
// immersive sky band.

namespace {

PrayerDayRecord dayRecord(QDate day)
{
    const std::string d = day.toString(Qt::ISODate).toStdString();
    return PrayerDayRecord::fromJson({{"fajr", d + "T05:00"}, {"sunrise", d + "T06:30"}, {"dhuhr", d + "T12:30"},
                                      {"asr", d + "T15:45"}, {"maghrib", d + "T18:10"}, {"isha", d + "T19:30"}});
}

HomeViewModel::Collaborators warmStores()
{
    HomeViewModel::Collaborators c;
    c.fetchDay = [](QString, QString, QDate date) -> QCoro::Task<PrayerDayRecord> { co_return dayRecord(date); };
    c.getPrayerStreak = []() -> QCoro::Task<PrayerStreak> { co_return PrayerStreak(); };
    c.completionForDate = [](QDateTime date) -> QCoro::Task<QMap<QString, bool>> {
        QMap<QString, bool> marks;
        marks.insert(QStringLiteral("Fajr"), date.date().day() % 2 == 0);
        marks.insert(QStringLiteral("Maghrib"), true);
        co_return marks;
    };
    c.isCycleTrackingEnabled = []() -> QCoro::Task<bool> { co_return false; };
    c.hasHistoryRecord = [](const QString&) { return true; };
    c.console = [](const QString&) {};
    return c;
}

struct HomeWorld {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;

    HomeWorld()
    {
        prefs = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.sqlite")));
        Preferences::setInstanceForTesting(prefs.get());
        prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
        prefs->setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
        prefs->setBool(QString::fromLatin1(ImmersiveIntroNotice::seenKey), true);
    }
    ~HomeWorld() { Preferences::setInstanceForTesting(nullptr); }
    static void drain()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
};

void BM_HomeLoadWarm(benchmark::State& state)
{
    HomeWorld world;
    HomeViewModel vm(warmStores());
    for (auto _ : state) {
        QCoro::waitFor(vm.load());
        benchmark::DoNotOptimize(vm.days.size());
    }
    state.counters["days"] = double(vm.days.size());
    state.counters["past_days"] = double(vm.pastDays.size());
    vm.dispose();
}
BENCHMARK(BM_HomeLoadWarm)->Unit(benchmark::kMillisecond);

// One second of the shown home at 430 × 932: the tick, the label updates and the repaint.
void BM_HomeTickWithRepaint(benchmark::State& state)
{
    HomeWorld world;
    HomeScreenV2 screen(warmStores());
    screen.resize(430, 932);
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.show();
    HomeWorld::drain();
    QImage target(430, 932, QImage::Format_ARGB32_Premultiplied);
    const int builds = screen.contentBuilds();
    for (auto _ : state) {
        screen.viewModel()->tickForTesting();
        QPainter painter(&target);
        screen.render(&painter);
    }
    state.counters["rebuilds"] = double(screen.contentBuilds() - builds);
}
BENCHMARK(BM_HomeTickWithRepaint)->Unit(benchmark::kMillisecond);

void BM_HomeImmersiveSky(benchmark::State& state)
{
    QImage target(430, 460, QImage::Format_ARGB32_Premultiplied);
    const SkyScene scene = HomeSky::soften(HomeSky::lerp(HomeSky::sceneOf(HomeSkyState::maghrib),
                                                         HomeSky::sceneOf(HomeSkyState::isha), 0.5));
    for (auto _ : state) {
        QPainter painter(&target);
        SkyLayer::paintSky(painter, QSizeF(430, 460), scene);
    }
}
BENCHMARK(BM_HomeImmersiveSky)->Unit(benchmark::kMillisecond);

} // namespace
