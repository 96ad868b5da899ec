/*
 * Renders the phone pages in known states and saves a picture of each in the light and the dark
 * look. Small donation providers and a set of canned settings services give the pages fixed
 * answers, so each state can be reached without a server. A table pairs a function that builds a
 * page with an optional step that brings it into the wanted state, and one loop shows, settles and
 * saves them. Two further tests check that a theme picked on the phone page reaches a desktop
 * window, and that the about page cuts no label at the largest text size.
 */
#include "screens/more_screen.h"
#include "screens/phone_settings_screen.h"
#include "screens/whats_new_screen.h"
#include "ui/features/about/views/about_screen.h"
#include "ui/features/appearance/views/appearance_settings_screen.h"
#include "ui/features/appearance/views/theme_selector_screen.h"
#include "ui/features/donate/views/donate_screen.h"
#include "ui/features/desktop/views/desktop_sidebar.h"

#include "lib/accounts/avatar_picture.h"
#include "lib/phone_pages/phone_pages_support.h"
#include "lib/text_size.h"
#include "support/screenshot.h"

#include <QFileInfo>
#include <QHBoxLayout>

#include <gtest/gtest.h>

using namespace phonepages;

namespace {

// Holds the donate page in its loading state: offerings() stays suspended on a delay far longer
// than a shot needs, so the picture is taken while the page still waits.
class NeverAnswers final : public DonationProvider {
public:
    QCoro::Task<DonationOfferings> offerings() override
    {
        co_await AppClock::delay(3'600'000);
        co_return DonationOfferings{};
    }
    QCoro::Task<bool> checkout(DonationOption) override { co_return false; }
};

// Its offerings are as empty as those of an Offers built from nothing. Only isSetUp() differs, and
// that is what separates the "not set up" shot from the "unavailable" one.
class NotSetUpDonations final : public DonationProvider {
public:
    bool isSetUp() const override { return false; }
    QCoro::Task<DonationOfferings> offerings() override { co_return DonationOfferings{}; }
    QCoro::Task<bool> checkout(DonationOption) override { co_return false; }
};

// Answers with the offerings it was built with, a fresh copy on each call, so asking again gives
// the same list. Built from an empty DonationOfferings it stands for a provider with nothing to
// offer.
class Offers final : public DonationProvider {
public:
    explicit Offers(DonationOfferings offered) : _offered(std::move(offered)) {}
    QCoro::Task<DonationOfferings> offerings() override { co_return _offered; }
    QCoro::Task<bool> checkout(DonationOption) override { co_return true; }

private:
    DonationOfferings _offered;
};

// Builds services that answer at once from the three arguments. A missing user means signed out.
// The arguments are captured by value because the page calls these functions after this one has
// returned.
phone::SettingsScreen::Services settingsServices(std::optional<AuthUser> user, bool founding, bool allGranted)
{
    phone::SettingsScreen::Services s;
    s.currentUser = [user] { return user; };
    // The callback is dropped, so no sign-in or sign-out ever arrives and the page stays with the
    // user that currentUser gives.
    s.onAuthStateChange = [](QObject*, std::function<void(const AuthState&)>) {};
    s.fetchFoundingMember = [founding]() -> QCoro::Task<bool> { co_return founding; };
    s.signIn = [](QWidget*) -> QCoro::Task<bool> { co_return false; };
    s.chooseCity = [](QWidget*) -> QCoro::Task<bool> { co_return false; };
    // Location is granted in both cases. With allGranted false only notification is refused, and
    // launch at login below reports off, which gives a mixed page and not one with everything
    // denied.
    s.checkAll = [allGranted]() -> QCoro::Task<std::vector<std::pair<QString, bool>>> {
        co_return std::vector<std::pair<QString, bool>>{{"location", true}, {"notification", allGranted}};
    };
    s.requestLocation = []() -> QCoro::Task<bool> { co_return false; };
    s.requestNotification = []() -> QCoro::Task<bool> { co_return false; };
    s.launchAtLogin = [allGranted]() -> QCoro::Task<std::optional<bool>> { co_return allGranted; };
    s.setLaunchAtLogin = [](bool) -> QCoro::Task<> { co_return; };
    s.placeChanged = [] {};
    // The portrait as the network would have given it.
    s.loadPicture = [](QUrl) -> QCoro::Task<std::optional<QImage>> { co_return avatarPortrait(); };
    return s;
}

// A signed-in user whose name and picture address sit in the metadata. The address is not fetched,
// since the loadPicture above ignores it and returns a drawn portrait.
AuthUser amina()
{
    AuthUser user;
    user.id = "u-1";
    user.email = QString("amina@example.org");
    user.userMetadata = {{"full_name", "Amina Rahman"}, {"avatar_url", "https://images.velunor.example/avatars/amina.png"}};
    return user;
}

} // namespace

