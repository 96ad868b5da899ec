/*
 * Renders onboarding, splash, login and legal screens and saves them as images, with a few checks
 * on text and geometry along the way. Most tests push a screen on the fixture's navigator, bring
 * it to a chosen state by jumping pages, seeking an animation or answering through doubles, and
 * then call shoot(), which sizes the navigator, lets pending events run and saves the picture. One
 * test paints the sky straight into an image instead. The sky backdrop comes from a static
 * factory, so the fixture installs it before a test body runs and clears it afterwards.
 */
#include "lib/onboarding/journey_support.h"

#include "app/phone_shell_window.h"
#include "engine/page_view.h"
#include "providers/theme_provider.h"
#include "screens/permission_screen.h"
#include "screens/splash_screen.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/widgets/onboarding_glass.h"
#include "ui/features/about/views/privacy_policy_screen.h"
#include "ui/features/about/views/terms_screen.h"
#include "ui/features/accounts/views/login_screen.h"
#include "ui/features/onboarding/views/onboarding_intro_screen.h"
#include "ui/features/onboarding/views/onboarding_summary_screen_v2.h"

#include "support/screenshot.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include <vector>

namespace {

class OnboardingJourneyScreens : public JourneyFixture {
protected:
    OnboardingJourneyScreens()
    {
        OnboardingStepScaffold::setBackdropFactory([](double progress) { return new OnboardingSky(progress); });
        // Delivers any events posted to the theme during its construction, so they are handled
        // before the navigator is given the theme.
        QCoreApplication::sendPostedEvents(&theme);
        ThemeProvider::provide(&navigator, &theme);
    }
    ~OnboardingJourneyScreens() override { OnboardingStepScaffold::setBackdropFactory({}); }

    // The navigator keeps the given size after the call, so a later shot without a size goes back
    // to 430 x 900. QFileInfo reports size 0 for a file that does not exist, so the one check
    // catches both a missing and an empty picture.
    void shoot(const QString& name, QSize size = QSize(430, 900))
    {
        navigator.resize(size);
        drain();
        EXPECT_GT(QFileInfo(saveScreenshot(&navigator, name, size)).size(), 0) << name.toStdString();
    }

    // Answers for a user who has notifications but refuses location. Launch at login answers false
    // rather than nullopt, which keeps its item on the screen, so one of three items counts as
    // granted.
    static PermissionScreen::Services permissionDoubles()
    {
        PermissionScreen::Services s;
        s.checkAll = []() -> QCoro::Task<std::vector<std::pair<QString, bool>>> {
            co_return std::vector<std::pair<QString, bool>>{{QStringLiteral("notification"), true}};
        };
        s.requestLocation = []() -> QCoro::Task<bool> { co_return false; };
        s.requestNotification = []() -> QCoro::Task<bool> { co_return true; };
        s.launchAtLogin = []() -> QCoro::Task<std::optional<bool>> { co_return false; };
        s.setLaunchAtLogin = [](bool) -> QCoro::Task<> { co_return; };
        return s;
    }

