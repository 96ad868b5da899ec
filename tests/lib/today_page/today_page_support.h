#pragma once

#include "data/services/mac_azan_service.h"
#include "lib/today/today_test_support.h"
#include "domain/models/prayer_day_record.h"
#include "engine/completer.h"
#include "engine/method_call_recorder.h"
#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/shared_names.h"
#include "support/temp_dir.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "ui/features/desktop/today/today_screen.h"
#include "ui/features/desktop/today/today_widgets.h"
#include "ui/features/desktop/view_models/today_view_model.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace todaypage {

// The view model tests' helpers: the London zone, settling the event loop,
// running a task to its end and the fixed prayer day.
using todaytest::at;
using todaytest::dayRecord;
using todaytest::finish;
using todaytest::london;
using todaytest::settle;

// Wednesday 4 March 2026 and the Friday after it.
using testnames::wednesday;
inline const QDate friday(2026, 3, 6);

// A view model loaded through its own load with fake collaborators, a fake
// clock, a theme provider, and recorders answering both host channels.
class TodayPageWorld : public todaytest::TodayStores {
public:
    TodayPageWorld() : clock(at(wednesday, 10, 0), london)
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
        theme = std::make_unique<DesktopThemeProvider>();
        QCoreApplication::sendPostedEvents(theme.get());
    }
    ~TodayPageWorld()
    {
        screen.reset();
        if (vm)
            vm->dispose();
        settle();
        vm.reset();
    }

    TodayViewModel::Collaborators collaborators()
    {
        TodayViewModel::Collaborators c;
        c.now = [] { return AppClock::now(); };
        c.fetchDay = [this](QString city, QString, QDate date) -> QCoro::Task<PrayerDayRecord> {
            if (gate) {
                QCoro::Task<> wait = gate->future();
                co_await std::move(wait);
            }
            if (fetchFailure)
                throw std::runtime_error("offline");
            co_return dayRecord(date, city);
        };
        c.hijriText = [](QDateTime, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        c.hijriInfo = [this](QDateTime, QString) -> QCoro::Task<std::optional<HijriDateInfo>> { co_return hijri; };
        c.scheduleAlerts = [](QList<DesktopPrayerTime>, QList<DesktopReminder>) -> QCoro::Task<> { co_return; };
        return c;
    }

    // Moves the clock to `time` and loads the schedule there.
    TodayViewModel& loadAt(const QDateTime& time)
    {
        clock.setNow(time);
        vm = std::make_unique<TodayViewModel>(collaborators());
        finish(vm->load());
        settle();
        return *vm;
    }

    void useTheme(const char* id, ThemeMode mode)
    {
        theme->setColorTheme(AppThemes::getThemeById(QString::fromLatin1(id)));
        theme->setThemeMode(mode);
    }

    // Painted for real only when `painted`; otherwise laid out without a window.
    TodayScreen& show(QSize size = QSize(1000, 800), bool painted = false)
    {
        screen.reset();
        host = std::make_unique<QWidget>();
        ThemeProvider::provide(host.get(), theme.get());
        host->setAttribute(Qt::WA_DontShowOnScreen, !painted);
        host->resize(size);
        screen.reset(new TodayScreen(vm.get(), host.get()));
        screen->setGeometry(QRect(QPoint(0, 0), size));
        host->show();
        settle();
        return *screen;
    }

    void setUse24(bool value)
    {
        finish(DesktopClock::set(value));
        settle();
    }

    FakeClock clock;
    MethodCallRecorder menubarHost{QString::fromLatin1(MenubarChannel::channelName)};
    MethodCallRecorder widgetHost{QStringLiteral("com.quillmark.velunor/widget_data")};
    std::unique_ptr<DesktopThemeProvider> theme;
    std::optional<HijriDateInfo> hijri = HijriDateInfo{15, 9, 1447, QStringLiteral("Ramadan")};
    bool fetchFailure = false;
    // While set, every fetch waits for it.
    std::optional<Completer<void>> gate;
    std::unique_ptr<TodayViewModel> vm;
    std::unique_ptr<QWidget> host;
    // Declared last: goes before the view model it observes.
    std::unique_ptr<TodayScreen> screen;
};

} // namespace todaypage
