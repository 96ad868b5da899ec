/*
 * Turns presenter calls into D-Bus messages and the service's signals back into actionInvoked()
 * and closed() reports. _serverIds ties the two directions together: it maps the caller's id to
 * the number the service gave, is filled once Notify has answered, and is searched in reverse when
 * a signal arrives. An entry goes when the notification is withdrawn or reported closed, and
 * signals without an entry are ignored. Calls wait in callAsync without blocking the event loop.
 */
#include "platform/notifications/freedesktop_notification_presenter.h"

#include <QCoro/QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>

#include <memory>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString defaultAction = QStringLiteral("default");

QCoro::Task<QDBusMessage> callAsync(QDBusConnection connection, QDBusMessage message)
{
    // Held by the coroutine frame, so the watcher lives until its reply is copied out.
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(connection.asyncCall(message));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return watcher->reply();
}

} // namespace

FreedesktopNotificationPresenter::FreedesktopNotificationPresenter(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), _connection(connection)
{
    // Naming the service makes QtDBus drop signals from any other sender.
    _connection.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                        SLOT(_onActionInvoked(uint, QString)));
    _connection.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                        SLOT(_onNotificationClosed(uint, uint)));
}

FreedesktopNotificationPresenter::~FreedesktopNotificationPresenter()
{
    _connection.disconnect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                           SLOT(_onActionInvoked(uint, QString)));
    _connection.disconnect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                           SLOT(_onNotificationClosed(uint, uint)));
}

QCoro::Task<bool> FreedesktopNotificationPresenter::isAvailable()
{
    if (!_connection.isConnected())
        co_return false;
    // The bus itself is asked, so this does not start the service; one that is not running yet
    // counts as unavailable.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("NameHasOwner"));
    ask << service;
    const QDBusMessage reply = co_await callAsync(_connection, ask);
    co_return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().toBool();
}

QCoro::Task<> FreedesktopNotificationPresenter::present(NotificationRequest request, QList<NotificationAction> actions)
{
    // A flat list of key and label in turn: one action snooze/Later gives default, Open, snooze,
    // Later. The default key is the one sent for a click on the notification itself.
    QStringList actionList{defaultAction, QStringLiteral("Open")};
    for (const auto& action : std::as_const(actions))
        actionList << action.id << action.title;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("velunor"));
    hints.insert(QStringLiteral("suppress-sound"), !request.playSound);
    if (request.playSound && !request.soundName.isEmpty())
        hints.insert(QStringLiteral("sound-name"), request.soundName);

    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The second argument names the notification to replace; 0, used when the id has no entry,
    // puts up a new one. The final -1 leaves the time on screen to the service.
    notify << QStringLiteral("Velunor") << _serverIds.value(request.id, 0u) << QString() << request.title
           << request.body << actionList << hints << -1;
    const QDBusMessage reply = co_await callAsync(_connection, notify);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw NotificationError("the notification service refused the notification: " + reply.errorMessage().toStdString());
    _serverIds.insert(request.id, reply.arguments().first().toUInt());
}

QCoro::Task<> FreedesktopNotificationPresenter::withdraw(int id)
{
    const auto it = _serverIds.constFind(id);
    if (it == _serverIds.constEnd())
        co_return;
    QDBusMessage close = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
    close << it.value();
    // Removed before the call, so the close signal it causes finds no entry and closed() is not
    // reported.
    _serverIds.remove(id);
    co_await callAsync(_connection, close);
}

void FreedesktopNotificationPresenter::_onActionInvoked(uint serverId, const QString& actionKey)
{
    // A reverse search; -1 stands for no match, so a notification with a negative id gets no
    // reports.
    const int id = _serverIds.key(serverId, -1);
    if (id < 0 || !_serverIds.contains(id))
        return;
    // An empty action id tells the handler that the notification itself was chosen.
    actionInvoked(id, actionKey == defaultAction ? QString() : actionKey);
}

void FreedesktopNotificationPresenter::_onNotificationClosed(uint serverId, uint)
{
    const int id = _serverIds.key(serverId, -1);
    if (id < 0 || !_serverIds.contains(id))
        return;
    // Forgotten first, so that a present() made from the close handler starts a new notification.
    _serverIds.remove(id);
    closed(id);
}
