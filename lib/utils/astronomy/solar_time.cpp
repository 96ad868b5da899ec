/*
 * Works out the sun's transit and the times it reaches given altitudes for one place and day. The
 * date constructor gathers coordinates for three consecutive days and delegates to the second
 * constructor, which condenses them into _day and the corrected transit. hourAngle solves from
 * _day, and afternoon first turns a shadow length into an altitude for it.
 */
#include "utils/astronomy/solar_time.h"

#include "utils/astronomy/angles.h"
#include "utils/astronomy/julian_day.h"

#include <cmath>

namespace {

// The offset is added to the Julian day, so month and year ends need no calendar handling.
SolarCoordinates coordinatesOnDay(int year, int month, int day, int offset)
{
    return solarCoordinates(astronomy::julianDay(year, month, day) + offset);
}

}  // namespace

SolarTime::SolarTime(int year, int month, int day, double latitude, double longitude)
    : SolarTime(coordinatesOnDay(year, month, day, -1), coordinatesOnDay(year, month, day, 0),
                coordinatesOnDay(year, month, day, 1), latitude, longitude)
{
}

// Members are initialised in declaration order, so _day must stay declared ahead of _transit,
// which reads it.
SolarTime::SolarTime(const SolarCoordinates& previous, const SolarCoordinates& today, const SolarCoordinates& next,
                     double latitude, double longitude)
    : _today(today),
      _latitude(latitude),
      _day(astronomy::hourAngleDay(
          astronomy::approximateTransit(longitude, today.apparentSiderealTime, today.rightAscension), latitude,
          longitude, today.apparentSiderealTime, today.rightAscension, previous.rightAscension,
          next.rightAscension, today.declination, previous.declination, next.declination)),
      _transit(astronomy::correctedTransit(_day.m0, longitude, today.apparentSiderealTime, _day.rightAscension))
{
}

double SolarTime::hourAngle(double altitude, bool afterTransit) const
{
    return astronomy::correctedHourAngle(_day, altitude, afterTransit);
}

double SolarTime::afternoon(double shadowLength) const
{
    using namespace astronomy;
    // The noon shadow grows with the sun's distance from the zenith at transit.
    const double noonZenith = std::abs(_latitude - _today.declination);
    const double inverse = shadowLength + std::tan(radians(noonZenith));
    // Shadow length per unit of height is the cotangent of the altitude: shadowLength 1 with the
    // sun overhead at noon gives 45 degrees.
    const double altitude = degrees(std::atan(1.0 / inverse));
    return hourAngle(altitude, true);
}
