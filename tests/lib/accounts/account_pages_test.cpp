#include "ui/core/widgets/toast_service.h"
#include "app/phone_routes.h"
#include "engine/navigator.h"
#include "platform/backend/backend_exception.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/accounts/views/gender_selection_screen.h"
#include "ui/features/accounts/views/login_screen.h"
#include "ui/features/accounts/views/sign_in_button.h"
#include "ui/features/accounts/views/sign_in_sheet.h"
#include "ui/features/accounts/views/user_screen.h"

#include "lib/accounts/accounts_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QUrlQuery>

#include <gmock/gmock.h>

using nlohmann::json;

class AccountPages : public AccountsFixture {
protected:
    AccountPages()
    {
        Motion::setEnabled(false);
        PhoneRoutes::resetForTesting();
        UserScreen::resetHooksForTesting();
        navigator.resize(420, 860);
        navigator.show();
    }
    ~AccountPages() override
    {
        SnackBar::dismiss();
        ToastService::_remove();
        UserScreen::resetHooksForTesting();
    }

    template <typename Screen>
    Screen* open(Screen* screen, const QString& name)
    {
        navigator.push(Route::page(screen, {name, {}}));
        QCoreApplication::processEvents();
        return screen;
    }

    QStringList routeNames() const
    {
        QStringList names;
        for (const Route* route : navigator.routes())
            names << route->name();
        return names;
    }

