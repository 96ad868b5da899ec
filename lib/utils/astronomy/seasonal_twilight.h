#pragma once

// The Moonsighting Committee's season-adjusted twilight: minutes from sunrise
// back to the earliest Fajr and from sunset on to the latest Isha, by latitude
// and the number of days since the winter solstice of the place's hemisphere.

// Which evening glow ends Isha; the app uses General.
enum class Shafaq { General, Ahmer, Abyad };

namespace astronomy {

// Days since the (hemisphere's) winter solstice, taken as 21 December in the
// north and 21 June in the south; dayOfYear counts from 1.
int daysSinceSolstice(int dayOfYear, int year, double latitude);

double seasonAdjustedMorningTwilightMinutes(double latitude, int dayOfYear, int year);
double seasonAdjustedEveningTwilightMinutes(double latitude, int dayOfYear, int year, Shafaq shafaq);

}  // namespace astronomy