TEST(PhonePagesScreens, EveryPageInBothLooks)
{
    for (const Look& look : kLightAndDarkLooks) {
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(look.label);
        // One picture: make builds the page, and then, if set, changes it once it is shown. make
        // gets the world so that it can store preferences before the page is constructed. The
        // casts in the then steps rely on make in the same entry returning that type.
        struct Shot {
            QString name;
            std::function<QWidget*(PageWorld&)> make;
            std::function<void(QWidget*, PageWorld&)> then = {};
        };
        const QList<Shot> shots{
            {"settings_signed_out", [](PageWorld&) { return new phone::SettingsScreen(settingsServices(std::nullopt, false, true), nullptr); }},
            {"settings_signed_in_founding", [](PageWorld&) { return new phone::SettingsScreen(settingsServices(amina(), true, true), nullptr); }},
            {"settings_permissions_partial",
                [](PageWorld&) { return new phone::SettingsScreen(settingsServices(amina(), false, false), nullptr); },
                [](QWidget* page, PageWorld&) {
                    auto* screen = static_cast<phone::SettingsScreen*>(page);
                    // The maximum is known only once the content is laid out, so the scroll to the
                    // end happens in this step and not while the page is built.
                    screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
                }},
            {"explore_list", [](PageWorld&) { return new MoreScreen(MoreScreen::Services{[]() -> QCoro::Task<bool> { co_return true; }}, nullptr); }},
            {"explore_grid",
                [](PageWorld& w) {
                    // Stored before the constructor runs, so the page finds the grid mode already
                    // in place when it reads its preferences.
                    w.prefs.setString(MoreScreen::viewModeKey, "grid");
                    return new MoreScreen(MoreScreen::Services{[]() -> QCoro::Task<bool> { co_return true; }}, nullptr);
                }},
            {"explore_reorder", [](PageWorld&) { return new MoreScreen(MoreScreen::Services{[]() -> QCoro::Task<bool> { co_return true; }}, nullptr); },
                [](QWidget* page, PageWorld&) { static_cast<MoreScreen*>(page)->setReordering(true); }},
            {"explore_reorder_dragging",
                [](PageWorld&) { return new MoreScreen(MoreScreen::Services{[]() -> QCoro::Task<bool> { co_return true; }}, nullptr); },
                [](QWidget* page, PageWorld&) {
                    auto* screen = static_cast<MoreScreen*>(page);
                    screen->setReordering(true);
                    // The rows must have taken their reorder positions before the handle is mapped
                    // to a global point, or the drag would start from an outdated place.
                    settlePage();
                    // The second row, lifted and carried half a row down.
                    QWidget* handle = screen->findChild<QWidget*>("feature_whats_new")->findChild<QWidget*>("dragHandle");
                    const QPointF at = handle->mapToGlobal(QPointF(16, 16));
                    // Index 1 is What's New, because a new world has no stored order and the
                    // streak is on. The drag is never ended, so the picture shows the row in the
                    // air.
                    screen->beginDrag(1, at);
                    screen->moveDrag(at + QPointF(0, 36));
                }},
            {"explore_streak_off", [](PageWorld&) { return new MoreScreen(MoreScreen::Services{[]() -> QCoro::Task<bool> { co_return false; }}, nullptr); }},
            {"appearance_default", [](PageWorld&) { return new AppearanceSettingsScreen; }},
            {"appearance_dark_system",
                [](PageWorld&) {
                    // Makes the platform report dark. The step after it selects the system mode,
                    // so this page comes out dark in the light look too.
                    ThemeProvider::setPlatformDarkSource([] { return true; });
                    return new AppearanceSettingsScreen;
                },
                [](QWidget*, PageWorld& w) { w.theme->setThemeMode(ThemeMode::system); }},
            {"theme_gallery_open", [](PageWorld&) { return new ThemeSelectorScreen; }},
            {"theme_gallery_preview_rose_gold", [](PageWorld&) { return new ThemeSelectorScreen; },
                [](QWidget* page, PageWorld&) { static_cast<ThemeSelectorScreen*>(page)->selectTheme("rose_gold"); }},
            {"whats_new_default", [](PageWorld&) { return new WhatsNewScreen; }},
            {"whats_new_v113", [](PageWorld&) { return new WhatsNewScreen; },
                [](QWidget* page, PageWorld&) { static_cast<WhatsNewScreen*>(page)->tapCard(4); }},
            {"donate_loading",
                [](PageWorld&) {
                    // Reviews come back empty in the shots that are about the offers, so that only
                    // the provider decides what the page shows.
                    return new DonateScreen(DonateScreen::Services{std::make_shared<NeverAnswers>(),
                                                []() -> QCoro::Task<QList<DonationReview>> { co_return QList<DonationReview>{}; }},
                        nullptr);
                }},
            {"donate_unavailable",
                [](PageWorld&) {
                    return new DonateScreen(DonateScreen::Services{std::make_shared<Offers>(DonationOfferings{}),
                                                []() -> QCoro::Task<QList<DonationReview>> { co_return QList<DonationReview>{}; }},
                        nullptr);
                }},
            {"donate_not_set_up",
                [](PageWorld&) {
                    return new DonateScreen(DonateScreen::Services{std::make_shared<NotSetUpDonations>(),
                                                []() -> QCoro::Task<QList<DonationReview>> { co_return QList<DonationReview>{}; }},
                        nullptr);
                }},
            {"donate_options_monthly",
                [](PageWorld&) {
                    // The first list holds the monthly options and the second the one-time ones.
                    // One of each is enough to show both choices.
                    return new DonateScreen(DonateScreen::Services{std::make_shared<Offers>(DonationOfferings{
                                                                       {{"monthly", "Monthly", "A monthly gift, set up on our website"}},
                                                                       {{"one_time", "One-time", "A single gift, any amount, on our website"}}}),
                                                []() -> QCoro::Task<QList<DonationReview>> { co_return QList<DonationReview>{}; }},
                        nullptr);
                },
                [](QWidget* page, PageWorld&) {
                    auto* screen = static_cast<DonateScreen*>(page);
                    // first() needs a list that is not empty, so the offers must have arrived by
                    // the time the page is shown. This provider answers without waiting.
                    screen->selectOption(screen->monthlyOptions().first());
                }},
            {"donate_reviews",
                [](PageWorld&) {
                    return new DonateScreen(
                        DonateScreen::Services{std::make_shared<Offers>(DonationOfferings{{{"monthly", "Monthly", "A monthly gift"}}, {}}),
                            []() -> QCoro::Task<QList<DonationReview>> {
                                // The three reviews cover the optional fields: both name and text,
                                // text without a name, and a name without text. The emoji tests a
                                // name that starts outside the plain letters.
                                co_return QList<DonationReview>{{QString("Amina Rahman"), QString("Finally an app that keeps me on time for every prayer.")},
                                    {std::nullopt, QString("May Allah reward the team.")}, {QString("🌙 Night Owl"), std::nullopt}};
                            }},
                        nullptr);
                }},
            {"about", [](PageWorld&) { return new AboutScreen; }},
        };
        for (const Shot& shot : shots) {
            // A new world for each picture, so a stored grid mode or a changed theme does not
            // carry over into the next one.
            PageWorld world;
            QWidget* page = world.show(shot.make(world), look, QSize(420, 900));
            if (shot.then)
                shot.then(page, world);
            // Settled after the extra step, so the picture shows its result and not a state
            // halfway there.
            settlePage();
            // QFileInfo gives size 0 for a file that does not exist, so this fails for a picture
            // that was not written as well as for an empty one.
            EXPECT_GT(QFileInfo(saveScreenshot(world.navigator.get(), shot.name + suffix)).size(), 0) << shot.name.toStdString();
            // The source is static and would outlast this world, so it is cleared after each
            // picture, whether or not the entry set it.
            ThemeProvider::setPlatformDarkSource({});
        }
    }
}

