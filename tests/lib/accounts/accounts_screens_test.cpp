/*
 * Draws the account card, the avatar and the phone-style account pages offscreen and saves a
 * screenshot of them. Here the saved picture is tested for its size alone; what it shows is
 * covered by checks on titles, colours, routes and loaded pictures. The tests run over the
 * accounts fixture's local server and doubles, and those that need the avatar picture put it in
 * the disk cache first. The order is set the state, show the window, wait for asynchronous
 * content, then take the shot.
 */
#include "engine/navigator.h"
#include "app/phone_routes.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/accounts/views/gender_selection_screen.h"
#include "ui/features/accounts/views/login_screen.h"
#include "ui/features/accounts/views/sign_in_sheet.h"
#include "ui/features/accounts/views/user_screen.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/views/settings_widgets.h"
#include "ui/features/desktop/widgets/account_card.h"
#include "ui/features/desktop/widgets/desktop_avatar.h"

#include "lib/accounts/accounts_test_support.h"
#include "lib/accounts/avatar_picture.h"
#include "lib/screen_looks.h"
#include "support/screenshot.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A desktop preferences-like backdrop in the palette's base colour.
class CardBackdrop final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour is looked up from this widget, so a theme provider has to be attached to the
        // window before it first paints.
        QPainter p(this);
        p.fillRect(rect(), DesktopPalette::of(this).base);
    }
};

class AccountsScreens : public AccountsFixture {
protected:
    // GoogleTest runs this once before the suite's first test. Several shots below are taken after
    // a single processEvents(), which relies on motion being off and no transition being half way.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }
    AccountsScreens() { PhoneRoutes::resetForTesting(); }

    // Runs the event loop until the condition holds or five seconds pass. A timeout comes back as
    // false, so callers wrap it in ASSERT_TRUE to stop before taking a shot of an unfinished page.
    bool settle(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
};

} // namespace

TEST_F(AccountsScreens, AccountCardSignedOutAndSignedIn)
{
    seedAvatarPicture();
    struct Shot {
        const char* name;
        ThemeMode mode;
        bool signedIn;
        std::optional<DesktopProfile> profile;
        std::optional<QString> email;
        bool picture;
    };
    const std::vector<Shot> shots = {
        {"account_card_signed_out", ThemeMode::light, false, std::nullopt, std::nullopt, false},
        {"account_card_signed_in_avatar_email", ThemeMode::light, true,
            DesktopProfile {"Amina Rahman", kAvatarUrl.toString(), "amina@example.org", true}, "amina@example.org",
            true},
        {"account_card_signed_in_initial_no_email", ThemeMode::dark, true,
            DesktopProfile {"Bilal", std::nullopt, std::nullopt, true}, std::nullopt, false},
        {"account_card_signed_out_dark", ThemeMode::dark, false, std::nullopt, std::nullopt, false},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        // Declared before the window, so it is destroyed after the window and the widgets that
        // look it up.
        DesktopThemeProvider provider;
        // Delivers whatever is already queued for the provider now, so that it cannot arrive after
        // setThemeMode() in a later pass of the event loop.
        QCoreApplication::sendPostedEvents(&provider);
        provider.setThemeMode(s.mode);
        CardBackdrop window;
        ThemeProvider::provide(&window, &provider);
        auto* card = new AccountCard;
        card->setState(AccountCardState::of(s.signedIn, s.profile, s.email));
        card->setOnSignIn([](SignInProvider) {});
        card->setOnSignOut([] {});
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(32, 32, 32, 32);
        // In the card of the Preferences group it belongs to.
        column->addWidget(new SettingsUi::Group(QStringLiteral("Account"), card));
        column->addStretch();
        window.resize(560, 220);
        // Set before show(): the window is then laid out and counts as visible without appearing
        // on the desktop.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        // The leading widget is a DesktopAvatar just when the state has a profile. The cast gives
        // null for the signed-out rows, and the next check compares that with the row.
        auto* avatar = qobject_cast<DesktopAvatar*>(card->leading());
        EXPECT_EQ(avatar != nullptr, s.profile.has_value());
        // The picture loads asynchronously even from the cache. Without the wait the shot could
        // show the avatar before its picture is there.
        if (s.picture)
            ASSERT_TRUE(settle([&] { return avatar->hasImage(); })) << "the cached picture did not load";
        const QString path = saveScreenshot(&window, QString::fromLatin1(s.name));
        EXPECT_GT(QFileInfo(path).size(), 0);
        const auto* title = card->findChild<QLabel*>(QStringLiteral("accountCardTitle"));
        EXPECT_EQ(title->text(), card->state().title);
    }
}

