/*
 * Enforces the rules for rest periods on top of a store that checks only that its value is a JSON
 * array. Reads go through _readCycles, which builds the periods or sets an unreadable value aside;
 * a change then tests its rules in memory and passes the full list to _saveCycles. The indexes
 * taken by updateCycle and deleteCycle are positions in the list that getAllCycles returns, so an
 * index holds only until the next add or delete.
 */
#include "data/repositories/cycle_tracking_repository.h"

#include "engine/app_clock.h"

#include <algorithm>
#include <set>

namespace {

const char* const kTooLong = "Cycle duration cannot exceed 15 days";
const char* const kOverlaps = "This cycle overlaps with an existing cycle";
const char* const kInvalidIndex = "Invalid cycle index";
const char* const kNoActiveCycle = "No active cycle found to adjust";
const char* const kEndBeforeStart = "Cycle end date cannot be before start date";

// On the full date-time values: periods that only share a boundary day do not overlap.
bool cyclesOverlap(const CyclePeriod& candidate, const CyclePeriod& stored)
{
    // With a stored period from the 1st to the 5th at 00:00, a candidate starting on the 5th at
    // 00:00 passes, while one starting a second earlier overlaps.
    return candidate.startDate < stored.endDate && candidate.endDate > stored.startDate;
}

// Refuses when the candidate overlaps any stored period but the one at `skipIndex`.
void refuseOverlap(const QList<CyclePeriod>& stored, const CyclePeriod& candidate, int skipIndex)
{
    for (int i = 0; i < stored.size(); ++i) {
        // An update skips its own position, since a period may overlap its former self; -1 matches
        // no position, so an add is tested against the whole list.
        if (i != skipIndex && cyclesOverlap(candidate, stored[i]))
            throw CycleRefusal(kOverlaps);
    }
}

} // namespace

CycleTrackingRepository::CycleTrackingRepository(std::shared_ptr<CycleLocalStorage> storage)
    : _storage(std::move(storage))
{
}

QCoro::Task<CycleTrackingRepository::StoredCycles> CycleTrackingRepository::_readCycles()
{
    StoredCycles stored;
    try {
        QCoro::Task<nlohmann::ordered_json> reading = _storage->readCycles();
        const nlohmann::ordered_json maps = co_await reading;
        // One entry that fails to convert sends the whole value to the handler, which drops the
        // periods already read rather than returning part of the list.
        for (const auto& map : maps)
            stored.periods.append(CyclePeriod::fromJson(map));
    } catch (const std::exception& error) {
        // An unreadable value would refuse every change for ever: it is kept
        // in a file, the user is told once, and the list starts empty.
        stored.periods.clear();
        try {
            _storage->setAsideUnreadable(QString::fromUtf8(error.what()));
        } catch (const std::exception&) {
            // The old value may still be in the store, so the flag keeps addCycle from writing
            // over it.
            stored.readable = false;
        }
    }
    co_return stored;
}

QCoro::Task<QList<CyclePeriod>> CycleTrackingRepository::getAllCycles()
{
    const StoredCycles stored = co_await _readCycles();
    co_return stored.periods;
}

QCoro::Task<bool> CycleTrackingRepository::isDateInCycle(QDateTime date)
{
    const QList<CyclePeriod> cycles = co_await getAllCycles();
    co_return std::any_of(cycles.cbegin(), cycles.cend(), [&](const CyclePeriod& p) { return p.containsDate(date); });
}

QCoro::Task<bool> CycleTrackingRepository::isTodayInCycle()
{
    const bool today = co_await isDateInCycle(AppClock::now());
    co_return today;
}

QCoro::Task<std::optional<CyclePeriod>> CycleTrackingRepository::getActiveCycle()
{
    const QList<CyclePeriod> cycles = co_await getAllCycles();
    // The clock is read once, so all periods are tested against the same instant.
    const QDateTime now = AppClock::now();
    for (const CyclePeriod& period : cycles) {
        if (period.containsDate(now))
            co_return period;
    }
    co_return std::nullopt;
}

