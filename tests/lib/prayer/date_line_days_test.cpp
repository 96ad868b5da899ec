#include "data/services/prayer_time_calculator.h"
#include "support/fake_clock.h"
#include "utils/astronomy/civil_day.h"
#include "utils/astronomy/prayer_instants.h"
#include "utils/iso_time.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

// Near the 180th meridian solar noon falls close to 0h UT, and the equation of
// time moves it across midnight a few times a year. Every day of a year there
// must still be a day like its neighbours: six times in order, each moving by
// no more than the sun moves it from one day to the next.

namespace {

// Within 3 degrees of 180 on both sides; ±180 itself included.
const double kDateLineLongitudes[] = {177.0, 177.5, 178.0, 178.5, 179.0, 179.5, 179.9, 180.0,
                                      -180.0, -179.9, -179.5, -179.0, -178.5, -178.0, -177.5, -177.0};
// Latitudes where the twilight angles are reached all year, so every time follows the sun smoothly.
const double kDateLineLatitudes[] = {-45.0, -18.1, 0.0, 13.4, 45.0};
// Up to 45 degrees no time moves by more than about two minutes a day; a minute
// more for the whole-minute rounding of the records.
constexpr std::int64_t kDateLineMostDriftSeconds = 3 * 60;
constexpr std::int64_t kDateLineDaySeconds = 86400;

using DateLineTimes = std::array<std::int64_t, 6>;

struct DateLineDay {
    QDate date;
    DateLineTimes times;
};

DateLineTimes dateLineTimes(const PrayerInstants& t) { return {t.fajr, t.sunrise, t.dhuhr, t.asr, t.maghrib, t.isha}; }

// The record's local texts read back as instants in the zone they were written in.
DateLineTimes dateLineTimes(const PrayerDayRecord& record)
{
    DateLineTimes out{};
    for (size_t i = 0; i < PrayerDayRecord::timeKeys.size(); ++i) {
        const auto parsed = parseIsoDateTime(record.text(PrayerDayRecord::timeKeys[i]));
        out[i] = parsed ? parsed->time.toSecsSinceEpoch() : 0;
    }
    return out;
}

void expectDaysLikeTheirNeighbours(const std::vector<DateLineDay>& days, double latitude, double longitude,
                                   const char* zone)
{
    int reported = 0;
    for (size_t d = 0; d < days.size() && reported < 3; ++d) {
        const DateLineTimes& today = days[d].times;
        bool inOrder = true;
        for (size_t i = 1; i < today.size(); ++i)
            inOrder = inOrder && today[i - 1] < today[i];
        bool smooth = true;
        if (d > 0) {
            for (size_t i = 0; i < today.size(); ++i) {
                const std::int64_t drift = today[i] - days[d - 1].times[i] - kDateLineDaySeconds;
                smooth = smooth && drift <= kDateLineMostDriftSeconds && drift >= -kDateLineMostDriftSeconds;
            }
        }
        if (!inOrder || !smooth) {
            ++reported;
            ADD_FAILURE() << zone << " " << latitude << ", " << longitude << " on "
                          << days[d].date.toString(Qt::ISODate).toStdString()
                          << (inOrder ? "" : ": times out of order") << (smooth ? "" : ": jumps from the day before");
        }
    }
}

QDate dateLineFirstDay() { return QDate(2024, 1, 1); }
constexpr int kDateLineDayCount = 367;  // a leap year and into the next

TEST(DateLineDays, EveryDayOfAYearHasItsTimesInOrderAndCloseToItsNeighbours)
{
    for (int methodId : {2, 3}) {
        const CalculationParameters parameters = PrayerTimeCalculator::parametersForMethod(methodId);
        for (double latitude : kDateLineLatitudes) {
            for (double longitude : kDateLineLongitudes) {
                std::vector<DateLineDay> days;
                for (int i = 0; i < kDateLineDayCount; ++i) {
                    const QDate date = dateLineFirstDay().addDays(i);
                    const auto result =
                        computePrayerInstants(date.year(), date.month(), date.day(), latitude, longitude, parameters);
                    ASSERT_TRUE(result.instants.has_value()) << latitude << ", " << longitude << " " << i;
                    days.push_back({date, dateLineTimes(*result.instants)});
                }
                expectDaysLikeTheirNeighbours(days, latitude, longitude, "UTC");
            }
        }
    }
}

TEST(DateLineDays, RecordsInThePlacesOwnZonesFollowTheSameDays)
{
    const char* zones[] = {"Pacific/Fiji",       "Pacific/Tongatapu", "Pacific/Apia",
                           "Pacific/Kiritimati", "Pacific/Chatham",   "America/Adak"};
    for (const char* zoneId : zones) {
        const QTimeZone zone(zoneId);
        ASSERT_TRUE(zone.isValid()) << zoneId;
        FakeClock clock(QDateTime(dateLineFirstDay(), QTime(12, 0), zone), zone);
        for (double latitude : {-18.1, 13.4}) {
            for (double longitude : kDateLineLongitudes) {
                std::vector<DateLineDay> days;
                for (int i = 0; i < kDateLineDayCount; ++i) {
                    const QDate date = dateLineFirstDay().addDays(i);
                    days.push_back({date, dateLineTimes(PrayerTimeCalculator::calculatePrayerTimes(
                                              std::nullopt, date, latitude, longitude, 2))});
                }
                expectDaysLikeTheirNeighbours(days, latitude, longitude, zoneId);
            }
        }
    }
}

}  // namespace
