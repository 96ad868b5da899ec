#pragma once

#include "utils/astronomy/calculation_method.h"

#include <cstdint>
#include <optional>

// The six times of one day as UTC instants in whole seconds since 1970.
struct PrayerInstants {
    std::int64_t fajr;
    std::int64_t sunrise;
    std::int64_t dhuhr;
    std::int64_t asr;
    std::int64_t maghrib;
    std::int64_t isha;

    bool operator==(const PrayerInstants&) const = default;
};

// Why a day has no prayer times at a place.
enum class PrayerCalculationFailure {
    NoSunriseOrSunset,      // polar day or polar night
    NoSunriseNextDay,       // the night has no end
    SunTooLowForAsr,        // the sun never casts a short enough shadow
};

struct PrayerInstantsResult {
    std::optional<PrayerInstants> instants;
    PrayerCalculationFailure failure = PrayerCalculationFailure::NoSunriseOrSunset;
};

// The day's times at the coordinates for the UTC calendar day (year, month, day),
// with the method adjustments added and the middle-of-the-night bounds (or the
// seasonal twilight rule) applied; not yet rounded.
PrayerInstantsResult computePrayerInstants(int year, int month, int day, double latitude, double longitude,
                                           const CalculationParameters& parameters);

// Nearest whole minute; 30 seconds round up.
constexpr std::int64_t roundToNearestMinute(std::int64_t seconds)
{
    const std::int64_t remainder = ((seconds % 60) + 60) % 60;
    return seconds - remainder + (remainder >= 30 ? 60 : 0);
}

PrayerInstants roundedToMinutes(const PrayerInstants& instants);
