#pragma once

#include "engine/app_clock.h"

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>

#include <map>

// A clock that stands still until a test moves it; timers fire in order of
// their due time as the clock passes them. Installed for its lifetime.
class FakeClock final : public ClockSource {
public:
    explicit FakeClock(const QDateTime& start, const QTimeZone& zone = QTimeZone::utc());
    ~FakeClock() override;

    qint64 nowMs() const override { return _nowMs; }
    qint64 monotonicMs() const override { return _nowMs - _wallShiftMs; }
    QTimeZone zone() const override { return _zone; }
    quint64 startTimer(qint64 delayMs, QObject* context, std::function<void()> fire) override;
    void cancelTimer(quint64 id) override;

    // Moves time forward, firing every timer that falls due on the way.
    void advanceMs(qint64 ms);
    void advanceSeconds(qint64 s) { advanceMs(s * 1000); }
    // Time passes while the machine sleeps: nothing fires now, and the timers
    // that fell due fire late, at the next advance. The monotonic reading moves
    // too, as on a platform whose steady clock runs on through a suspend.
    void sleepMs(qint64 ms) { _nowMs += ms; }
    // The wall clock is set by hand or by the network: no time passes, so the
    // monotonic reading stays; timers that fell due on the wall fire at the next advance.
    void changeWallClockMs(qint64 ms)
    {
        _nowMs += ms;
        _wallShiftMs += ms;
    }
    // Jumps to an instant (forwards fires timers on the way; backwards fires
    // nothing and, like a wall-clock change, leaves the monotonic reading).
    void setNow(const QDateTime& instant);
    void setZone(const QTimeZone& zone) { _zone = zone; }
    int pendingTimers() const { return static_cast<int>(_timers.size()); }

private:
    struct Timer {
        qint64 dueMs;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> fire;
    };
    qint64 _nowMs;
    // How far wall-clock changes have moved the wall away from the monotonic reading.
    qint64 _wallShiftMs = 0;
    QTimeZone _zone;
    quint64 _nextId = 0;
    std::map<quint64, Timer> _timers;
};
