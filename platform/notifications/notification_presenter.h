#pragma once

#include "platform/notifications/local_notifications.h"

#include <QCoro/QCoroTask>

#include <functional>

// Puts a due notification on the screen. The scheduler owns timing and
// persistence; a presenter only shows, withdraws and reports actions.
class NotificationPresenter {
public:
    virtual ~NotificationPresenter() = default;
    virtual QCoro::Task<bool> isAvailable() = 0;
    virtual QCoro::Task<> present(NotificationRequest request, QList<NotificationAction> actions) = 0;
    virtual QCoro::Task<> withdraw(int id) = 0;
    // Called with the notification id and the action id ("" for a plain click).
    void setActionHandler(std::function<void(int id, const QString& actionId)> handler) { _onAction = std::move(handler); }
    // Called once a shown notification has left the screen.
    void setClosedHandler(std::function<void(int id)> handler) { _onClosed = std::move(handler); }

protected:
    void actionInvoked(int id, const QString& actionId)
    {
        if (_onAction)
            _onAction(id, actionId);
    }

    void closed(int id)
    {
        if (_onClosed)
            _onClosed(id);
    }

private:
    std::function<void(int, const QString&)> _onAction;
    std::function<void(int)> _onClosed;
};
