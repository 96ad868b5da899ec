#include "bench_clock.h"

#include "data/services/mac_azan_service.h"
#include "engine/app_clock.h"
#include "engine/method_call_recorder.h"
#include "platform/preferences/preferences.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "ui/features/desktop/view_models/today_view_model.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// One clock tick of the Today view model with a loaded schedule, as it runs
// every second for the life of the app. Time is moved by the view model's own
// clock function, so no timers are involved.

namespace {

PrayerDayRecord dayRecord(QDate day)
{
    const std::string d = day.toString(Qt::ISODate).toStdString();
    return PrayerDayRecord::fromJson({{"fajr", d + "T05:00"}, {"sunrise", d + "T06:30"}, {"dhuhr", d + "T12:30"},
                                      {"asr", d + "T15:45"}, {"maghrib", d + "T18:10"}, {"isha", d + "T19:30"}});
}

struct TickWorld {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    MethodCallRecorder menubar{QString::fromLatin1(MenubarChannel::channelName)};
    MethodCallRecorder widgets{QStringLiteral("com.quillmark.velunor/widget_data")};
    QDateTime now;
    std::unique_ptr<TodayViewModel> vm;

    explicit TickWorld(MenubarTitleFormat format, QDateTime start) : now(std::move(start))
    {
        prefs = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.sqlite")));
        Preferences::setInstanceForTesting(prefs.get());
        prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
        prefs->setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
        MacAzanService::instance().setChannelCall([](QString) -> QCoro::Task<> { co_return; });
        QCoro::waitFor(MenubarChannel::setFormat(format));
        TodayViewModel::Collaborators c;
        c.now = [this] { return now; };
        c.fetchDay = [](QString, QString, QDate date) -> QCoro::Task<PrayerDayRecord> { co_return dayRecord(date); };
        c.hijriText = [](QDateTime, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        c.hijriInfo = [](QDateTime, QString) -> QCoro::Task<std::optional<HijriDateInfo>> { co_return std::nullopt; };
        c.scheduleAlerts = [](QList<DesktopPrayerTime>, QList<DesktopReminder>) -> QCoro::Task<> { co_return; };
        vm = std::make_unique<TodayViewModel>(c);
        QCoro::waitFor(vm->load());
        drain();
    }
    ~TickWorld()
    {
        vm->dispose();
        drain();
        vm.reset();
        MacAzanService::instance().resetForTesting();
        Preferences::setInstanceForTesting(nullptr);
    }
    void drain()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        menubar.clear();
        widgets.clear();
    }
};

// Nothing changed: the same second ticked again (the title in name-and-countdown
// form changes once a minute, so this is the common tick).
void BM_TickNothingChanged(benchmark::State& state)
{
    TickWorld world(MenubarTitleFormat::nameCountdown, QDateTime(QDate(2026, 3, 4), QTime(10, 0, 30), london));
    for (auto _ : state)
        world.vm->tickForTesting();
    world.drain();
    state.counters["messages"] = double(world.menubar.calls().size() + world.widgets.calls().size());
}
BENCHMARK(BM_TickNothingChanged);

// Something changed: the countdown form's title changes every second, so each
// tick sends one title message (its delivery is included).
void BM_TickTitleChanged(benchmark::State& state)
{
    TickWorld world(MenubarTitleFormat::countdown, QDateTime(QDate(2026, 3, 4), QTime(10, 0, 30), london));
    qint64 sent = 0;
    for (auto _ : state) {
        world.now = world.now.addSecs(1);
        world.vm->tickForTesting();
        QCoreApplication::processEvents();
        state.PauseTiming();
        sent += world.menubar.calls().size();
        world.menubar.clear();
        // Stay inside the morning window: back to the start after an hour.
        if (world.now.time() > QTime(11, 0))
            world.now = QDateTime(QDate(2026, 3, 4), QTime(10, 0, 30), london);
        state.ResumeTiming();
    }
    state.counters["titles_per_tick"] = benchmark::Counter(double(sent) / double(state.iterations()));
}
BENCHMARK(BM_TickTitleChanged);

// The widest tick: a prayer time passes, so the title, the next-prayer pair and
// the scene triple all go out.
void BM_TickAcrossPrayerTime(benchmark::State& state)
{
    const QDateTime before(QDate(2026, 3, 4), QTime(15, 44, 59), london);
    TickWorld world(MenubarTitleFormat::nameCountdown, before);
    for (auto _ : state) {
        state.PauseTiming();
        world.now = before;
        world.vm->tickForTesting();
        QCoreApplication::processEvents();
        world.now = before.addSecs(1);
        state.ResumeTiming();
        world.vm->tickForTesting();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TickAcrossPrayerTime);

} // namespace
