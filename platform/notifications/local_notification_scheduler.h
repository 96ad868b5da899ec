#pragma once

#include "platform/notifications/local_notifications.h"
#include "platform/notifications/notification_presenter.h"

#include <QHash>
#include <QObject>

#include <memory>

// The desktop scheduler: pending notifications are kept in a small JSON file
// and re-armed when the app starts again; each one fires on an AppClock timer
// and is handed to the presenter (the desktop's notification service).
class LocalNotificationScheduler final : public QObject, public LocalNotifications {
    Q_OBJECT
public:
    // `storePath` defaults to AppPaths::support() + "/pending_notifications.json".
    explicit LocalNotificationScheduler(std::shared_ptr<NotificationPresenter> presenter,
                                        const QString& storePath = {}, QObject* parent = nullptr);
    ~LocalNotificationScheduler() override;

    QCoro::Task<> initialize(QList<NotificationCategory> categories, NotificationResponseHandler onResponse) override;
    QCoro::Task<> zonedSchedule(NotificationRequest request) override;
    QCoro::Task<> show(NotificationRequest request) override;
    QCoro::Task<> cancel(int id) override;
    QCoro::Task<> cancelAll() override;
    QCoro::Task<QList<PendingNotification>> pendingNotificationRequests() override;
    QCoro::Task<NotificationLaunchDetails> launchDetails() override;
    QCoro::Task<std::optional<bool>> requestPermissions(bool alert, bool sound, bool badge) override;
    bool hasDesktopSide() const override { return true; }

    QString storePath() const { return _storePath; }

private:
    struct Pending {
        NotificationRequest request;
        quint64 timerId = 0;
    };

    void _load();
    void _save() const;
    void _arm(int id);
    void _onDue(int id);
    QCoro::Task<> _present(NotificationRequest request);
    void _onAction(int id, const QString& actionId);

    std::shared_ptr<NotificationPresenter> _presenter;
    QString _storePath;
    QHash<int, Pending> _pending;
    QHash<int, QString> _shownPayloads;
    QList<NotificationCategory> _categories;
    NotificationResponseHandler _onResponse;
};
