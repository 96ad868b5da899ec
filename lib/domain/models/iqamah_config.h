#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

// The iqamah settings: a fixed number of minutes after each prayer's adhan.
// An immutable value; its maps are copies, never shared with the store.
class IqamahConfig {
public:
    // Minutes from the adhan to the iqamah when nothing else is set.
    static const QMap<QString, int>& defaultOffsets();
    // A prayer key's default; 10 for a name outside the five.
    static int defaultOffset(const QString& prayer);

    static IqamahConfig defaults();
    // Missing entries take their defaults; offsets lose any fraction; other
    // keys are dropped. A value of the wrong type throws IqamahConfigError.
    static IqamahConfig fromMap(const QVariantMap& map);
    QVariantMap toMap() const;

    // The iqamah of `prayer` after the adhan at `adhanTime`; none while iqamah
    // is off, for a prayer switched off and for any name other than the five keys.
    std::optional<QDateTime> iqamahTime(const QString& prayer, const QDateTime& adhanTime) const;

    IqamahConfig copyWith(std::optional<bool> enabled = {}, std::optional<bool> liveActivityEnabled = {},
                          std::optional<bool> notificationEnabled = {},
                          std::optional<QMap<QString, int>> offsets = {},
                          std::optional<QMap<QString, bool>> prayerEnabled = {}) const;

    bool enabled = false;
    QMap<QString, int> offsets;
    QMap<QString, bool> prayerEnabled;
    bool notificationEnabled = false;
    bool liveActivityEnabled = true;

    bool operator==(const IqamahConfig&) const = default;
};

// A stored entry whose types do not match the stored form.
class IqamahConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
