// Cold reads of the shipped Quran pack: every mushaf page, a whole surah, 300 verses by id.
#include "bench_task.h"

#include "data/repositories/quran_repository.h"
#include "data/services/content_pack_service.h"
#include "engine/asset_bundle.h"
#include "platform/paths/app_paths.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

std::shared_ptr<ContentPackService> readyPack()
{
    // Declared before the pack and so destroyed after it: the directory outlasts the service that
    // was set up under it.
    static QTemporaryDir dir;
    static std::shared_ptr<ContentPackService> pack = [] {
        AppPaths::overrideRoot(dir.path());
        auto service = std::make_shared<ContentPackService>(ContentPackDescriptor::quran());
        // The wrapper gives ensureReady a bool result for run() to return. The service is passed
        // as a parameter, so the coroutine's own frame holds a reference to it until it ends.
        run([](std::shared_ptr<ContentPackService> s) -> QCoro::Task<bool> {
            co_await s->ensureReady();
            co_return true;
        }(service));
        return service;
    }();
    return pack;
}

// Each iteration reads every one of the 604 pages with a fresh cache.
void BM_QuranEveryPageCold(benchmark::State& state)
{
    const auto pack = readyPack();
    for (auto _ : state) {
        QuranRepository repository(pack, QuranServiceSettings {});
        for (int page = 1; page <= 604; ++page)
            benchmark::DoNotOptimize(run(repository.fetchPage(page)));
    }
    // An inverted rate: the iteration's time divided by its 604 pages. An iteration of 302 ms
    // shows as 500 us a page.
    state.counters["per_page_us"] = benchmark::Counter(604, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QuranEveryPageCold)->Unit(benchmark::kMillisecond);

void BM_QuranSurahTwoCold(benchmark::State& state)
{
    const auto pack = readyPack();
    for (auto _ : state) {
        // Built inside the loop, so no iteration finds the surah cached by the one before. The
        // pack is shared and was made ready before timing began.
        QuranRepository repository(pack, QuranServiceSettings {});
        benchmark::DoNotOptimize(run(repository.fetchSurahWithTranslation(2)));
    }
}
BENCHMARK(BM_QuranSurahTwoCold)->Unit(benchmark::kMillisecond);

void BM_QuranThreeHundredVersesById(benchmark::State& state)
{
    const auto pack = readyPack();
    QList<int> ids;
    // Takes every twentieth id: 1, 21, 41 and so on. The size limit ends the loop, since the 300th
    // id is 1 + 299 * 20 = 5981, still below 6236.
    for (int id = 1; id <= 6236 && ids.size() < 300; id += 20)
        ids << id;
    for (auto _ : state) {
        QuranRepository repository(pack, QuranServiceSettings {});
        benchmark::DoNotOptimize(run(repository.fetchVersesWithTranslationByIds(ids)));
    }
}
BENCHMARK(BM_QuranThreeHundredVersesById)->Unit(benchmark::kMillisecond);

} // namespace