TEST(PhonePagesScreens, ThemePreviewTurnsBothWindows)
{
    PageWorld world;
    auto* gallery = world.show(new ThemeSelectorScreen);
    // The desktop window: a provider over the same appearance, drawing its mark in the theme's colour.
    ThemeProvider desktopTheme(world.theme.get(), nullptr);
    QWidget desktop;
    ThemeProvider::provide(&desktop, &desktopTheme);
    // Lets show() lay out and paint the window without putting it on the display.
    desktop.setAttribute(Qt::WA_DontShowOnScreen);
    desktop.resize(420, 240);
    desktop.setAutoFillBackground(true);
    auto* mark = new DesktopLogoMark(96, desktopTheme.colors().primary, &desktop);
    mark->move(160, 70);
    // Brings the window in line with the provider: the background through a changed copy of the
    // palette, the mark through its own colour.
    auto repaint = [&] {
        QPalette palette = desktop.palette();
        palette.setColor(QPalette::Window, desktopTheme.colors().background);
        desktop.setPalette(palette);
        mark->setColor(desktopTheme.colors().primary);
    };
    // The window is the context object, so the connection ends with it and the lambda is not
    // called for a window that no longer exists.
    QObject::connect(&desktopTheme, &ChangeNotifier::changed, &desktop, repaint);
    // Called once by hand, because the signal only reports later changes and the window needs its
    // colours from the start.
    repaint();
    desktop.show();
    gallery->selectTheme("rose_gold");
    settlePage();
    // The pick is made on the phone page alone, so the mark can have this colour only if the
    // change went through the shared appearance to the desktop provider and on to repaint. The
    // light variant is the one expected.
    EXPECT_EQ(mark->color(), AppThemes::getThemeById("rose_gold").light.primary);
    EXPECT_GT(QFileInfo(saveScreenshot(&desktop, "theme_gallery_preview_rose_gold_desktop")).size(), 0);
}

// At the largest offered text size the About cards grow and wrap inside the
// phone window: no word runs off the edge or is cut.
TEST(PhonePagesScreens, AboutAtTheLargestTextSize)
{
    // Set before any page is built and kept for both looks. The factor is the ratio between the
    // largest and the smallest offered scale.
    const TextScaleForTest largest(ThemeProvider::maxFontScale / ThemeProvider::minFontScale);
    for (const Look& look : kLightAndDarkLooks) {
        SCOPED_TRACE(look.label);
        PageWorld world;
        QWidget* page = world.show(new AboutScreen, look, QSize(430, 900));
        // Larger text makes labels wrap and cards grow, so the layout has to come to rest before
        // clippedLabels looks for cut words.
        settlePage();
        EXPECT_GT(QFileInfo(saveScreenshot(world.navigator.get(), QStringLiteral("largest_text_about_") + look.label)).size(), 0);
        { const QStringList cut = clippedLabels(page); EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString(); }
    }
}
