/*
 * Answers iqamah questions from the stored settings, read anew for each call, and keeps the
 * pending alerts in line with them. Saving writes the settings first and then withdraws alerts
 * they no longer want; it schedules nothing itself, which is left to a separate call with the
 * day's prayers. Scheduling and withdrawal go through two injected functions, and the desktop
 * withdrawal finds its alerts by their payload.
 */
#include "data/repositories/iqamah_repository.h"

#include "data/services/analytics_service.h"
#include "data/services/app_log.h"
#include "data/services/notification_service.h"
#include "data/services/phone_prayer_notification_scheduler.h"
#include "domain/models/prayer_names.h"
#include "engine/guarded_zone.h"
#include "utils/prayer_utils.h"

namespace {

// The payload is this prefix followed by the prayer's key. Withdrawal relies on that form, so it
// must agree with what the scheduler writes.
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
        // What follows the prefix must equal a prayer key in full. No date is compared, so
        // matching alerts of several days are all withdrawn.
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
    // A stored entry of the wrong type throws here; the defaults stand in only when nothing is
    // stored.
    const std::optional<QVariantMap> stored = _storage->readConfigRaw();
    return stored ? IqamahConfig::fromMap(*stored) : IqamahConfig::defaults();
}

std::optional<QDateTime> IqamahRepository::getIqamahTime(const QString& prayer, const QDateTime& adhanTime) const
{
    return getConfig().iqamahTime(prayer, adhanTime);
}

QStringList IqamahRepository::prayersWithoutAlerts(const IqamahConfig& config)
{
    QStringList silent;
    for (const QString& prayer : PrayerNames::dailyList()) {
        // Either general switch being off silences all daily prayers. A prayer without an entry of
        // its own counts as switched on.
        if (!config.enabled || !config.notificationEnabled || !config.prayerEnabled.value(prayer, true))
            silent.append(prayer);
    }
    return silent;
}

QCoro::Task<> IqamahRepository::saveConfig(IqamahConfig config)
{
    // Stored before any alert is touched: if the write throws, the old settings and their alerts
    // both stay.
    co_await _storage->writeConfigRaw(config.toMap());
    // Alerts scheduled while they were wanted would otherwise still ring.
    const QStringList silent = prayersWithoutAlerts(config);
    if (_notifications.cancel && !silent.isEmpty()) {
        // The new settings are already stored, so a failed withdrawal is printed and the save goes
        // on.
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
    if (PhonePrayerNotificationScheduler::desktopOwnsAlerts()) {
        consolePrint(QStringLiteral("⏭️ Skipping iqamah notifications (the desktop alerts own this computer's alerts)"));
        co_return;
    }
    // Read once for the whole list, so a save made while an alert is being scheduled cannot mix
    // two configurations in one run.
    const IqamahConfig config = getConfig();
    if (!config.enabled || !config.notificationEnabled)
        co_return;
    for (const IqamahPrayer& prayer : prayers) {
        const std::optional<QDateTime> iqamah = config.iqamahTime(prayer.name, prayer.adhanTime);
        if (!iqamah)
            continue;
        const QString label = PrayerUtils::getPrayerDisplayName(prayer.name, prayer.adhanTime.date());
        auto scheduled = _notifications.schedule(*iqamah, label, prayer.name);
        co_await scheduled;
    }
}

QCoro::Task<> IqamahRepository::syncLiveActivity() { co_return; }
