/*
 * Chooses when to send a prayer's follow-up and which kind it is. Busy blocks are clipped to the
 * delayed window and merged, then a cursor walks over them to find the first gap that is long
 * enough.
 */
#include "domain/use_cases/follow_up_planner.h"

#include <algorithm>

namespace {

// Busy time clipped to [start, end], sorted and merged; touching blocks merge too.
QList<BusyBlock> mergedBusy(const QList<BusyBlock>& busy, const QDateTime& start, const QDateTime& end)
{
    QList<BusyBlock> clipped;
    for (const auto& block : busy) {
        const QDateTime from = std::max(block.start, start);
        const QDateTime to = std::min(block.end, end);
        // Drops blocks that lie wholly outside the range or have no length.
        if (to > from)
            clipped.append({from, to});
    }
    std::stable_sort(clipped.begin(), clipped.end(),
                     [](const BusyBlock& a, const BusyBlock& b) { return a.start < b.start; });
    QList<BusyBlock> merged;
    for (const auto& block : clipped) {
        // After sorting, only the last merged block can overlap. The max keeps a block nested
        // inside it from shortening it.
        if (!merged.isEmpty() && block.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, block.end);
        else
            merged.append(block);
    }
    return merged;
}

} // namespace

std::optional<FollowUpAlert> FollowUpPlanner::plan(bool completed, const QList<BusyBlock>& busy,
                                                   const QString& prayer, bool travelMode,
                                                   const PrayerWindow& window) const
{
    if (completed || (travelMode && prayer == QLatin1String("Asr")))
        return std::nullopt;
    // The delay moves the start of the search; if it uses up the window, there is no follow-up.
    const QDateTime start = window.start.addSecs(_delaySecs);
    const QDateTime end = window.end;
    if (!(start < end))
        return std::nullopt;

    const QList<BusyBlock> merged = mergedBusy(busy, start, end);
    if (merged.isEmpty())
        return FollowUpAlert{prayer, FollowUpKind::softReminder, start, std::nullopt, end};

    const qint64 minGapMs = _minFreeGapSecs * 1000;
    // Example with a 10-minute minimum: start 15:30, end 17:00, busy 15:30–16:00 and 16:05–16:30.
    // The 5-minute gap is skipped, and the stretch after the last block gives a slot from 16:30 to
    // 17:00.
    QDateTime cursor = start;
    std::optional<BusyBlock> firstGap;
    for (const auto& block : merged) {
        if (cursor.msecsTo(block.start) >= minGapMs) {
            firstGap = BusyBlock{cursor, block.start};
            break;
        }
        cursor = block.end;
    }
    if (!firstGap && cursor.msecsTo(end) >= minGapMs)
        firstGap = BusyBlock{cursor, end};

    if (firstGap) {
        // A gap at the very start must have a busy block after it, since a window without blocks
        // has already returned.
        const FollowUpKind kind = firstGap->start == start ? FollowUpKind::freeUntilBusy : FollowUpKind::nextFreeSlot;
        return FollowUpAlert{prayer, kind, firstGap->start, firstGap->end, end};
    }
    return FollowUpAlert{prayer, FollowUpKind::noFreeSlot, start, std::nullopt, end};
}
