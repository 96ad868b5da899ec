#pragma once

#include <QDateTime>
#include <QObject>

// Fires `midnight` at every local midnight of AppClock's zone, re-arming itself.
// A day whose midnight falls in a daylight-saving gap starts at its first valid
// instant (01:00 in Santiago on the day clocks jump), and the timer is never
// armed for zero or less, so it cannot spin.
class MidnightTimer final : public QObject {
    Q_OBJECT
public:
    explicit MidnightTimer(QObject* parent = nullptr);
    ~MidnightTimer() override;

    // Arms the timer for the next local midnight; a running one is re-armed.
    void start();
    void stop();
    bool isActive() const { return _timerId != 0; }

    // The start of the local day after `now`'s, always later than `now`.
    static QDateTime nextMidnightAfter(const QDateTime& now);

signals:
    void midnight();

private:
    quint64 _timerId = 0;
};
