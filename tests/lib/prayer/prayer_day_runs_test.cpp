#include "data/services/prayer_time_calculator.h"
#include "utils/astronomy/civil_day.h"
#include "utils/astronomy/prayer_instants.h"

#include <gtest/gtest.h>

#include <vector>

// A run of days at one place reuses what the day before worked out; each day
// must come out as it does on its own, whatever was computed just before it.

namespace {

struct Place {
    const char* name;
    double latitude;
    double longitude;
};

// Tromsø has polar days and nights, so runs cross failed days too.
const Place kPlaces[] = {
    {"London", 51.5072, -0.1276},
    {"Santiago", -33.4489, -70.6693},
    {"Tromso", 69.6492, 18.9553},
    {"Makkah", 21.4225, 39.8262},
};

struct Day {
    std::optional<PrayerInstants> instants;
    PrayerCalculationFailure failure;
};

Day compute(long long days, const Place& place, const CalculationParameters& parameters)
{
    const auto date = astronomy::civilFromDays(days);
    const auto result =
        computePrayerInstants(date.year, date.month, date.day, place.latitude, place.longitude, parameters);
    return {result.instants, result.failure};
}

void expectSameDays(const std::vector<Day>& actual, const std::vector<Day>& expected, const char* order,
                    const Place& place, int methodId)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        const auto date = astronomy::civilFromDays(astronomy::daysFromCivil(2024, 1, 1) + static_cast<long long>(i));
        SCOPED_TRACE(testing::Message() << order << " " << place.name << " method " << methodId << " " << date.year
                                        << "-" << date.month << "-" << date.day);
        ASSERT_EQ(actual[i].instants.has_value(), expected[i].instants.has_value());
        if (actual[i].instants)
            EXPECT_EQ(*actual[i].instants, *expected[i].instants);
        else
            EXPECT_EQ(actual[i].failure, expected[i].failure);
    }
}

TEST(PrayerDayRuns, EveryDayOfAYearIsTheSameForwardsBackwardsAndBetweenPlaces)
{
    const long long first = astronomy::daysFromCivil(2024, 1, 1);
    const int count = 367;  // into the next year
    for (int methodId : {3, 4, 7, 15}) {
        for (bool hanafi : {false, true}) {
            CalculationParameters parameters = PrayerTimeCalculator::parametersForMethod(methodId);
            if (hanafi)
                parameters.shadowFactor = 2;
            for (const Place& place : kPlaces) {
                // Backwards, no day follows the one it could borrow from.
                std::vector<Day> backwards(count);
                for (int i = count - 1; i >= 0; --i)
                    backwards[i] = compute(first + i, place, parameters);

                std::vector<Day> forwards;
                for (int i = 0; i < count; ++i)
                    forwards.push_back(compute(first + i, place, parameters));
                expectSameDays(forwards, backwards, "forwards", place, methodId);

                // Each day right after the day before somewhere else.
                const Place& other = &place == &kPlaces[0] ? kPlaces[1] : kPlaces[0];
                std::vector<Day> interleaved;
                for (int i = 0; i < count; ++i) {
                    compute(first + i - 1, other, parameters);
                    interleaved.push_back(compute(first + i, place, parameters));
                }
                expectSameDays(interleaved, backwards, "interleaved", place, methodId);
            }
        }
    }
}

}  // namespace
