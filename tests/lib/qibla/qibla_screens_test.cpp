/*
 * Drives the qibla page through its visible states in a light and a dark look, checks which view
 * is current and saves a screenshot of each state. Scripted position, permission, compass and
 * haptics doubles feed the page's view model, and the fake clock decides when readings count and
 * when the stored place steps in. The doubles belong to the fixture and outlive each navigator, so
 * a block that changes one must put it back before the next block or look runs.
 */
#include "engine/navigator.h"
#include "platform/compass/compass_sensors.h"
#include "platform/haptics/haptics.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "providers/theme_provider.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/qibla/views/qibla_screen.h"

#include "lib/location_doubles.h"
#include "lib/phone_navigator.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class QiblaScreens : public testing::Test {
protected:
    // Runs once before the suite's tests: fonts have to be registered before text is laid out, and
    // with motion off a screenshot shows a settled state, not a frame halfway through an
    // animation.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }

    // The page on a navigator above a first page, so that it has a back button.
    QiblaScreen* open(Navigator& navigator, const Look& look)
    {
        // The theme provider is kept in the fixture so that it outlives this call while the page
        // is on show; the next call replaces it.
        _theme = showPhoneNavigator(navigator, look, QSize(420, 860));
        auto* screen = new QiblaScreen(QiblaViewModel::Platform{position, permissions, sensors, haptics, {}});
        navigator.push(Route::page(screen, {"QiblaScreen", {}}));
        // Lets the queued permission and position steps run, so the caller finds the page in the
        // state its doubles lead to.
        QCoreApplication::processEvents();
        return screen;
    }

    void shoot(Navigator& navigator, const QString& name)
    {
        // Pending layout and repaint events are handled first, or the picture could show the
        // previous state.
        QCoreApplication::processEvents();
        // This proves that a picture was written, not that it looks right: nothing is compared
        // with a reference image.
        EXPECT_GT(QFileInfo(saveScreenshot(&navigator, name)).size(), 0);
    }

    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc())};
    std::shared_ptr<ScriptedPositionSource> position = std::make_shared<ScriptedPositionSource>();
    std::shared_ptr<ScriptedLocationPermissions> permissions = std::make_shared<ScriptedLocationPermissions>();
    std::shared_ptr<FakeCompassSensors> sensors = std::make_shared<FakeCompassSensors>();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::unique_ptr<ThemeProvider> _theme;
};

} // namespace

