/*
 * Converts the iqamah settings to and from a QVariantMap and works out an iqamah time from an
 * adhan time. fromMap reads the two nested maps first, then fills one offset and one switch for
 * each name in PrayerNames::dailyList, so its result holds exactly those keys. The helpers in the
 * anonymous namespace check stored types and throw IqamahConfigError, so a bad entry gives no
 * config at all. toMap writes the key names that fromMap reads, and a config made by fromMap
 * survives the round trip.
 */
#include "domain/models/iqamah_config.h"

#include "domain/models/prayer_names.h"

#include <cmath>

namespace {

// A missing or null entry becomes an empty map, so each later lookup in it finds nothing and takes
// the defaults.
QVariantMap iqamahSubMap(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return {};
    // Checked by type because toMap() turns a value such as text into an empty map, which would
    // pass for a missing entry.
    if (value.typeId() != QMetaType::QVariantMap)
        throw IqamahConfigError(std::string("iqamah config: ") + key + " is not a map");
    return value.toMap();
}

bool iqamahBool(const QVariant& value, bool fallback, const QString& what)
{
    if (!value.isValid() || value.isNull())
        return fallback;
    // toBool() also converts text and numbers: the text "no" would read as true. Only a real
    // boolean gets through.
    if (value.typeId() != QMetaType::Bool)
        throw IqamahConfigError(("iqamah config: " + what + " is not a boolean").toStdString());
    return value.toBool();
}

int iqamahMinutes(const QVariant& value, const QString& prayer)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    const int type = value.typeId();
    const bool numeric = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double
        || type == QMetaType::UInt || type == QMetaType::ULongLong;
    if (!numeric || !ok)
        throw IqamahConfigError(("iqamah config: the offset of " + prayer + " is not a number").toStdString());
    // Drops the fraction towards zero: 12.9 gives 12 and -2.5 gives -2.
    return static_cast<int>(std::trunc(number));
}

} // namespace

const QMap<QString, int>& IqamahConfig::defaultOffsets()
{
    // Built once on the first call, so the returned reference stays valid after the call.
    static const QMap<QString, int> offsets{{QStringLiteral("Fajr"), 20}, {QStringLiteral("Dhuhr"), 10},
        {QStringLiteral("Asr"), 10}, {QStringLiteral("Maghrib"), 5}, {QStringLiteral("Isha"), 15}};
    return offsets;
}

int IqamahConfig::defaultOffset(const QString& prayer) { return defaultOffsets().value(prayer, 10); }

std::optional<QDateTime> IqamahConfig::iqamahTime(const QString& prayer, const QDateTime& adhanTime) const
{
    // A name without a switch counts as off. The fallback of 10 below is therefore reached only by
    // a prayer that is switched on but has no offset, which a map given to copyWith can cause.
    if (!enabled || !prayerEnabled.value(prayer, false))
        return std::nullopt;
    // Elapsed minutes: across a clock change the iqamah still comes that long after the adhan.
    return adhanTime.addSecs(60LL * offsets.value(prayer, 10));
}

IqamahConfig IqamahConfig::defaults()
{
    // The enabled flag keeps its initial false, so iqamahTime gives nothing until it is turned on,
    // although each prayer's own switch is on.
    IqamahConfig config;
    config.offsets = defaultOffsets();
    for (const QString& prayer : PrayerNames::dailyList())
        config.prayerEnabled.insert(prayer, true);
    return config;
}

IqamahConfig IqamahConfig::fromMap(const QVariantMap& map)
{
    const QVariantMap storedOffsets = iqamahSubMap(map, "offsets");
    const QVariantMap storedSwitches = iqamahSubMap(map, "prayerEnabled");
    IqamahConfig config;
    for (const QString& prayer : PrayerNames::dailyList()) {
        // Tests for the key, not the value: a stored null offset goes to iqamahMinutes and throws,
        // while a null switch below takes its default.
        config.offsets.insert(prayer, storedOffsets.contains(prayer) ? iqamahMinutes(storedOffsets.value(prayer), prayer)
                                                                    : defaultOffset(prayer));
        config.prayerEnabled.insert(prayer, iqamahBool(storedSwitches.value(prayer), true, prayer));
    }
    // The fallbacks here repeat the member initialisers in the class; change both together.
    config.enabled = iqamahBool(map.value(QStringLiteral("enabled")), false, QStringLiteral("enabled"));
    config.notificationEnabled =
        iqamahBool(map.value(QStringLiteral("notificationEnabled")), false, QStringLiteral("notificationEnabled"));
    config.liveActivityEnabled =
        iqamahBool(map.value(QStringLiteral("liveActivityEnabled")), true, QStringLiteral("liveActivityEnabled"));
    return config;
}

QVariantMap IqamahConfig::toMap() const
{
    QVariantMap storedOffsets;
    for (auto it = offsets.begin(); it != offsets.end(); ++it)
        storedOffsets.insert(it.key(), it.value());
    QVariantMap storedSwitches;
    for (auto it = prayerEnabled.begin(); it != prayerEnabled.end(); ++it)
        storedSwitches.insert(it.key(), it.value());
    return {{QStringLiteral("enabled"), enabled}, {QStringLiteral("notificationEnabled"), notificationEnabled},
        {QStringLiteral("liveActivityEnabled"), liveActivityEnabled}, {QStringLiteral("offsets"), storedOffsets},
        {QStringLiteral("prayerEnabled"), storedSwitches}};
}

// An absent argument keeps the current value. A given map replaces the whole old one and is not
// merged into it. The three flags come as enabled, live activity, notification, and swapping them
// still compiles.
IqamahConfig IqamahConfig::copyWith(std::optional<bool> newEnabled, std::optional<bool> newLiveActivityEnabled,
                                    std::optional<bool> newNotificationEnabled,
                                    std::optional<QMap<QString, int>> newOffsets,
                                    std::optional<QMap<QString, bool>> newPrayerEnabled) const
{
    IqamahConfig copy;
    copy.enabled = newEnabled.value_or(enabled);
    copy.liveActivityEnabled = newLiveActivityEnabled.value_or(liveActivityEnabled);
    copy.notificationEnabled = newNotificationEnabled.value_or(notificationEnabled);
    copy.offsets = newOffsets.value_or(offsets);
    copy.prayerEnabled = newPrayerEnabled.value_or(prayerEnabled);
    // QMap shares its data until written; detach so no two values share storage.
    copy.offsets.detach();
    copy.prayerEnabled.detach();
    return copy;
}
