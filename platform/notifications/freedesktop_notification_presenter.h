#pragma once

#include "platform/notifications/notification_presenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

// Shows notifications through org.freedesktop.Notifications on the session bus.
// Signals are only taken from the current owner of that name, and only for
// notifications this presenter put up.
class FreedesktopNotificationPresenter final : public QObject, public NotificationPresenter {
    Q_OBJECT
public:
    explicit FreedesktopNotificationPresenter(const QDBusConnection& connection = QDBusConnection::sessionBus(),
                                              QObject* parent = nullptr);
    ~FreedesktopNotificationPresenter() override;

    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<> present(NotificationRequest request, QList<NotificationAction> actions) override;
    QCoro::Task<> withdraw(int id) override;

private slots:
    void _onActionInvoked(uint serverId, const QString& actionKey);
    void _onNotificationClosed(uint serverId, uint reason);

private:
    QDBusConnection _connection;
    QHash<int, uint> _serverIds;
};
