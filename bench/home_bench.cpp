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
#include <QTimeZone>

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

// A clock that stands where the benchmark puts it; its timers never fire, the
// benchmark ticks the view model itself.
class HomeStillClock final : public ClockSource {
public:
    qint64 nowMs() const override { return now.toMSecsSinceEpoch(); }
    QTimeZone zone() const override { return QTimeZone("Europe/London"); }
    quint64 startTimer(qint64, QObject*, std::function<void()>) override { return ++_ids; }
    void cancelTimer(quint64) override {}
    QDateTime now;

private:
    quint64 _ids = 0;
};

// Every widget paint of the application (how many, how many pixels) and every layout pass asked for.
class HomePaintMeter final : public QObject {
public:
    qint64 paints = 0;
    qint64 pixels = 0;
    qint64 layouts = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++layouts;
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

// One second of the shown home at 430 × 932 between Dhuhr and Asr: the clock
// moves a second, the view model ticks, and the window repaints what the tick
// dirtied (the offscreen window has a real backing store). Fixed iterations
// stay inside the window.
void BM_HomeTickWithRepaint(benchmark::State& state)
{
    HomeStillClock clock;
    clock.now = QDateTime(QDate(2026, 3, 4), QTime(13, 0, 0), QTimeZone("Europe/London"));
    AppClock::setSource(&clock);
    {
        HomeWorld world;
        HomeScreenV2 screen(warmStores());
        screen.resize(430, 932);
        screen.show();
        HomeWorld::drain();
        HomePaintMeter meter;
        qApp->installEventFilter(&meter);
        const int builds = screen.contentBuilds();
        for (auto _ : state) {
            clock.now = clock.now.addSecs(1);
            screen.viewModel()->tickForTesting();
            QCoreApplication::processEvents();
        }
        qApp->removeEventFilter(&meter);
        state.counters["rebuilds"] = double(screen.contentBuilds() - builds);
        state.counters["paints_per_tick"] = double(meter.paints) / double(state.iterations());
        state.counters["painted_px_per_tick"] = double(meter.pixels) / double(state.iterations());
        state.counters["layouts_per_tick"] = double(meter.layouts) / double(state.iterations());
    }
    AppClock::setSource(nullptr);
}
BENCHMARK(BM_HomeTickWithRepaint)->Iterations(2000)->Unit(benchmark::kMillisecond);

// For comparison: the whole window painted once, what the old measure took a tick to cost.
void BM_HomeFullRender(benchmark::State& state)
{
    HomeWorld world;
    HomeScreenV2 screen(warmStores());
    screen.resize(430, 932);
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.show();
    HomeWorld::drain();
    QImage target(430, 932, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        screen.render(&painter);
    }
}
BENCHMARK(BM_HomeFullRender)->Unit(benchmark::kMillisecond);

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
