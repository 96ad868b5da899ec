#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SmartReminderRepository;

// Where the phone scheduler learns what is already done and whether follow-ups
// are wanted. Unset members use the history box and the registry's repository.
struct PhoneSchedulerHooks {
    std::function<QCoro::Task<QMap<QString, bool>>(QDateTime day)> completionFor;
    std::function<std::shared_ptr<SmartReminderRepository>()> smartReminders;
};

// Keeps seven calendar days of prayer notifications, reminders, warnings and
// follow-ups pending on the phone ids (NotificationService::_getPrayerBaseId
// plus an offset per kind). A run withdraws only phone ids, so the desktop
// alerts (8000-8259) are never touched.
class PhonePrayerNotificationScheduler {
public:
    static constexpr int days = 7;
    static constexpr qint64 throttleSeconds = 300;

    // Phone ids start at year x 1,000,000, far above the desktop range.
    static bool isPhoneId(int id) { return id >= 1'000'000; }

    // Skipped within 300 s of the last completed run unless forced, and always
    // while a run is under way.
    static QCoro::Task<> schedulePrayers(bool force = false);
    // In the desktop program the desktop's own scheduler owns this computer's
    // alerts: the phone plan (and its iqamah alerts) would repeat each one, so
    // schedulePrayers and IqamahRepository::scheduleIqamahNotifications skip.
    static void setDesktopOwnsAlerts(bool owns);
    static bool desktopOwnsAlerts();
    // The whole plan. Runs are serialised: one waits for the run in progress,
    // and a run overtaken by a newer one stops scheduling.
    static QCoro::Task<> schedulePrayersForMultipleDays();
    // Notifications scheduled for the calendar day `day` (0 without a usable record).
    static QCoro::Task<int> _scheduleForDate(QDate day, QString city, QMap<QString, bool> completedToday,
                                             QSet<QString> followUpPrayers, QMap<QString, bool> completedDayBefore);
    static QString _getPreviousPrayerName(const QString& prayer);
    // Never fails; failures are logged.
    static QCoro::Task<> _scheduleFollowUps(QDateTime now);
    // `label` is the shown name ("Jummah" for a Friday Dhuhr), `prayer` the plain one.
    static QCoro::Task<> scheduleIqamahNotification(QDateTime iqamahTime, QString label, QString prayer);

    static std::optional<QDateTime> lastScheduledAt();
    static bool isScheduling();

    static void setHooks(PhoneSchedulerHooks hooks);
    static void resetForTesting();
};
