#pragma once

#include "platform/backend/backend_auth.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <optional>

// What the buddy, family and community features share about the backend: the
// signed-in user, the name others see, and the refusal identifiers.
namespace SocialBackend {

// The sentence for any failure that has no sentence of its own.
inline constexpr const char* genericFailure = "Something went wrong. Please try again.";
// The backend's `account_removed`: the session outlived its account, removed meanwhile.
inline constexpr const char* accountRemoved = "This account has been deleted. Please sign in again.";
// The backend's `too_many_attempts`: too many wrong invite codes within the hour.
inline constexpr const char* tooManyAttempts = "Too many wrong codes. Please wait an hour and try again.";

// The backend client's current user; throws BackendException (NotConfigured)
// when the client was never set up.
std::optional<AuthUser> currentUser();
// The current user's id, or none when signed out.
std::optional<QString> currentUserId();
// The same for screens: none also when the client was never set up.
std::optional<QString> viewerId();
// Calls `changed` whenever the viewer signs in or out (a sign-in started from a page
// completes later), while `context` lives. Nothing when the client was never set up.
void onViewerChange(QObject* context, std::function<void()> changed);

// The user metadata's "full_name", else "name", else "A Velunor user".
QString displayNameOf(const AuthUser& user);

// The display name `profiles` holds for a user; none when it holds none or on
// any failure.
QCoro::Task<std::optional<QString>> fetchDisplayName(QString userId);

// Upserts the signed-in user's display name into `profiles`; signed out or on
// any failure it does nothing.
QCoro::Task<> publishOwnDisplayName();

// The snake_case identifier of a refusal by the backend: the message of its
// query error. None for transport failures and anything else.
std::optional<QString> refusalIdentifier(std::exception_ptr error);

// Row readers of the features' records; each throws std::invalid_argument
// naming the key when the value is missing or of another type.
QString rowText(const nlohmann::json& row, const char* key);
// Text or null (missing counts as null); none for null.
std::optional<QString> rowOptionalText(const nlohmann::json& row, const char* key);
// An ISO-8601 time as written: one with a zone designator is a UTC time,
// one without is local wall-clock time; never moved into the local zone.
QDateTime rowTime(const nlohmann::json& row, const char* key);
// The same, none when the key is missing or null.
std::optional<QDateTime> rowOptionalTime(const nlohmann::json& row, const char* key);

} // namespace SocialBackend
