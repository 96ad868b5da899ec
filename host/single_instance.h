#pragma once

#include <QLocalServer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One copy of the program per user. A later copy connects to the first one's
// local socket, hands over its command-line arguments and quits before starting
// anything; the first copy receives them (to come forward, or to act on a link
// the second copy was started with).
class SingleInstance {
public:
    enum class Check { First, HandedOver };
    using ArgumentsHandler = std::function<void(const QStringList& arguments)>;

    // A socket in the user's runtime folder, which only the user can enter.
    static QString defaultServerName();

    // Needs no application object, so main() can call it first.
    static Check handOver(const QString& serverName, const QStringList& arguments = {}, int timeoutMs = 1000);

    // Listens for later copies; `onArguments` runs once for each copy that hands over.
    SingleInstance(QString serverName, ArgumentsHandler onArguments);

    bool listen();

    // One line: "activate", then a blank and the arguments as a JSON array when there are any.
    static QByteArray activateMessage(const QStringList& arguments = {});
    // The arguments of one message line; none when the line is not a hand-over.
    static std::optional<QStringList> parseActivateLine(const QByteArray& line);

private:
    void _accept();

    QString _serverName;
    ArgumentsHandler _onArguments;
    QLocalServer _server;
};
