#pragma once

#include <cmath>
#include <numbers>

// The lit share of the moon on a day of the Hijri month, from the mean synodic
// month of 29.53 days: 0 at the new moon, 1 at the full moon (day 15 or so).
inline double moonIllumination(int hijriDay)
{
    return (1.0 - std::cos(2.0 * std::numbers::pi * hijriDay / 29.53)) / 2.0;
}
