/*
 * Presses buttons on the Preferences page by their labels and checks what the user would see, the
 * account card and the status line, against what reached the fixture's browser, server and
 * keyring. Signing in takes two steps: the press only launches the browser, and the callback link
 * handed to auth() completes it. Signing out and the failing sign-ins end within the press itself.
 */
#include "platform/backend/backend_exception.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/views/settings_screen.h"
#include "ui/features/desktop/widgets/account_card.h"

#include "lib/accounts/accounts_test_support.h"

#include <QTest>
#include <QUrlQuery>

namespace {

// The Preferences page with the app's own account services over the local
// backend; only the host's login-item question is left out.
class PreferencesAccount : public AccountsFixture {
protected:
    PreferencesAccount()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
        // Events the provider posted to itself while being built are delivered before any widget
        // uses it.
        QCoreApplication::sendPostedEvents(&theme);
        ThemeProvider::provide(&host, &theme);
        // The host can then be shown, and its children count as visible, without a window
        // appearing on the screen.
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(1240, 900);
        SettingsServices services = SettingsServices::app();
        services.launchAtLogin = nullptr;
        // The host is the parent and deletes the page; the member is only a pointer to it.
        page = new SettingsScreen(nullptr, false, std::move(services), &host);
        page->setGeometry(host.rect());
        host.show();
        QCoreApplication::processEvents();
    }

    // Only a button that would show with the page counts, so a hidden one with the same label is
    // passed over. Returns null when there is none, which press() reports as a failure.
    DesktopButton* button(const QString& label) const
    {
        for (DesktopButton* each : page->findChildren<DesktopButton*>()) {
            if (each->label() == label && each->isVisibleTo(page))
                return each;
        }
        return nullptr;
    }
    QString status() const { return page->statusCard() ? page->statusCard()->accessibleName() : QString(); }
    AccountCardState card() const { return page->findChild<AccountCard*>()->state(); }
    // Presses and waits for the operation to end.
    void press(const QString& label)
    {
        DesktopButton* target = button(label);
        // A failed ASSERT leaves press() alone; the calling test goes on with its next line.
        ASSERT_NE(target, nullptr) << label.toStdString();
        target->accessiblePress();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->viewModel().isBusy(); }));
        // Updates queued by the end of the operation reach the widgets before the caller reads
        // them.
        QCoreApplication::processEvents();
    }

    // Declared before the host and so destroyed after it: the widgets do not outlive their theme.
    DesktopThemeProvider theme;
    // Declared after the fixture's backend: the page goes first.
    QWidget host;
    SettingsScreen* page = nullptr;
};

} // namespace

TEST_F(PreferencesAccount, SignInInTheBrowserThenSignOutWithAFailingRevocation)
{
    EXPECT_FALSE(card().signedIn);
    press(QStringLiteral("Continue with Apple"));
    ASSERT_EQ(browser.launched.size(), 1);
    EXPECT_EQ(browser.launched[0].path(), "/auth/v1/authorize");
    EXPECT_EQ(QUrlQuery(browser.launched[0]).queryItemValue("provider"), "apple");
    EXPECT_EQ(status(), QStringLiteral("Finish signing in with your browser."));
    EXPECT_FALSE(card().signedIn);

    ASSERT_TRUE(awaitTask(auth().handleCallbackLink(QUrl("velunor://auth-callback?code=good-code"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(status(), QStringLiteral("Signed in."));
    EXPECT_TRUE(card().signedIn);
    EXPECT_EQ(card().title, QStringLiteral("Amina Rahman"));
    EXPECT_EQ(card().subtitle, QStringLiteral("amina@example.org"));

    // The failing answer is set up only now, after signing in. The session must still end on this
    // side: the card shows signed out and the key is gone from the keyring, after a single request
    // to the server.
    server.on("POST", "/auth/v1/logout", HttpServerResponse::json(R"({"message":"internal"})", 500));
    press(QStringLiteral("Sign out"));
    EXPECT_EQ(status(), QStringLiteral("Could not sign out. Please try again."));
    EXPECT_TRUE(page->viewModel().statusIsError());
    EXPECT_FALSE(card().signedIn);
    EXPECT_FALSE(keyring->peek(BackendAuth::sessionKey));
    EXPECT_EQ(requestsTo(server, "/auth/v1/logout").size(), 1);
}

TEST_F(PreferencesAccount, OfflineOrWithoutABrowserTheCardSaysWhy)
{
    struct Case {
        bool online;
        bool browserOpens;
        const char* message;
    };
    const Case cases[] = {
        {false, true, "Sign-in did not complete. Please try again."},
        {true, false, "Could not open sign-in."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        connectivity.kinds = {c.online ? ConnectionKind::wifi : ConnectionKind::none};
        // Offline, the browser is set to accept, so only the missing connection can cause the
        // failure. Online it refuses, yet the attempt is still recorded, hence the expected count
        // of 1.
        browser.accepts = c.browserOpens;
        browser.launched.clear();
        press(QStringLiteral("Continue with Google"));
        // Offline the browser is never asked.
        EXPECT_EQ(browser.launched.size(), c.online ? 1 : 0);
        EXPECT_EQ(status(), QString::fromLatin1(c.message));
        EXPECT_TRUE(page->viewModel().statusIsError());
        EXPECT_FALSE(card().signedIn);
    }
}
