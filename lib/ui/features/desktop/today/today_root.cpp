/*
 * Builds the app's window, starts loading the clock settings and the times, and shows the Today
 * page in it.
 */
#include "ui/features/desktop/today/today_root.h"

#include "engine/guarded_zone.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/today/today_screen.h"
#include "ui/features/desktop/view_models/today_view_model.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget* buildTodayRoot()
{
    auto* window = new QWidget();
    window->setObjectName(QStringLiteral("velunorRoot"));
    window->setWindowTitle(QStringLiteral("Velunor"));
    window->resize(1100, 760);
    // TodayScreen reads its palette while it is being constructed, so the theme is provided before
    // that.
    ThemeProvider::provide(window, new DesktopThemeProvider(window));
    auto* viewModel = new TodayViewModel({}, window);
    detached(DesktopClock::load(), QStringLiteral("DesktopClock::load"));
    // Started first, so the page opens in its loading state.
    detached(viewModel->load(), QStringLiteral("TodayViewModel::load"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TodayScreen(viewModel, window));
    // Shown last: the screen holds back its view while hidden, and its show event builds it from
    // the newest snapshot.
    window->show();
    return window;
}
