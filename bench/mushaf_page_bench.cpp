// The mushaf's text page drawn at 600x900 (the densest page, warm), the
// continuous strip scrolled through 20 pages frame by frame, the recited verse
// recoloured in a 500 KB page drawing, and the study topic tree with every
// branch's verse count.
#include "bench_task.h"

#include "app/service_locator.h"
#include "data/repositories/quran_repository.h"
#include "data/services/content_pack_service.h"
#include "data/services/quran_font_loader.h"
#include "data/services/quran_reference_service.h"
#include "engine/asset_bundle.h"
#include "platform/paths/app_paths.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/positioned_list.h"
#include "ui/features/quran/views/mushaf/mushaf_drawing_page.h"
#include "ui/features/quran/views/mushaf/mushaf_text_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The shipped pack behind the registry, once per process.
void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static QTemporaryDir dir;
    AppPaths::overrideRoot(dir.path());
    AppFonts::registerAll();
    auto pack = std::make_shared<ContentPackService>(ContentPackDescriptor::quran());
    run([](std::shared_ptr<ContentPackService> s) -> QCoro::Task<bool> {
        co_await s->ensureReady();
        co_return true;
    }(pack));
    sl.resetForTesting();
    sl.registerLazySingleton<QuranRepository>([pack] { return std::make_shared<QuranRepository>(pack, QuranServiceSettings {}); });
    sl.registerLazySingleton<QuranFontLoader>([] { return std::make_shared<QuranFontLoader>(QuranServiceSettings {}); });
}

int densestPage()
{
    const auto pack = sl.get<QuranRepository>();
    int best = 2;
    qsizetype most = 0;
    for (int page = 2; page <= 604; ++page) {
        qsizetype words = 0;
        for (const QuranVerse& verse : run(pack->fetchPage(page)).verses)
            words += verse.words.size();
        if (words > most) {
            most = words;
            best = page;
        }
    }
    return best;
}

void BM_MushafTextPageWarm(benchmark::State& state)
{
    setUp();
    static const int page = densestPage();
    MushafTextPage view(page, {});
    view.resize(600, 900);
    for (int i = 0; i < 20 && view.isLoading(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QImage image(600, 900, QImage::Format_ARGB32_Premultiplied);
    // The process's first drawing of a page: shaping and glyphs all cold (goal < 60 ms).
    {
        QElapsedTimer first;
        first.start();
        image.fill(Qt::white);
        QPainter painter(&image);
        view.render(&painter);
        state.counters["first_ms"] = double(first.nsecsElapsed()) / 1e6;
    }
    int width = 600;
    for (auto _ : state) {
        // A new width each time: the lines are laid out again, as after a resize.
        width = width == 600 ? 599 : 600;
        view.resize(width, 900);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.render(&painter);
    }
    state.counters["page"] = page;
}
BENCHMARK(BM_MushafTextPageWarm)->Unit(benchmark::kMillisecond);

// One frame of scrolling: the strip moves, answers what it loaded, and is drawn.
// The frames' mean and worst times are the counters (ms), with the share of
// moving the strip and answering its loads; the goal is a mean under 16 and
// none over 33.
void BM_MushafStripThroughTwentyPages(benchmark::State& state)
{
    setUp();
    constexpr int firstPage = 100;
    constexpr int pages = 20;
    constexpr int stepPixels = 40; // 2400 px/s at 60 frames a second
    const auto quran = sl.get<QuranRepository>();
    // The screen prefetches the pages around the current one before they show.
    for (int page = firstPage; page <= firstPage + pages + 3; ++page)
        run(quran->fetchPage(page));
    QImage image(600, 900, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames;
    std::vector<double> scrollMs;
    for (auto _ : state) {
        PositionedList strip(604, [](int index) {
            MushafTextPage::Options options;
            options.continuous = true;
            options.isCurrent = true;
            return new MushafTextPage(index + 1, options);
        });
        strip.setInsets(QMargins(0, 8, 0, 8));
        // Not shown: each frame is drawn once, by render().
        strip.resize(600, 900);
        strip.jumpTo(firstPage - 1, 0);
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        while (strip.firstVisibleIndex() < firstPage - 1 + pages) {
            timer.start();
            strip.scrollByPixels(stepPixels);
            QCoreApplication::processEvents();
            scrollMs.push_back(timer.nsecsElapsed() / 1e6);
            image.fill(Qt::white);
            QPainter painter(&image);
            strip.render(&painter);
            painter.end();
            frames.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    if (frames.empty())
        return;
    state.counters["frames"] = double(frames.size());
    state.counters["scroll_ms"] = std::accumulate(scrollMs.begin(), scrollMs.end(), 0.0) / double(scrollMs.size());
    state.counters["mean_frame_ms"] = std::accumulate(frames.begin(), frames.end(), 0.0) / double(frames.size());
    state.counters["max_frame_ms"] = *std::max_element(frames.begin(), frames.end());
}
BENCHMARK(BM_MushafStripThroughTwentyPages)->Unit(benchmark::kMillisecond)->Iterations(3);

// A page drawing of about 500 KB: word groups of ten ayat, each word a few
// outlined paths, some in nested groups.
QString halfMegabyteDrawing()
{
    QString svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 345 550"><g class="page">)");
    int word = 0;
    while (svg.size() < 500 * 1024) {
        ++word;
        svg += QStringLiteral(R"(<g id="md-word-%1" data-surah="002" data-aya="%2">)").arg(word).arg(250 + word % 10, 3, 10, QLatin1Char('0'));
        for (int part = 0; part < 4; ++part)
            svg += QStringLiteral(R"(<path d="M%1 %2c1.5-2.25 3.75-3 6-3s4.5.75 6 3l-1.5 1.5c-1.2-1.5-2.7-2.25-4.5-2.25z" fill="#231f20"/>)")
                       .arg(word % 300)
                       .arg(part * 7 + word % 500);
        if (word % 3 == 0)
            svg += QStringLiteral(R"x(<g transform="translate(1 1)"><path d="M0 0h3v3H0z"/></g><g/>)x");
        svg += QStringLiteral("</g>");
    }
    return svg + QStringLiteral("</g></svg>");
}

void BM_MushafApplyHighlight(benchmark::State& state)
{
    static const QString drawing = halfMegabyteDrawing();
    qsizetype changed = 0;
    for (auto _ : state) {
        const QString shown = MushafDrawingPage::_applyHighlight(drawing, QStringLiteral("2:255"));
        changed = shown.size() - drawing.size();
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["kB"] = double(drawing.toUtf8().size()) / 1024;
    state.counters["grown"] = double(changed);
}
BENCHMARK(BM_MushafApplyHighlight)->Unit(benchmark::kMillisecond);

void BM_TopicTreeWithCounts(benchmark::State& state)
{
    setUp();
    AssetBundle::setRootDirectory({});
    QuranReferenceService service;
    const QList<QuranTopic> topics = run(service.topics());
    for (auto _ : state) {
        const QuranTopicTree tree(topics);
        qsizetype total = 0;
        for (const QuranTopic& topic : tree.topics())
            total += tree.verseIdsFor(topic).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_TopicTreeWithCounts)->Unit(benchmark::kMicrosecond);

} // namespace
