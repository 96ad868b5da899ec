#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// The one source of "now" and of timers for the whole app. Tests install a
// fake source so that any instant and any zone can be reached without sleeping.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual qint64 nowMs() const = 0;
    // A reading for measuring spans: it only moves forward, and a change of the
    // wall clock (by hand or by the network) does not move it. A source whose
    // wall reading never jumps may keep the default.
    virtual qint64 monotonicMs() const { return nowMs(); }
    virtual QTimeZone zone() const = 0;
    // Calls `fire` once after `delayMs` of this clock's time, unless cancelled
    // or `context` is destroyed first. Returns an id for cancelTimer.
    virtual quint64 startTimer(qint64 delayMs, QObject* context, std::function<void()> fire) = 0;
    virtual void cancelTimer(quint64 id) = 0;
};

class AppClock {
public:
    // Current instant in the app's zone.
    static QDateTime now();
    static qint64 nowMs();
    // Steady milliseconds for spans (elapsed reading time), never wall time.
    static qint64 monotonicMs();
    static QTimeZone zone();
    static QDate today();

    // One-shot timer in clock time; 0 is never returned.
    static quint64 singleShot(qint64 delayMs, QObject* context, std::function<void()> fire);
    static void cancel(quint64 timerId);

    // Completes after `delayMs` of clock time (a fake clock moves it on).
    static QCoro::Task<> delay(qint64 delayMs);

    // Installs a source; nullptr restores the system clock and zone.
    static void setSource(ClockSource* source);
    static ClockSource& source();
};

// A repeating timer that follows AppClock, so a fake clock drives it too.
class ClockTicker final : public QObject {
    Q_OBJECT
public:
    explicit ClockTicker(qint64 intervalMs, QObject* parent = nullptr);
    ~ClockTicker() override;
    void start();
    void stop();
    bool isActive() const { return _timerId != 0; }

signals:
    void tick();

private:
    void _arm();
    qint64 _intervalMs;
    quint64 _timerId = 0;
};
