// The verse reader's focus view: a relayout when the shown ayah changes, and
// surah 2 in hand to its first painted frame.
#include "data/repositories/quran_repository.h"
#include "data/services/content_pack_service.h"
#include "platform/paths/app_paths.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/features/quran/views/widgets/quran_focus_view.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Loads the surah on the first call and hands out the same list afterwards; returning the QList by
// value shares its data instead of copying the verses.
QList<QuranVerse> surahTwo()
{
    static QTemporaryDir dir;
    static const QList<QuranVerse> verses = [] {
        AppPaths::overrideRoot(dir.path());
        AppFonts::registerAll();
        auto pack = std::make_shared<ContentPackService>(ContentPackDescriptor::quran());
        QuranRepository repository(pack, QuranServiceSettings {});
        QList<QuranVerse> result;
        QEventLoop loop;
        auto load = [&]() -> QCoro::Task<> {
            co_await pack->ensureReady();
            result = co_await repository.fetchSurahWithTranslation(2);
            loop.quit();
        };
        auto task = load();
        // A load that finished without suspending has already called quit(), which has no effect
        // on a loop that is not running yet. Entering exec() then would wait forever, so the loop
        // runs only while there is no result.
        if (result.isEmpty())
            loop.exec();
        return result;
    }();
    return verses;
}

// Everything but the verse is constant, so going from one state to the next changes only the ayah.
QuranFocusState focusState(const QuranVerse& verse)
{
    QuranFocusState state;
    state.verse = verse;
    state.ayahCount = 286;
    state.title = QStringLiteral("Al-Baqarah");
    state.subtitle = QStringLiteral("The Cow · Juz 1");
    state.translationLabel = QStringLiteral("English · Sahih International");
    state.elapsedLabel = QStringLiteral("00:00");
    state.reciterName = QStringLiteral("Default reciter");
    return state;
}

// One ayah to the next, laid out at phone size.
void BM_FocusViewNextAyah(benchmark::State& state)
{
    const QList<QuranVerse> verses = surahTwo();
    QuranFocusView view(focusState(verses.first()), {});
    view.resize(420, 860);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    int index = 0;
    for (auto _ : state) {
        // The view was built with index 0, so the first iteration shows index 1; after the last
        // ayah it wraps to the first.
        index = (index + 1) % int(verses.size());
        view.setState(focusState(verses.at(index)));
        // A changed layout is normally redone when its posted event is handled, and this loop
        // handles no events. Activating it here puts the relayout inside the timed work.
        view.layout()->activate();
        benchmark::DoNotOptimize(view.arabicLabel()->sizeHint());
    }
}
BENCHMARK(BM_FocusViewNextAyah)->Unit(benchmark::kMillisecond);

// Surah 2 already loaded: build the view for 2:255 and paint its first frame.
void BM_FocusViewFirstFrame(benchmark::State& state)
{
    const QList<QuranVerse> verses = surahTwo();
    // The list counts from zero, so index 254 is ayah 255.
    const QuranVerse verse = verses.at(254);
    for (auto _ : state) {
        QuranFocusView view(focusState(verse), {});
        view.resize(420, 860);
        // Takes its size from the view, so the resize has to come first.
        QPixmap frame(view.size());
        view.render(&frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_FocusViewFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace
