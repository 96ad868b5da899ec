/*
 * Times one theme preview from the provider call to the finished pixels of both windows.
 * TwoWindows first puts a fixed clock, a throwaway preferences file and stubbed services in place,
 * then loads the view model, then builds the windows over it; its destructor takes them down from
 * the windows inwards. The phone's provider is built on the desktop's, so one previewTheme call
 * drives both.
 */
#include "bench_today.h"

#include "data/services/mac_azan_service.h"
#include "engine/app_clock.h"
#include "engine/method_call_recorder.h"
#include "platform/preferences/preferences.h"
#include "screens/phone_settings_screen.h"
#include "ui/core/theme/app_themes.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "ui/features/desktop/today/today_screen.h"
#include "ui/features/desktop/view_models/today_view_model.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// A tap in the theme gallery: the preview reaches the desktop window's Today and
// the phone window's Settings, and both are repainted. Aim: under 50 ms.

namespace {

// Each stub finishes at once with no user, false, an empty list or nullopt, so the settings page
// never waits on sign-in or a permission. The auth callback is dropped, so no later change
// repaints the page.
phone::SettingsScreen::Services inertSettings()
{
    phone::SettingsScreen::Services s;
    s.currentUser = [] { return std::optional<AuthUser>(); };
    s.onAuthStateChange = [](QObject*, std::function<void(const AuthState&)>) {};
    s.fetchFoundingMember = []() -> QCoro::Task<bool> { co_return false; };
    s.signIn = [](QWidget*) -> QCoro::Task<bool> { co_return false; };
    s.chooseCity = [](QWidget*) -> QCoro::Task<bool> { co_return false; };
    s.checkAll = []() -> QCoro::Task<std::vector<std::pair<QString, bool>>> { co_return std::vector<std::pair<QString, bool>>{}; };
    s.requestLocation = []() -> QCoro::Task<bool> { co_return false; };
    s.requestNotification = []() -> QCoro::Task<bool> { co_return false; };
    s.launchAtLogin = []() -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; };
    s.setLaunchAtLogin = [](bool) -> QCoro::Task<> { co_return; };
    s.placeChanged = [] {};
    return s;
}

// Member order matters: destruction runs upwards from the bottom, so windows and view model go
// before the themes, clock and preferences declared above them.
struct TwoWindows {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    MethodCallRecorder menubar{QString::fromLatin1(MenubarChannel::channelName)};
    MethodCallRecorder widgets{QStringLiteral("com.quillmark.velunor/widget_data")};
    StillClock clock;
    DesktopThemeProvider theme;
    std::unique_ptr<ThemeProvider> phoneTheme;
    std::unique_ptr<TodayViewModel> vm;
    std::unique_ptr<QWidget> desktop;
    std::unique_ptr<QWidget> phone;

    TwoWindows()
    {
        // Set and installed before load(), so the schedule is worked out for the same morning on
        // each run.
        clock.now = QDateTime(QDate(2026, 3, 4), QTime(7, 0), london);
        AppClock::setSource(&clock);
        prefs = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.sqlite")));
        Preferences::setInstanceForTesting(prefs.get());
        MacAzanService::instance().setChannelCall([](QString) -> QCoro::Task<> { co_return; });
        vm = std::make_unique<TodayViewModel>(benchTodayCollaborators());
        QCoro::waitFor(vm->load());

        desktop = std::make_unique<QWidget>();
        ThemeProvider::provide(desktop.get(), &theme);
        desktop->resize(1280, 800);
        (new TodayScreen(vm.get(), desktop.get()))->setGeometry(desktop->rect());
        desktop->show();

        phoneTheme = std::make_unique<ThemeProvider>(&theme, nullptr);
        phone = std::make_unique<QWidget>();
        ThemeProvider::provide(phone.get(), phoneTheme.get());
        phone->resize(420, 900);
        (new phone::SettingsScreen(inertSettings(), phone.get()))->setGeometry(phone->rect());
        phone->show();
        // Handling one event can post another, so several passes settle the first show before
        // timing starts.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    ~TwoWindows()
    {
        // The screens hold a raw pointer to the view model, so both windows go first. Events left
        // by dispose() then run while the view model still exists.
        phone.reset();
        desktop.reset();
        vm->dispose();
        QCoreApplication::processEvents();
        vm.reset();
        MacAzanService::instance().resetForTesting();
        Preferences::setInstanceForTesting(nullptr);
        AppClock::setSource(nullptr);
    }
};

void BM_ThemePreviewInBothWindows(benchmark::State& state)
{
    TwoWindows world;
    QImage desktopImage(world.desktop->size(), QImage::Format_ARGB32_Premultiplied);
    QImage phoneImage(world.phone->size(), QImage::Format_ARGB32_Premultiplied);
    const AppTheme& rose = AppThemes::getThemeById(QStringLiteral("rose_gold"));
    const AppTheme& ocean = AppThemes::getThemeById(QStringLiteral("ocean_blue"));
    bool flip = false;
    for (auto _ : state) {
        // Negated before use, so the passes go rose, ocean, rose: each one asks for a theme other
        // than the last.
        world.theme.previewTheme((flip = !flip) ? rose : ocean);
        QCoreApplication::processEvents();
        // render() paints the widget tree into the image directly, so the cost is counted even if
        // no paint event reaches the window.
        world.desktop->render(&desktopImage);
        world.phone->render(&phoneImage);
    }
}
BENCHMARK(BM_ThemePreviewInBothWindows)->Unit(benchmark::kMillisecond);

} // namespace
