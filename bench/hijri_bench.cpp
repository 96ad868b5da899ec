#include "data/services/hijri_cache_service.h"
#include "data/services/sri_lanka_hijri_months.h"
#include "platform/preferences/preferences.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"

#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

// A day answered once in a run should cost a map look-up; a month of a
// country without announced dates is one fill; derivation is bounded.

namespace {

// Keeps the benchmark's writes out of the user's store.
struct ScratchPreferences {
    ScratchPreferences() : preferences(dir.filePath(QStringLiteral("preferences.sqlite")))
    {
        Preferences::setInstanceForTesting(&preferences);
    }
    ~ScratchPreferences() { Preferences::setInstanceForTesting(nullptr); }
    QTemporaryDir dir;
    Preferences preferences;
};

void BM_DayFromMemory(benchmark::State& state)
{
    ScratchPreferences scratch;
    HijriCacheService::resetForTesting();
    const QDate date(2025, 3, 15);
    QCoro::waitFor(HijriCacheService::getHijriForDate(date, QStringLiteral("Qatar")));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(HijriCacheService::getHijriForDate(date, QStringLiteral("Qatar"))));
}
BENCHMARK(BM_DayFromMemory);

// A fresh run filling one Gregorian month from the converter, stores included.
void BM_ConverterMonthFill(benchmark::State& state)
{
    ScratchPreferences scratch;
    for (auto _ : state) {
        HijriCacheService::resetForTesting();
        benchmark::DoNotOptimize(
            QCoro::waitFor(HijriCacheService::getHijriForMonth(QDate(2025, 3, 1), QStringLiteral("Qatar"))));
    }
}
BENCHMARK(BM_ConverterMonthFill)->Unit(benchmark::kMicrosecond);

// The worst single-anchor day: 24 counted months before the converter takes over.
void BM_DeriveAtTheCountingCap(benchmark::State& state)
{
    const HijriAnchorMap anchors{{QDate(2024, 7, 21), {1, 1, 1446, QStringLiteral("Muharram")}}};
    const QDate target = QDate(2024, 7, 21).addDays(29 * 25);
    for (auto _ : state)
        benchmark::DoNotOptimize(SriLankaHijriMonths::deriveFromAnchors(target, anchors));
}
BENCHMARK(BM_DeriveAtTheCountingCap);

void BM_AlmanacUpcoming(benchmark::State& state)
{
    const HijriAlmanac almanac{QDate(2026, 2, 1), 13, 8, 1447};
    for (auto _ : state)
        benchmark::DoNotOptimize(almanac.upcoming(20));
}
BENCHMARK(BM_AlmanacUpcoming);

}  // namespace
