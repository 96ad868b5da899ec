#include "utils/astronomy/prayer_instants.h"

#include "utils/astronomy/civil_day.h"
#include "utils/astronomy/julian_day.h"
#include "utils/astronomy/seasonal_twilight.h"
#include "utils/astronomy/solar_time.h"

#include <bit>
#include <cmath>
#include <optional>

namespace {

using astronomy::daysFromCivil;

// Fraction of the night that bounds Fajr and Isha under the middle-of-the-night rule.
constexpr double kMiddleOfTheNightPortion = 0.5;
// The night fraction the seasonal rule uses from latitude 55 on.
constexpr double kSeventhOfTheNight = 1.0 / 7.0;
constexpr double kSeasonalRuleLatitude = 55.0;

// Hours after 0h UT become whole seconds since 1970, truncated like a clock reading.
std::int64_t instantFromHours(std::int64_t dayStart, double hours)
{
    return dayStart + static_cast<std::int64_t>(std::floor(hours * 3600.0));
}

std::int64_t minutes(int count) { return std::int64_t{count} * 60; }

// A run of days (a month, a year of records) asks for the sun's coordinates of
// each day four times. They depend on the day alone, so the thread keeps the
// last few: a kept value is exactly what computing it again would give.
SolarCoordinates coordinatesOn(double julianDay)
{
    constexpr int kKept = 4;
    thread_local double keptDays[kKept] = {std::nan(""), std::nan(""), std::nan(""), std::nan("")};
    thread_local SolarCoordinates kept[kKept];
    thread_local int oldest = 0;
    for (int i = 0; i < kKept; ++i) {
        if (keptDays[i] == julianDay)
            return kept[i];
    }
    const SolarCoordinates computed = solarCoordinates(julianDay);
    keptDays[oldest] = julianDay;
    kept[oldest] = computed;
    oldest = (oldest + 1) % kKept;
    return computed;
}

// Tomorrow's solar time here, worked out for tonight's end, is the next day's
// own solar time at the same place from the same three days of coordinates:
// the thread keeps the last one, with its sunrise, for the next day of a run.
struct KeptDay {
    double julianDay = std::nan("");
    std::uint64_t latitudeBits = 0;
    std::uint64_t longitudeBits = 0;
    std::optional<SolarTime> solarTime;
    double sunrise = 0;

    bool holds(double day, double latitude, double longitude) const
    {
        return julianDay == day && latitudeBits == std::bit_cast<std::uint64_t>(latitude)
            && longitudeBits == std::bit_cast<std::uint64_t>(longitude);
    }
};

thread_local KeptDay keptDay;

}  // namespace

