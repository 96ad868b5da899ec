/*
 * Routes readings of time and timers through one replaceable source, using the system clock when
 * none is installed. ClockTicker and delay() are built on the same one-shot timers, so they follow
 * the source that is current when they arm. Ids belong to the source that issued them, so cancel
 * pending timers before changing it.
 */
#include "engine/app_clock.h"

#include "engine/completer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

class SystemClockSource final : public ClockSource {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 monotonicMs() const override { return _steady.elapsed(); }
    QTimeZone zone() const override { return QTimeZone::systemTimeZone(); }

    quint64 startTimer(qint64 delayMs, QObject* context, std::function<void()> fire) override
    {
        // The first id is 1, which leaves 0 to mean "no timer" in cancel() and ClockTicker.
        const quint64 id = ++_nextId;
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        _timers.insert(id, timer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fire = std::move(fire)] {
            // Forgotten before fire() runs, so cancelling this id from inside the callback does
            // nothing. deleteLater keeps the timer, and the callback stored with it, alive until
            // the call returns.
            _timers.remove(id);
            timer->deleteLater();
            fire();
        });
        // A dying context deletes its timer; dropping the entry here keeps a later cancelTimer
        // from using a dangling pointer.
        QObject::connect(timer, &QObject::destroyed, [this, id] { _timers.remove(id); });
        // QTimer takes an int; long delays are re-armed by their owners at the next tick.
        timer->start(static_cast<int>(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
        return id;
    }

    void cancelTimer(quint64 id) override
    {
        if (auto* timer = _timers.take(id)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    QElapsedTimer _steady = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    quint64 _nextId = 0;
    QHash<quint64, QTimer*> _timers;
};

SystemClockSource& systemSource()
{
    static SystemClockSource source;
    return source;
}

ClockSource* g_source = nullptr;

} // namespace

ClockSource& AppClock::source() { return g_source ? *g_source : systemSource(); }
void AppClock::setSource(ClockSource* source) { g_source = source; }

qint64 AppClock::nowMs() { return source().nowMs(); }
qint64 AppClock::monotonicMs() { return source().monotonicMs(); }
QTimeZone AppClock::zone() { return source().zone(); }
QDateTime AppClock::now() { return QDateTime::fromMSecsSinceEpoch(nowMs(), zone()); }
QDate AppClock::today() { return now().date(); }

quint64 AppClock::singleShot(qint64 delayMs, QObject* context, std::function<void()> fire)
{
    return source().startTimer(delayMs, context, std::move(fire));
}

void AppClock::cancel(quint64 timerId)
{
    if (timerId != 0)
        source().cancelTimer(timerId);
}

ClockTicker::ClockTicker(qint64 intervalMs, QObject* parent)
    : QObject(parent), _intervalMs(intervalMs) {}

ClockTicker::~ClockTicker() { stop(); }

void ClockTicker::start()
{
    if (_timerId == 0)
        _arm();
}

void ClockTicker::stop()
{
    AppClock::cancel(_timerId);
    _timerId = 0;
}

void ClockTicker::_arm()
{
    _timerId = AppClock::singleShot(_intervalMs, this, [this] {
        _timerId = 0;
        // Armed before the signal, so a slot that calls stop() cancels the next shot, and one that
        // deletes the ticker leaves nothing here to touch it afterwards.
        _arm();
        emit tick();
    });
}

QCoro::Task<> AppClock::delay(qint64 delayMs)
{
    Completer<void> elapsed;
    singleShot(delayMs, nullptr, [elapsed]() mutable { elapsed.complete(); });
    co_await elapsed.future();
}
