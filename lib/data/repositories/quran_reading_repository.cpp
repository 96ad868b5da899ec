/*
 * Holds the progress and the stops in memory after their first read, and applies a change by
 * editing a copy, writing it and then replacing the cached value. Each of the two has its own
 * chain, so two changes cannot start from the same old copy and undo one another. A failed write
 * leaves the cache at the last saved state and sends no signal. Notes and the chosen reciter pass
 * straight to the storage, without cache, chain or signal.
 */
#include "data/repositories/quran_reading_repository.h"

#include "engine/app_clock.h"
#include "utils/day_key.h"

#include <QMetaObject>

#include <stdexcept>

QuranReadingRepository::QuranReadingRepository(std::shared_ptr<QuranReadingLocalStorage> storage, QObject* parent)
    : QObject(parent)
    , _storage(std::move(storage))
{
}

// Meant to be called from a step already running on _progressChain. A step must not call load()
// instead: that would queue behind the step itself and wait for its end.
QCoro::Task<QuranReadingProgress> QuranReadingRepository::_load()
{
    if (_progress) {
        const QuranReadingProgress cached = *_progress;
        co_return cached;
    }
    auto reading = _storage->read();
    const std::optional<nlohmann::ordered_json> stored = co_await reading;
    // With nothing stored, a default progress is cached, so the storage is not asked again. If
    // decoding throws, the cache stays unset and the next call reads once more.
    _progress = stored ? QuranReadingProgress::fromJson(*stored) : QuranReadingProgress();
    // A named copy: co_return of the cached value itself would move it out of the cache.
    const QuranReadingProgress progress = *_progress;
    co_return progress;
}

QCoro::Task<> QuranReadingRepository::_save(QuranReadingProgress progress)
{
    auto writing = _storage->write(progress.toJson());
    co_await writing;
    // The queued call below carries its own copy, so listeners get the state of this save even if
    // another follows before the event loop turns. Qt drops the call if this object is destroyed
    // first.
    _progress = progress;
    // Listeners hear of it after the save, on a later turn.
    QMetaObject::invokeMethod(this, [this, progress] { emit progressChanges(progress); }, Qt::QueuedConnection);
}

QCoro::Task<QuranReadingProgress> QuranReadingRepository::load()
{
    return _progressChain.run([this] { return _load(); });
}

QCoro::Task<> QuranReadingRepository::savePosition(QuranReadingPosition position)
{
    // Captures by value, because the step may run after this method has returned and its
    // parameters are gone.
    return _progressChain.run([this, position]() -> QCoro::Task<> {
        auto loading = _load();
        QuranReadingProgress progress = co_await loading;
        progress.position = position;
        auto saving = _save(progress);
        co_await saving;
    });
}

QCoro::Task<QStringList> QuranReadingRepository::recordReads(QStringList verseKeys, QuranReadingPosition position)
{
    // The day is fixed at the call, not when the step runs: reads reported just before midnight
    // count for that day even if they wait past it.
    const QString today = dayKey(AppClock::today());
    return _progressChain.run([this, verseKeys, position, today]() -> QCoro::Task<QStringList> {
        auto loading = _load();
        QuranReadingProgress progress = co_await loading;
        // Gives an empty day when nothing was recorded today yet.
        QuranReadingDay day = progress.days.value(today);
        QStringList added;
        for (const QString& key : verseKeys) {
            // Also catches repeats within the call: with 2:1 already recorded, the keys 2:1, 2:2,
            // 2:2 add and answer only 2:2.
            if (!day.ayahs.contains(key)) {
                day.ayahs.append(key);
                added.append(key);
            }
        }
        // Once reached, the goal stays reached for that day, even if it is raised later. The save
        // follows even when no key was new, since the position may have moved.
        day.goalReached = day.goalReached || day.ayahs.size() >= progress.dailyGoal;
        progress.days.insert(today, day);
        progress.position = position;
        auto saving = _save(progress);
        co_await saving;
        co_return added;
    });
}