TEST_F(AccountsScreens, DesktopAvatarSizes)
{
    seedAvatarPicture();
    DesktopThemeProvider provider;
    QCoreApplication::sendPostedEvents(&provider);
    CardBackdrop window;
    ThemeProvider::provide(&window, &provider);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(16);
    // The row covers four ways to fill an avatar: a cached picture, the initial "A" from a
    // lower-case name, the "·" used for an empty name, and "Z" because a plain http picture from
    // another host is not fetched.
    auto* picture = new DesktopAvatar(DesktopProfile {"Amina", kAvatarUrl.toString(), std::nullopt, true}, 64);
    row->addWidget(picture);
    row->addWidget(new DesktopAvatar(DesktopProfile {"amina", std::nullopt, std::nullopt, true}, 44));
    row->addWidget(new DesktopAvatar(DesktopProfile {"", std::nullopt, std::nullopt, false}, 44));
    row->addWidget(new DesktopAvatar(DesktopProfile {"Zaid", "http://insecure.example/z.png", std::nullopt, true}, 28));
    row->addStretch();
    // The height leaves exactly the first avatar's 64 between the margins: 112 - 24 - 24 = 64.
    window.resize(360, 112);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    ASSERT_TRUE(settle([&] { return picture->hasImage(); }));
    EXPECT_GT(QFileInfo(saveScreenshot(&window, "desktop_avatars")).size(), 0);
}

TEST_F(AccountsScreens, PhoneStyleAccountScreens)
{
    seedAvatarPicture();
    // One navigator serves the whole test, so each pop has to match its push. The first login page
    // stays at the bottom of the stack to the end.
    Navigator navigator;
    navigator.resize(400, 860);
    navigator.setAttribute(Qt::WA_DontShowOnScreen);
    navigator.show();

    auto* login = new LoginScreen;
    navigator.push(Route::page(login, {"LoginScreen", {}}));
    ASSERT_TRUE(settle([&] { return login->showsContent(); }));
    EXPECT_GT(QFileInfo(saveScreenshot(&navigator, "login_screen")).size(), 0);

    auto sheet = SignInSheet::show(login, "Sign in to keep your streaks and join a family circle.");
    QCoreApplication::processEvents();
    // Confirms that the sheet is a route of its own on top of the login page, which is what the
    // pop below removes.
    ASSERT_NE(qobject_cast<SignInSheet*>(navigator.currentRoute()->widget()), nullptr);
    EXPECT_GT(QFileInfo(saveScreenshot(&navigator, "sign_in_sheet")).size(), 0);
    navigator.pop();

    // Without the web site's address sign-in is not offered, and both pages say why.
    DotEnv::setCurrent(DotEnv());
    auto* unconfigured = new LoginScreen;
    navigator.push(Route::page(unconfigured, {"LoginScreen", {}}));
    ASSERT_TRUE(settle([&] { return unconfigured->showsContent(); }));
    EXPECT_GT(QFileInfo(saveScreenshot(&navigator, "login_screen_not_set_up")).size(), 0);
    auto unconfiguredSheet = SignInSheet::show(unconfigured, "Sign in to keep your streaks and join a family circle.");
    QCoreApplication::processEvents();
    EXPECT_GT(QFileInfo(saveScreenshot(&navigator, "sign_in_sheet_not_set_up")).size(), 0);
    // The first pop closes the sheet, the second the login page that was opened without
    // configuration.
    navigator.pop();
    navigator.pop();
    // Puts back the address the fixture starts with, so the pages below run configured again.
    DotEnv::setCurrent(DotEnv::parse(QStringLiteral("SITE_URL=https://velunor.example\n")));

    auto* guest = new UserScreen;
    navigator.push(Route::page(guest, {"UserScreen", {}}));
    QCoreApplication::processEvents();
    EXPECT_GT(QFileInfo(saveScreenshot(&navigator, "user_screen_guest")).size(), 0);
    navigator.pop();

    // Has to be in place before signIn(), whose code exchange receives this answer. The avatar
    // address is the one seeded in the disk cache, so the user page finds its picture without a
    // download.
    server.on("POST", "/auth/v1/token", HttpServerResponse::json(authTokenAnswer("access-1", "refresh-1", 3600,
        {{"full_name", "Amina Rahman"}, {"avatar_url", kAvatarUrl.toString().toStdString()}})), {{"grant_type", "pkce"}});
    signIn();
    prefs->setBool("is_founding_member", true);
    auto* user = new UserScreen;
    navigator.push(Route::page(user, {"UserScreen", {}}));
    // User, membership flag and picture can arrive at different times, and the shot needs all
    // three.
    ASSERT_TRUE(settle([&] { return user->user() && user->isFoundingMember() && user->hasAvatarImage(); }));
    EXPECT_GT(QFileInfo(saveScreenshot(&navigator, "user_screen_signed_in")).size(), 0);

    auto* gender = new GenderSelectionScreen;
    navigator.push(Route::page(gender, {"GenderSelectionScreen", {}}));
    QCoreApplication::processEvents();
    EXPECT_GT(QFileInfo(saveScreenshot(&navigator, "gender_selection")).size(), 0);
    // The task is kept rather than awaited here: it first pauses on the fake clock and then waits
    // for the dialog's answer, so awaiting it now would block the steps that let it go on.
    auto choice = gender->choose("female");
    clock.advanceMs(GenderSelectionScreen::pauseBeforeSavingMs);
    ASSERT_TRUE(settle([&] { return navigator.currentRoute()->kind() == Route::Kind::Dialog; }));
    EXPECT_GT(QFileInfo(saveScreenshot(&navigator, "gender_cycle_prompt")).size(), 0);
    // Answers the dialog with false, which lets the pending choice finish. It is awaited
    // afterwards so that it does not outlive the page and the navigator.
    navigator.pop(false);
    awaitTask(std::move(choice));
}

