/*
 * Reports a reason string through one callback from two sources: a one-shot AppClock timer that
 * arms itself again after each run, and logind's sleep signal. They are independent, so a missing
 * system bus leaves the daily run in place.
 */
#include "host/background_refresh_trigger.h"

#include "engine/app_clock.h"

#include <algorithm>
#include <cstdio>

BackgroundRefreshTrigger::BackgroundRefreshTrigger(Send send, QObject* parent)
    : BackgroundRefreshTrigger(std::move(send), QDBusConnection::systemBus(), parent)
{
}

BackgroundRefreshTrigger::BackgroundRefreshTrigger(Send send, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , _send(std::move(send))
{
    if (bus.isConnected()) {
        _watchesResume = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(prepareForSleep(bool)));
    }
    if (!_watchesResume)
        std::fprintf(stderr, "No system bus: the background refresh will not follow resume from sleep\n");
    _armMidnight();
}

BackgroundRefreshTrigger::~BackgroundRefreshTrigger()
{
    if (_timer != 0)
        AppClock::cancel(_timer);
}

QDateTime BackgroundRefreshTrigger::nextRun(const QDateTime& now)
{
    // Counts calendar days, not 24 hours, so days of 23 or 25 hours come out right: 23:30 on the
    // 4th gives 00:01 on the 5th.
    return now.date().addDays(1).startOfDay(now.timeZone()).addMSecs(afterMidnightMs);
}

void BackgroundRefreshTrigger::prepareForSleep(bool sleeping)
{
    if (!sleeping && _send)
        _send(QStringLiteral("resume"));
}

void BackgroundRefreshTrigger::_armMidnight()
{
    const QDateTime now = AppClock::now();
    const qint64 delay = std::max<qint64>(1, now.msecsTo(nextRun(now)));
    _timer = AppClock::singleShot(delay, this, [this] {
        // The timer has fired, so its id is cleared and the destructor cancels only a pending one.
        _timer = 0;
        if (_send)
            _send(QStringLiteral("midnight"));
        _armMidnight();
    });
}
