/*
 * Puts a recording layer in front of the real reading storage, so that a test can delay a save,
 * refuse it, or see what was stored. A test sets the public flags and gates and drives the
 * repository over the double; each call passes its gate first, then its refusal flag, then the
 * record, and last the base class. Because the flag is read after the wait, changing it while a
 * call is held still decides that call. secondsOfWrites then reduces recorded progress to plain
 * maps that compare in one step.
 */
#pragma once

// The real reading repository over a storage whose writes can be refused or
// held, recording what it was asked to store.
#include "data/repositories/quran_reading_repository.h"
#include "engine/completer.h"
#include "lib/notifications/notify_test_support.h"
#include "lib/today/today_test_support.h"
#include "support/fake_clock.h"
#include "utils/day_key.h"

#include <gtest/gtest.h>

#include <memory>

class ReadingStorageDouble final : public QuranReadingLocalStorage {
public:
    QCoro::Task<> write(nlohmann::ordered_json map) override
    {
        if (hold) {
            // The gate is copied before the wait, so a test may complete and reset `hold` while
            // this call is suspended.
            Completer<void> gate = *hold;
            co_await gate.future();
        }
        if (refuseWrites)
            throw std::runtime_error("Could not save Quran reading progress.");
        // Recorded after the gate and the refusal, so a held or refused save is absent from the
        // list. It must come before the move below, which gives `map` away.
        written << QuranReadingProgress::fromJson(map);
        co_await QuranReadingLocalStorage::write(std::move(map));
    }
    QCoro::Task<QMap<QString, QString>> readStops() override
    {
        if (holdStops) {
            // Reads of the stops wait on the same gate as writes of them; `hold` does not affect
            // either.
            Completer<void> gate = *holdStops;
            co_await gate.future();
        }
        auto reading = QuranReadingLocalStorage::readStops();
        const QMap<QString, QString> stops = co_await reading;
        co_return stops;
    }
    QCoro::Task<> writeStops(QMap<QString, QString> stops) override
    {
        if (holdStops) {
            Completer<void> gate = *holdStops;
            co_await gate.future();
        }
        if (refuseStops)
            throw std::runtime_error("Could not save the Quran stopping points.");
        writtenStops << stops;
        co_await QuranReadingLocalStorage::writeStops(std::move(stops));
    }
    QCoro::Task<> writeNote(QString verseKey, QString text) override
    {
        if (refuseNotes)
            throw std::runtime_error("Could not save the Quran note.");
        co_await QuranReadingLocalStorage::writeNote(std::move(verseKey), std::move(text));
    }
    QCoro::Task<> deleteNote(QString verseKey) override
    {
        if (refuseNotes)
            throw std::runtime_error("Could not delete the Quran note.");
        co_await QuranReadingLocalStorage::deleteNote(std::move(verseKey));
    }

    bool refuseWrites = false;
    bool refuseStops = false;
    bool refuseNotes = false;
    std::optional<Completer<void>> hold;
    std::optional<Completer<void>> holdStops;
    QList<QuranReadingProgress> written;
    QList<QMap<QString, QString>> writtenStops;
};

// Seconds per day of each progress write, in write order.
inline QList<QMap<QString, int>> secondsOfWrites(const QList<QuranReadingProgress>& writes)
{
    QList<QMap<QString, int>> result;
    for (const QuranReadingProgress& progress : writes) {
        QMap<QString, int> days;
        for (auto it = progress.days.cbegin(); it != progress.days.cend(); ++it)
            days.insert(it.key(), it->seconds);
        result << days;
    }
    return result;
}
