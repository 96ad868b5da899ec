/*
 * Works out twilight lengths in minutes from a curve that is piecewise linear over the year. Both
 * twilight functions scale four anchor values by absolute latitude and pass them to seasonalCurve
 * with the day count from daysSinceSolstice, the only place where the hemisphere matters.
 */
#include "utils/astronomy/seasonal_twilight.h"

#include <cmath>

namespace astronomy {

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The published rule interpolates linearly between four values a..d placed at
// the solstice, 91, 137 and 183 days after it, and back again.
double seasonalCurve(double a, double b, double c, double d, int days)
{
    // The tests must stay in ascending order, as each relies on the earlier ones having failed.
    // Neighbouring segments meet at the same value; day 114 lies halfway between b and c.
    if (days < 91)
        return a + (b - a) / 91.0 * days;
    if (days < 137)
        return b + (c - b) / 46.0 * (days - 91);
    if (days < 183)
        return c + (d - c) / 46.0 * (days - 137);
    if (days < 229)
        return d + (c - d) / 46.0 * (days - 183);
    if (days < 275)
        return c + (b - c) / 46.0 * (days - 229);
    return b + (a - b) / 91.0 * (days - 275);
}

}  // namespace

int daysSinceSolstice(int dayOfYear, int year, double latitude)
{
    const bool leap = isLeapYear(year);
    const int daysInYear = leap ? 366 : 365;
    if (latitude >= 0) {
        // In a common year 21 December is day 355, giving 365 and wrapping to 0; 1 January gives
        // 11.
        int days = dayOfYear + 10;
        if (days >= daysInYear)
            days -= daysInYear;
        return days;
    }
    // 1 January of a common year gives -171, which wraps to 194.
    int days = dayOfYear - (leap ? 173 : 172);
    if (days < 0)
        days += daysInYear;
    return days;
}

double seasonAdjustedMorningTwilightMinutes(double latitude, int dayOfYear, int year)
{
    const double lat = std::abs(latitude);
    return seasonalCurve(75 + 28.65 / 55.0 * lat, 75 + 19.44 / 55.0 * lat, 75 + 32.74 / 55.0 * lat,
                         75 + 48.10 / 55.0 * lat, daysSinceSolstice(dayOfYear, year, latitude));
}

double seasonAdjustedEveningTwilightMinutes(double latitude, int dayOfYear, int year, Shafaq shafaq)
{
    const double lat = std::abs(latitude);
    const int days = daysSinceSolstice(dayOfYear, year, latitude);
    switch (shafaq) {
    case Shafaq::Ahmer:
        return seasonalCurve(62 + 17.40 / 55.0 * lat, 62 - 7.16 / 55.0 * lat, 62 + 5.12 / 55.0 * lat,
                             62 + 19.44 / 55.0 * lat, days);
    case Shafaq::Abyad:
        return seasonalCurve(75 + 25.60 / 55.0 * lat, 75 + 7.16 / 55.0 * lat, 75 + 36.84 / 55.0 * lat,
                             75 + 81.84 / 55.0 * lat, days);
    case Shafaq::General:
        break;
    }
    // General lands here. At latitude 0 all four anchors are 75, so the length is constant; at 55
    // the solstice value is 100.6.
    return seasonalCurve(75 + 25.60 / 55.0 * lat, 75 + 2.050 / 55.0 * lat, 75 - 9.21 / 55.0 * lat,
                         75 + 6.14 / 55.0 * lat, days);
}

}  // namespace astronomy
