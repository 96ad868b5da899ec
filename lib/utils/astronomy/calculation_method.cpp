/*
 * Holds the table of calculation methods and looks rows up by id. Small helpers build each row
 * from default CalculationParameters, setting only the fields that method needs; two of them take
 * a finished set and return a changed copy, so they can wrap angles().
 */
#include "utils/astronomy/calculation_method.h"

#include <array>

namespace {

constexpr CalculationParameters angles(double fajr, double isha, PrayerAdjustments adjustments = {})
{
    CalculationParameters p;
    p.fajrAngle = fajr;
    p.ishaAngle = isha;
    p.methodAdjustments = adjustments;
    return p;
}

constexpr CalculationParameters withIshaInterval(double fajr, int minutes)
{
    CalculationParameters p;
    p.fajrAngle = fajr;
    // ishaAngle stays 0 here, because computePrayerInstants ignores it when the interval is
    // positive and adds the minutes to sunset, before any Maghrib adjustment.
    p.ishaIntervalMinutes = minutes;
    return p;
}

constexpr CalculationParameters withMaghribAngle(CalculationParameters p, double maghrib)
{
    // Takes effect only when the resulting time falls after sunset and before Isha; otherwise
    // Maghrib stays at sunset.
    p.maghribAngle = maghrib;
    return p;
}

constexpr CalculationParameters withSeasonalTwilight(CalculationParameters p)
{
    p.seasonalTwilight = true;
    p.shafaq = Shafaq::General;
    return p;
}

constexpr PrayerAdjustments dhuhrPlus(int minutes) { return {.dhuhr = minutes}; }

// The size must match the rows: a larger one would leave trailing entries with id 0 and a null
// name.
const std::array<CalculationMethod, 14> kMethods{{
    {1, "University of Islamic Sciences, Karachi", angles(18, 18, dhuhrPlus(1))},
    {2, "Islamic Society of North America (ISNA)", angles(15, 15, dhuhrPlus(1))},
    {3, "Muslim World League (MWL)", angles(18, 17, dhuhrPlus(1))},
    {4, "Umm al-Qura, Makkah", withIshaInterval(18.5, 90)},
    {5, "Egyptian General Authority of Survey", angles(19.5, 17.5, dhuhrPlus(1))},
    {7, "Institute of Geophysics, University of Tehran", withMaghribAngle(angles(17.7, 14), 4.5)},
    {8, "Gulf Region", angles(18.2, 18.2, {.sunrise = -3, .dhuhr = 3, .asr = 3, .maghrib = 3})},
    {9, "Kuwait", angles(18, 17.5)},
    {10, "Qatar", withIshaInterval(18, 90)},
    {11, "Majlis Ugama Islam Singapura, Singapore", angles(20, 18, dhuhrPlus(1))},
    {12, "Union Organization islamic de France", customAngleParameters(12, 12)},
    {13, "Diyanet İşleri Başkanlığı, Turkey", angles(18, 17, {.sunrise = -7, .dhuhr = 5, .asr = 4, .maghrib = 7})},
    {14, "Spiritual Administration of Muslims of Russia", customAngleParameters(16, 15)},
    {15, "Moonsighting Committee Worldwide (MWC)", withSeasonalTwilight(angles(18, 18, {.dhuhr = 5, .maghrib = 3}))},
}};

}  // namespace

CalculationParameters customAngleParameters(double fajrAngle, double ishaAngle)
{
    CalculationParameters p;
    p.fajrAngle = fajrAngle;
    p.ishaAngle = ishaAngle;
    return p;
}

std::span<const CalculationMethod> calculationMethods() { return kMethods; }

const CalculationMethod* findCalculationMethod(int id)
{
    // Ids have a gap, so they cannot serve as indexes: id 7 sits at index 5. The returned pointer
    // refers to the static table and must not be freed.
    for (const auto& method : kMethods) {
        if (method.id == id)
            return &method;
    }
    return nullptr;
}
