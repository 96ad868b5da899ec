#pragma once

#include "data/services/user_profile_service.h"
#include "domain/models/prayer_names.h"
#include "domain/models/prayer_streak.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <algorithm>

// The small rules over one day's five flags that the streak record, marking
// and the recount share.
namespace StreakDayRules {

inline bool flagOf(const QMap<QString, bool>& flags, const char* prayer)
{
    return flags.value(QString::fromLatin1(prayer), false);
}

// All five prayers done; a prayer missing from the map is not done.
inline bool allFivePrayed(const QMap<QString, bool>& flags)
{
    return std::all_of(PrayerNames::daily.cbegin(), PrayerNames::daily.cend(),
                       [&](const char* prayer) { return flagOf(flags, prayer); });
}

inline bool anyPrayed(const QMap<QString, bool>& flags)
{
    return std::any_of(PrayerNames::daily.cbegin(), PrayerNames::daily.cend(),
                       [&](const char* prayer) { return flagOf(flags, prayer); });
}

// Fajr to Maghrib done and Isha still open.
inline bool onlyIshaOpen(const QMap<QString, bool>& flags)
{
    return std::all_of(PrayerNames::daily.cbegin(), PrayerNames::daily.cend(), [&](const char* prayer) {
        return flagOf(flags, prayer) == (QLatin1String(prayer) != QLatin1String("Isha"));
    });
}

// Isha marked and none of the other four.
inline bool onlyIshaMarked(const QMap<QString, bool>& flags)
{
    return std::all_of(PrayerNames::daily.cbegin(), PrayerNames::daily.cend(), [&](const char* prayer) {
        return flagOf(flags, prayer) == (QLatin1String(prayer) == QLatin1String("Isha"));
    });
}

inline QMap<QString, bool> flagMapOf(const PrayerStreak& streak)
{
    QMap<QString, bool> flags;
    for (const auto& [name, done] : streak.todayPrayers)
        flags.insert(name, done);
    return flags;
}

// Rest days excuse prayers only for a female user who tracks cycles; the
// rest-period store is asked only then.
inline QCoro::Task<bool> restDaysExcuse()
{
    const bool female = co_await UserProfileService::isFemale();
    if (!female)
        co_return false;
    const bool tracking = co_await UserProfileService::isCycleTrackingEnabled();
    co_return tracking;
}

}  // namespace StreakDayRules
