#pragma once

// Times of transit and of a given altitude for one day, interpolated between the
// sun's coordinates of the day before, the day and the day after (Meeus ch. 15).
// Times are fractions of the day (m) or hours after 0h UT of the day.
namespace astronomy {

// Meeus 3.3: the value at n (in -1..1) from three tabular values y1 (n=-1),
// y2 (n=0), y3 (n=1), with the differences worked out once for all n of a day.
struct Interpolation {
    double y2;
    double aPlusB;
    double c;

    static Interpolation of(double y2, double y1, double y3);
    // For angles that may wrap around 360.
    static Interpolation ofAngles(double y2, double y1, double y3);
    double at(double n) const { return y2 + (n / 2.0) * (aPlusB + n * c); }
};

// First estimate of transit as a fraction of the day (Meeus 15.2).
double approximateTransit(double longitude, double siderealTime, double rightAscension);

// Transit in hours, after one correction step (Meeus 15.2, p. 103).
double correctedTransit(double m0, double longitude, double siderealTime, const Interpolation& rightAscension);

// What stays the same for every altitude asked of one place on one day.
struct HourAngleDay {
    double m0;                    // approximate transit, fraction of the day
    double longitude;
    double siderealTime;
    Interpolation rightAscension;
    Interpolation declination;
    double sinLatitude;
    double cosLatitude;
    double sinLatitudeSinDeclination;  // for today's declination
    double cosLatitudeCosDeclination;
};

HourAngleDay hourAngleDay(double m0, double latitude, double longitude, double siderealTime,
                          double rightAscension, double previousRightAscension, double nextRightAscension,
                          double declination, double previousDeclination, double nextDeclination);

// Hours at which the sun reaches altitude h0 before (or after) transit, corrected once;
// NaN when the sun never reaches that altitude on that day.
double correctedHourAngle(const HourAngleDay& day, double h0, bool afterTransit);

}  // namespace astronomy
