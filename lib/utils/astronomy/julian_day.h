#pragma once

// Julian day and Julian century (Meeus, Astronomical Algorithms, ch. 7 and 12).
namespace astronomy {

// Julian day of a Gregorian calendar date at `hours` UT (Meeus 7.1).
constexpr double julianDay(int year, int month, int day, double hours = 0.0)
{
    const int y = month > 2 ? year : year - 1;
    const int m = month > 2 ? month : month + 12;
    const double d = day + hours / 24.0;
    const int a = y / 100;
    const int b = 2 - a + a / 4;
    // Whole-day parts, written without std::floor so the function stays constexpr
    // (years are positive here, so truncation equals flooring).
    const auto i0 = static_cast<long long>(365.25 * (y + 4716));
    const auto i1 = static_cast<long long>(30.6001 * (m + 1));
    return static_cast<double>(i0) + static_cast<double>(i1) + d + b - 1524.5;
}

// Julian centuries since J2000.0 (Meeus 12.1).
constexpr double julianCentury(double julianDay) { return (julianDay - 2451545.0) / 36525.0; }

}  // namespace astronomy
