#pragma once

#include "data/repositories/cycle_local_storage.h"
#include "domain/models/cycle_period.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>
#include <stdexcept>

// A change to the rest periods that the store refuses; the message is the
// sentence shown to the user. Nothing was written.
class CycleRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The rules over the stored rest periods and the only way callers reach them.
// Every operation reads the stored list afresh; the store applies no gender or
// setting test of its own. Changes must not overlap: each reads, changes and
// writes the whole list.
class CycleTrackingRepository {
public:
    explicit CycleTrackingRepository(std::shared_ptr<CycleLocalStorage> storage);

    // Every stored period in stored order (latest start first after an add).
    // An unreadable stored value is set aside (kept in a file, the user told
    // once) and the list starts empty.
    QCoro::Task<QList<CyclePeriod>> getAllCycles();
    QCoro::Task<bool> isDateInCycle(QDateTime date);
    QCoro::Task<bool> isTodayInCycle();
    // The first period, in stored order, that contains today.
    QCoro::Task<std::optional<CyclePeriod>> getActiveCycle();
    // Every calendar day of every period as its local midnight, each once, latest first.
    QCoro::Task<QList<QDateTime>> getAllCycleDates();

    // Refusals: "Cycle duration cannot exceed 15 days", "This cycle overlaps
    // with an existing cycle". Expects an end on or after the start.
    QCoro::Task<> addCycle(CyclePeriod period);
    // Also refuses "Invalid cycle index". The list keeps its order.
    QCoro::Task<> updateCycle(int index, CyclePeriod period);
    QCoro::Task<> deleteCycle(int index);
    // Moves the end of the period that contains today by `days` (signed).
    // Refusals: "No active cycle found to adjust", "Cycle end date cannot be
    // before start date", and those of updateCycle.
    QCoro::Task<> adjustCurrentCycle(int days);

private:
    struct StoredCycles {
        QList<CyclePeriod> periods;
        // False when the stored value could not be read nor set aside: nothing may be added to it.
        bool readable = true;
    };
    QCoro::Task<StoredCycles> _readCycles();
    QCoro::Task<> _saveCycles(QList<CyclePeriod> cycles);

    std::shared_ptr<CycleLocalStorage> _storage;
};
