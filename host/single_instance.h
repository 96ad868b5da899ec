#pragma once

#include <QLocalServer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The name of the running copy, held as an exclusive lock on a file beside the
// socket for as long as the process lives (the system drops it when the process
// ends, however it ends).
class InstanceLock {
public:
    enum class Outcome { Taken, HeldElsewhere, Failed };
    // Taken: `lock` is set. Failed: `error` says why the lock file could not be used.
    static Outcome tryTake(const QString& serverName, std::unique_ptr<InstanceLock>* lock, QString* error = nullptr);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    explicit InstanceLock(int fd)
        : _fd(fd)
    {
    }
    int _fd;
};

// One copy of the program per user. A later copy connects to the first one's
// local socket, hands over its command-line arguments and quits before starting
// anything; the first copy receives them (to come forward, or to act on a link
// the second copy was started with) and acknowledges them.
class SingleInstance {
public:
    // First: this copy runs. HandedOver: the running copy took the arguments.
    // Unanswered: a copy runs but did not take them. Unavailable: the name cannot be used.
    enum class Check { First, HandedOver, Unanswered, Unavailable };
    using ArgumentsHandler = std::function<void(const QStringList& arguments)>;

    struct Claim {
        Check check = Check::Unavailable;
        std::unique_ptr<InstanceLock> lock; // for First: keep it until the process ends
        QString message;                    // for Unanswered and Unavailable
    };

    // A peer that sends no complete hand-over within this time is dropped.
    static constexpr qint64 idlePeerMs = 5000;

    // A socket in the user's runtime folder, which only the user can enter; empty
    // when there is no such folder (never a shared temporary name another user could take).
    static QString defaultServerName();

    // Takes the name, or hands the arguments over to the copy that holds it. A
    // copy that holds the name but is not listening yet is waited for up to `timeoutMs`.
    // Needs no application object, so main() can call it first.
    static Claim claim(const QString& serverName, const QStringList& arguments = {}, int timeoutMs = 10000);

    // One hand-over attempt: First when nobody listens, HandedOver once the
    // listener acknowledged, Unanswered when it did not within `timeoutMs`.
    static Check handOver(const QString& serverName, const QStringList& arguments = {}, int timeoutMs = 1000);

    // Listens for later copies; `onArguments` runs once for each copy that hands over.
    SingleInstance(QString serverName, ArgumentsHandler onArguments);

    // A socket file is replaced only when nothing answers on it.
    bool listen();

    // One line: "activate", then a blank and the arguments as a JSON array when there are any.
    static QByteArray activateMessage(const QStringList& arguments = {});
    // The listener's answer to a hand-over it took.
    static QByteArray acknowledgement() { return QByteArrayLiteral("ok\n"); }
    // The arguments of one message line; none when the line is not a hand-over.
    static std::optional<QStringList> parseActivateLine(const QByteArray& line);

private:
    void _accept();

    QString _serverName;
    ArgumentsHandler _onArguments;
    QLocalServer _server;
};
