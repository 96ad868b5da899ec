#include "utils/astronomy/rise_transit_set.h"

#include "utils/astronomy/angles.h"

#include <cmath>
#include <limits>

namespace astronomy {

Interpolation Interpolation::of(double y2, double y1, double y3)
{
    const double a = y2 - y1;
    const double b = y3 - y2;
    return {y2, a + b, b - a};
}

Interpolation Interpolation::ofAngles(double y2, double y1, double y3)
{
    const double a = unwindAngle(y2 - y1);
    const double b = unwindAngle(y3 - y2);
    return {y2, a + b, b - a};
}

double approximateTransit(double longitude, double siderealTime, double rightAscension)
{
    // Meeus counts longitude positive to the west.
    const double westLongitude = -longitude;
    // The day's transit is the one nearest the place's mean noon, not the first
    // after 0h UT: near the 180th meridian mean noon falls on 0h UT, and taking
    // the transit modulo one day picks yesterday's or tomorrow's as the equation
    // of time crosses it, so two days in a row would share one transit.
    const double meanNoon = 0.5 + westLongitude / 360.0;
    const double transit = (rightAscension + westLongitude - siderealTime) / 360.0;
    return meanNoon + normalizeToScale(transit - meanNoon + 0.5, 1.0) - 0.5;
}

double correctedTransit(double m0, double longitude, double siderealTime, const Interpolation& rightAscension)
{
    const double westLongitude = -longitude;
    const double theta = unwindAngle(siderealTime + 360.985647 * m0);
    const double alpha = unwindAngle(rightAscension.at(m0));
    const double H = closestAngle(theta - westLongitude - alpha);
    const double deltaM = H / -360.0;
    return (m0 + deltaM) * 24.0;
}

HourAngleDay hourAngleDay(double m0, double latitude, double longitude, double siderealTime,
                          double rightAscension, double previousRightAscension, double nextRightAscension,
                          double declination, double previousDeclination, double nextDeclination)
{
    const double sinLatitude = std::sin(radians(latitude));
    const double cosLatitude = std::cos(radians(latitude));
    return {m0,
            longitude,
            siderealTime,
            Interpolation::ofAngles(rightAscension, previousRightAscension, nextRightAscension),
            Interpolation::of(declination, previousDeclination, nextDeclination),
            sinLatitude,
            cosLatitude,
            sinLatitude * std::sin(radians(declination)),
            cosLatitude * std::cos(radians(declination))};
}

double correctedHourAngle(const HourAngleDay& day, double h0, bool afterTransit)
{
    const double westLongitude = -day.longitude;
    const double cosH0 = (std::sin(radians(h0)) - day.sinLatitudeSinDeclination) / day.cosLatitudeCosDeclination;
    if (!(cosH0 >= -1.0 && cosH0 <= 1.0))
        return std::numeric_limits<double>::quiet_NaN();
    const double H0 = degrees(std::acos(cosH0));
    const double m = afterTransit ? day.m0 + H0 / 360.0 : day.m0 - H0 / 360.0;
    const double theta = unwindAngle(day.siderealTime + 360.985647 * m);
    const double alpha = unwindAngle(day.rightAscension.at(m));
    const double delta = day.declination.at(m);
    const double H = theta - westLongitude - alpha;
    const double sinDelta = std::sin(radians(delta));
    const double cosDelta = std::cos(radians(delta));
    const double sinH = std::sin(radians(H));
    const double cosH = std::cos(radians(H));
    // Altitude at m (Meeus 13.6).
    const double h = degrees(std::asin(day.sinLatitude * sinDelta + day.cosLatitude * cosDelta * cosH));
    const double deltaM = (h - h0) / (360.0 * cosDelta * day.cosLatitude * sinH);
    return (m + deltaM) * 24.0;
}

}  // namespace astronomy
