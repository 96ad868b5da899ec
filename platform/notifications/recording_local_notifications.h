#pragma once

#include "platform/notifications/local_notifications.h"

#include <QMap>
#include <QObject>
#include <QStringList>

// A scheduler for tests: keeps what is pending, records every call in order
// ("cancel 8000", "schedule 8010", "show 8099", ...) and can hold each call
// until the test lets it go, so overlapping runs can be interleaved on purpose.
class RecordingLocalNotifications final : public QObject, public LocalNotifications {
    Q_OBJECT
public:
    using QObject::QObject;

    QCoro::Task<> initialize(QList<NotificationCategory> categories, NotificationResponseHandler onResponse) override;
    QCoro::Task<> zonedSchedule(NotificationRequest request) override;
    QCoro::Task<> show(NotificationRequest request) override;
    QCoro::Task<> cancel(int id) override;
    QCoro::Task<> cancelAll() override;
    QCoro::Task<QList<PendingNotification>> pendingNotificationRequests() override;
    QCoro::Task<NotificationLaunchDetails> launchDetails() override;
    QCoro::Task<std::optional<bool>> requestPermissions(bool alert, bool sound, bool badge) override;
    bool hasDesktopSide() const override { return desktopSide; }

    // Sends a response as the desktop would when the user acts on a notification.
    void respond(const NotificationResponse& response);
    // Lets every held call go on.
    void releaseHeld();

    bool desktopSide = true;
    std::optional<bool> permissionAnswer = true;
    NotificationLaunchDetails launch;
    bool holdCalls = false;
    // A schedule of this id fails as the platform would.
    std::optional<int> failScheduleOf;

    QStringList calls;
    QMap<int, NotificationRequest> pending;
    QList<NotificationRequest> shown;
    QList<NotificationCategory> categories;
    int initializeCount = 0;

signals:
    void released();

private:
    QCoro::Task<> _maybeHold();
    NotificationResponseHandler _onResponse;
};
