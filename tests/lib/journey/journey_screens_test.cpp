#include "engine/navigator.h"
#include "ui/features/journey/views/cycle_management_screen.h"

#include "lib/journey/journey_test_support.h"
#include "support/screenshot.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace journeytest;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), london);

void shoot(Navigator& navigator, const QString& name, const Look& look)
{
    settlePage();
    EXPECT_GT(QFileInfo(saveScreenshot(&navigator, name + QStringLiteral("_") + QString::fromLatin1(look.label))).size(), 0);
}

} // namespace

TEST(JourneyScreens, RestPeriods)
{
    for (const Look& look : kLightAndDarkLooks) {
        {
            JourneyWorld world(kNow);
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, QSize(420, 900));
            navigator.push(Route::page(new CycleManagementScreen, {"CycleManagementScreen", {}}));
            shoot(navigator, "rest_periods_empty", look);
        }
        {
            JourneyWorld world(kNow);
            world.addRestDays(QDate(2026, 3, 8), QDate(2026, 3, 13));
            world.addRestDays(QDate(2026, 2, 10), QDate(2026, 2, 15));
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, QSize(420, 1250));
            auto* screen = new CycleManagementScreen;
            navigator.push(Route::page(screen, {"CycleManagementScreen", {}}));
            settlePage();
            shoot(navigator, "rest_periods_active", look);
            auto adjusting = screen->_adjustCurrentCycle();
            settlePage();
            shoot(navigator, "rest_periods_adjust", look);
            navigator.pop(0);
            settlePage();
        }
        {
            JourneyWorld world(kNow);
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, QSize(420, 1100));
            auto* screen = new CycleManagementScreen;
            navigator.push(Route::page(screen, {"CycleManagementScreen", {}}));
            settlePage();
            screen->tapDay(QDate(2026, 3, 14));
            screen->tapDay(QDate(2026, 3, 29));
            shoot(navigator, "rest_periods_range_16", look);
        }
    }
}