    bool settle(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    // Answers the open confirmation dialog.
    void answerDialog(bool confirm)
    {
        AppDialog* dialog = nullptr;
        ASSERT_TRUE(settle([&] {
            for (AppDialog* candidate : navigator.window()->findChildren<AppDialog*>()) {
                if (candidate->isVisible())
                    dialog = candidate;
            }
            return dialog != nullptr;
        }));
        dialog->finish(confirm);
        QCoreApplication::processEvents();
    }

    // "Delete Account", confirmed in both dialogs, to its end.
    void deleteConfirmingTwice(UserScreen* page)
    {
        auto deletion = page->deleteAccount();
        answerDialog(true);
        answerDialog(true);
        awaitTask(std::move(deletion));
    }

    QString snack() const { return SnackBar::current() ? SnackBar::current()->message() : QString(); }

    Navigator navigator;
};

TEST_F(AccountPages, WelcomeForwardsByTheStoredStep)
{
    const std::vector<std::pair<int, QString>> cases = {
        {0, "LoginScreen"}, {-1, "LoginScreen"}, {1, "OnboardingIntroScreen"}, {3, "GenderSelectionScreen"},
        {5, "CitySelectionScreen"}, {9, "MainScreen"},
    };
    for (const auto& [step, expected] : cases) {
        SCOPED_TRACE(step);
        prefs->setInt("onboarding_step", step);
        Navigator local;
        local.resize(420, 860);
        auto* screen = new LoginScreen;
        QPointer<LoginScreen> alive(screen);
        local.push(Route::page(screen, {"LoginScreen", {}}));
        if (expected == "LoginScreen") {
            ASSERT_TRUE(settle([&] { return screen->showsContent(); }));
        } else {
            ASSERT_TRUE(settle([&] { return local.currentRoute()->name() == expected; }));
            EXPECT_EQ(local.routes().size(), 1);
        }
    }
}

TEST_F(AccountPages, WelcomeUpgradesAnOlderInstall)
{
    prefs->setBool("is_first_launch", false);
    prefs->setString("user_city", "Kandy");
    open(new LoginScreen, "LoginScreen");
    ASSERT_TRUE(settle([&] { return navigator.currentRoute()->name() == "MainScreen"; }));
    EXPECT_EQ(prefs->getInt("onboarding_step"), 6);
    EXPECT_EQ(routeNames(), QStringList {"MainScreen"});

    prefs->clear();
    prefs->setBool("is_first_launch", false);
    navigator.replace(navigator.currentRoute(), Route::page(new LoginScreen, {"LoginScreen", {}}));
    ASSERT_TRUE(settle([&] { return navigator.currentRoute()->name() == "GenderSelectionScreen"; }));
    EXPECT_EQ(prefs->getInt("onboarding_step"), 3);
}

TEST_F(AccountPages, WelcomeSignInMovesOnWithoutWaitingForTheSession)
{
    auto* screen = open(new LoginScreen, "LoginScreen");
    ASSERT_TRUE(settle([&] { return screen->showsContent(); }));
    EXPECT_EQ(screen->googleButton()->label(), "Continue with Google");
    screen->googleButton()->press();
    ASSERT_TRUE(settle([&] { return navigator.currentRoute()->name() == "OnboardingIntroScreen"; }));
    EXPECT_EQ(prefs->getInt("onboarding_step"), 1);
    EXPECT_EQ(browser.launched.size(), 1);
    EXPECT_FALSE(auth().currentSession());

    prefs->setInt("onboarding_step", 0);
    auto* again = new LoginScreen;
    navigator.replace(navigator.currentRoute(), Route::page(again, {"LoginScreen", {}}));
    ASSERT_TRUE(settle([&] { return again->showsContent(); }));
    prefs->setInt("onboarding_step", 7);
    awaitTask(again->signIn(SignInProvider::google));
    ASSERT_TRUE(settle([&] { return navigator.currentRoute()->name() == "SplashScreen"; }));
}

TEST_F(AccountPages, WelcomeOfflineShowsTheSentenceAndStaysUsable)
{
    connectivity.kinds = {ConnectionKind::none};
    auto* screen = open(new LoginScreen, "LoginScreen");
    ASSERT_TRUE(settle([&] { return screen->showsContent(); }));
    awaitTask(screen->signIn(SignInProvider::google));
    EXPECT_EQ(snack(), "No internet connection. Please check your network.");
    EXPECT_EQ(SnackBar::current()->color(), QColor(0xFFC62828));
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(screen->googleButton()->isActive());
    EXPECT_TRUE(browser.launched.isEmpty());

    // A browser that does not open leaves the screen as it was, without a message.
    SnackBar::dismiss();
    connectivity.kinds = {ConnectionKind::wifi};
    browser.accepts = false;
    awaitTask(screen->signIn(SignInProvider::google));
    EXPECT_EQ(snack(), QString());
    EXPECT_EQ(navigator.currentRoute()->name(), "LoginScreen");
}

TEST_F(AccountPages, WithoutItsConfigurationSignInIsNotOfferedAndSaysWhy)
{
    const QString reason = "Sign-in is not set up on this computer.";
    for (const bool backend : {true, false}) {
        SCOPED_TRACE(backend ? "no web site address" : "no backend keys");
        DotEnv::setCurrent(DotEnv::parse(backend ? QString() : QStringLiteral("SITE_URL=https://velunor.example\n")));
        if (!backend)
            BackendClient::reset();
        connectivity.kinds = {ConnectionKind::none};

        auto* welcome = open(new LoginScreen, "LoginScreen");
        ASSERT_TRUE(settle([&] { return welcome->showsContent(); }));
        EXPECT_FALSE(welcome->googleButton()->isEnabled());
        EXPECT_EQ(welcome->googleButton()->toolTip(), reason);
        ASSERT_NE(welcome->notSetUpLine(), nullptr);
        EXPECT_EQ(welcome->notSetUpLine()->text(), reason);
        EXPECT_TRUE(welcome->guestButton()->isEnabled()) << "the guest path still works";
        welcome->googleButton()->press();
        awaitTask(welcome->signIn(SignInProvider::google));
        EXPECT_EQ(snack(), reason) << "the cause, not the connection";
        SnackBar::dismiss();

        auto answer = SignInSheet::show(welcome, "Sign in to join a family circle.");
        QCoreApplication::processEvents();
        auto* sheet = qobject_cast<SignInSheet*>(navigator.currentRoute()->widget());
        ASSERT_NE(sheet, nullptr);
        for (SignInButton* button : {sheet->appleButton(), sheet->googleButton()}) {
            EXPECT_FALSE(button->isEnabled());
            EXPECT_EQ(button->toolTip(), reason);
        }
        ASSERT_NE(sheet->notSetUpLine(), nullptr);
        EXPECT_EQ(sheet->notSetUpLine()->text(), reason);
        awaitTask(sheet->signIn(SignInProvider::apple));
        ASSERT_NE(ToastService::currentToast(), nullptr);
        EXPECT_EQ(ToastService::currentToast()->message(), reason);
        ToastService::_remove();
        sheet->cancel();
        EXPECT_FALSE(awaitTask(std::move(answer)));
        EXPECT_TRUE(browser.launched.isEmpty());
        navigator.pop();
        if (!backend)
            BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
    }

    // Set up, nothing is withheld.
    DotEnv::setCurrent(DotEnv::parse(QStringLiteral("SITE_URL=https://velunor.example\n")));
    auto* welcome = open(new LoginScreen, "LoginScreen");
    ASSERT_TRUE(settle([&] { return welcome->showsContent(); }));
    EXPECT_TRUE(welcome->googleButton()->isEnabled());
    EXPECT_EQ(welcome->notSetUpLine(), nullptr);
}

TEST_F(AccountPages, GuestPathStoresStepOne)
{
    prefs->setInt("onboarding_step", 0);
    auto* screen = open(new LoginScreen, "LoginScreen");
    ASSERT_TRUE(settle([&] { return screen->showsContent(); }));
    screen->continueAsGuest();
    ASSERT_TRUE(settle([&] { return navigator.currentRoute()->name() == "OnboardingIntroScreen"; }));
    EXPECT_EQ(prefs->getInt("onboarding_step"), 1);
}

TEST_F(AccountPages, SheetAnswersWhetherTheBrowserSignInStarted)
{
    open(new QWidget, "settings");
    auto answer = SignInSheet::show(navigator.currentRoute()->widget(), "Sign in to join a family circle.");
    QCoreApplication::processEvents();
    auto* sheet = qobject_cast<SignInSheet*>(navigator.currentRoute()->widget());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->message(), "Sign in to join a family circle.");
    sheet->appleButton()->press();
    EXPECT_TRUE(awaitTask(std::move(answer)));
    EXPECT_EQ(QUrlQuery(browser.launched.value(0)).queryItemValue("provider"), "apple");

