#pragma once

// Times of transit and of a given altitude for one day, interpolated between the
// sun's coordinates of the day before, the day and the day after (Meeus ch. 15).
// Times are fractions of the day (m) or hours after 0h UT of the day.
namespace astronomy {

// Altitude in degrees for latitude phi, declination delta and local hour angle H (Meeus 13.6).
double altitudeOfCelestialBody(double phi, double delta, double H);

// Meeus 3.3: value at n (in -1..1) from three tabular values y1 (n=-1), y2 (n=0), y3 (n=1).
double interpolate(double y2, double y1, double y3, double n);
// The same for angles that may wrap around 360.
double interpolateAngles(double y2, double y1, double y3, double n);

// First estimate of transit as a fraction of the day (Meeus 15.2).
double approximateTransit(double longitude, double siderealTime, double rightAscension);

// Transit in hours, after one correction step (Meeus 15.2, p. 103).
double correctedTransit(double m0, double longitude, double siderealTime, double rightAscension,
                        double previousRightAscension, double nextRightAscension);

// Hours at which the sun reaches altitude h0 before (or after) transit, corrected once;
// NaN when the sun never reaches that altitude on that day.
double correctedHourAngle(double m0, double h0, double latitude, double longitude, bool afterTransit,
                          double siderealTime, double rightAscension, double previousRightAscension,
                          double nextRightAscension, double declination, double previousDeclination,
                          double nextDeclination);

}  // namespace astronomy
