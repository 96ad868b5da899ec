#include "data/services/city_catalogue.h"
#include "engine/asset_bundle.h"

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

// The city selection's first read of the catalogue: both files read from disk
// and indexed by country straight from their UTF-8 bytes. It runs on a worker;
// the budget for the whole read is 150 ms.

namespace {

QString assetPath(const char* name)
{
    return AssetBundle::instance().filePath(QStringLiteral("assets/catalogue/") + QLatin1String(name));
}

void BM_CatalogueFirstRead(benchmark::State& state)
{
    const QString cities = assetPath("cities.json");
    const QString states = assetPath("states.json");
    for (auto _ : state)
        benchmark::DoNotOptimize(CityCatalogue::_readFiles(cities, states));
}
BENCHMARK(BM_CatalogueFirstRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same as the screen asks for it: a fresh catalogue, the worker hand-over
// and one country's cities back on the event loop.
void BM_FirstCitiesOfCountry(benchmark::State& state)
{
    const QString cities = assetPath("cities.json");
    const QString states = assetPath("states.json");
    for (auto _ : state) {
        CityCatalogue catalogue(cities, states);
        benchmark::DoNotOptimize(QCoro::waitFor(catalogue.citiesOfCountry(QStringLiteral("GB"))));
    }
}
BENCHMARK(BM_FirstCitiesOfCountry)->Unit(benchmark::kMillisecond)->UseRealTime();

// A later country once the catalogue is read.
void BM_CitiesOfCountryAfterTheFirstRead(benchmark::State& state)
{
    CityCatalogue catalogue(assetPath("cities.json"), assetPath("states.json"));
    QCoro::waitFor(catalogue.citiesOfCountry(QStringLiteral("GB")));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(catalogue.citiesOfCountry(QStringLiteral("US"))));
}
BENCHMARK(BM_CitiesOfCountryAfterTheFirstRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