    auto cancelled = SignInSheet::show(navigator.currentRoute()->widget(), "Sign in");
    QCoreApplication::processEvents();
    qobject_cast<SignInSheet*>(navigator.currentRoute()->widget())->cancel();
    EXPECT_FALSE(awaitTask(std::move(cancelled)));

    connectivity.kinds = {ConnectionKind::none};
    auto offline = SignInSheet::show(navigator.currentRoute()->widget(), "Sign in");
    QCoreApplication::processEvents();
    auto* third = qobject_cast<SignInSheet*>(navigator.currentRoute()->widget());
    awaitTask(third->signIn(SignInProvider::google));
    ASSERT_NE(ToastService::currentToast(), nullptr);
    EXPECT_EQ(ToastService::currentToast()->message(), "No internet connection. Please check your network.");
    EXPECT_EQ(third->running(), std::nullopt);
    navigator.pop();
    EXPECT_FALSE(awaitTask(std::move(offline)));
}

TEST_F(AccountPages, AccountPageShowsTheUserOrTheGuest)
{
    auto* guest = open(new UserScreen, "UserScreen");
    ASSERT_TRUE(settle([&] { return !guest->user(); }));
    EXPECT_EQ(guest->shownName(), "Guest User");
    EXPECT_EQ(guest->emailLine(), "Sign in to sync your data");
    EXPECT_EQ(guest->statusChip(), "Guest Mode");
    EXPECT_FALSE(guest->hasDangerZone());

    // The page follows the auth state stream.
    signIn();
    ASSERT_TRUE(settle([&] { return guest->user().has_value(); }));
    EXPECT_EQ(guest->shownName(), "Amina Rahman");
    EXPECT_EQ(guest->emailLine(), "amina@example.org");
    EXPECT_EQ(guest->statusChip(), "Signed In");
    EXPECT_TRUE(guest->hasDangerZone());
}

