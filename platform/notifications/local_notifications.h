#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

struct NotificationAction {
    QString id;
    QString title;
    // Pressing the action brings the app to the front.
    bool foreground = true;

    bool operator==(const NotificationAction&) const = default;
};

struct NotificationCategory {
    QString id;
    QList<NotificationAction> actions;

    bool operator==(const NotificationCategory&) const = default;
};

// One notification: what it says, when, and how it is presented.
struct NotificationRequest {
    int id = 0;
    QString title;
    QString body;
    QDateTime when; // zoned; ignored by an immediate show
    bool presentAlert = true;
    bool playSound = true;
    QString soundName; // empty: the desktop's default sound
    QString categoryId; // empty: no actions
    QString payload;

    bool operator==(const NotificationRequest&) const = default;
};

struct PendingNotification {
    int id = 0;
    QString title;
    QString body;
    QString payload;

    bool operator==(const PendingNotification&) const = default;
};

// What the user did with a notification; an empty actionId is a tap on the notification itself.
struct NotificationResponse {
    int id = 0;
    QString actionId;
    QString payload;

    bool operator==(const NotificationResponse&) const = default;
};

struct NotificationLaunchDetails {
    bool launchedByNotification = false;
    std::optional<NotificationResponse> response;
};

using NotificationResponseHandler = std::function<void(const NotificationResponse&)>;

class NotificationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The local-notification scheduler: zoned one-shot notifications by integer
// id. A schedule under an id that is still pending replaces the pending one.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;

    // Registers the categories and the callback for responses while the app runs.
    virtual QCoro::Task<> initialize(QList<NotificationCategory> categories, NotificationResponseHandler onResponse) = 0;
    // Fails with NotificationError when `request.when` is not in the future.
    virtual QCoro::Task<> zonedSchedule(NotificationRequest request) = 0;
    virtual QCoro::Task<> show(NotificationRequest request) = 0;
    virtual QCoro::Task<> cancel(int id) = 0;
    virtual QCoro::Task<> cancelAll() = 0;
    virtual QCoro::Task<QList<PendingNotification>> pendingNotificationRequests() = 0;
    virtual QCoro::Task<NotificationLaunchDetails> launchDetails() = 0;
    // No value when the desktop gives no answer.
    virtual QCoro::Task<std::optional<bool>> requestPermissions(bool alert, bool sound, bool badge) = 0;
    // False when there is no desktop notification side at all.
    virtual bool hasDesktopSide() const = 0;
};
