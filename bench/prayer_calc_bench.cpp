/*
 * Times prayer calculation at three depths (the bare astronomy of one day, a day's record, a year
 * of records) and the Gregorian to Hijri conversion. The two record benchmarks hold a ClockScope
 * for their whole run, so AppClock answers from a fixed source. Dates move on between calls, so no
 * two calls in a row get the same input.
 */
#include "data/services/prayer_time_calculator.h"
#include "engine/app_clock.h"
#include "utils/astronomy/prayer_instants.h"
#include "utils/umm_al_qura.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

constexpr double kLondonLat = 51.5072;
constexpr double kLondonLon = -0.1276;

// A fixed clock in London, so the figures do not depend on the machine's zone.
class LondonClock final : public ClockSource {
public:
    qint64 nowMs() const override { return 1710504000000; }
    QTimeZone zone() const override { return _zone; }
    quint64 startTimer(qint64, QObject*, std::function<void()>) override { return 1; }
    void cancelTimer(quint64) override {}

private:
    QTimeZone _zone{"Europe/London"};
};

// The clock member is built before the constructor body and destroyed after the destructor body,
// so AppClock points at it only while it is alive.
struct ClockScope {
    ClockScope() { AppClock::setSource(&clock); }
    ~ClockScope() { AppClock::setSource(nullptr); }
    LondonClock clock;
};

void BM_DayAstronomy(benchmark::State& state)
{
    const CalculationParameters parameters = PrayerTimeCalculator::parametersForMethod(3);
    int day = 0;
    for (auto _ : state) {
        const auto result = computePrayerInstants(2024, 3, 1 + day, kLondonLat, kLondonLon, parameters);
        benchmark::DoNotOptimize(result);
        // Wraps 27 back to 0, so the dates run from the 1st to the 28th and start over.
        day = (day + 1) % 28;
    }
}
BENCHMARK(BM_DayAstronomy);

void BM_DayRecord(benchmark::State& state)
{
    ClockScope scope;
    QDate date(2024, 3, 1);
    for (auto _ : state) {
        auto record = PrayerTimeCalculator::calculatePrayerTimes(QStringLiteral("London"), date, kLondonLat, kLondonLon, 3);
        benchmark::DoNotOptimize(record);
        date = date.day() == 28 ? QDate(2024, 3, 1) : date.addDays(1);
    }
}
BENCHMARK(BM_DayRecord);

void BM_HijriConversion(benchmark::State& state)
{
    QDate date(2024, 3, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(UmmAlQura::fromGregorian(date));
        // 37 days is longer than any month, so each call falls in a different month from the one
        // before.
        date = date.addDays(37);
        if (date.year() > 2070)
            date = QDate(1940, 1, 1);
    }
}
BENCHMARK(BM_HijriConversion);

void BM_YearOfRecords(benchmark::State& state)
{
    ClockScope scope;
    for (auto _ : state) {
        // 2024 is a leap year, so one iteration makes 366 records. They use method 15 and one more
        // argument than BM_DayRecord, so the two figures do not simply differ by that factor.
        for (QDate date(2024, 1, 1); date.year() == 2024; date = date.addDays(1)) {
            auto record =
                PrayerTimeCalculator::calculatePrayerTimes(QStringLiteral("London"), date, kLondonLat, kLondonLon, 15, true);
            benchmark::DoNotOptimize(record);
        }
    }
}
BENCHMARK(BM_YearOfRecords)->Unit(benchmark::kMillisecond);

}  // namespace