// Each block builds its own navigator and page, so no view state passes from one to the next; just
// the doubles and the clock carry over.
TEST_F(QiblaScreens, LoadingErrorTurningAlignedUprightAndWithoutCompass)
{
    for (const Look& look : kLightAndDarkLooks) {
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(look.label);
        {
            // A held position request stays unanswered, which keeps the page in its loading view
            // for as long as the test needs.
            position->hold = true;
            Navigator navigator;
            QiblaScreen* screen = open(navigator, look);
            EXPECT_EQ(screen->currentView(), screen->loadingView());
            shoot(navigator, QStringLiteral("qibla_loading") + suffix);
            position->hold = false;
        }
        {
            // Both the check and the answer to the request must be a refusal, since a grant at the
            // request would let the page carry on.
            permissions->checked = LocationPermissions::Permission::denied;
            permissions->requestAnswers = {LocationPermissions::Permission::denied};
            Navigator navigator;
            QiblaScreen* screen = open(navigator, look);
            ASSERT_EQ(screen->currentView(), screen->errorView());
            EXPECT_NE(screen->errorView()->findChild<QWidget*>(QStringLiteral("qiblaErrorCard")), nullptr);
            // No location settings to open on this desktop: no "Open Settings" that does nothing.
            EXPECT_TRUE(screen->errorView()->findChildren<AppButton*>().isEmpty());
            shoot(navigator, QStringLiteral("qibla_no_permission") + suffix);
            // Restored so that the blocks below, and this whole sequence in the second look, get
            // their location again.
            permissions->checked = LocationPermissions::Permission::whileInUse;
        }
        {
            Navigator navigator;
            QiblaScreen* screen = open(navigator, look);
            // Headings are set relative to the model's own bearing, so the angles hold whatever
            // position the double supplies.
            const double bearing = screen->viewModel()->qiblaBearing();
            sensors->sendHeading(bearing - 40); // the qibla 40° clockwise
            ASSERT_EQ(screen->currentView(), screen->readyView());
            EXPECT_FALSE(screen->viewModel()->wasAligned());
            shoot(navigator, QStringLiteral("qibla_turning") + suffix);
            // Readings closer than 100 ms to the last accepted one are dropped, so without this
            // step the page would stay at 40° off. The next heading leaves 2°, within the 5° that
            // count as aligned.
            clock.advanceMs(100);
            sensors->sendHeading(bearing - 2);
            EXPECT_TRUE(screen->viewModel()->wasAligned());
            shoot(navigator, QStringLiteral("qibla_aligned") + suffix);
            // The tilt is smoothed, so one upright reading is not enough: from flat it goes 90,
            // 63, 44.1, and just the second falls below 45.
            sensors->sendAcceleration(0, 9.81, 0);
            sensors->sendAcceleration(0, 9.81, 0);
            EXPECT_DOUBLE_EQ(screen->transitionValue(), 1);
            shoot(navigator, QStringLiteral("qibla_upright_aligned") + suffix);
            clock.advanceMs(100);
            // The offset is now -25°, so this picture shows a turn to the other side than the
            // first one.
            sensors->sendHeading(bearing + 25);
            shoot(navigator, QStringLiteral("qibla_upright_turning") + suffix);
            // Smoothing also slows the way back, so several flat readings are sent before the
            // upright view is expected to be gone.
            for (int i = 0; i < 4; ++i)
                sensors->sendAcceleration(0, 0, 9.81);
            EXPECT_DOUBLE_EQ(screen->transitionValue(), 0);
        }
        {
            // Without a compass the page is ready as soon as it has a position; no heading is sent
            // in this block.
            sensors->compassPresent = false;
            Navigator navigator;
            QiblaScreen* screen = open(navigator, look);
            ASSERT_EQ(screen->currentView(), screen->readyView());
            shoot(navigator, QStringLiteral("qibla_no_compass") + suffix);
            sensors->compassPresent = true;
        }
        {
            sensors->compassPresent = false;
            position->hold = true;
            Navigator navigator;
            // This repeats the steps of open() because the stored place has to be in the platform
            // before the screen is constructed from it.
            _theme = showPhoneNavigator(navigator, look, QSize(420, 860));
            QiblaViewModel::Platform platform{position, permissions, sensors, haptics, {}, {}, {}};
            platform.storedPlace = [] {
                QiblaViewModel::StoredPlace place;
                place.name = QStringLiteral("London");
                place.latitude = 51.5074;
                place.longitude = -0.1278;
                return std::optional(place);
            };
            auto* screen = new QiblaScreen(platform);
            navigator.push(Route::page(screen, {"QiblaScreen", {}}));
            QCoreApplication::processEvents();
            EXPECT_EQ(screen->currentView(), screen->loadingView());
            // The fake clock jumps over the whole waiting time, so the fallback appears at once
            // although the position request is still held.
            clock.advanceMs(QiblaViewModel::storedPlaceAfterMs);
            ASSERT_EQ(screen->currentView(), screen->readyView());
            EXPECT_EQ(screen->viewModel()->positionSourceText(), QStringLiteral("From London's position"));
            shoot(navigator, QStringLiteral("qibla_from_stored_place") + suffix);
            // Both flags go back to their defaults, since the second look starts again at the
            // loading block and later needs a compass.
            sensors->compassPresent = true;
            position->hold = false;
        }
    }
}
