/*
 * Holds a time that moves only on request and a map of one-shot timers, and serves as AppClock's
 * source from construction to destruction. Advancing runs the due timers one by one, with the
 * clock set to each due time first.
 */
#include "support/fake_clock.h"

FakeClock::FakeClock(const QDateTime& start, const QTimeZone& zone)
    : _nowMs(start.toMSecsSinceEpoch()), _zone(zone)
{
    AppClock::setSource(this);
}

FakeClock::~FakeClock() { AppClock::setSource(nullptr); }

quint64 FakeClock::startTimer(qint64 delayMs, QObject* context, std::function<void()> fire)
{
    const quint64 id = ++_nextId;
    _timers.emplace(id, Timer{_nowMs + std::max<qint64>(delayMs, 0), context, context != nullptr, std::move(fire)});
    return id;
}

void FakeClock::cancelTimer(quint64 id) { _timers.erase(id); }

void FakeClock::advanceMs(qint64 ms)
{
    const qint64 target = _nowMs + ms;
    for (;;) {
        // Earliest due timer, ties broken by creation order.
        auto next = _timers.end();
        for (auto it = _timers.begin(); it != _timers.end(); ++it) {
            if (it->second.dueMs <= target && (next == _timers.end() || it->second.dueMs < next->second.dueMs))
                next = it;
        }
        if (next == _timers.end())
            break;
        // Removed before it is called, so the callback may start or cancel timers; the search then
        // restarts and finds new ones due by the target.
        Timer timer = std::move(next->second);
        _timers.erase(next);
        // After a sleep the due time may lie in the past, and the clock must not run back to it.
        _nowMs = std::max(_nowMs, timer.dueMs);
        // Skips a timer whose context has been destroyed, but not one started without a context.
        if (timer.hadContext && !timer.context)
            continue;
        timer.fire();
    }
    _nowMs = target;
}

void FakeClock::setNow(const QDateTime& instant)
{
    const qint64 ms = instant.toMSecsSinceEpoch();
    if (ms >= _nowMs)
        advanceMs(ms - _nowMs);
    else
        changeWallClockMs(ms - _nowMs);
}
