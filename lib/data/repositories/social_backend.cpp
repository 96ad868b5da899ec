/*
 * Wraps the backend client for the signed-in user, the public display name and the reading of JSON
 * rows. The user look-ups build on each other: currentUserId narrows currentUser to a non-empty
 * id, and viewerId turns its exceptions into none. The two `profiles` calls swallow their
 * failures, whereas the row readers throw on malformed values and leave the handling to their
 * caller.
 */
#include "data/repositories/social_backend.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "utils/iso_time.h"

#include <stdexcept>

namespace SocialBackend {

std::optional<AuthUser> currentUser()
{
    return BackendClient::instance().auth().currentUser();
}

std::optional<QString> currentUserId()
{
    const std::optional<AuthUser> user = currentUser();
    // A user with an empty id counts as signed out.
    if (!user || user->id.isEmpty())
        return std::nullopt;
    return user->id;
}

std::optional<QString> viewerId()
{
    try {
        return currentUserId();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void onViewerChange(QObject* context, std::function<void()> changed)
{
    // Asked first, because instance() is only usable on a client that was set up.
    if (!BackendClient::isInitialized())
        return;
    // The lambda keeps the last known state and compares only whether there is a viewer. Events
    // that leave that unchanged, such as a token refresh, do not reach `changed`.
    BackendClient::instance().auth().onAuthStateChange(
        context, [signedIn = viewerId().has_value(), changed = std::move(changed)](const AuthState&) mutable {
            if (viewerId().has_value() == signedIn)
                return;
            // Flipped before the call, so an auth event raised from within `changed` is compared
            // with the new state.
            signedIn = !signedIn;
            changed();
        });
}

QString displayNameOf(const AuthUser& user)
{
    // The first key that holds a string wins, even an empty one; a value of another type is passed
    // over.
    for (const char* key : {"full_name", "name"}) {
        const auto it = user.userMetadata.find(key);
        if (it != user.userMetadata.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return QStringLiteral("A Velunor user");
}

QCoro::Task<> publishOwnDisplayName()
{
    try {
        const std::optional<AuthUser> user = currentUser();
        if (!user)
            co_return;
        nlohmann::json values = {{"id", user->id.toStdString()}, {"display_name", displayNameOf(*user).toStdString()}};
        // The upsert matches on `id`, so publishing again updates the user's row instead of adding
        // a second one.
        co_await BackendClient::instance()
            .from(QStringLiteral("profiles"))
            .upsert(std::move(values), QStringLiteral("id"))
            .execute();
    } catch (const std::exception&) {
        // Best effort: the next visit of a buddy or family screen publishes it again.
    }
}

QCoro::Task<std::optional<QString>> fetchDisplayName(QString userId)
{
    try {
        const nlohmann::json row = co_await BackendClient::instance()
                                       .from(QStringLiteral("profiles"))
                                       .select(QStringLiteral("display_name"))
                                       .eq(QStringLiteral("id"), userId)
                                       .maybeSingle()
                                       .execute();
        if (row.is_null())
            co_return std::nullopt;
        // A display name that is not text makes the reader throw, and the catch below turns that
        // into none.
        co_return rowOptionalText(row, "display_name");
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

std::optional<QString> refusalIdentifier(std::exception_ptr error)
{
    if (!error)
        return std::nullopt;
    // Rethrowing is the way to learn the type behind an exception_ptr. A BackendException of
    // another kind falls through to none.
    try {
        std::rethrow_exception(error);
    } catch (const BackendException& e) {
        if (e.kind() == BackendException::Kind::Backend)
            return e.message();
    } catch (...) {
    }
    return std::nullopt;
}

QString rowText(const nlohmann::json& row, const char* key)
{
    // The object test guards find(), and the check below repeats it before it looks at the
    // iterator.
    const auto it = row.is_object() ? row.find(key) : row.end();
    if (!row.is_object() || it == row.end() || !it->is_string())
        throw std::invalid_argument(std::string("Row value \"") + key + "\" is not text");
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> rowOptionalText(const nlohmann::json& row, const char* key)
{
    // Only a missing or null value gives none; a number, for example, still throws from rowText.
    if (!row.is_object() || !row.contains(key) || row.at(key).is_null())
        return std::nullopt;
    return rowText(row, key);
}

QDateTime rowTime(const nlohmann::json& row, const char* key)
{
    const QString text = rowText(row, key);
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(text);
    if (!parsed)
        throw std::invalid_argument(std::string("Row value \"") + key + "\" is not an ISO-8601 time");
    // A time written 10:00+05:30 becomes 04:30 UTC, while 10:00 without a zone stays 10:00 as
    // parsed.
    return parsed->hadZone ? parsed->time.toUTC() : parsed->time;
}

std::optional<QDateTime> rowOptionalTime(const nlohmann::json& row, const char* key)
{
    if (!row.is_object() || !row.contains(key) || row.at(key).is_null())
        return std::nullopt;
    return rowTime(row, key);
}

} // namespace SocialBackend
