#include "data/services/desktop_coordinate_resolver.h"
#include "engine/asset_bundle.h"


#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <optional>

// Each scan decodes the whole city list (about 150,000 entries) from its text;
// the asset bundle keeps the texts, as it does in the app.

namespace {

const QString& cities()
{
    static const QString text = AssetBundle::instance().loadString(DesktopCoordinateResolver::citiesAsset);
    return text;
}

const QString& countries()
{
    static const QString text = AssetBundle::instance().loadString(DesktopCoordinateResolver::countriesAsset);
    return text;
}

// A name near the end of the list, so the whole list is walked.
void BM_FindCityScan(benchmark::State& state)
{
    // The texts are read before timing: these figures are the scans alone.
    cities();
    countries();
    for (auto _ : state) {
        auto found = DesktopCoordinateResolver::_findCity(
            {cities(), countries(), QStringLiteral("Harare"), QStringLiteral("Zimbabwe"), QStringLiteral("ZW")});
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindCityScan)->Unit(benchmark::kMillisecond);

// A country that only the catalogue's names know, and a city it lacks: two lists, no early stop.
void BM_FindCityScanMiss(benchmark::State& state)
{
    // The texts are read before timing: these figures are the scans alone.
    cities();
    countries();
    for (auto _ : state) {
        auto found = DesktopCoordinateResolver::_findCity(
            {cities(), countries(), QStringLiteral("Nowhere Town"), QStringLiteral("Cote d'Ivoire"), QString()});
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindCityScanMiss)->Unit(benchmark::kMillisecond);

void BM_NearestCityScan(benchmark::State& state)
{
    // The texts are read before timing: these figures are the scans alone.
    cities();
    countries();
    for (auto _ : state) {
        auto place = DesktopCoordinateResolver::_nearestOfflineCity({cities(), countries(), 51.5074, -0.1278});
        benchmark::DoNotOptimize(place);
    }
}
BENCHMARK(BM_NearestCityScan)->Unit(benchmark::kMillisecond);

// The whole call as the app makes it: asset texts, worker hand-over, scan and answer.
template <typename T>
T runToEnd(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

void BM_CoordinatesFor(benchmark::State& state)
{
    DesktopCoordinateResolver resolver;
    for (auto _ : state)
        benchmark::DoNotOptimize(runToEnd(resolver.coordinatesFor(QStringLiteral("São Paulo"), QStringLiteral("Brazil"))));
}
BENCHMARK(BM_CoordinatesFor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Resolve(benchmark::State& state)
{
    DesktopCoordinateResolver resolver;
    for (auto _ : state)
        benchmark::DoNotOptimize(runToEnd(resolver.resolve(6.9271, 79.8612)));
}
BENCHMARK(BM_Resolve)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first scan of a run also reads and decodes the asset file.
void BM_ResolveColdAssets(benchmark::State& state)
{
    DesktopCoordinateResolver resolver;
    for (auto _ : state) {
        AssetBundle::instance().evict(DesktopCoordinateResolver::citiesAsset);
        benchmark::DoNotOptimize(runToEnd(resolver.resolve(51.5074, -0.1278)));
    }
}
BENCHMARK(BM_ResolveColdAssets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
