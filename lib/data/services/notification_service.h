#pragma once

#include "data/services/windows_prayer_notification_service.h"
#include "domain/models/desktop_prayer_time.h"
#include "domain/models/desktop_reminder.h"
#include "platform/notifications/local_notifications.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class Preferences;

// Raised when an operation is asked for while notifications are switched off.
class NotificationStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A desktop plan with more alerts and reminders than the desktop ids hold.
class DesktopPlanTooLong : public std::length_error {
public:
    using std::length_error::length_error;
};

// How one notification is presented.
struct NotificationDetails {
    bool presentAlert = true;
    bool playSound = true;

    bool operator==(const NotificationDetails&) const = default;
};

// What the response handling and snoozes need from other subsystems. The app
// frame may connect the first two (unset, marking goes to the registry's
// StreakRepository); the window
// look-ups default to PrayerWindowRepository and are replaced by tests.
struct NotificationServiceHooks {
    std::function<QCoro::Task<>(QString prayer)> markPrayerCompleted;
    std::function<QCoro::Task<>()> syncToWidget;
    // End of today's window of the prayer, none when it has no window.
    std::function<QCoro::Task<std::optional<QDateTime>>(QString prayer)> prayerWindowEnd;
    // Islamic midnight around the reference time, none when no times are stored.
    std::function<QCoro::Task<std::optional<QDateTime>>(QDateTime reference)> islamicMidnight;
    // The marks of one day (prayer name -> prayed); defaults to the prayer history.
    std::function<QCoro::Task<QMap<QString, bool>>(QDate day)> marksOfDay;
};

// The process-wide door to the local-notification scheduler.
class NotificationService {
public:
    // Prayer alerts, then plain reminders and iqamah alerts, by position. The
    // whole range is withdrawn on every run, so it also clears the ids 8000-8049
    // that earlier versions planned on.
    static constexpr int desktopAlertFirstId = 8000;
    static constexpr int desktopAlertLastId = 8098;
    static constexpr int desktopAlertCapacity = desktopAlertLastId - desktopAlertFirstId + 1;
    static constexpr int desktopTestAlertId = 8099;
    static constexpr int followUpFirstId = 8200;
    static constexpr int followUpLastId = 8259;
    // The category of desktop follow-ups: "I've prayed" only.
    static inline const QString desktopFollowUpCategory = QStringLiteral("follow_up_soft_category");

    static QCoro::Task<> init();
    static bool isInitialized();
    // The zone every scheduled time is expressed in; set by init.
    static QTimeZone localZone();

    // Desktop alerts: withdraws ids 8000-8098 and 8200-8259, then schedules the
    // prayer alerts and reminders again, leaving out the reminders of prayers
    // already marked. Overlapping runs are serialised: a run never schedules
    // after a newer run has started. A plan with more prayer times and plain
    // reminders than the range holds is refused with DesktopPlanTooLong (and a
    // console line) before anything is withdrawn. Follow-ups carry "I've prayed".
    static QCoro::Task<> scheduleMacDesktopAlerts(QList<DesktopPrayerTime> prayerTimes,
                                                  QList<DesktopReminder> reminders);
    // A prayer of `day` was marked (or the mark taken back): withdraws the
    // pending desktop reminders that prayer owns in the current plan (or plans
    // them again). Prayer and iqamah alerts are never touched. Waits for a
    // desktop run in progress; does nothing when the plan holds none of them.
    static QCoro::Task<> desktopPrayerMarkChanged(QString prayer, QDate day, bool marked);
    // Throws NotificationStateError "Prayer notifications are not active yet." when alerts are off.
    static QCoro::Task<> showMacTestAlert();
    static QCoro::Task<bool> requestMacOSPermissions();
    static NotificationDetails _macPrayerDetails(WindowsAlertSound sound);

    // Responses and launch.
    static QCoro::Task<> _handleLaunchResponse();
    static QCoro::Task<> _onNotificationResponse(NotificationResponse response);

    // Phone-style requests and ids.
    static QCoro::Task<> _scheduleSingleNotification(int id, QString title, QString body, QDateTime scheduledDate,
                                                     QString channelId, QString payload,
                                                     QList<NotificationAction> androidActions = {},
                                                     QString iosCategoryId = {});
    static int _getPrayerBaseId(const QString& prayer, QDate date);
    static QCoro::Task<> cancelPrayerNotifications(QString prayer, QDate date);
    static QCoro::Task<> cancelFollowUps(QString prayer);
    static QCoro::Task<> requestExactAlarms();

    // Snoozed follow-ups, kept under the preference `smart_reminder_snoozes`.
    static QCoro::Task<> _snoozeFollowUp(QString prayer, QDate date);
    static QJsonObject _readSnoozes(const Preferences& preferences);
    static void _writeSnoozes(Preferences& preferences, const QJsonObject& snoozes);
    static void _forgetSnoozes(const QString& prayer);
    static void _clearSnoozes();
    // Throws when a kept record is not a well-formed object.
    static QCoro::Task<> _restoreSnoozes(QDateTime now);

    // The scheduler; created on first use (the desktop's own) unless set.
    static LocalNotifications& plugin();
    static void setPlugin(std::shared_ptr<LocalNotifications> plugin);
    static void setHooks(NotificationServiceHooks hooks);
    static void resetForTesting();
};
