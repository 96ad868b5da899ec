#include "bench_today.h"

#include "data/services/mac_azan_service.h"
#include "engine/app_clock.h"
#include "engine/method_call_recorder.h"
#include "platform/preferences/preferences.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "ui/features/desktop/today/today_screen.h"
#include "ui/features/desktop/view_models/today_view_model.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// One second of the Today page: the view model's tick, the page's update of
// what changed, and the repaint of that on an offscreen window.

namespace {

// Adds up the area of every paint.
class PaintMeter final : public QObject {
public:
    qint64 pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

struct PageWorld {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    MethodCallRecorder menubar{QString::fromLatin1(MenubarChannel::channelName)};
    MethodCallRecorder widgets{QStringLiteral("com.quillmark.velunor/widget_data")};
    StillClock clock;
    DesktopThemeProvider theme;
    std::unique_ptr<TodayViewModel> vm;
    std::unique_ptr<QWidget> window;
    PaintMeter meter;

    explicit PageWorld(QDateTime start)
    {
        clock.now = std::move(start);
        AppClock::setSource(&clock);
        prefs = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.sqlite")));
        Preferences::setInstanceForTesting(prefs.get());
        prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
        prefs->setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
        MacAzanService::instance().setChannelCall([](QString) -> QCoro::Task<> { co_return; });
        vm = std::make_unique<TodayViewModel>(benchTodayCollaborators());
        QCoro::waitFor(vm->load());

        window = std::make_unique<QWidget>();
        ThemeProvider::provide(window.get(), &theme);
        window->resize(1280, 800);
        auto* screen = new TodayScreen(vm.get(), window.get());
        screen->setGeometry(window->rect());
        window->show();
        drain();
        for (QWidget* widget : window->findChildren<QWidget*>())
            widget->installEventFilter(&meter);
        window->installEventFilter(&meter);
    }
    ~PageWorld()
    {
        window.reset();
        vm->dispose();
        drain();
        vm.reset();
        MacAzanService::instance().resetForTesting();
        Preferences::setInstanceForTesting(nullptr);
        AppClock::setSource(nullptr);
    }
    void drain()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        menubar.clear();
        widgets.clear();
    }
};

// A steady second in the morning: the countdown digits change, and once a
// minute the chips and the pill. Fixed iterations keep it inside one window.
void BM_TodayPageTick(benchmark::State& state)
{
    PageWorld world(QDateTime(QDate(2026, 3, 4), QTime(7, 0, 0), london));
    world.meter.pixels = 0;
    for (auto _ : state) {
        world.clock.now = world.clock.now.addSecs(1);
        world.vm->tickForTesting();
        QCoreApplication::processEvents();
    }
    state.counters["painted_px_per_tick"] = double(world.meter.pixels) / double(state.iterations());
}
BENCHMARK(BM_TodayPageTick)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// For comparison: painting the whole page once, what a page rebuilt on every
// tick would cost at the least.
void BM_TodayPageFullRender(benchmark::State& state)
{
    PageWorld world(QDateTime(QDate(2026, 3, 4), QTime(7, 0, 0), london));
    QImage image(world.window->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        world.window->render(&image);
}
BENCHMARK(BM_TodayPageFullRender)->Unit(benchmark::kMicrosecond);

// The page as start-up makes it: made before the view model's first load,
// shown after it, laid out for the first frame (the frame itself not painted).
void BM_TodayPageStartUp(benchmark::State& state)
{
    PageWorld world(QDateTime(QDate(2026, 3, 4), QTime(16, 0, 0), london));
    for (auto _ : state) {
        auto vm = std::make_unique<TodayViewModel>(benchTodayCollaborators());
        auto window = std::make_unique<QWidget>();
        ThemeProvider::provide(window.get(), &world.theme);
        window->resize(1280, 800);
        auto* screen = new TodayScreen(vm.get(), window.get());
        screen->setGeometry(window->rect());
        QCoro::waitFor(vm->load());
        window->show();
        QCoreApplication::sendPostedEvents();
        window.reset();
        vm->dispose();
        world.drain();
    }
}
BENCHMARK(BM_TodayPageStartUp)->Unit(benchmark::kMillisecond);

} // namespace
