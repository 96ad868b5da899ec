#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// The queue of unlocked achievement ids waiting for a notification, in unlock
// order and without repeats, in box "achievement_notifications" under "pending".
// Nothing in the app reads it yet; it only grows.
class AchievementNotificationRepository {
public:
    static constexpr const char* boxName = "achievement_notifications";
    static constexpr const char* pendingKey = "pending";

    // Appends the id unless it is queued already; one read-modify-write.
    QCoro::Task<> queueNotification(QString id);
    QStringList pending() const;
};