// Opens the sheet over an empty page once for each look and compares its colours with those of the
// provider given to the navigator. A sheet that took its colours from elsewhere would fail in at
// least one look.
TEST_F(AccountsScreens, TheSignInSheetFollowsTheLookOfThePageItCovers)
{
    for (const Look& look : kLightAndDarkLooks) {
        ThemeProvider theme;
        theme.setColorTheme(AppThemes::getThemeById(QString::fromLatin1(look.theme)));
        theme.setThemeMode(look.mode);
        Navigator navigator;
        ThemeProvider::provide(&navigator, &theme);
        navigator.resize(430, 860);
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        navigator.show();
        navigator.push(Route::page(new QWidget, {"settings", {}}));
        auto sheet = SignInSheet::show(navigator.currentRoute()->widget(), "Sign in to sync your data and access all features.");
        QCoreApplication::processEvents();
        auto* shown = qobject_cast<SignInSheet*>(navigator.currentRoute()->widget());
        ASSERT_NE(shown, nullptr);
        const AppThemeColors colors = theme.colors();
        // Finds a label by its object name and reads the palette role that QLabel draws plain text
        // with.
        const auto ink = [&](const char* name) { return shown->findChild<QLabel*>(name)->palette().color(QPalette::WindowText); };
        EXPECT_EQ(ink("signInSheetTitle"), colors.textPrimary) << look.label;
        EXPECT_EQ(ink("signInSheetMessage"), colors.textSecondary) << look.label;
        // Samples the middle of the sheet four pixels above its bottom edge, where the card's
        // background shows and no text or button lies.
        EXPECT_EQ(shown->grab().toImage().pixelColor(shown->width() / 2, shown->height() - 4), colors.backgroundCard) << look.label;
        EXPECT_GT(QFileInfo(saveScreenshot(&navigator, QStringLiteral("sign_in_sheet_") + QLatin1String(look.label))).size(), 0);
        navigator.pop();
    }
}
