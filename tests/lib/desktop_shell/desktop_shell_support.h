#pragma once

#include "data/repositories/desktop_support_repository.h"
#include "engine/guarded_zone.h"
#include "lib/today_page/today_page_support.h"
#include "platform/url_launcher/url_launcher.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/desktop/services/desktop_window_events.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"
#include "utils/app_formatters.h"
#include "ui/features/desktop/views/desktop_app.h"
#include "ui/features/desktop/views/desktop_onboarding_screen.h"
#include "ui/features/desktop/views/desktop_root.h"
#include "ui/features/desktop/views/desktop_shell.h"

#include <QTest>

#include <memory>

// Readable strings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace desktopshell {

using todaypage::at;
using todaypage::finish;
using todaypage::settle;
using todaypage::wednesday;

// Settles and then deletes what was handed to deleteLater.
inline void drain()
{
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
}

// Place services that find nothing and store nothing: location refused, no
// city chosen, no place detected.
inline OnboardingServices stayingOnboardingServices(bool notificationsAllowed = true)
{
    OnboardingServices s;
    s.requestLocationPermission = []() -> QCoro::Task<bool> { co_return false; };
    s.requestNotificationPermission = [notificationsAllowed]() -> QCoro::Task<bool> { co_return notificationsAllowed; };
    s.chooseCity = [](QWidget*) -> QCoro::Task<bool> { co_return false; };
    s.checkForLocationChange = []() -> QCoro::Task<OnboardingServices::Change> { co_return OnboardingServices::Change(); };
    s.confirmDetectedLocation = [](QWidget*, OnboardingServices::Change) -> QCoro::Task<bool> { co_return false; };
    s.applyLocationChange = [](OnboardingServices::Change) -> QCoro::Task<> { co_return; };
    s.chooseMethodForDetectedLocation = [](QWidget*, OnboardingServices::Change) -> QCoro::Task<> { co_return; };
    return s;
}

// The Today page world (London, fake clock, both host channels recorded, a
// loaded view model) plus what the shell reaches: a support repository that
// counts `days` since install and asks a site nobody answers, a recording
// browser, and fresh window events.
class ShellWorld : public todaypage::TodayPageWorld {
public:
    ShellWorld()
        : support(QUrl(QStringLiteral("http://127.0.0.1:9")), [this]() -> QCoro::Task<int> { co_return days; })
    {
        DesktopSupportRepository::setInstanceForTesting(&support);
        UrlLauncher::setInstance(&browser);
        DesktopWindowEvents::resetForTesting();
        NativeAppearance::resetForTesting();
    }
    ~ShellWorld()
    {
        window.reset();
        settle();
        DesktopWindowEvents::resetForTesting();
        UrlLauncher::setInstance(nullptr);
        DesktopSupportRepository::setInstanceForTesting(nullptr);
        TextStyle::setTextScale(1.0);
    }

    // A window of `size` (laid out without being painted unless `painted`)
    // holding what `make` builds inside it.
    template <typename Make>
    auto host(Make make, QSize size = QSize(1200, 800), bool painted = false)
    {
        window = std::make_unique<QWidget>();
        ThemeProvider::provide(window.get(), theme.get());
        window->setAttribute(Qt::WA_DontShowOnScreen, !painted);
        window->resize(size);
        // The window's background, as the desktop app gives it.
        QPalette colours = window->palette();
        colours.setColor(QPalette::Window, DesktopPalette::of(window.get()).base);
        window->setPalette(colours);
        window->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = make(window.get());
        layout->addWidget(content);
        window->show();
        settle();
        return content;
    }

    DesktopShell* showShell(QSize size = QSize(1200, 800), bool painted = false)
    {
        if (!vm)
            loadAt(at(wednesday, 10, 0));
        return host([this](QWidget* parent) { return new DesktopShell(vm.get(), parent); }, size, painted);
    }

    int days = 0;
    DesktopSupportRepository support;
    RecordingUrlLauncher browser;
    std::unique_ptr<QWidget> window;
};

} // namespace desktopshell
