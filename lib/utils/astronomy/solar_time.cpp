#include "utils/astronomy/solar_time.h"

#include "utils/astronomy/angles.h"
#include "utils/astronomy/julian_day.h"
#include "utils/astronomy/rise_transit_set.h"

#include <cmath>

namespace {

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

SolarTime::SolarTime(const SolarCoordinates& previous, const SolarCoordinates& today, const SolarCoordinates& next,
                     double latitude, double longitude)
    : _previous(previous), _today(today), _next(next), _latitude(latitude), _longitude(longitude)
{
    _approximateTransit = astronomy::approximateTransit(longitude, today.apparentSiderealTime, today.rightAscension);
    _transit = astronomy::correctedTransit(_approximateTransit, longitude, today.apparentSiderealTime,
                                           today.rightAscension, previous.rightAscension, next.rightAscension);
}

double SolarTime::hourAngle(double altitude, bool afterTransit) const
{
    return astronomy::correctedHourAngle(_approximateTransit, altitude, _latitude, _longitude, afterTransit,
                                         _today.apparentSiderealTime, _today.rightAscension,
                                         _previous.rightAscension, _next.rightAscension, _today.declination,
                                         _previous.declination, _next.declination);
}

double SolarTime::afternoon(double shadowLength) const
{
    using namespace astronomy;
    // The noon shadow grows with the sun's distance from the zenith at transit.
    const double noonZenith = std::abs(_latitude - _today.declination);
    const double inverse = shadowLength + std::tan(radians(noonZenith));
    const double altitude = degrees(std::atan(1.0 / inverse));
    return hourAngle(altitude, true);
}
