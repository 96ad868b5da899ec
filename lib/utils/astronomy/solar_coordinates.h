#pragma once

// Where the sun stands on the celestial sphere at one instant.
struct SolarCoordinates {
    double declination;           // degrees
    double rightAscension;        // degrees, [0, 360)
    double apparentSiderealTime;  // degrees, at Greenwich
};

// Apparent coordinates of the sun for a Julian day (Meeus ch. 25, low accuracy,
// with the nutation terms of ch. 22 and the sidereal time of ch. 12).
SolarCoordinates solarCoordinates(double julianDay);

namespace astronomy {

// The series behind solarCoordinates; T is in Julian centuries since J2000.0.
double meanSolarLongitude(double T);                      // Meeus 25.2
double meanLunarLongitude(double T);                      // Meeus p. 144
double ascendingLunarNodeLongitude(double T);             // Meeus p. 144
double meanSolarAnomaly(double T);                        // Meeus 25.3
double solarEquationOfTheCenter(double T, double M);      // Meeus p. 164
// The longitude and obliquity corrections share one angle, 125.04° - 1934.136° T;
// the two take its sine or cosine so a caller computes both at once.
double correctionAngle(double T);                         // in radians
double apparentSolarLongitude(double T, double L0, double sinCorrectionAngle);  // Meeus p. 164
double meanObliquityOfTheEcliptic(double T);              // Meeus 22.2
double apparentObliquityOfTheEcliptic(double epsilon0, double cosCorrectionAngle);  // Meeus p. 165
double meanSiderealTime(double T);                        // Meeus 12.4
double nutationInLongitude(double L0, double Lp, double omega);    // Meeus p. 144
double nutationInObliquity(double L0, double Lp, double omega);    // Meeus p. 144

}  // namespace astronomy
