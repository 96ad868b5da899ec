#pragma once

#include <array>

// The five daily prayers in the order of the day, as the app names them
// ("Sunrise" is only a boundary); keys use the lower-case forms.
namespace PrayerNames {

inline constexpr std::array<const char*, 5> daily{"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"};

} // namespace PrayerNames
