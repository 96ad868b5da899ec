#pragma once

#include "domain/models/desktop_prayer_time.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

// Plays the call to prayer at each coming prayer time whose alert carries it
// (the desktop sound or the prayer's own choice): one one-shot timer per
// prayer, rebuilt on every refresh; the clip itself is played by the host
// ("playAzan" with the chosen file, if any, and "stopAzan" on the menu-bar
// channel).
class MacAzanService final : public QObject {
    Q_OBJECT
public:
    static MacAzanService& instance();

    // Sends one method on the menu-bar channel. The default goes through the
    // engine's channel "com.quillmark.velunor/menubar"; tests record instead.
    // `file` is the call to prayer chosen on this computer; empty for the bundled clip.
    using ChannelCall = std::function<QCoro::Task<>(QString method, QString file)>;
    void setChannelCall(ChannelCall call);
    // For callers that need not see the file.
    void setChannelCall(std::function<QCoro::Task<>(QString method)> call);

    QCoro::Task<> refresh(QList<DesktopPrayerTime> prayerTimes);
    void cancelPending();
    QCoro::Task<> play();
    QCoro::Task<> stop();

    // "Fajr:2026-01-31T05:12:00.000" for each pending timer, sorted.
    QStringList pendingKeys() const { return _timers.keys(); }
    // A timer that fires this far from its prayer time, either way, still plays.
    static constexpr qint64 playWindowMs = 120 * 1000;

    void resetForTesting();

private:
    MacAzanService() = default;
    void _onTimer(const QString& key, const QDateTime& prayerTime, quint64 generation);
    QCoro::Task<> _send(QString method, QString file, QString failureReason);

    QMap<QString, quint64> _timers;
    quint64 _generation = 0;
    ChannelCall _call;
};
