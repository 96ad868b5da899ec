/*
 * Emits a signal at the start of each local day by keeping one single-shot AppClock timer armed
 * for the next one; _timerId is zero while none is armed.
 */
#include "engine/midnight_timer.h"

#include "engine/app_clock.h"

MidnightTimer::MidnightTimer(QObject* parent)
    : QObject(parent)
{
}

MidnightTimer::~MidnightTimer() { stop(); }

QDateTime MidnightTimer::nextMidnightAfter(const QDateTime& now)
{
    const QTimeZone zone = now.timeZone();
    // By calendar days, not (day + 1) at 00:00: that instant does not exist on a gap day.
    QDateTime next = now.date().addDays(1).startOfDay(zone);
    if (next <= now)
        next = now.date().addDays(2).startOfDay(zone);
    return next;
}

void MidnightTimer::start()
{
    stop();
    const QDateTime now = AppClock::now();
    const qint64 delay = std::max<qint64>(1, now.msecsTo(nextMidnightAfter(now)));
    _timerId = AppClock::singleShot(delay, this, [this] {
        // This shot has fired, so its id is dropped before start() calls stop(), which would
        // cancel it.
        _timerId = 0;
        // Re-arms before the signal, so a slot that calls stop() has the last word.
        start();
        emit midnight();
    });
}

void MidnightTimer::stop()
{
    if (_timerId != 0)
        AppClock::cancel(_timerId);
    _timerId = 0;
}