PrayerInstantsResult computePrayerInstants(int year, int month, int day, double latitude, double longitude,
                                           const CalculationParameters& parameters)
{
    // The sun's coordinates at 0h UT of the day before through two days after
    // serve today's events and tomorrow's sunrise.
    const double jd = astronomy::julianDay(year, month, day);
    const bool kept = keptDay.holds(jd, latitude, longitude);
    const SolarCoordinates today = coordinatesOn(jd);
    const SolarCoordinates tomorrow = coordinatesOn(jd + 1);
    const SolarCoordinates afterTomorrow = coordinatesOn(jd + 2);
    const SolarTime solarTime =
        kept ? *keptDay.solarTime : SolarTime(coordinatesOn(jd - 1), today, tomorrow, latitude, longitude);

    PrayerInstantsResult result;
    const double sunriseHours = kept ? keptDay.sunrise : solarTime.sunrise();
    const double sunsetHours = solarTime.sunset();
    if (std::isnan(sunriseHours) || std::isnan(sunsetHours)) {
        result.failure = PrayerCalculationFailure::NoSunriseOrSunset;
        return result;
    }
    const SolarTime nextDay(today, tomorrow, afterTomorrow, latitude, longitude);
    const double nextSunriseHours = nextDay.sunrise();
    keptDay = {jd + 1, std::bit_cast<std::uint64_t>(latitude), std::bit_cast<std::uint64_t>(longitude), nextDay,
               nextSunriseHours};
    if (std::isnan(nextSunriseHours)) {
        result.failure = PrayerCalculationFailure::NoSunriseNextDay;
        return result;
    }
    const double asrHours = solarTime.afternoon(parameters.shadowFactor);
    if (std::isnan(asrHours)) {
        result.failure = PrayerCalculationFailure::SunTooLowForAsr;
        return result;
    }

    const std::int64_t dayStart = daysFromCivil(year, month, day) * 86400;
    const std::int64_t sunrise = instantFromHours(dayStart, sunriseHours);
    const std::int64_t sunset = instantFromHours(dayStart, sunsetHours);
    const std::int64_t nextSunrise = instantFromHours(dayStart + 86400, nextSunriseHours);
    const std::int64_t night = nextSunrise - sunset;

    const double fajrHours = solarTime.hourAngle(-parameters.fajrAngle, false);
    std::optional<std::int64_t> fajr;
    if (!std::isnan(fajrHours))
        fajr = instantFromHours(dayStart, fajrHours);

    std::optional<std::int64_t> isha;
    if (parameters.ishaIntervalMinutes > 0) {
        isha = sunset + minutes(parameters.ishaIntervalMinutes);
    } else {
        const double ishaHours = solarTime.hourAngle(-parameters.ishaAngle, true);
        if (!std::isnan(ishaHours))
            isha = instantFromHours(dayStart, ishaHours);
    }

    if (parameters.seasonalTwilight) {
        const auto seventh = std::llround(static_cast<double>(night) * kSeventhOfTheNight);
        if (std::abs(latitude) >= kSeasonalRuleLatitude) {
            fajr = sunrise - seventh;
            isha = sunset + seventh;
        }
        const int doy = astronomy::dayOfYear(year, month, day);
        const std::int64_t earliestFajr =
            sunrise - std::llround(astronomy::seasonAdjustedMorningTwilightMinutes(latitude, doy, year) * 60.0);
        if (!fajr || earliestFajr > *fajr)
            fajr = earliestFajr;
        if (parameters.ishaIntervalMinutes == 0) {
            const std::int64_t latestIsha =
                sunset
                + std::llround(astronomy::seasonAdjustedEveningTwilightMinutes(latitude, doy, year, parameters.shafaq)
                               * 60.0);
            if (!isha || latestIsha < *isha)
                isha = latestIsha;
        }
    } else {
        const auto half = std::llround(static_cast<double>(night) * kMiddleOfTheNightPortion);
        const std::int64_t earliestFajr = sunrise - half;
        if (!fajr || earliestFajr > *fajr)
            fajr = earliestFajr;
        if (parameters.ishaIntervalMinutes == 0) {
            const std::int64_t latestIsha = sunset + half;
            if (!isha || latestIsha < *isha)
                isha = latestIsha;
        }
    }

    std::int64_t maghrib = sunset;
    if (parameters.maghribAngle) {
        const double maghribHours = solarTime.hourAngle(-*parameters.maghribAngle, true);
        if (!std::isnan(maghribHours)) {
            const std::int64_t angleBased = instantFromHours(dayStart, maghribHours);
            if (angleBased > sunset && angleBased < *isha)
                maghrib = angleBased;
        }
    }

    const PrayerAdjustments& adjust = parameters.methodAdjustments;
    result.instants = PrayerInstants{
        *fajr + minutes(adjust.fajr),
        sunrise + minutes(adjust.sunrise),
        instantFromHours(dayStart, solarTime.transit()) + minutes(adjust.dhuhr),
        instantFromHours(dayStart, asrHours) + minutes(adjust.asr),
        maghrib + minutes(adjust.maghrib),
        *isha + minutes(adjust.isha),
    };
    return result;
}

PrayerInstants roundedToMinutes(const PrayerInstants& t)
{
    return {roundToNearestMinute(t.fajr),    roundToNearestMinute(t.sunrise), roundToNearestMinute(t.dhuhr),
            roundToNearestMinute(t.asr),     roundToNearestMinute(t.maghrib), roundToNearestMinute(t.isha)};
}