QCoro::Task<QList<QDateTime>> CycleTrackingRepository::getAllCycleDates()
{
    const QList<CyclePeriod> cycles = co_await getAllCycles();
    // Whole calendar days, so a change of clock inside a period neither skips nor repeats a day.
    std::set<QDate> days;
    // Both boundary days count: the 3rd to the 5th gives three days. The set merges a day shared
    // by two touching periods.
    for (const CyclePeriod& period : cycles) {
        const QDate last = period.endDate.date();
        for (QDate day = period.startDate.date(); day <= last; day = day.addDays(1))
            days.insert(day);
    }
    // The set runs from the earliest day up, hence the backward walk. startOfDay gives the first
    // moment that exists, which is later than 00:00 where a clock change skips midnight.
    QList<QDateTime> dates;
    for (auto it = days.rbegin(); it != days.rend(); ++it)
        dates.append(it->startOfDay(AppClock::zone()));
    co_return dates;
}

QCoro::Task<> CycleTrackingRepository::addCycle(CyclePeriod period)
{
    const StoredCycles stored = co_await _readCycles();
    if (period.exceedsMaximumDuration())
        throw CycleRefusal(kTooLong);
    refuseOverlap(stored.periods, period, -1);
    // Tested apart from the rules because an unreadable store looks like an empty list here, and
    // saving would replace what it still holds.
    if (!stored.readable)
        throw std::runtime_error("The stored rest periods cannot be read, so nothing can be added to them");
    QList<CyclePeriod> cycles = stored.periods;
    cycles.append(period);
    std::stable_sort(cycles.begin(), cycles.end(),
                     [](const CyclePeriod& a, const CyclePeriod& b) { return a.startDate > b.startDate; });
    co_await _saveCycles(cycles);
}

QCoro::Task<> CycleTrackingRepository::updateCycle(int index, CyclePeriod period)
{
    QList<CyclePeriod> cycles = co_await getAllCycles();
    // An unreadable value arrives as an empty list, so every index is refused and nothing is
    // written.
    if (index < 0 || index >= cycles.size())
        throw CycleRefusal(kInvalidIndex);
    if (period.exceedsMaximumDuration())
        throw CycleRefusal(kTooLong);
    refuseOverlap(cycles, period, index);
    cycles[index] = period;
    co_await _saveCycles(cycles);
}

QCoro::Task<> CycleTrackingRepository::deleteCycle(int index)
{
    QList<CyclePeriod> cycles = co_await getAllCycles();
    if (index < 0 || index >= cycles.size())
        throw CycleRefusal(kInvalidIndex);
    cycles.removeAt(index);
    co_await _saveCycles(cycles);
}

QCoro::Task<> CycleTrackingRepository::adjustCurrentCycle(int days)
{
    const QList<CyclePeriod> cycles = co_await getAllCycles();
    const QDateTime now = AppClock::now();
    const auto active = std::find_if(cycles.cbegin(), cycles.cend(), [&](const CyclePeriod& p) { return p.containsDate(now); });
    if (active == cycles.cend())
        throw CycleRefusal(kNoActiveCycle);
    // Days are added as 86400 seconds each, widened to 64 bits before multiplying so that a large
    // count cannot overflow int. With -2, an end on the 10th at 12:00 moves to the 8th at 12:00 if
    // no clock change lies between.
    const CyclePeriod adjusted = active->copyWith(active->endDate.addSecs(qint64(days) * 86400));
    if (adjusted.endDate < adjusted.startDate)
        throw CycleRefusal(kEndBeforeStart);
    if (adjusted.exceedsMaximumDuration())
        throw CycleRefusal(kTooLong);
    // The iterator distance is the position in the list read above. updateCycle reads the store
    // again and applies that position there, so no other change may run in between.
    co_await updateCycle(int(active - cycles.cbegin()), adjusted);
}

QCoro::Task<> CycleTrackingRepository::_saveCycles(QList<CyclePeriod> cycles)
{
    nlohmann::ordered_json maps = nlohmann::ordered_json::array();
    for (const CyclePeriod& period : cycles)
        maps.push_back(period.toJson());
    co_await _storage->writeCycles(std::move(maps));
}
