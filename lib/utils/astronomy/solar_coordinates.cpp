/*
 * Evaluates short polynomial and trigonometric series to place the sun for one Julian day.
 * solarCoordinates turns the day into the century count T, feeds T to the mean-angle functions,
 * and passes their results to the apparent longitude, obliquity and nutation functions before
 * combining them into declination, right ascension and sidereal time. The helpers hold no state
 * and exchange angles in degrees, except correctionAngle, which answers in radians.
 */
#include "utils/astronomy/solar_coordinates.h"

#include "utils/astronomy/angles.h"
#include "utils/astronomy/julian_day.h"

#include <cmath>

namespace astronomy {

double meanSolarLongitude(double T)
{
    // At T = 1 the linear term is a hundred full turns plus 0.77 degrees, so the sum is folded
    // back to about 281.24.
    return unwindAngle(280.4664567 + 36000.76983 * T + 0.0003032 * T * T);
}

double meanLunarLongitude(double T) { return unwindAngle(218.3165 + 481267.8813 * T); }

double ascendingLunarNodeLongitude(double T)
{
    return unwindAngle(125.04452 - 1934.136261 * T + 0.0020708 * T * T + T * T * T / 450000.0);
}

double meanSolarAnomaly(double T) { return unwindAngle(357.52911 + 35999.05029 * T - 0.0001537 * T * T); }

double solarEquationOfTheCenter(double T, double M)
{
    const double m = radians(M);
    const double sinM = std::sin(m);
    const double cosM = std::cos(m);
    // sin 2M and sin 3M from sin M and cos M: one trigonometric call instead of three.
    const double sin2M = 2 * sinM * cosM;
    // This is 3 sin M - 4 sin^3 M with sin M factored out; M = 90 degrees gives 3 - 4 = -1, the
    // sine of 270.
    const double sin3M = sinM * (3 - 4 * sinM * sinM);
    return sinM * (1.914602 - 0.004817 * T - 0.000014 * T * T) + sin2M * (0.019993 - 0.000101 * T) + sin3M * 0.000289;
}

// Left unfolded, because solarCoordinates takes only its sine and cosine, which ignore whole
// turns.
double correctionAngle(double T) { return radians(125.04 - 1934.136 * T); }

double apparentSolarLongitude(double T, double L0, double sinCorrectionAngle)
{
    const double trueLongitude = L0 + solarEquationOfTheCenter(T, meanSolarAnomaly(T));
    // L0 arrives folded into one turn, but adding the equation of the center can push the sum past
    // either end, so it is folded again.
    return unwindAngle(trueLongitude - 0.00569 - 0.00478 * sinCorrectionAngle);
}

double meanObliquityOfTheEcliptic(double T)
{
    return 23.439291 - 0.013004167 * T - 0.0000001639 * T * T + 0.0000005036 * T * T * T;
}

double apparentObliquityOfTheEcliptic(double epsilon0, double cosCorrectionAngle)
{
    return epsilon0 + 0.00256 * cosCorrectionAngle;
}

double meanSiderealTime(double T)
{
    // The sidereal rate below is per day, so centuries become days again: T = 0.01 is 365.25 days
    // after 2451545.0.
    const double jd = T * 36525.0 + 2451545.0;
    return unwindAngle(280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * T * T
                       - T * T * T / 38710000.0);
}

double nutationInLongitude(double L0, double Lp, double omega)
{
    // The amplitudes are arcseconds; dividing by 3600 gives degrees, so the result can be added to
    // theta0 directly.
    return (-17.2 / 3600.0) * std::sin(radians(omega)) - (1.32 / 3600.0) * std::sin(2 * radians(L0))
        - (0.23 / 3600.0) * std::sin(2 * radians(Lp)) + (0.21 / 3600.0) * std::sin(2 * radians(omega));
}

double nutationInObliquity(double L0, double Lp, double omega)
{
    return (9.2 / 3600.0) * std::cos(radians(omega)) + (0.57 / 3600.0) * std::cos(2 * radians(L0))
        + (0.10 / 3600.0) * std::cos(2 * radians(Lp)) - (0.09 / 3600.0) * std::cos(2 * radians(omega));
}

}  // namespace astronomy

SolarCoordinates solarCoordinates(double julianDay)
{
    using namespace astronomy;
    const double T = julianCentury(julianDay);
    const double L0 = meanSolarLongitude(T);
    const double Lp = meanLunarLongitude(T);
    const double omega = ascendingLunarNodeLongitude(T);
    const double correction = correctionAngle(T);
    const double sinCorrection = std::sin(correction);
    const double cosCorrection = std::cos(correction);
    const double lambda = radians(apparentSolarLongitude(T, L0, sinCorrection));
    const double theta0 = meanSiderealTime(T);
    const double deltaPsi = nutationInLongitude(L0, Lp, omega);
    const double deltaEpsilon = nutationInObliquity(L0, Lp, omega);
    const double epsilon0 = meanObliquityOfTheEcliptic(T);
    // Two obliquities are in play: this one goes with the apparent longitude, while the sidereal
    // time below uses the mean value plus deltaEpsilon.
    const double epsilonApparent = radians(apparentObliquityOfTheEcliptic(epsilon0, cosCorrection));

    SolarCoordinates result;
    // Meeus 25.7 and 25.6.
    result.declination = degrees(std::asin(std::sin(epsilonApparent) * std::sin(lambda)));
    // atan2 keeps the quadrant that a plain quotient would lose; lambda at 270 degrees gives -90,
    // which unwinds to 270.
    result.rightAscension =
        unwindAngle(degrees(std::atan2(std::cos(epsilonApparent) * std::sin(lambda), std::cos(lambda))));
    // Apparent sidereal time: the mean one corrected by the nutation in right ascension (Meeus p. 88).
    result.apparentSiderealTime = theta0 + deltaPsi * std::cos(radians(epsilon0 + deltaEpsilon));
    return result;
}