TEST_F(AccountPages, RenamingTrimsSkipsUnchangedAndRefusesEmpty)
{
    signIn();
    QStringList synced;
    UserScreen::setHooks({{}, [&synced](QString name) -> QCoro::Task<> {
        synced << name;
        co_return;
    }});
    server.on("PUT", "/auth/v1/user", [](const HttpServerRequest& request) {
        const json body = json::parse(request.body.toStdString());
        return HttpServerResponse::json(QByteArray::fromStdString(
            json {{"id", "user-1"}, {"email", "amina@example.org"}, {"user_metadata", body["data"]}}.dump()));
    });
    auto* page = open(new UserScreen, "UserScreen");
    ASSERT_TRUE(settle([&] { return page->user().has_value(); }));

    awaitTask(page->saveName("  Amina R.  "));
    const auto updates = requestsTo(server, "/auth/v1/user");
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(json::parse(updates[0].body.toStdString()), (json {{"data", {{"full_name", "Amina R."}}}}));
    EXPECT_EQ(page->shownName(), "Amina R.");
    EXPECT_EQ(synced, QStringList {"Amina R."});

    awaitTask(page->saveName("Amina R."));
    awaitTask(page->saveName("   "));
    EXPECT_EQ(requestsTo(server, "/auth/v1/user").size(), 1);
    ASSERT_NE(ToastService::currentToast(), nullptr);
    EXPECT_EQ(ToastService::currentToast()->message(), "Name can't be empty.");

    // Through the editor: it opens filled with the shown name.
    auto edit = page->editName();
    QLineEdit* field = nullptr;
    ASSERT_TRUE(settle([&] {
        field = navigator.window()->findChild<QLineEdit*>();
        return field && field->isVisible();
    }));
    EXPECT_EQ(field->text(), "Amina R.");
    field->setText("Amina Rahman");
    answerDialog(true);
    awaitTask(std::move(edit));
    EXPECT_EQ(page->shownName(), "Amina Rahman");
    EXPECT_EQ(synced, (QStringList {"Amina R.", "Amina Rahman"}));

    server.on("PUT", "/auth/v1/user", HttpServerResponse::json(R"({"message":"no"})", 500));
    awaitTask(page->saveName("Someone Else"));
    EXPECT_EQ(ToastService::currentToast()->message(), "Could not update your name. Please try again.");
    EXPECT_EQ(page->shownName(), "Amina Rahman");
}

TEST_F(AccountPages, SignOutOfflineStaysSignedIn)
{
    signIn();
    open(new QWidget, "home");
    auto* page = open(new UserScreen, "UserScreen");
    connectivity.kinds = {ConnectionKind::none};
    awaitTask(page->signOut());
    EXPECT_EQ(snack(), "No internet connection. Please check your network.");
    EXPECT_TRUE(auth().currentSession());
    EXPECT_FALSE(page->isSigningOut());
    EXPECT_EQ(routeNames(), (QStringList {"home", "UserScreen"}));
}

TEST_F(AccountPages, SignOutWithAFailedRevocationSaysSoButIsSignedOut)
{
    signIn();
    server.on("POST", "/auth/v1/logout", HttpServerResponse::json(R"({"message":"boom"})", 500));
    open(new QWidget, "home");
    auto* page = open(new UserScreen, "UserScreen");
    awaitTask(page->signOut());
    EXPECT_EQ(snack(), "Error signing out");
    EXPECT_FALSE(auth().currentSession());
    ASSERT_TRUE(settle([&] { return !page->user(); }));
    EXPECT_EQ(page->statusChip(), "Guest Mode");
}