    ThemeProvider theme;
};

TEST_F(OnboardingJourneyScreens, WelcomeAndIntroPages)
{
    open(new LoginScreen, QStringLiteral("LoginScreen"));
    EXPECT_TRUE(settle([&] { return static_cast<LoginScreen*>(navigator.currentRoute()->widget())->showsContent(); }));
    shoot(QStringLiteral("phone_welcome_sky"));
    navigator.pop();
    auto* intro = open(new OnboardingIntroScreen, QStringLiteral("OnboardingIntroScreen"));
    for (int page = 0; page < 5; ++page) {
        intro->pager()->jumpToPage(page);
        shoot(QStringLiteral("onboarding_intro_p%1").arg(page));
    }
    intro->pager()->jumpToPage(1);
    shoot(QStringLiteral("onboarding_intro_compact"), QSize(400, 640));
}

// The sun (and later the moon) passes above the intro's text: its disc and glow never
// lie behind a title, a feature row or "Skip", on any page, tall or compact.
TEST_F(OnboardingJourneyScreens, TheIntrosSunPassesAboveItsText)
{
    auto* intro = open(new OnboardingIntroScreen, QStringLiteral("OnboardingIntroScreen"));
    auto* sky = intro->findChild<OnboardingSky*>();
    // Stops here when the intro has no sky, because the loops below dereference it.
    ASSERT_TRUE(sky);
    for (const QSize size : {QSize(430, 900), QSize(400, 640)}) {
        navigator.resize(size);
        drain();
        for (int page = 0; page < 5; ++page) {
            intro->pager()->jumpToPage(page);
            drain();
            // Seeks the sweep to its end, so the orb is measured where it comes to rest for this
            // page and not partway there.
            sky->sweep()->setCurrentTime(OnboardingSky::sweepMs);
            const QPointF centre = sky->mapTo(intro, sky->orbCentre().toPoint());
            for (QLabel* label : intro->findChildren<QLabel*>()) {
                const QRectF box(label->mapTo(intro, QPoint(0, 0)), label->size());
                // Labels of the other pages can lie outside the intro's rectangle, and hidden or
                // empty ones show no text, so none of these can be covered by the glow.
                if (!label->isVisibleTo(intro) || label->text().isEmpty() || !box.intersects(intro->rect()))
                    continue;
                // Distance from the orb's centre to the nearest point of the box, one axis at a
                // time, and 0 on an axis where the centre lies within the box's span. With a box
                // from x 100 to 300 and a centre at x 60, dx is max(40, 0, -240) = 40; with dy 30
                // the distance is 50, which must not be less than the glow's radius.
                const double dx = std::max({box.left() - centre.x(), 0.0, centre.x() - box.right()});
                const double dy = std::max({box.top() - centre.y(), 0.0, centre.y() - box.bottom()});
                EXPECT_GE(std::hypot(dx, dy), OnboardingSky::glowRadius)
                    << "page " << page << " at " << size.height() << ": \"" << label->text().toStdString() << "\"";
            }
        }
    }
}

TEST_F(OnboardingJourneyScreens, PermissionsAndTheLocationDialog)
{
    auto* screen = open(new PermissionScreen(permissionDoubles(), nullptr), QStringLiteral("PermissionScreen"));
    drain();
    EXPECT_EQ(screen->chipText(), QStringLiteral("1 of 3 granted"));
    shoot(QStringLiteral("onboarding_permissions"));
    // The request runs detached, so the drain that follows is what lets the refusal reach the
    // screen before the picture is taken.
    detached(screen->requestPermission(QStringLiteral("location")));
    drain();
    shoot(QStringLiteral("onboarding_permissions_refused"));
    // No drain is needed here, since shoot() runs the event loop before saving and the dialog
    // opens during that time.
    detached(PermissionScreen::showLocationRequired(screen));
    shoot(QStringLiteral("onboarding_location_required"));
}

TEST_F(OnboardingJourneyScreens, SummaryForASisterAndWithoutFajr)
{
    prefs.setString(QStringLiteral("user_city"), QStringLiteral("London"));
    prefs.setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
    prefs.setString(QStringLiteral("user_gender"), QStringLiteral("female"));
    prefs.setBool(QStringLiteral("cycle_tracking_enabled"), true);
    prefs.setInt(QStringLiteral("prayer_calculation_method"), 3);
    // A bare page under the summary, so that popping the first summary below leaves a route for
    // the second one to open on.
    open(new QWidget, QStringLiteral("CalculationMethodSelectionScreen"));
    auto found = [](QString, QString, QDate date) -> QCoro::Task<std::optional<QDateTime>> {
        co_return QDateTime(date, QTime(5, 2), AppClock::zone());
    };
    auto* sister = open(new OnboardingSummaryScreenV2(found, nullptr), QStringLiteral("OnboardingSummaryScreenV2"));
    EXPECT_TRUE(settle([&] { return !sister->isLoading(); }));
    EXPECT_EQ(sister->fajrText(), std::optional<QString>(QStringLiteral("5:02 AM")));
    shoot(QStringLiteral("onboarding_summary_sister"));
    navigator.pop();
    // Gives no time at all, which is an answer without a Fajr and not a failure: nothing is
    // thrown.
    auto missing = [](QString, QString, QDate) -> QCoro::Task<std::optional<QDateTime>> { co_return std::nullopt; };
    auto* plain = open(new OnboardingSummaryScreenV2(missing, nullptr), QStringLiteral("OnboardingSummaryScreenV2"));
    EXPECT_TRUE(settle([&] { return !plain->isLoading(); }));
    shoot(QStringLiteral("onboarding_summary_no_fajr"));
}

TEST_F(OnboardingJourneyScreens, TheSkyThroughTheDay)
{
    // QImage does not initialise its pixels, and the same image is reused for each scene, so
    // paintFrame has to cover the whole frame or the previous scene would show through.
    QImage frame(430, 932, QImage::Format_ARGB32_Premultiplied);
    for (int percent : {0, 12, 25, 37, 50, 58, 68, 75, 87, 100}) {
        QPainter painter(&frame);
        OnboardingSky::paintFrame(painter, frame.size(), percent / 100.0);
        // Painting has to end before the image is saved; the painter's own destructor would run
        // only after the save.
        painter.end();
        // Pads the number to three digits, so 0 becomes 000 and 12 becomes 012, and the files sort
        // in the order of the day.
        const QString name = QStringLiteral("onboarding_sky_%1").arg(percent, 3, 10, QLatin1Char('0'));
        EXPECT_TRUE(frame.save(TestEnv::outputDir(QStringLiteral("screens")) + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
}

TEST_F(OnboardingJourneyScreens, SplashHalfway)
{
    // Motion has to be on before the splash is built for its reveal to run. It is then paused
    // before seeking, or the event loop inside shoot() would carry it past the halfway point.
    Motion::setEnabled(true);
    auto* splash = open(new SplashScreen, QStringLiteral("SplashScreen"));
    splash->reveal()->pause();
    splash->reveal()->setCurrentTime(SplashScreen::revealMs / 2);
    shoot(QStringLiteral("splash_half"));
    Motion::setEnabled(false);
}

TEST_F(OnboardingJourneyScreens, LegalPagesLightDarkAndWide)
{
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        // The mode is set before the pages open, so they are built in it, and both pages of one
        // round share the suffix.
        theme.setThemeMode(mode);
        const QString suffix = mode == ThemeMode::dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        open(new PrivacyPolicyScreen, QStringLiteral("PrivacyPolicyScreen"));
        shoot(QStringLiteral("privacy_policy") + suffix);
        // The same open page is laid out again at the wide size; the terms page below returns to
        // the phone size through shoot()'s default.
        shoot(QStringLiteral("privacy_policy_wide") + suffix, QSize(1100, 760));
        navigator.pop();
        drain();
        open(new TermsScreen, QStringLiteral("TermsScreen"));
        shoot(QStringLiteral("terms_of_service") + suffix);
        navigator.pop();
        drain();
    }
}

TEST_F(OnboardingJourneyScreens, APlaceholderPage)
{
    open(new QWidget, QStringLiteral("Home"));
    // The test registers no page under this name, so the picture shows what PhoneRoutes supplies
    // by itself.
    detached(navigator.push(PhoneRoutes::route(QStringLiteral("MainScreen"))));
    shoot(QStringLiteral("phone_placeholder"));
}

} // namespace
