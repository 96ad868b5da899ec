#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

struct AuthUser;

// The screens the phone-style account screens lead to, by name.
namespace AccountScreens {
inline const QString main = QStringLiteral("MainScreen");
inline const QString splash = QStringLiteral("SplashScreen");
inline const QString intro = QStringLiteral("OnboardingIntroScreen");
inline const QString permissions = QStringLiteral("PermissionScreen");
inline const QString gender = QStringLiteral("GenderSelectionScreen");
inline const QString citySelection = QStringLiteral("CitySelectionScreen");
inline const QString login = QStringLiteral("LoginScreen");
inline const QString terms = QStringLiteral("TermsScreen");
inline const QString privacy = QStringLiteral("PrivacyPolicyScreen");
} // namespace AccountScreens

// Every decision of the welcome, sign-in, account and gender screens, apart
// from the widgets so that each can be tested alone.
namespace AccountFlow {

// Where the welcome screen goes for a stored onboarding step; none: it stays
// and shows its welcome content.
std::optional<QString> launchRoute(int onboardingStep);

// The step an older install is upgraded to (is_first_launch stored false and
// step 0): 6 with a city, 3 without; none when no upgrade applies.
std::optional<int> upgradedStep(std::optional<bool> isFirstLaunch, int step, const std::optional<QString>& city);

struct AfterSignIn {
    QString route;
    std::optional<int> storeStep; // written before leaving
};
// Where a sign-in answered true leads from the step read afterwards.
AfterSignIn afterSignIn(int onboardingStep);

// What the sign-in controls say when this install was never given sign-in's configuration.
QString signInNotSetUpText();

// The welcome screen's snack and the sheet's toast for a failed sign-in.
QString loginFailureMessage(const QString& error);
QString sheetFailureMessage(const QString& error);
// The same by cause: a missing configuration says so, anything else by its text.
QString loginFailureMessage(const std::exception_ptr& failure);
QString sheetFailureMessage(const std::exception_ptr& failure);
// The account screen's snack for a failed sign-out.
QString signOutFailureMessage(const QString& error);

// "full_name", else "name", else "Velunor User".
QString displayName(const nlohmann::json& metadata);
// "avatar_url", else "picture"; none without either.
std::optional<QString> avatarUrl(const nlohmann::json& metadata);

// The row filed in `deletion_requests`: the instant in UTC with its zone.
nlohmann::json deletionRequest(const AuthUser& user, const QDateTime& now);

enum class NameEdit { unchanged, empty, update };
// What a saved name asks for, against the name shown.
NameEdit nameEdit(const QString& entered, const QString& shown);

} // namespace AccountFlow
