/*
 * Turns stored values, failures and account metadata into routes, messages and rows, and leaves
 * acting on them to the caller. The functions share no state and can be called in any order. The
 * onboarding step links three of them: launchRoute maps it to a screen, upgradedStep works out one
 * for older installs, and afterSignIn falls back on launchRoute for steps between its own two
 * cases.
 */
#include "ui/features/accounts/view_models/account_flow.h"

#include "engine/guarded_zone.h"
#include "platform/backend/backend_auth.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "utils/iso_time.h"

namespace {

// None for metadata that is not an object, a missing key or a value that is not a string, so JSON
// null counts as absent. An empty string counts as present.
std::optional<QString> accountMetadataText(const nlohmann::json& metadata, const char* key)
{
    if (!metadata.is_object())
        return std::nullopt;
    const auto it = metadata.find(key);
    if (it == metadata.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

namespace AccountFlow {

std::optional<QString> launchRoute(int onboardingStep)
{
    if (onboardingStep >= 6)
        return AccountScreens::main;
    switch (onboardingStep) {
    case 1:
        return AccountScreens::intro;
    case 2:
        return AccountScreens::permissions;
    case 3:
        return AccountScreens::gender;
    case 4:
    // Step 4, which the gender screen stores, and step 5 both resume at the city choice.
    case 5:
        return AccountScreens::citySelection;
    default:
        return std::nullopt;
    }
}

std::optional<int> upgradedStep(std::optional<bool> isFirstLaunch, int step, const std::optional<QString>& city)
{
    // An absent optional differs from false, so an install with no stored flag is left alone, as
    // is one that has already moved past step 0.
    if (isFirstLaunch != false || step != 0)
        return std::nullopt;
    return city ? 6 : 3;
}

AfterSignIn afterSignIn(int onboardingStep)
{
    if (onboardingStep == 0)
        return {AccountScreens::intro, 1};
    if (onboardingStep >= 6)
        return {AccountScreens::splash, std::nullopt};
    // Steps 1 to 5 resume where they stopped. A negative step has no launch route and leads to the
    // intro, with nothing stored.
    return {launchRoute(onboardingStep).value_or(AccountScreens::intro), std::nullopt};
}

QString loginFailureMessage(const QString& error)
{
    // Such a text is shown whole, so it is tested before the fixed messages. The searches are
    // case-sensitive.
    if (error.contains(QLatin1String("No internet")))
        return error;
    if (error.contains(QLatin1String("network_error")))
        return QStringLiteral("Network error. Please check your connection.");
    if (error.contains(QLatin1String("sign_in_failed")))
        return QStringLiteral("Sign-In failed. Please try again.");
    return QStringLiteral("Login Failed");
}

QString sheetFailureMessage(const QString& error)
{
    if (error.contains(QLatin1String("No internet")))
        return error;
    if (error.contains(QLatin1String("network_error")))
        return QStringLiteral("Network error. Please check your connection.");
    return QStringLiteral("Sign-in failed. Please try again.");
}

QString signInNotSetUpText() { return NotSetUp::sentence(QStringLiteral("Sign-in")); }

QString loginFailureMessage(const std::exception_ptr& failure)
{
    // The cause is tested on the exception itself, before it is reduced to text.
    return NotSetUp::isCause(failure) ? signInNotSetUpText() : loginFailureMessage(GuardedZone::describe(failure));
}

QString sheetFailureMessage(const std::exception_ptr& failure)
{
    return NotSetUp::isCause(failure) ? signInNotSetUpText() : sheetFailureMessage(GuardedZone::describe(failure));
}

QString signOutFailureMessage(const QString& error)
{
    return error.contains(QLatin1String("No internet")) ? error : QStringLiteral("Error signing out");
}

QString displayName(const nlohmann::json& metadata)
{
    if (const auto fullName = accountMetadataText(metadata, "full_name"))
        return *fullName;
    if (const auto name = accountMetadataText(metadata, "name"))
        return *name;
    return QStringLiteral("Velunor User");
}

std::optional<QString> avatarUrl(const nlohmann::json& metadata)
{
    if (const auto avatar = accountMetadataText(metadata, "avatar_url"))
        return avatar;
    return accountMetadataText(metadata, "picture");
}

nlohmann::json deletionRequest(const AuthUser& user, const QDateTime& now)
{
    nlohmann::json row = nlohmann::json::object();
    row["user_id"] = user.id.toStdString();
    // The key is kept without an address, with JSON null as its value.
    row["email"] = user.email ? nlohmann::json(user.email->toStdString()) : nlohmann::json();
    row["requested_at"] = formatUtcMillis(now).toStdString();
    return row;
}

NameEdit nameEdit(const QString& entered, const QString& shown)
{
    // Only the entered name is trimmed: " Amina " against "Amina" is unchanged. The caller gets a
    // verdict, not the trimmed text.
    const QString trimmed = entered.trimmed();
    if (trimmed.isEmpty())
        return NameEdit::empty;
    if (trimmed == shown)
        return NameEdit::unchanged;
    return NameEdit::update;
}

} // namespace AccountFlow
