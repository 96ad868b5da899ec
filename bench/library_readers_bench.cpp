#include "data/services/content_pack_service.h"
#include "domain/models/dua.h"
#include "domain/models/hadith.h"
#include "ui/core/widgets/lazy_column.h"

#include <QLabel>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

nlohmann::json benchHadithRows(int count)
{
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({ { "id", i }, { "collection", "sahih bukhari" }, { "chapter_english", "Chapter " + std::to_string(i / 40) },
            { "chapter_arabic", "باب" }, { "hadith_number", i }, { "english_text", "Actions are judged by intentions." },
            { "arabic_text", "إِنَّمَا الأَعْمَالُ بِالنِّيَّاتِ" }, { "english_narrator", "Narrated 'Umar" },
            { "status", "Sahih" }, { "book_number", 1 }, { "volume", nullptr } });
    return rows;
}

// A large collection's chapter list is merged in one pass; target well under 10 ms.
void BM_MergeEightThousandChapterRows(benchmark::State& state)
{
    const nlohmann::json rows = benchHadithRows(8000);
    for (auto _ : state)
        benchmark::DoNotOptimize(hadith_library::mergeChapters(rows, QStringLiteral("sahih bukhari")));
}
BENCHMARK(BM_MergeEightThousandChapterRows)->Unit(benchmark::kMillisecond);

// One page of the reader; target well under 20 ms.
void BM_ThousandHadithFromMap(benchmark::State& state)
{
    const nlohmann::json rows = benchHadithRows(1000);
    for (auto _ : state) {
        QList<Hadith> hadiths;
        hadiths.reserve(1000);
        for (const nlohmann::json& row : rows)
            hadiths.append(Hadith::fromMap(row));
        benchmark::DoNotOptimize(hadiths);
    }
}
BENCHMARK(BM_ThousandHadithFromMap)->Unit(benchmark::kMillisecond);

// The scroll mode of the largest collection builds only what is near the view; target under 100 ms.
void BM_ScrollModeOfTheLargestCollection(benchmark::State& state)
{
    for (auto _ : state) {
        LazyColumn column(7563, [](int index) { return new QLabel(QStringLiteral("Hadith %1").arg(index + 1)); });
        column.resize(420, 800);
        column.grab();
        benchmark::DoNotOptimize(column.builtCount());
    }
}
BENCHMARK(BM_ScrollModeOfTheLargestCollection)->Unit(benchmark::kMillisecond);

// Opening a dua category: the repository's query and conversion over the shipped pack; target under 50 ms.
void BM_OpenADuaCategory(benchmark::State& state)
{
    const auto pack = PackDatabase::open(QStringLiteral(VELUNOR_SOURCE_DIR "/assets/content_packs/duas.sqlite"));
    for (auto _ : state) {
        QList<Dua> duas;
        for (const QVariantMap& row : pack->query(QStringLiteral("SELECT * FROM duas WHERE category = ? ORDER BY id ASC"),
                 { QStringLiteral("2. Istighfar") }))
            duas.append(Dua::fromRow(row));
        benchmark::DoNotOptimize(duas);
    }
}
BENCHMARK(BM_OpenADuaCategory)->Unit(benchmark::kMillisecond);

} // namespace
