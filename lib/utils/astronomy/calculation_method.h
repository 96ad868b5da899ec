#pragma once

#include "utils/astronomy/seasonal_twilight.h"

#include <optional>
#include <span>

// Whole minutes added to each computed time after the astronomy.
struct PrayerAdjustments {
    int fajr = 0;
    int sunrise = 0;
    int dhuhr = 0;
    int asr = 0;
    int maghrib = 0;
    int isha = 0;
};

// Everything the prayer-time astronomy needs to know about a method.
struct CalculationParameters {
    double fajrAngle = 0;                 // degrees below the horizon
    double ishaAngle = 0;                 // degrees below the horizon, used when ishaIntervalMinutes is 0
    int ishaIntervalMinutes = 0;          // Isha this long after sunset instead of by angle
    std::optional<double> maghribAngle;   // Maghrib when the sun is this far below the horizon
    PrayerAdjustments methodAdjustments;
    double shadowFactor = 1;              // Asr shadow: 1 standard, 2 Hanafi
    bool seasonalTwilight = false;        // the Moonsighting Committee rule instead of night portions
    Shafaq shafaq = Shafaq::General;

    bool operator==(const CalculationParameters&) const = default;
};

// A named calculation method as the preferences store it.
struct CalculationMethod {
    int id;
    const char* displayName;
    CalculationParameters parameters;
};

// The methods the app offers, in display order.
std::span<const CalculationMethod> calculationMethods();

// The row with that id, or nullptr (id 6 and ids outside 1..15 have none).
const CalculationMethod* findCalculationMethod(int id);

// A custom method with only the two twilight angles set.
CalculationParameters customAngleParameters(double fajrAngle, double ishaAngle);

// Id the app falls back to for unknown ids, and its parameters.
inline constexpr int kDefaultCalculationMethodId = 2;