TEST_F(AccountPages, SignOutLeavesOnlyTheWelcomeScreen)
{
    signIn();
    open(new QWidget, "home");
    auto* page = open(new UserScreen, "UserScreen");
    awaitTask(page->signOut());
    EXPECT_EQ(routeNames(), QStringList {"LoginScreen"});
    EXPECT_FALSE(auth().currentSession());
    EXPECT_EQ(requestsTo(server, "/auth/v1/logout").size(), 1);
}

TEST_F(AccountPages, DeletionFilesAUtcRequestThenClearsEverything)
{
    signIn();
    QStringList cleanups;
    UserScreen::setHooks({[&cleanups]() -> QCoro::Task<> {
        cleanups << "buddy data";
        throw BackendException(BackendException::Kind::Backend, 500, "x", "cleanup refused");
        co_return;
    }, {}});
    server.on("POST", "/rest/v1/deletion_requests", HttpServerResponse::json("", 201));
    prefs->setString("user_city", "Kandy");
    prefs->setInt("onboarding_step", 6);
    open(new QWidget, "home");
    auto* page = open(new UserScreen, "UserScreen");

    deleteConfirmingTwice(page);

    const auto filed = requestsTo(server, "/rest/v1/deletion_requests");
    ASSERT_EQ(filed.size(), 1);
    const json row = json::parse(filed[0].body.toStdString());
    EXPECT_EQ(row["user_id"], "user-1");
    EXPECT_EQ(row["email"], "amina@example.org");
    EXPECT_EQ(row["requested_at"], "2026-03-01T09:00:00.000Z");
    EXPECT_EQ(cleanups, QStringList {"buddy data"});
    EXPECT_THAT(console.join('\n').toStdString(),
        testing::HasSubstr("Buddy/Family cleanup during account deletion failed: cleanup refused"));
    EXPECT_TRUE(prefs->keys().isEmpty());
    EXPECT_FALSE(auth().currentSession());
    EXPECT_TRUE(keyring->entries().isEmpty());
    EXPECT_EQ(routeNames(), QStringList {"LoginScreen"});
}

TEST_F(AccountPages, ARefusedDeletionRequestIsAFailureAndDeletesNothing)
{
    signIn();
    server.on("POST", "/rest/v1/deletion_requests", HttpServerResponse::json(R"({"message":"refused"})", 403));
    prefs->setString("user_city", "Kandy");
    auto* page = open(new UserScreen, "UserScreen");
    deleteConfirmingTwice(page);
    EXPECT_EQ(snack(), "Failed to delete account: refused");
    EXPECT_EQ(prefs->getString("user_city"), "Kandy");
    EXPECT_TRUE(auth().currentSession());
    EXPECT_FALSE(page->isDeleting());
}

TEST_F(AccountPages, DeletionOfflineOrUnconfirmedDoesNothing)
{
    signIn();
    auto* page = open(new UserScreen, "UserScreen");
    auto kept = page->deleteAccount();
    answerDialog(true);
    answerDialog(false);
    awaitTask(std::move(kept));
    EXPECT_EQ(server.requestCount(), 0);

    connectivity.kinds = {ConnectionKind::none};
    deleteConfirmingTwice(page);
    EXPECT_EQ(snack(), "Failed to delete account: No internet connection. Cannot delete account securely.");
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(auth().currentSession());
}

