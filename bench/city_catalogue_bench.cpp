#include "data/services/city_catalogue.h"
#include "engine/asset_bundle.h"

#include <QCoro/QCoroTask>
#include <QFile>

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
    for (auto _ : state) {
        auto index = CityCatalogue::_readFiles(cities, states);
        // Freeing the index is no part of the read.
        state.PauseTiming();
        index.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CatalogueFirstRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest country's cities decoded and sorted once the file is indexed.
void BM_DecodeLargestCountry(benchmark::State& state)
{
    const auto index = CityCatalogue::_readFiles(assetPath("cities.json"), assetPath("states.json"));
    QString largest;
    qsizetype bytes = 0;
    for (auto it = index->cityRuns.begin(); it != index->cityRuns.end(); ++it) {
        qsizetype size = 0;
        for (const CityCatalogue::Run& run : *it)
            size += qsizetype(run.end - run.begin);
        if (size > bytes) {
            bytes = size;
            largest = it.key();
        }
    }
    state.SetLabel(largest.toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(CityCatalogue::_decodeCountry(*index, largest));
}
BENCHMARK(BM_DecodeLargestCountry)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same as the screen asks for it: a fresh catalogue, the worker hand-over
// and one country's cities back on the event loop.
void BM_FirstCitiesOfCountry(benchmark::State& state)
{
    const QString cities = assetPath("cities.json");
    const QString states = assetPath("states.json");
    for (auto _ : state) {
        auto catalogue = std::make_unique<CityCatalogue>(cities, states);
        benchmark::DoNotOptimize(QCoro::waitFor(catalogue->citiesOfCountry(QStringLiteral("GB"))));
        state.PauseTiming();
        catalogue.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstCitiesOfCountry)->Unit(benchmark::kMillisecond)->UseRealTime();

// A country asked for again: its sorted cities are kept.
void BM_CitiesOfCountryAfterTheFirstRead(benchmark::State& state)
{
    CityCatalogue catalogue(assetPath("cities.json"), assetPath("states.json"));
    QCoro::waitFor(catalogue.citiesOfCountry(QStringLiteral("GB")));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(catalogue.citiesOfCountry(QStringLiteral("US"))));
}
BENCHMARK(BM_CitiesOfCountryAfterTheFirstRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
