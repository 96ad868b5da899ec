#include "data/services/auth_service.h"
#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_exception.h"
#include "ui/features/accounts/view_models/account_flow.h"

#include <gtest/gtest.h>

using nlohmann::json;

TEST(AccountFlowTest, LaunchRouteByOnboardingStep)
{
    const std::vector<std::pair<int, std::optional<QString>>> cases = {
        {-1, std::nullopt}, {0, std::nullopt}, {1, "OnboardingIntroScreen"}, {2, "PermissionScreen"},
        {3, "GenderSelectionScreen"}, {4, "CitySelectionScreen"}, {5, "CitySelectionScreen"}, {6, "MainScreen"},
        {9, "MainScreen"},
    };
    for (const auto& [step, route] : cases)
        EXPECT_EQ(AccountFlow::launchRoute(step), route) << step;
}

TEST(AccountFlowTest, OlderInstallsAreUpgradedOnlyFromStepZeroAfterAFirstLaunch)
{
    EXPECT_EQ(AccountFlow::upgradedStep(false, 0, QString("London")), 6);
    EXPECT_EQ(AccountFlow::upgradedStep(false, 0, std::nullopt), 3);
    EXPECT_EQ(AccountFlow::upgradedStep(true, 0, QString("London")), std::nullopt);
    EXPECT_EQ(AccountFlow::upgradedStep(std::nullopt, 0, QString("London")), std::nullopt);
    EXPECT_EQ(AccountFlow::upgradedStep(false, 2, std::nullopt), std::nullopt);
}

TEST(AccountFlowTest, AfterASignInStartedInTheBrowser)
{
    const auto fresh = AccountFlow::afterSignIn(0);
    EXPECT_EQ(fresh.route, "OnboardingIntroScreen");
    EXPECT_EQ(fresh.storeStep, 1);
    EXPECT_EQ(AccountFlow::afterSignIn(6).route, "SplashScreen");
    EXPECT_EQ(AccountFlow::afterSignIn(6).storeStep, std::nullopt);
    EXPECT_EQ(AccountFlow::afterSignIn(5).route, "CitySelectionScreen");
    EXPECT_EQ(AccountFlow::afterSignIn(-1).route, "OnboardingIntroScreen");
}

TEST(AccountFlowTest, FailureMessages)
{
    const QString offline = "No internet connection. Please check your network.";
    struct Case {
        QString error;
        QString login;
        QString sheet;
        QString signOut;
    };
    const std::vector<Case> cases = {
        {offline, offline, offline, offline},
        {"network_error: timeout", "Network error. Please check your connection.",
            "Network error. Please check your connection.", "Error signing out"},
        {"sign_in_failed: no site", "Sign-In failed. Please try again.", "Sign-in failed. Please try again.",
            "Error signing out"},
        {"boom", "Login Failed", "Sign-in failed. Please try again.", "Error signing out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        EXPECT_EQ(AccountFlow::loginFailureMessage(c.error), c.login);
        EXPECT_EQ(AccountFlow::sheetFailureMessage(c.error), c.sheet);
        EXPECT_EQ(AccountFlow::signOutFailureMessage(c.error), c.signOut);
    }
}

TEST(AccountFlowTest, FailureMessagesByCause)
{
    const QString notSetUp = "Sign-in is not set up on this computer.";
    EXPECT_EQ(AccountFlow::signInNotSetUpText(), notSetUp);
    const auto failure = [](auto error) { return std::make_exception_ptr(error); };
    struct Case {
        std::exception_ptr failure;
        QString login;
        QString sheet;
    };
    const std::vector<Case> cases = {
        {failure(BackendException::notConfigured()), notSetUp, notSetUp},
        {failure(BackendException(BackendException::Kind::Network, 0, "network_error", "network_error: refused")),
            "Network error. Please check your connection.", "Network error. Please check your connection."},
        {failure(AccountError(AuthService::noConnectionMessage)), AuthService::noConnectionMessage,
            AuthService::noConnectionMessage},
        {failure(BackendException::fromResponse(500, "boom")), "Login Failed", "Sign-in failed. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login.toStdString());
        EXPECT_EQ(AccountFlow::loginFailureMessage(c.failure), c.login);
        EXPECT_EQ(AccountFlow::sheetFailureMessage(c.failure), c.sheet);
    }
}

TEST(AccountFlowTest, DisplayNameAndAvatarFromMetadata)
{
    EXPECT_EQ(AccountFlow::displayName({{"full_name", "Amina"}, {"name", "amina"}}), "Amina");
    EXPECT_EQ(AccountFlow::displayName({{"name", "amina"}}), "amina");
    EXPECT_EQ(AccountFlow::displayName(json::object()), "Velunor User");
    EXPECT_EQ(AccountFlow::avatarUrl({{"picture", "https://p/1.png"}}), "https://p/1.png");
    EXPECT_EQ(AccountFlow::avatarUrl({{"avatar_url", "https://a/1.png"}, {"picture", "https://p/1.png"}}),
        "https://a/1.png");
    EXPECT_EQ(AccountFlow::avatarUrl(json::object()), std::nullopt);
}

TEST(AccountFlowTest, DeletionRequestCarriesAUtcInstantWithItsZone)
{
    AuthUser user;
    user.id = "user-1";
    const QDateTime colombo(QDate(2026, 3, 1), QTime(0, 30), QTimeZone("Asia/Colombo"));
    const json row = AccountFlow::deletionRequest(user, colombo);
    EXPECT_EQ(row["user_id"], "user-1");
    EXPECT_TRUE(row["email"].is_null());
    EXPECT_EQ(row["requested_at"], "2026-02-28T19:00:00.000Z");
    user.email = "a@example.org";
    EXPECT_EQ(AccountFlow::deletionRequest(user, colombo)["email"], "a@example.org");
}

TEST(AccountFlowTest, NameEdits)
{
    EXPECT_EQ(AccountFlow::nameEdit("   ", "Amina"), AccountFlow::NameEdit::empty);
    EXPECT_EQ(AccountFlow::nameEdit(" Amina ", "Amina"), AccountFlow::NameEdit::unchanged);
    EXPECT_EQ(AccountFlow::nameEdit(" Amina R. ", "Amina"), AccountFlow::NameEdit::update);
}
