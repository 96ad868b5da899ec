/*
 * Times a reading session and records what was read. Time passes through three stages: the
 * stopwatch banks milliseconds, _account() turns whole seconds into session time and pending
 * seconds per day, and flush() hands the pending seconds to the repository. load() must succeed
 * before resume() starts the clock or readMany() accepts ayahs. The pending seconds and the error
 * message live in a shared FlushState, so a save that is still running can finish after the view
 * model is destroyed.
 */
#include "ui/features/quran/view_models/quran_reading_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/streak_repository.h"
#include "data/services/analytics_service.h"
#include "data/services/app_log.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/serial_chain.h"
#include "utils/day_key.h"

#include <QPointer>

struct QuranReadingViewModel::FlushState {
    // A reference of its own, so the repository outlives the view model for as long as a flush
    // needs it.
    std::shared_ptr<QuranReadingRepository> repository;
    // Day key -> seconds not saved yet.
    QMap<QString, Pending> pending;
    // Passes must not overlap: two at once would take the same pending seconds and add them twice.
    SerialChain chain;
    // Kept here because a flush pass reports its failure without access to the view model.
    std::optional<QString> error;
};

namespace {

QCoro::Task<> recheckWithStreakRepository()
{
    // Looked up when a recheck runs, not when the view model is built, and held locally so it
    // stays alive across both waits.
    const std::shared_ptr<StreakRepository> streaks = sl.get<StreakRepository>();
    const PrayerStreak streak = co_await streaks->getPrayerStreak();
    co_await streaks->checkAchievementsPublic(streak);
}

} // namespace

QuranReadingViewModel::QuranReadingViewModel(
    std::shared_ptr<QuranReadingRepository> repository, AchievementCheck achievementCheck, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(repository))
    , _flush(std::make_shared<FlushState>())
    , _achievementCheck(achievementCheck ? std::move(achievementCheck) : AchievementCheck(&recheckWithStreakRepository))
    , _ticker(new ClockTicker(1000, this))
{
    _flush->repository = _repository;
    connect(_ticker, &ClockTicker::tick, this, &QuranReadingViewModel::_tick);
    _subscription = connect(_repository.get(), &QuranReadingRepository::progressChanges, this,
        [this](const QuranReadingProgress& progress) {
            _progress = progress;
            _notify();
        });
}

QuranReadingViewModel::~QuranReadingViewModel() { dispose(); }

std::optional<QString> QuranReadingViewModel::error() const { return _flush->error; }

bool QuranReadingViewModel::isRunning() const { return _stopwatchLookedMs.has_value(); }

namespace {

// The span since the stopwatch's last look that counts as reading: none when
// the clock went back or jumped far beyond a tick.
qint64 countedSpanMs(qint64 lookedMs)
{
    const qint64 span = AppClock::monotonicMs() - lookedMs;
    // A span of 1004 ms counts in full and 10000 ms still does, but 10001 ms counts as 0, not as a
    // shortened 10 seconds.
    return span >= 0 && span <= QuranReadingViewModel::longestTickGapMs ? span : 0;
}

} // namespace

// Includes the running span without banking it, so getters can ask at any moment without changing
// the stopwatch.
qint64 QuranReadingViewModel::_stopwatchMs() const
{
    return _stopwatchBankedMs + (_stopwatchLookedMs ? countedSpanMs(*_stopwatchLookedMs) : 0);
}

// Moves the running span into the bank and starts a new one. The look moves forward even when the
// span was rejected, so a long sleep is dropped once and counting goes on from now.
void QuranReadingViewModel::_readStopwatch()
{
    if (!_stopwatchLookedMs)
        return;
    _stopwatchBankedMs += countedSpanMs(*_stopwatchLookedMs);
    _stopwatchLookedMs = AppClock::monotonicMs();
}

int QuranReadingViewModel::seconds() const
{
    // With 14 seconds in the session, 14 accounted and 15200 ms on the stopwatch, this gives 14 +
    // 15 - 14 = 15, so the display need not wait for the next tick.
    return _sessionSeconds + static_cast<int>(_stopwatchMs() / 1000) - _accountedSeconds;
}

