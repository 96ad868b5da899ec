#pragma once

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QString>

#include <functional>

// One copy of the program per user. A later copy connects to the first one's
// local socket, asks it to come forward and quits before starting anything.
class SingleInstance {
public:
    enum class Check { First, HandedOver };

    // A socket in the user's runtime folder, which only the user can enter.
    static QString defaultServerName()
    {
        QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtime.isEmpty())
            runtime = QDir::tempPath();
        return runtime + QStringLiteral("/velunor.instance");
    }

    // Needs no application object, so main() can call it first.
    static Check handOver(const QString& serverName, int timeoutMs = 1000)
    {
        QLocalSocket socket;
        socket.connectToServer(serverName);
        if (!socket.waitForConnected(timeoutMs))
            return Check::First;
        socket.write(activateMessage());
        socket.waitForBytesWritten(timeoutMs);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(timeoutMs);
        return Check::HandedOver;
    }

    // Listens for later copies; `onActivate` runs for each "activate" message.
    SingleInstance(QString serverName, std::function<void()> onActivate)
        : _serverName(std::move(serverName))
        , _onActivate(std::move(onActivate))
    {
        _server.setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(&_server, &QLocalServer::newConnection, &_server, [this] { _accept(); });
    }

    bool listen()
    {
        if (_server.listen(_serverName))
            return true;
        // A socket file left by a copy that crashed blocks the name; nobody answered
        // on it (handOver ran first), so it is safe to clear.
        QLocalServer::removeServer(_serverName);
        return _server.listen(_serverName);
    }

    static QByteArray activateMessage() { return QByteArrayLiteral("activate\n"); }

private:
    void _accept()
    {
        while (QLocalSocket* socket = _server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
                    if (socket->readLine().trimmed() == "activate" && _onActivate)
                        _onActivate();
                }
            });
        }
    }

    QString _serverName;
    std::function<void()> _onActivate;
    QLocalServer _server;
};