QCoro::Task<> QuranReadingRepository::addReadingTime(QDate date, int seconds)
{
    // Answers a finished task without joining the chain, so there is no load, save or signal.
    if (seconds <= 0)
        return []() -> QCoro::Task<> { co_return; }();
    const QString key = dayKey(date);
    return _progressChain.run([this, key, seconds]() -> QCoro::Task<> {
        auto loading = _load();
        QuranReadingProgress progress = co_await loading;
        QuranReadingDay day = progress.days.value(key);
        day.seconds += seconds;
        progress.days.insert(key, day);
        auto saving = _save(progress);
        co_await saving;
    });
}

QCoro::Task<> QuranReadingRepository::setGoal(int goal)
{
    // This method is not a coroutine itself, so the exception leaves at the call and not at the
    // co_await.
    if (goal < QuranReadingProgress::minimumDailyGoal || goal > QuranReadingProgress::maximumDailyGoal)
        throw std::out_of_range("goal: must be from 1 to 100");
    const QString today = dayKey(AppClock::today());
    return _progressChain.run([this, goal, today]() -> QCoro::Task<> {
        auto loading = _load();
        QuranReadingProgress progress = co_await loading;
        progress.dailyGoal = goal;
        // Only today is judged again; earlier days keep their result. With 12 ayahs read, lowering
        // the goal from 20 to 10 marks today as reached, while raising it from 10 to 20 takes
        // nothing back. A day without an entry gets none here.
        if (progress.days.contains(today)) {
            QuranReadingDay day = progress.days.value(today);
            day.goalReached = day.goalReached || day.ayahs.size() >= goal;
            progress.days.insert(today, day);
        }
        auto saving = _save(progress);
        co_await saving;
    });
}

QCoro::Task<QMap<QString, QString>> QuranReadingRepository::_loadStops()
{
    // Like _load, for use inside a step of its chain, here _stopsChain.
    if (!_stops) {
        auto reading = _storage->readStops();
        _stops = co_await reading;
    }
    const QMap<QString, QString> stops = *_stops;
    co_return stops;
}

QCoro::Task<QMap<QString, QString>> QuranReadingRepository::loadStops()
{
    return _stopsChain.run([this] { return _loadStops(); });
}

QCoro::Task<> QuranReadingRepository::setStopForDay(QDate date, std::optional<QString> verseKey)
{
    const QString day = dayKey(date);
    return _stopsChain.run([this, day, verseKey]() -> QCoro::Task<> {
        // Checked inside the step, so a bad key surfaces at the co_await, before the stops are
        // loaded or changed.
        if (verseKey && !isQuranVerseKey(*verseKey))
            throw std::invalid_argument("verseKey: not a Quran verse key");
        auto loading = _loadStops();
        QMap<QString, QString> stops = co_await loading;
        // Trimming comes after the insert: a date older than 366 days already stored sorts first
        // and is removed again at once.
        if (verseKey)
            stops.insert(day, *verseKey);
        else
            stops.remove(day);
        // Day keys sort as text in calendar order: the first are the oldest.
        while (stops.size() > maximumStopDays)
            stops.erase(stops.begin());
        auto writing = _storage->writeStops(stops);
        co_await writing;
        // Placed after the write, so a refused save leaves the previous stops for the next change
        // to build on.
        _stops = stops;
        QMetaObject::invokeMethod(this, [this, stops] { emit stopChanges(stops); }, Qt::QueuedConnection);
    });
}

QCoro::Task<QMap<QString, QString>> QuranReadingRepository::loadNotesForChapter(int chapter)
{
    return _storage->readNotesForChapter(chapter);
}

QCoro::Task<> QuranReadingRepository::saveNote(QString verseKey, QString text)
{
    return _storage->writeNote(std::move(verseKey), std::move(text));
}

QCoro::Task<> QuranReadingRepository::deleteNote(QString verseKey) { return _storage->deleteNote(std::move(verseKey)); }

QCoro::Task<std::optional<int>> QuranReadingRepository::loadSelectedReciterId()
{
    return _storage->readSelectedReciterId();
}

QCoro::Task<> QuranReadingRepository::saveSelectedReciterId(int id) { return _storage->writeSelectedReciterId(id); }
