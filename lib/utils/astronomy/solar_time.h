#pragma once

#include "utils/astronomy/rise_transit_set.h"
#include "utils/astronomy/solar_coordinates.h"

// The sun's daily events at one place on one UTC calendar day. Every time is in
// hours after 0h UT of that day; NaN means the sun never reaches that altitude.
class SolarTime {
public:
    // Altitude of the sun's centre at apparent sunrise and sunset: 34' of
    // refraction plus 16' of semi-diameter below the horizon.
    static constexpr double kRiseSetAltitude = -50.0 / 60.0;

    SolarTime(int year, int month, int day, double latitude, double longitude);
    // From the sun's coordinates at 0h UT of the day before, the day and the day after.
    SolarTime(const SolarCoordinates& previous, const SolarCoordinates& today, const SolarCoordinates& next,
              double latitude, double longitude);

    double transit() const { return _transit; }
    // Computed on each call: a caller that only needs one of them pays for one.
    double sunrise() const { return hourAngle(kRiseSetAltitude, false); }
    double sunset() const { return hourAngle(kRiseSetAltitude, true); }

    // When the sun's centre stands at `altitude` degrees, in the morning or the afternoon.
    double hourAngle(double altitude, bool afterTransit) const;
    // Asr: when an object's shadow is `shadowLength` times its height plus its noon shadow.
    double afternoon(double shadowLength) const;

    const SolarCoordinates& solar() const { return _today; }

private:
    SolarCoordinates _today;
    double _latitude;
    astronomy::HourAngleDay _day;
    double _transit;
};
