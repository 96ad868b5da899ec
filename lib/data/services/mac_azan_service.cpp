/*
 * Plays the call to prayer at prayer times by keeping one clock timer per upcoming prayer whose
 * alert uses the call. Each refresh drops the old timers and sets new ones from the current
 * preferences; a timer that fires on time starts the clip. Play and stop both go through _send,
 * which uses the test hook if set and the menubar channel otherwise.
 */
#include "data/services/mac_azan_service.h"

#include "data/services/crash_reporter.h"
#include "data/services/windows_prayer_notification_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/method_channel.h"
#include "platform/preferences/preferences.h"
#include "utils/iso_time.h"

namespace {

QCoro::Task<> sendOnMenubarChannel(QString method, QString file)
{
    const MethodChannel channel(QStringLiteral("com.quillmark.velunor/menubar"));
    // Stays an empty value without a file, so "stopAzan" is sent without arguments.
    EncodableValue arguments;
    if (!file.isEmpty())
        arguments = EncodableValue(EncodableMap{{EncodableValue(QStringLiteral("file")), EncodableValue(file)}});
    co_await channel.invokeMethod(std::move(method), std::move(arguments));
}

} // namespace

// Never deleted, so the timers that capture `this` cannot outlive it.
MacAzanService& MacAzanService::instance()
{
    static MacAzanService* service = new MacAzanService;
    return *service;
}

void MacAzanService::setChannelCall(ChannelCall call) { _call = std::move(call); }

void MacAzanService::setChannelCall(std::function<QCoro::Task<>(QString method)> call)
{
    // Adapts a hook that only cares about the method name; the file is dropped.
    _call = [call = std::move(call)](QString method, QString) { return call(std::move(method)); };
}

void MacAzanService::resetForTesting()
{
    cancelPending();
    _call = {};
}

void MacAzanService::cancelPending()
{
    // Raised even when no timer is pending, so a callback from an earlier refresh can be told
    // apart by its captured number.
    ++_generation;
    for (quint64 id : std::as_const(_timers))
        AppClock::cancel(id);
    _timers.clear();
}

QCoro::Task<> MacAzanService::refresh(QList<DesktopPrayerTime> prayerTimes)
{
    cancelPending();
    // Taken after cancelPending, which has just raised it; taken earlier, it would make every new
    // timer look outdated.
    const quint64 generation = _generation;
    const bool enabled = Preferences::instance().getBool(QStringLiteral("notifications_enabled"), false);
    QList<DesktopPrayerTime> calling;
    for (const auto& prayer : std::as_const(prayerTimes)) {
        if (enabled && WindowsPrayerNotificationService::prayerAlertSound(prayer.name).playsCall)
            calling.append(prayer);
    }
    // Alerts off, or the call chosen neither for the desktop nor for any prayer: one still playing stops.
    if (!enabled || (calling.isEmpty() && WindowsPrayerNotificationService::savedSound() != WindowsAlertSound::shortAzan)) {
        co_await stop();
        co_return;
    }
    const QDateTime now = AppClock::now();
    for (const auto& prayer : std::as_const(calling)) {
        const qint64 delayMs = now.msecsTo(prayer.time);
        // Prayers already due are not made up for.
        if (delayMs <= 0)
            continue;
        const QString key = prayer.name + QLatin1Char(':') + formatLocalMillis(prayer.time);
        const QDateTime prayerTime = prayer.time;
        // Two entries with the same name and time share a key, so the first timer is replaced and
        // the call sounds once.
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
    // Positive when late: a timer due at 05:00:00 that fires at 05:00:02 gives 2000, and the clip
    // plays only if playWindowMs is at least that. The lower bound covers a clock that was set
    // back.
    const qint64 lateMs = prayerTime.msecsTo(AppClock::now());
    // After a sleep through the prayer time the clip would come out of the blue.
    if (lateMs < -playWindowMs || lateMs > playWindowMs)
        return;
    detached(play(), QStringLiteral("call to prayer"));
}

QCoro::Task<> MacAzanService::play()
{
    co_await _send(QStringLiteral("playAzan"), WindowsPrayerNotificationService::callToPrayerFile(),
                   QStringLiteral("Could not play the Mac Azan"));
}

QCoro::Task<> MacAzanService::stop() { co_await _send(QStringLiteral("stopAzan"), QString(), QStringLiteral("Could not stop the Mac Azan")); }

// Plugin and platform errors end here, so callers need not handle them; other exceptions pass
// through.
QCoro::Task<> MacAzanService::_send(QString method, QString file, QString failureReason)
{
    try {
        if (_call)
            co_await _call(method, file);
        else
            co_await sendOnMenubarChannel(method, file);
    } catch (const MissingPluginException&) {
        // A host without the clip's handler: nothing to play or stop.
    } catch (const PlatformException& error) {
        // Detached because co_await is not allowed inside a catch handler.
        detached(CrashReporter::recordNonFatal(error, QString(), failureReason), QStringLiteral("report"));
    }
}
