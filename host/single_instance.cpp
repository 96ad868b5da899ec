/*
 * Keeps one running copy per name by pairing a file lock with a local socket. claim() tries the
 * lock: the winner gets it back and can then listen(), while a later copy sends its arguments
 * through handOver() and retries until the holder answers or time runs out. On the listening side
 * _accept() parses each line, acknowledges it and runs the handler. The lock alone decides who is
 * first and the socket only carries messages, so a holder that is not listening yet is still
 * recognised.
 */
#include "host/single_instance.h"

#include "engine/app_clock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A hand-over is a few arguments; a peer that sends more without a line end is dropped.
constexpr qint64 kMaxHandOverLine = 64 * 1024;
// Between two tries to reach a copy that holds the name but does not listen yet.
constexpr int kConnectRetryMs = 50;

} // namespace

InstanceLock::Outcome InstanceLock::tryTake(const QString& serverName, std::unique_ptr<InstanceLock>* lock, QString* error)
{
    const QByteArray path = QFile::encodeName(serverName + QStringLiteral(".lock"));
    // O_CLOEXEC stops a program started by exec from inheriting the descriptor, and the lock with
    // it. O_NOFOLLOW makes the open fail when the path itself is a symbolic link.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
        return Outcome::Failed;
    }
    // LOCK_NB returns at once instead of waiting for the holder. The lock lasts as long as the
    // descriptor stays open, so ownership of the descriptor moves into the InstanceLock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lock->reset(new InstanceLock(fd));
        return Outcome::Taken;
    }
    // Saved first because close() may overwrite errno.
    const int lockError = errno;
    ::close(fd);
    if (lockError == EWOULDBLOCK)
        return Outcome::HeldElsewhere;
    if (error)
        *error = QStringLiteral("Cannot lock %1: %2").arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(lockError)));
    return Outcome::Failed;
}

// Closing releases the lock but leaves the file in place. Deleting it could let two copies hold
// locks on two different files of the same name.
InstanceLock::~InstanceLock() { ::close(_fd); }

QString SingleInstance::defaultServerName()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    // Only a folder of this user that nobody else may enter keeps the name ours.
    struct stat info {};
    // Mode 0700 passes; 0770 fails on the group's write bit.
    if (::stat(QFile::encodeName(runtime).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return runtime + QStringLiteral("/velunor.instance");
}

SingleInstance::Claim SingleInstance::claim(const QString& serverName, const QStringList& arguments, int timeoutMs)
{
    Claim result;
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QString error;
        // The lock is tried again on every round, so if the holder ends while this copy waits,
        // this copy becomes the first.
        switch (InstanceLock::tryTake(serverName, &result.lock, &error)) {
        case InstanceLock::Outcome::Taken:
            result.check = Check::First;
            return result;
        case InstanceLock::Outcome::Failed:
            result.check = Check::Unavailable;
            result.message = error;
            return result;
        case InstanceLock::Outcome::HeldElsewhere:
            // Leaves only the switch; the loop body goes on to the hand-over.
            break;
        }
        // Another copy holds the name; it may still be starting.
        const int left = static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
        // An attempt gets at least a second even when less is left, so the call can run somewhat
        // past timeoutMs. First here means only that nobody listens yet, which leads to another
        // round.
        const Check check = handOver(serverName, arguments, std::max(left, 1000));
        if (check != Check::First) {
            result.check = check;
            if (check == Check::Unanswered)
                result.message = QStringLiteral("Velunor is already running but did not answer; try again in a moment.");
            return result;
        }
        if (deadline.hasExpired()) {
            result.check = Check::Unanswered;
            result.message = QStringLiteral("Velunor is already starting but did not answer; try again in a moment.");
            return result;
        }
        QThread::msleep(kConnectRetryMs);
    }
}

SingleInstance::Check SingleInstance::handOver(const QString& serverName, const QStringList& arguments, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    // Every failure to connect within a second at most is reported as First, whatever its cause.
    if (!socket.waitForConnected(std::min(timeoutMs, 1000)))
        return Check::First;
    socket.write(activateMessage(arguments));
    socket.flush();
    const QDeadlineTimer deadline(timeoutMs);
    // One wait may bring only part of the answer, so this loops until a whole line is there. The
    // floor of 1 ms keeps the argument from turning negative, which would mean waiting without
    // limit.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState
            || !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            break;
    }
    // Checked again because the loop also ends on a timeout or a lost connection.
    const bool acknowledged = socket.canReadLine() && socket.readLine() == acknowledgement();
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(200);
    return acknowledged ? Check::HandedOver : Check::Unanswered;
}

SingleInstance::SingleInstance(QString serverName, ArgumentsHandler onArguments)
    : _serverName(std::move(serverName))
    , _onArguments(std::move(onArguments))
{
    // Restricts the socket to this user; it has to be set before listen(), which applies it.
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&_server, &QLocalServer::newConnection, &_server, [this] { _accept(); });
}

bool SingleInstance::listen()
{
    // Listening with access options renames a new socket over whatever holds the
    // name, so a live copy's socket must be recognised first and never replaced.
    // A socket file left by a copy that ended is cleared only when nothing answers on it.
    if (QFileInfo::exists(_serverName)) {
        QLocalSocket probe;
        probe.connectToServer(_serverName);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
        QLocalServer::removeServer(_serverName);
    }
    return _server.listen(_serverName);
}

QByteArray SingleInstance::activateMessage(const QStringList& arguments)
{
    QByteArray line = QByteArrayLiteral("activate");
    // Compact JSON has no line breaks, and one inside an argument is escaped, so the final '\n' is
    // the only one and marks the end of the message.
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
    // Nine characters are "activate" and its blank; the rest must be the JSON array.
    const QJsonDocument document = QJsonDocument::fromJson(line.mid(9));
    if (!document.isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue& value : document.array()) {
        // One element that is not a string rejects the whole message, so the handler never gets a
        // partial list.
        if (!value.isString())
            return std::nullopt;
        arguments << value.toString();
    }
    return arguments;
}

void SingleInstance::_accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = _server.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that connects and says nothing does not hold a connection for ever.
        AppClock::singleShot(idlePeerMs, socket, [socket] { socket->abort(); });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            while (socket->canReadLine()) {
                const std::optional<QStringList> arguments = parseActivateLine(socket->readLine(kMaxHandOverLine));
                // An unknown line gets no answer, and the next line is still read.
                if (!arguments)
                    continue;
                // Acknowledged before the handler runs, so a slow handler does not make the sender
                // give up as Unanswered.
                socket->write(acknowledgement());
                socket->flush();
                if (_onArguments)
                    _onArguments(*arguments);
            }
            // Whole lines are consumed by now, so what remains is an unfinished line; past the
            // limit the peer is cut off.
            if (socket->bytesAvailable() > kMaxHandOverLine)
                socket->abort();
        });
    }
}
