#include "data/services/mac_azan_service.h"

#include "data/services/crash_reporter.h"
#include "data/services/windows_prayer_notification_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/method_channel.h"
#include "platform/preferences/preferences.h"
#include "utils/iso_time.h"

namespace {

QCoro::Task<> sendOnMenubarChannel(QString method)
{
    const MethodChannel channel(QStringLiteral("com.quillmark.velunor/menubar"));
    co_await channel.invokeMethod(std::move(method));
}

} // namespace

MacAzanService& MacAzanService::instance()
{
    static MacAzanService* service = new MacAzanService;
    return *service;
}

void MacAzanService::setChannelCall(ChannelCall call) { _call = std::move(call); }

void MacAzanService::resetForTesting()
{
    cancelPending();
    _call = {};
}

void MacAzanService::cancelPending()
{
    ++_generation;
    for (quint64 id : std::as_const(_timers))
        AppClock::cancel(id);
    _timers.clear();
}

QCoro::Task<> MacAzanService::refresh(QList<DesktopPrayerTime> prayerTimes)
{
    cancelPending();
    const quint64 generation = _generation;
    const bool enabled = Preferences::instance().getBool(QStringLiteral("notifications_enabled"), false);
    const WindowsAlertSound sound = WindowsPrayerNotificationService::savedSound();
    if (_generation != generation)
        co_return;

    if (!enabled || sound != WindowsAlertSound::shortAzan) {
        co_await stop();
        co_return;
    }
    const QDateTime now = AppClock::now();
    for (const auto& prayer : prayerTimes) {
        if (!WindowsPrayerNotificationService::isPrayerEnabled(prayer.name))
            continue;
        const qint64 delayMs = now.msecsTo(prayer.time);
        if (delayMs <= 0)
            continue;
        const QString key = prayer.name + QLatin1Char(':') + formatLocalMillis(prayer.time);
        const QDateTime prayerTime = prayer.time;
        AppClock::cancel(_timers.value(key));
        _timers.insert(key, AppClock::singleShot(delayMs, this, [this, key, prayerTime, generation] {
                           _onTimer(key, prayerTime, generation);
                       }));
    }
}

void MacAzanService::_onTimer(const QString& key, const QDateTime& prayerTime, quint64 generation)
{
    _timers.remove(key);
    if (generation != _generation)
        return;
    const qint64 lateMs = prayerTime.msecsTo(AppClock::now());
    // After a sleep through the prayer time the clip would come out of the blue.
    if (lateMs < -playWindowMs || lateMs > playWindowMs)
        return;
    detached(play(), QStringLiteral("call to prayer"));
}

QCoro::Task<> MacAzanService::play() { co_await _send(QStringLiteral("playAzan"), QStringLiteral("Could not play the Mac Azan")); }

QCoro::Task<> MacAzanService::stop() { co_await _send(QStringLiteral("stopAzan"), QStringLiteral("Could not stop the Mac Azan")); }

QCoro::Task<> MacAzanService::_send(QString method, QString failureReason)
{
    try {
        if (_call)
            co_await _call(method);
        else
            co_await sendOnMenubarChannel(method);
    } catch (const MissingPluginException&) {
        // A host without the clip's handler: nothing to play or stop.
    } catch (const PlatformException& error) {
        detached(CrashReporter::recordNonFatal(error, QString(), failureReason), QStringLiteral("report"));
    }
}
