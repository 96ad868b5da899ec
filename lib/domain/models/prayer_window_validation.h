#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The answer of a marking check.
struct PrayerWindowValidation {
    bool isAllowed = false;
    // The sentence shown to the user.
    QString message;
    std::optional<QDateTime> windowEnd;
    std::optional<QDateTime> windowStart;
    // The answer comes from a binding rule: a refusal with this set is final.
    bool isStrict = false;
    // Allowed although outside the window; the caller warns.
    bool isOutsideWindow = false;

    bool operator==(const PrayerWindowValidation&) const = default;
};
