/*
 * Times four pieces of work behind the library pages: a dua search, highlighted snippets, a pass
 * over saved bookmarks and the drawing of a PDF page. Each benchmark prepares its data before the
 * timed loop, so opening the pack, building the lists and writing the PDF are left out of the
 * figures. The inputs are fixed or generated from a counter, which keeps runs comparable.
 */
#include "data/repositories/dua_repository.h"
#include "data/services/content_pack_service.h"
#include "ui/features/content/view_models/library_home_view_model.h"
#include "ui/features/content/view_models/library_search_view_model.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QCoreApplication>
#include <QPdfDocument>
#include <QPdfWriter>

#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

namespace {

// The dua source of one search over the shipped pack; target under 5 ms.
void BM_DuaSearch(benchmark::State& state)
{
    auto pack = std::make_shared<ContentPackService>(ContentPackDescriptor::duas());
    // Waits for the pack here so that the first timed search does not pay for making it ready.
    QCoro::waitFor(pack->ensureReady());
    DuaRepository repository(pack);
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(repository.searchDuas(QStringLiteral("mercy"))));
}
BENCHMARK(BM_DuaSearch)->Unit(benchmark::kMillisecond);

// The snippets of a full result list; target under 10 ms.
void BM_FiveHundredHighlights(benchmark::State& state)
{
    QStringList texts;
    // arg() fills in the number first and repeated(2) then doubles the whole passage, so each text
    // holds the sentence twice.
    for (int i = 0; i < 500; ++i)
        texts << QStringLiteral("Narrated %1: the Prophet said, whoever is not merciful to others will not be treated "
                                "mercifully, and the most merciful of people are those who forgive.")
                     .arg(i)
                     .repeated(2);
    // One iteration is all 500 texts, so the reported time is for the full list and not for one
    // snippet.
    for (auto _ : state)
        for (const QString& text : texts)
            benchmark::DoNotOptimize(LibrarySearch::highlight(text, QStringLiteral("Mercy")));
}
BENCHMARK(BM_FiveHundredHighlights)->Unit(benchmark::kMillisecond);

// The hub's shelf decisions over 500 saved passages; target under 20 ms.
void BM_ShelfOfFiveHundredBookmarks(benchmark::State& state)
{
    QList<BookmarkItem> saved;
    for (int i = 0; i < 500; ++i)
        saved.append(BookmarkItem { QStringLiteral("bookmark_%1").arg(i), QStringLiteral("dua"), QString::number(i),
            i % 3 ? QStringLiteral("favorites") : QStringLiteral("read_later"), QStringLiteral("Dua %1").arg(i),
            QStringLiteral("2. Istighfar"), QDateTime() });
    for (auto _ : state) {
        int readLater = 0;
        for (const BookmarkItem& item : saved)
            readLater += item.categoryId == LibraryHomeViewModel::readLaterId;
        benchmark::DoNotOptimize(readLater);
        // The count above walks the whole list, but only the first two items have their label
        // looked up.
        for (const BookmarkItem& item : saved.mid(0, 2))
            benchmark::DoNotOptimize(LibraryHub::kindLabel(item.type));
    }
}
BENCHMARK(BM_ShelfOfFiveHundredBookmarks)->Unit(benchmark::kMillisecond);

// One page of a generated book drawn at the phone width; target under 50 ms.
void BM_GeneratedPdfPageAt430(benchmark::State& state)
{
    // The document reads from this buffer, so it is declared first and destroyed last.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer, which completes the PDF before the
        // buffer is closed. The 40 lines start at y 400 and end at 400 + 39 * 240 = 9760, in the
        // writer's own units.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int line = 0; line < 40; ++line)
            painter.drawText(QPoint(400, 400 + line * 240), QStringLiteral("Line %1 of a commentary page, set as a book would be.").arg(line));
    }
    buffer.close();
    // Opening it again for reading puts the position back at the start of the written bytes.
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Loading may go on after load() returns, and the page size below is needed from a loaded
    // document.
    while (document.status() == QPdfDocument::Status::Loading)
        QCoreApplication::processEvents();
    const QSizeF points = document.pagePointSize(0);
    // The height follows the page's proportions: 595 by 842 points gives 430 * 842 / 595, cut to
    // 608 pixels. The floor of 1.0 avoids a division by zero when the page has no width.
    const QSize size(430, static_cast<int>(430 * points.height() / std::max(1.0, points.width())));
    for (auto _ : state)
        benchmark::DoNotOptimize(document.render(0, size));
}
BENCHMARK(BM_GeneratedPdfPageAt430)->Unit(benchmark::kMillisecond);

} // namespace