QString QuranReadingViewModel::elapsedLabelFor(int seconds)
{
    // Both parts are padded to two digits: 65 seconds gives "01:05".
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString QuranReadingViewModel::elapsedLabel() const { return elapsedLabelFor(seconds()); }

int QuranReadingViewModel::todayCount() const { return static_cast<int>(_progress.day(AppClock::today()).ayahs.size()); }

void QuranReadingViewModel::_notify()
{
    if (!_disposed)
        notifyListeners();
}

// Converts banked time to whole seconds and books only the new ones. With 15200 ms banked and 14
// accounted, 1 second is booked and the 200 ms stay in the bank, so fractions add up instead of
// being lost.
void QuranReadingViewModel::_account()
{
    _readStopwatch();
    const int whole = static_cast<int>(_stopwatchBankedMs / 1000);
    const int diff = whole - _accountedSeconds;
    if (diff <= 0)
        return;
    _accountedSeconds = whole;
    _sessionSeconds += diff;
    // Seconds belong to the day on which they are accounted, so a span crossing midnight goes to
    // the new day.
    const QDate today = AppClock::today();
    Pending& pending = _flush->pending[dayKey(today)];
    pending.day = today;
    pending.seconds += diff;
}

void QuranReadingViewModel::_tick()
{
    const int before = _sessionSeconds;
    _account();
    // A late tick can cross a 15-second step without landing on it: flush whenever one was crossed.
    if (before / flushEverySeconds != _sessionSeconds / flushEverySeconds)
        detached(flush(), QStringLiteral("Quran reading time flush"));
    _notify();
}

QCoro::Task<> QuranReadingViewModel::load()
{
    const QPointer<QuranReadingViewModel> self(this);
    try {
        auto loading = _repository->load();
        const QuranReadingProgress progress = co_await loading;
        if (!self)
            co_return;
        _progress = progress;
        _isLoaded = true;
        _flush->error.reset();
    } catch (...) {
        // The error belongs to the flush state, but once the view model is gone nobody is left to
        // show a load failure.
        if (!self)
            co_return;
        _flush->error = loadError;
    }
    _notify();
}

void QuranReadingViewModel::resume()
{
    // A second call while running must not move the last look, or the time since then would be
    // lost.
    if (_disposed || !_isLoaded || _stopwatchLookedMs)
        return;
    _stopwatchLookedMs = AppClock::monotonicMs();
    _ticker->start();
}

QCoro::Task<> QuranReadingViewModel::pause()
{
    // The running span has to be banked before the look is cleared, otherwise the time since the
    // last tick would vanish. _account() then works from the bank alone.
    _readStopwatch();
    _stopwatchLookedMs.reset();
    _ticker->stop();
    _account();
    // Nothing below touches the view model: the flush owns what it saves.
    auto flushing = flush();
    co_await flushing;
}

QCoro::Task<> QuranReadingViewModel::flush()
{
    std::shared_ptr<FlushState> state = _flush;
    // The pass captures the shared state and not this, so it can run after the view model is
    // destroyed.
    return state->chain.run([state] { return _flushPass(state); });
}

QCoro::Task<> QuranReadingViewModel::_flushPass(std::shared_ptr<FlushState> state)
{
    // Only the flush's own message is cleared; a load, read or position error stays until its own
    // handling replaces it.
    if (state->error == timeSaveError)
        state->error.reset();
    // Iterates over a copy because _account() may change the pending map during each wait.
    const QMap<QString, Pending> snapshot = state->pending;
    for (auto entry = snapshot.cbegin(); entry != snapshot.cend(); ++entry) {
        try {
            auto adding = state->repository->addReadingTime(entry->day, entry->seconds);
            co_await adding;
            // Seconds accounted meanwhile stay pending.
            const auto now = state->pending.find(entry.key());
            if (now != state->pending.end()) {
                // Subtracts what was saved instead of erasing the entry: 20 seconds saved while 3
                // more arrived leaves 3 for the next pass.
                now->seconds -= entry->seconds;
                if (now->seconds <= 0)
                    state->pending.erase(now);
            }
        } catch (...) {
            consolePrint(QStringLiteral("Could not save reading time: ") + GuardedZone::describe(std::current_exception()));
            // The entry stays pending, so the next flush tries it again, and the loop still goes
            // on to the other days.
            state->error = timeSaveError;
        }
    }
}

// Takes the check by value, so the callable and whatever it captured live as long as this
// coroutine. A failure is only logged, because the ayahs are already saved.
QCoro::Task<> QuranReadingViewModel::_recheckAchievements(AchievementCheck check)
{
    try {
        auto checking = check();
        co_await checking;
    } catch (...) {
        consolePrint(QStringLiteral("Achievement recheck skipped: ") + GuardedZone::describe(std::current_exception()));
    }
}

QCoro::Task<bool> QuranReadingViewModel::readMany(QStringList verseKeys, QuranReadingPosition position)
{
    // One recording at a time: a call made during another, or before loading, is refused with
    // false and sets no error.
    if (_isBusy || !_isLoaded)
        co_return false;
    const QPointer<QuranReadingViewModel> self(this);
    // Taken before the wait, so a save that ends after midnight still counts for the day it began.
    const QString day = dayKey(AppClock::today());
    _isBusy = true;
    _flush->error.reset();
    _notify();
    bool saved = false;
    QStringList added;
    try {
        auto recording = _repository->recordReads(verseKeys, position);
        added = co_await recording;
        saved = true;
    } catch (...) {
        consolePrint(QStringLiteral("Could not save this ayah: ") + GuardedZone::describe(std::current_exception()));
    }
    // The save result is still returned when the view model is gone, but its members are left
    // alone.
    if (!self)
        co_return saved;
    if (saved) {
        // Only keys the repository reports as added count. The day is part of the entry, so a
        // repeat on the same day counts once, while the same ayah on another day counts again.
        for (const QString& key : added)
            _sessionReads.insert(day + QLatin1Char('/') + key);
        if (!added.isEmpty())
            detached(_recheckAchievements(_achievementCheck), QStringLiteral("achievement recheck"));
    } else {
        _flush->error = readError;
    }
    _isBusy = false;
    _notify();
    co_return saved;
}

QCoro::Task<bool> QuranReadingViewModel::read(QString verseKey, QuranReadingPosition position)
{
    return readMany(QStringList { std::move(verseKey) }, std::move(position));
}

QCoro::Task<QuranSessionSummary> QuranReadingViewModel::finish()
{
    const QPointer<QuranReadingViewModel> self(this);
    const std::shared_ptr<QuranReadingRepository> repository = _repository;
    // Pausing first lets the last seconds be flushed before the progress is reloaded, so the
    // summary can include them.
    auto pausing = pause();
    co_await pausing;
    auto loading = repository->load();
    const QuranReadingProgress progress = co_await loading;
    detached(AnalyticsService::logQuranReadingSessionCompleted(), QStringLiteral("session analytics"));
    QuranSessionSummary summary;
    summary.progress = progress;
    summary.finishedAt = AppClock::now();
    // If the view model was destroyed during the waits, the summary keeps the reloaded progress
    // but its ayah and second counts stay 0.
    if (self) {
        _progress = progress;
        summary.ayahsRead = static_cast<int>(_sessionReads.size());
        summary.seconds = seconds();
    }
    co_return summary;
}

void QuranReadingViewModel::restartSession()
{
    // The bank and the accounted seconds must be reset together: with the bank at 0 and 60 still
    // accounted, _account() would book nothing for the next minute. Pending seconds are kept and
    // will still be saved.
    _stopwatchBankedMs = 0;
    if (_stopwatchLookedMs)
        _stopwatchLookedMs = AppClock::monotonicMs();
    _accountedSeconds = 0;
    _sessionSeconds = 0;
    _sessionReads.clear();
    resume();
}

QCoro::Task<> QuranReadingViewModel::savePosition(QuranReadingPosition position)
{
    const QPointer<QuranReadingViewModel> self(this);
    bool saved = true;
    try {
        auto saving = _repository->savePosition(position);
        co_await saving;
    } catch (...) {
        saved = false;
    }
    if (!self)
        co_return;
    // A successful save clears whichever message was showing, not just the position error.
    if (saved)
        _flush->error.reset();
    else
        _flush->error = positionError;
    _notify();
}

// This and the reciter and note calls below return the repository's own task, so a failure reaches
// the awaiting caller and error() does not change.
QCoro::Task<QMap<QString, QString>> QuranReadingViewModel::loadNotesForChapter(int chapter)
{
    return _repository->loadNotesForChapter(chapter);
}

QCoro::Task<std::optional<int>> QuranReadingViewModel::loadSelectedReciterId()
{
    return _repository->loadSelectedReciterId();
}

QCoro::Task<> QuranReadingViewModel::saveSelectedReciterId(int id) { return _repository->saveSelectedReciterId(id); }

QCoro::Task<> QuranReadingViewModel::saveNote(QString verseKey, QString text)
{
    return _repository->saveNote(std::move(verseKey), std::move(text));
}

QCoro::Task<> QuranReadingViewModel::deleteNote(QString verseKey) { return _repository->deleteNote(std::move(verseKey)); }

void QuranReadingViewModel::dispose()
{
    if (_disposed)
        return;
    // Set before pausing, so that nothing notifies any more and resume() cannot restart the clock.
    _disposed = true;
    // QCoro tasks start at once, so the stopwatch is stopped and its seconds are pending before
    // this returns; only the saving may go on detached.
    detached(pause(), QStringLiteral("Quran reading time flush"));
    disconnect(_subscription);
}
