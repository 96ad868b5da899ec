#pragma once

#include "data/repositories/quran_reading_local_storage.h"
#include "domain/models/quran_reading_progress.h"
#include "engine/serial_chain.h"

#include <QCoro/QCoroTask>

#include <QDate>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

// The one owner of the Quran reading state. Progress changes run one at a time
// on one chain and stop changes on another, each on the state the previous one
// saved; every saved state is announced on a later turn of the event loop.
class QuranReadingRepository final : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumStopDays = 366;

    explicit QuranReadingRepository(std::shared_ptr<QuranReadingLocalStorage> storage, QObject* parent = nullptr);

    // Waits for the progress changes started before it.
    QCoro::Task<QuranReadingProgress> load();
    QCoro::Task<> savePosition(QuranReadingPosition position);
    // Adds the keys to today's day and stores the position; answers the keys
    // that were new today, in the order given.
    QCoro::Task<QStringList> recordReads(QStringList verseKeys, QuranReadingPosition position);
    // Nothing happens for zero or negative seconds.
    QCoro::Task<> addReadingTime(QDate date, int seconds);
    // Throws std::out_of_range at once for a goal outside 1..100.
    QCoro::Task<> setGoal(int goal);

    QCoro::Task<QMap<QString, QString>> loadStops();
    // Sets (or, with none, clears) the stop of `date`'s day; keeps the newest 366 days.
    QCoro::Task<> setStopForDay(QDate date, std::optional<QString> verseKey);

    QCoro::Task<QMap<QString, QString>> loadNotesForChapter(int chapter);
    QCoro::Task<> saveNote(QString verseKey, QString text);
    QCoro::Task<> deleteNote(QString verseKey);
    QCoro::Task<std::optional<int>> loadSelectedReciterId();
    QCoro::Task<> saveSelectedReciterId(int id);

signals:
    void progressChanges(const QuranReadingProgress& progress);
    void stopChanges(const QMap<QString, QString>& stops);

private:
    QCoro::Task<QuranReadingProgress> _load();
    QCoro::Task<> _save(QuranReadingProgress progress);
    QCoro::Task<QMap<QString, QString>> _loadStops();

    std::shared_ptr<QuranReadingLocalStorage> _storage;
    std::optional<QuranReadingProgress> _progress;
    std::optional<QMap<QString, QString>> _stops;
    SerialChain _progressChain;
    SerialChain _stopsChain;
};
