#pragma once

#include <QDateTime>
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

// Asks the library for its background refresh once a day just after local
// midnight and whenever the machine wakes from sleep (logind's
// PrepareForSleep(false) on the system bus). Time follows AppClock.
class BackgroundRefreshTrigger final : public QObject {
    Q_OBJECT
public:
    // Hands the reason ("midnight" or "resume") on to the library.
    using Send = std::function<void(const QString& reason)>;

    static constexpr qint64 afterMidnightMs = 60'000;

    // Watches the system bus; without one, resumes are not followed and one line says so.
    explicit BackgroundRefreshTrigger(Send send, QObject* parent = nullptr);
    BackgroundRefreshTrigger(Send send, QDBusConnection bus, QObject* parent = nullptr);
    ~BackgroundRefreshTrigger() override;

    // The run after `now`: a minute into the next local day (its first instant
    // where a clock change skips midnight).
    static QDateTime nextRun(const QDateTime& now);
    bool watchesResume() const { return _watchesResume; }

public slots:
    // false: the machine has just woken.
    void prepareForSleep(bool sleeping);

private:
    void _armMidnight();

    Send _send;
    quint64 _timer = 0;
    bool _watchesResume = false;
};
