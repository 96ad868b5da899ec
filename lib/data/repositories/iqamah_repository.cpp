#include "data/repositories/iqamah_repository.h"

#include "data/services/analytics_service.h"
#include "data/services/app_log.h"
#include "data/services/notification_service.h"
#include "data/services/phone_prayer_notification_scheduler.h"
#include "domain/models/prayer_names.h"
#include "engine/guarded_zone.h"

namespace {

const QString kIqamahPayloadPrefix = QStringLiteral("iqamah_");

QCoro::Task<> cancelDesktopIqamahAlerts(QStringList prayers)
{
    if (prayers.isEmpty() || !NotificationService::isInitialized())
        co_return;
    LocalNotifications& scheduler = NotificationService::plugin();
    const QList<PendingNotification> pending = co_await scheduler.pendingNotificationRequests();
    for (const PendingNotification& alert : pending) {
        if (!alert.payload.startsWith(kIqamahPayloadPrefix))
            continue;
        if (prayers.contains(alert.payload.mid(kIqamahPayloadPrefix.size())))
            co_await scheduler.cancel(alert.id);
    }
}

} // namespace

IqamahNotifications IqamahNotifications::desktop()
{
    return IqamahNotifications{&PhonePrayerNotificationScheduler::scheduleIqamahNotification, &cancelDesktopIqamahAlerts};
}

IqamahRepository::IqamahRepository(std::shared_ptr<IqamahLocalStorage> storage, IqamahNotifications notifications)
    : _storage(std::move(storage))
    , _notifications(std::move(notifications))
{
}

IqamahConfig IqamahRepository::getConfig() const
{
    const std::optional<QVariantMap> stored = _storage->readConfigRaw();
    return stored ? IqamahConfig::fromMap(*stored) : IqamahConfig::defaults();
}

std::optional<QDateTime> IqamahRepository::getIqamahTime(const QString& prayer, const QDateTime& adhanTime) const
{
    const IqamahConfig config = getConfig();
    if (!config.enabled || !config.prayerEnabled.value(prayer, false))
        return std::nullopt;
    // Elapsed minutes: across a clock change the iqamah still comes that long after the adhan.
    return adhanTime.addSecs(60LL * config.offsets.value(prayer, 10));
}

QStringList IqamahRepository::prayersWithoutAlerts(const IqamahConfig& config)
{
    QStringList silent;
    for (const QString& prayer : PrayerNames::dailyList()) {
        if (!config.enabled || !config.notificationEnabled || !config.prayerEnabled.value(prayer, true))
            silent.append(prayer);
    }
    return silent;
}

QCoro::Task<> IqamahRepository::saveConfig(IqamahConfig config)
{
    co_await _storage->writeConfigRaw(config.toMap());
    // Alerts scheduled while they were wanted would otherwise still ring.
    const QStringList silent = prayersWithoutAlerts(config);
    if (_notifications.cancel && !silent.isEmpty()) {
        try {
            co_await _notifications.cancel(silent);
        } catch (const std::exception& error) {
            consolePrint(QStringLiteral("Iqamah alerts could not be withdrawn: ") + QString::fromUtf8(error.what()));
        }
    }
    detached(AnalyticsService::logIqamahConfigured(config.enabled), QStringLiteral("iqamah_configured"));
    co_await syncLiveActivity();
}

QCoro::Task<> IqamahRepository::scheduleIqamahNotifications(QList<IqamahPrayer> prayers)
{
    const IqamahConfig config = getConfig();
    if (!config.enabled || !config.notificationEnabled)
        co_return;
    for (const IqamahPrayer& prayer : prayers) {
        const std::optional<QDateTime> iqamah = getIqamahTime(prayer.name, prayer.adhanTime);
        if (!iqamah)
            continue;
        const bool jummah = prayer.name == QLatin1String("Dhuhr") && prayer.adhanTime.date().dayOfWeek() == Qt::Friday;
        const QString label = jummah ? QStringLiteral("Jummah") : prayer.name;
        auto scheduled = _notifications.schedule(*iqamah, label, prayer.name);
        co_await scheduled;
    }
}

QCoro::Task<> IqamahRepository::syncLiveActivity()
{
    try {
        (void)getConfig();
    } catch (...) {
        // A hook without a countdown on this platform: nothing to report.
    }
    co_return;
}
