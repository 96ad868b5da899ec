/*
 * Builds the name, e-mail and avatar shown for the signed-in user. DesktopProfile::of() is the
 * shared rule that turns metadata and e-mail into a profile; current() answers at once from a
 * process-wide cache or from the local sign-in, while refresh() asks the backend and is what fills
 * that cache. The cache entry carries the user's id, so current() ignores a profile left by
 * another account. Errors end as a missing or older profile, not as an exception to the caller.
 */
#include "ui/features/desktop/view_models/desktop_profile.h"

#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"

namespace {

struct DesktopProfileCache {
    QString userId;
    std::optional<DesktopProfile> profile;
};

DesktopProfileCache& desktopProfileCache()
{
    static DesktopProfileCache cache;
    return cache;
}

// The first of `keys` that holds text that is not blank, trimmed.
std::optional<QString> firstMetadataText(const nlohmann::json& metadata, std::initializer_list<const char*> keys)
{
    if (!metadata.is_object())
        return std::nullopt;
    for (const char* key : keys) {
        const auto it = metadata.find(key);
        // The type check comes first because get<std::string>() throws on a number or null. A
        // blank value moves on to the next key: a full_name of two spaces with a name of "Sam"
        // gives "Sam".
        if (it == metadata.end() || !it->is_string())
            continue;
        const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

std::optional<AuthUser> signedInUser()
{
    if (!BackendClient::isInitialized())
        return std::nullopt;
    return BackendClient::instance().auth().currentUser();
}

} // namespace

DesktopProfile DesktopProfile::of(const nlohmann::json& metadata, const std::optional<QString>& email)
{
    DesktopProfile profile;
    if (email && !email->isEmpty())
        profile.email = email;
    if (const auto name = firstMetadataText(metadata, {"full_name", "name"})) {
        profile.name = *name;
        // hasName stays false for the two fallbacks below, and that is what makes refresh() look
        // for a display name in the profiles table.
        profile.hasName = true;
    } else if (profile.email) {
        profile.name = profile.email->section(QLatin1Char('@'), 0, 0);
    } else {
        profile.name = QStringLiteral("Signed in");
    }
    profile.avatarUrl = firstMetadataText(metadata, {"avatar_url", "picture"});
    return profile;
}

std::optional<DesktopProfile> DesktopProfile::current()
{
    try {
        const auto user = signedInUser();
        if (!user)
            return std::nullopt;
        const DesktopProfileCache& cache = desktopProfileCache();
        if (cache.userId == user->id && cache.profile)
            return cache.profile;
        // Without a matching cache entry the profile is derived from the sign-in's own metadata
        // and is not stored, so a display name held only in the profiles table appears after a
        // refresh().
        return of(user->userMetadata, user->email);
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<DesktopProfile>> DesktopProfile::refresh()
{
    try {
        const auto signedIn = signedInUser();
        if (!signedIn)
            co_return std::nullopt;
        BackendClient& client = BackendClient::instance();
        AuthUser user = *signedIn;
        try {
            // The answer goes into its own variable first, so a throwing fetch leaves the
            // signed-in copy in user intact for the fallback.
            AuthUser fetched = co_await client.auth().fetchUser();
            user = std::move(fetched);
        } catch (const BackendException& error) {
            // An answer without a user keeps the user of the current sign-in.
            if (error.code() != QLatin1String("invalid_response"))
                throw;
        }
        DesktopProfile profile = of(user.userMetadata, user.email);
        if (!profile.hasName) {
            const nlohmann::json row = co_await client.from(QStringLiteral("profiles"))
                                           .select(QStringLiteral("display_name"))
                                           .eq(QStringLiteral("id"), user.id)
                                           .maybeSingle()
                                           .execute();
            // A user without a row is no error here: a result that is not an object yields no
            // text, and the fallback name stands.
            const auto displayName = firstMetadataText(row, {"display_name"});
            if (displayName) {
                profile.name = *displayName;
                profile.hasName = true;
            }
        }
        // Written only after both requests have succeeded, so a failed refresh leaves the earlier
        // entry for current() to return.
        desktopProfileCache() = DesktopProfileCache {user.id, profile};
        co_return profile;
    } catch (...) {
        consolePrint(QStringLiteral("[Account] profile refresh failed: ")
            + GuardedZone::describe(std::current_exception()));
    }
    co_return current();
}

void DesktopProfile::resetCacheForTesting() { desktopProfileCache() = DesktopProfileCache {}; }
