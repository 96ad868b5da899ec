#pragma once

#include <QStringList>

#include <array>

// The five daily prayers in the order of the day, as the app names them
// ("Sunrise" is only a boundary); keys use the lower-case forms.
namespace PrayerNames {

inline constexpr std::array<const char*, 5> daily{"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"};
// The same five as keys of stored records and preferences.
inline constexpr std::array<const char*, 5> dailyKeys{"fajr", "dhuhr", "asr", "maghrib", "isha"};

// The five names as Qt strings, for look-ups and loops over QString.
inline const QStringList& dailyList()
{
    static const QStringList names = [] {
        QStringList list;
        for (const char* name : daily)
            list.append(QString::fromLatin1(name));
        return list;
    }();
    return names;
}

} // namespace PrayerNames
