// The Quran home's browser filter per keystroke, the free reader of Al-Baqarah
// opened at 255 (data in hand) to its first painted frame, and one tick of a
// tracked reading session.
#include "bench_task.h"

#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "data/services/content_pack_service.h"
#include "data/services/quran_audio_player.h"
#include "engine/app_clock.h"
#include "platform/audio/scripted_audio_player.h"
#include "platform/haptics/haptics.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/preferences.h"
#include "ui/features/quran/view_models/quran_home_view_model.h"
#include "ui/features/quran/view_models/quran_reading_view_model.h"
#include "ui/features/quran/views/quran_free_recitation_screen.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Lets run(), which returns a task's result, drive a task that has none. The task is moved into
// the wrapper's parameter, so the coroutine frame owns it until it has been awaited.
void runVoid(QCoro::Task<> task)
{
    run([](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    }(std::move(task)));
}

// Members are destroyed in reverse order, so the repositories, the pack and the preferences go
// before the temporary directory that holds their files. Keep dir first.
struct Setup {
    QTemporaryDir dir;
    // Held by pointer so that its address stays the same if the Setup is moved out of the lambda
    // in setup(); the pointer registered as the global instance stays valid.
    std::unique_ptr<Preferences> preferences;
    std::shared_ptr<ContentPackService> pack;
    std::shared_ptr<QuranRepository> quran;
    std::shared_ptr<QuranReadingRepository> reading;
};

// The shipped pack, read once, with a private store.
Setup& setup()
{
    static Setup s = [] {
        Setup made;
        // The root is redirected before the store and the pack are created, so both start out
        // under the temporary directory.
        AppPaths::overrideRoot(made.dir.path());
        made.preferences = std::make_unique<Preferences>(made.dir.filePath(QStringLiteral("prefs.sqlite")));
        Preferences::setInstanceForTesting(made.preferences.get());
        made.pack = std::make_shared<ContentPackService>(ContentPackDescriptor::quran());
        runVoid(made.pack->ensureReady());
        made.quran = std::make_shared<QuranRepository>(made.pack, QuranServiceSettings {});
        made.reading = std::make_shared<QuranReadingRepository>(std::make_shared<QuranReadingLocalStorage>());
        return made;
    }();
    return s;
}

void BM_QuranBrowserFilterPerKeystroke(benchmark::State& state)
{
    QuranHomeViewModel model(setup().quran, setup().reading);
    runVoid(model.load());
    // Two runs of typing, a name and then a verse reference, each query one or more characters
    // longer than the last. The eight repeat in turn, so the figure is the mean over short and
    // long queries.
    const QStringList typed { QStringLiteral("a"), QStringLiteral("al"), QStringLiteral("al-"), QStringLiteral("al-b"),
        QStringLiteral("2"), QStringLiteral("2:"), QStringLiteral("2:2"), QStringLiteral("2:255") };
    int next = 0;
    for (auto _ : state) {
        model.search(typed[next++ % typed.size()]);
        benchmark::DoNotOptimize(model.filteredSurahs());
    }
    model.dispose();
}
BENCHMARK(BM_QuranBrowserFilterPerKeystroke)->Unit(benchmark::kMicrosecond);

void BM_QuranFreeReaderBaqarahAt255ToFirstFrame(benchmark::State& state)
{
    Setup& s = setup();
    const QList<Surah> surahs = run(s.quran->fetchSurahList());
    // Data in hand: the surah is in the repository's cache.
    run(s.quran->fetchSurahWithTranslation(2));
    for (auto _ : state) {
        QuranFreeRecitationScreen::Services services;
        services.quran = s.quran;
        services.reading = s.reading;
        // A new player for each screen, so no playback state carries over from the previous
        // iteration.
        services.player = std::make_shared<QuranAudioPlayer>(std::make_unique<ScriptedAudioPlayer>());
        services.haptics = Haptics::desktop();
        // value(1) is the second surah, as the list counts from zero. Building the screen, loading
        // it and tearing it down are all inside the timed loop.
        QuranFreeRecitationScreen screen(surahs.value(1), 255, services);
        screen.setAttribute(Qt::WA_DontShowOnScreen);
        screen.resize(420, 860);
        screen.show();
        // The load moves on only while events are handled, so this spins the event loop until the
        // screen has its data and grab() paints the verses.
        while (screen.isLoading())
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen.grab());
    }
}
BENCHMARK(BM_QuranFreeReaderBaqarahAt255ToFirstFrame)->Unit(benchmark::kMillisecond);

// A clock that moves only when told, so ticks can be driven one at a time.
class SteppedClock final : public ClockSource {
public:
    qint64 nowMs() const override { return _now; }
    QTimeZone zone() const override { return QTimeZone::utc(); }
    quint64 startTimer(qint64 delayMs, QObject*, std::function<void()> fire) override
    {
        // Stores the absolute due time: a delay of 1000 set at time 5000 is due at 6000. Ids start
        // at 1, so 0 is never handed out.
        _timers.emplace(++_next, std::make_pair(_now + delayMs, std::move(fire)));
        return _next;
    }
    void cancelTimer(quint64 id) override { _timers.erase(id); }
    // Time jumps in one step before anything fires, so callbacks see the new time. A timer that
    // sets itself again every 1000 ms fires once for advance(3000), not three times. Due timers
    // fire in the order they were started, not by due time.
    void advance(qint64 ms)
    {
        _now += ms;
        for (auto it = _timers.begin(); it != _timers.end();) {
            if (it->second.first <= _now) {
                // The entry is removed before its callback runs, which makes timers one-shot and
                // lets the callback start the next one. Inserting into a std::map keeps the
                // iterator valid, and the new, higher id is reached later in this same pass; it
                // fires there only if already due.
                auto fire = std::move(it->second.second);
                it = _timers.erase(it);
                fire();
            } else {
                ++it;
            }
        }
    }

private:
    qint64 _now = 1'800'000'000'000;
    quint64 _next = 0;
    std::map<quint64, std::pair<qint64, std::function<void()>>> _timers;
};

void BM_QuranSessionTick(benchmark::State& state)
{
    Setup& s = setup();
    SteppedClock clock;
    // Installed before the session exists, so the session's timers are started on this clock.
    AppClock::setSource(&clock);
    {
        // The inner block ends the session before the clock source is reset and the clock
        // destroyed.
        QuranReadingViewModel session(s.reading, []() -> QCoro::Task<> { co_return; });
        runVoid(session.load());
        session.resume();
        // Each iteration is one second of session time, with whatever timers that second makes
        // due; no real waiting is involved.
        for (auto _ : state)
            clock.advance(1000);
        runVoid(session.pause());
    }
    AppClock::setSource(nullptr);
}
BENCHMARK(BM_QuranSessionTick)->Unit(benchmark::kMicrosecond);

} // namespace
