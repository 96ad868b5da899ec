#pragma once

#include <QString>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>

// The signed-in user as the desktop screens show it (the Preferences account
// card and the sidebar's account row).
struct DesktopProfile {
    QString name;
    std::optional<QString> avatarUrl;
    std::optional<QString> email;
    // The name came from the metadata or the profile row, not from the e-mail.
    bool hasName = false;

    bool operator==(const DesktopProfile&) const = default;

    // From the user's metadata (may be null) and e-mail; blank values count as missing.
    static DesktopProfile of(const nlohmann::json& metadata, const std::optional<QString>& email);
    // The current user's profile, from the cache when it belongs to that user;
    // none when signed out and on any error.
    static std::optional<DesktopProfile> current();
    // Fetches the user again, takes the profile row's display name when the
    // metadata has none, and fills the cache; on any error answers current().
    static QCoro::Task<std::optional<DesktopProfile>> refresh();

    static void resetCacheForTesting();
};
