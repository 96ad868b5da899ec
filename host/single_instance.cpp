#include "host/single_instance.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// A hand-over is a few arguments; a peer that sends more without a line end is dropped.
constexpr qint64 kMaxHandOverLine = 64 * 1024;

} // namespace

QString SingleInstance::defaultServerName()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/velunor.instance");
}

SingleInstance::Check SingleInstance::handOver(const QString& serverName, const QStringList& arguments, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return Check::First;
    socket.write(activateMessage(arguments));
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return Check::HandedOver;
}

SingleInstance::SingleInstance(QString serverName, ArgumentsHandler onArguments)
    : _serverName(std::move(serverName))
    , _onArguments(std::move(onArguments))
{
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&_server, &QLocalServer::newConnection, &_server, [this] { _accept(); });
}

bool SingleInstance::listen()
{
    if (_server.listen(_serverName))
        return true;
    // A socket file left by a copy that crashed blocks the name; nobody answered
    // on it (handOver ran first), so it is safe to clear.
    QLocalServer::removeServer(_serverName);
    return _server.listen(_serverName);
}

QByteArray SingleInstance::activateMessage(const QStringList& arguments)
{
    QByteArray line = QByteArrayLiteral("activate");
    if (!arguments.isEmpty())
        line += ' ' + QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    return line + '\n';
}

std::optional<QStringList> SingleInstance::parseActivateLine(const QByteArray& rawLine)
{
    const QByteArray line = rawLine.trimmed();
    if (line == "activate")
        return QStringList();
    if (!line.startsWith("activate "))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(line.mid(9));
    if (!document.isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        arguments << value.toString();
    }
    return arguments;
}

void SingleInstance::_accept()
{
    while (QLocalSocket* socket = _server.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            while (socket->canReadLine()) {
                const std::optional<QStringList> arguments = parseActivateLine(socket->readLine(kMaxHandOverLine));
                if (arguments && _onArguments)
                    _onArguments(*arguments);
            }
            if (socket->bytesAvailable() > kMaxHandOverLine)
                socket->abort();
        });
    }
}