// Both choice cards keep clear of the window's edges, in line with the title and footer.
TEST_F(AccountPages, GenderCardsKeepTheStepsSideMargins)
{
    navigator.resize(430, 900);
    auto* screen = open(new GenderSelectionScreen, "GenderSelectionScreen");
    QCoreApplication::processEvents();
    for (const QString& value : {QStringLiteral("male"), QStringLiteral("female")}) {
        QWidget* card = screen->card(value);
        ASSERT_TRUE(card) << value.toStdString();
        const QRect shown(card->mapTo(screen, QPoint(0, 0)), card->size());
        EXPECT_GE(shown.left(), 16) << value.toStdString();
        EXPECT_LE(shown.right(), screen->width() - 16) << value.toStdString();
    }
}

TEST_F(AccountPages, GenderChoiceStoresItAndOpensTheCityChoice)
{
    struct Case {
        QString value;
        std::optional<bool> cycleAnswer; // none: no prompt expected
        std::optional<bool> storedCycle;
    };
    const std::vector<Case> cases = {
        {"male", std::nullopt, std::nullopt},
        {"female", false, std::nullopt},
        {"female", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        prefs->clear();
        auto* screen = open(new GenderSelectionScreen, "GenderSelectionScreen");
        auto choice = screen->choose(c.value);
        EXPECT_EQ(screen->selected(), c.value);
        EXPECT_FALSE(screen->isSaving());
        EXPECT_EQ(prefs->getString("user_gender"), std::nullopt);
        clock.advanceMs(GenderSelectionScreen::pauseBeforeSavingMs);
        if (c.cycleAnswer) {
            ASSERT_TRUE(settle([&] { return navigator.currentRoute()->kind() == Route::Kind::Dialog; }));
            EXPECT_TRUE(screen->isSaving());
            navigator.pop(*c.cycleAnswer);
        }
        awaitTask(std::move(choice));
        EXPECT_EQ(prefs->getString("user_gender"), c.value);
        EXPECT_EQ(prefs->getBool("cycle_tracking_enabled"), c.storedCycle);
        EXPECT_EQ(prefs->getInt("onboarding_step"), 4);
        EXPECT_EQ(navigator.currentRoute()->name(), "CitySelectionScreen");
        // Back on this screen the choice is still shown and can be made again.
        navigator.pop();
        EXPECT_EQ(screen->selected(), c.value);
        EXPECT_FALSE(screen->isSaving());
        navigator.pop();
    }
}

TEST_F(AccountPages, DeletionWithoutASessionClearsOnlyWhatIsLocal)
{
    prefs->setInt("onboarding_step", 6);
    prefs->setString("user_city", "Kandy");
    auto* page = open(new UserScreen, "UserScreen");
    deleteConfirmingTwice(page);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(prefs->keys().isEmpty());
    EXPECT_EQ(routeNames(), QStringList {"LoginScreen"});
    // The welcome screen now shows its content: the onboarding step is gone.
    auto* welcome = qobject_cast<LoginScreen*>(navigator.currentRoute()->widget());
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(settle([&] { return welcome->showsContent(); }));
}

TEST_F(AccountPages, ASessionThatEndsBetweenTheConfirmationsDeletesNothing)
{
    signIn();
    server.on("POST", "/rest/v1/deletion_requests", HttpServerResponse::json("", 201));
    prefs->setString("user_city", "Kandy");
    prefs->setInt("onboarding_step", 6);
    open(new QWidget, "home");
    auto* page = open(new UserScreen, "UserScreen");

    auto deletion = page->deleteAccount();
    answerDialog(true);
    // Signed out elsewhere (another window, an expired session) while the second question is open.
    awaitTask(auth().signOut());
    server.clearRequests();
    answerDialog(true);
    awaitTask(std::move(deletion));

    EXPECT_EQ(snack(), "Sign in again to delete your account.");
    EXPECT_TRUE(requestsTo(server, "/rest/v1/deletion_requests").isEmpty());
    EXPECT_EQ(prefs->getString("user_city"), "Kandy");
    EXPECT_EQ(prefs->getInt("onboarding_step"), 6);
    EXPECT_FALSE(page->isDeleting());
    EXPECT_NE(routeNames(), QStringList {"LoginScreen"});
}
