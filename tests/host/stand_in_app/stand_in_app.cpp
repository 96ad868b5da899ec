// A stand-in for the App library, loaded by the real host program in the host's
// integration tests. It shows a root window as App does and talks on the two
// channels as its standard input tells it, one command a line:
//   call <channel> <method> [<JSON arguments>]   invoke a method on the host
//   close                                        close the root window as the user would
// and reports on its standard output, one line each:
//   started | shown | hidden | event <method> [<arguments>] | reply <method> ok <JSON> |
//   reply <method> error <code> <message> | reply <method> notimplemented
#include "engine/guarded_zone.h"
#include "engine/method_channel.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

EncodableValue standInValue(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return EncodableValue(json.toBool());
    case QJsonValue::Double: {
        const double number = json.toDouble();
        if (number == static_cast<double>(static_cast<std::int32_t>(number)) && !json.toVariant().toString().contains('.'))
            return EncodableValue(static_cast<std::int32_t>(number));
        return EncodableValue(number);
    }
    case QJsonValue::String:
        return EncodableValue(json.toString());
    case QJsonValue::Array: {
        EncodableList list;
        for (const QJsonValue& item : json.toArray())
            list.push_back(standInValue(item));
        return EncodableValue(std::move(list));
    }
    case QJsonValue::Object: {
        EncodableMap map;
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.emplace(EncodableValue(it.key()), standInValue(it.value()));
        return EncodableValue(std::move(map));
    }
    default:
        return EncodableValue();
    }
}

QCoro::Task<> standInCall(QString channel, QString method, EncodableValue arguments)
{
    const MethodChannel target(channel, BinaryMessenger::app());
    try {
        QCoro::Task<EncodableValue> calling = target.invokeMethod(method, arguments);
        const EncodableValue result = co_await calling;
        say(QStringLiteral("reply %1 ok %2").arg(method, result.toDebugString()));
    } catch (const PlatformException& error) {
        say(QStringLiteral("reply %1 error %2 %3").arg(method, error.code, error.message));
    } catch (const MissingPluginException&) {
        say(QStringLiteral("reply %1 notimplemented").arg(method));
    }
}

QCoro::Task<EncodableValue> standInEvent(const MethodCall& call)
{
    // Arguments follow the name when there are any.
    const EncodableMap* map = call.arguments.getIf<EncodableMap>();
    const bool none = call.arguments.isNull() || (map && map->empty());
    say(QStringLiteral("event ") + call.method + (none ? QString() : QLatin1Char(' ') + call.arguments.toDebugString()));
    co_return EncodableValue();
}

class StandInRoot final : public QWidget {
protected:
    void showEvent(QShowEvent*) override { say(QStringLiteral("shown")); }
    void hideEvent(QHideEvent*) override { say(QStringLiteral("hidden")); }
};

void standInCommand(QWidget* root, const QByteArray& line)
{
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.value(0) == "close") {
        root->close();
    } else if (parts.value(0) == "call" && parts.size() >= 3) {
        const qsizetype argumentsAt = line.indexOf(parts[2]) + parts[2].size();
        const QByteArray json = line.mid(argumentsAt).trimmed();
        EncodableValue arguments;
        if (!json.isEmpty())
            arguments = standInValue(QJsonDocument::fromJson("[" + json + "]").array().at(0));
        detached(standInCall(QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2]), arguments), "stand-in call");
    }
}

} // namespace

extern "C" Q_DECL_EXPORT int velunorAppMain()
{
    MethodChannel(QStringLiteral("com.quillmark.velunor/menubar"), BinaryMessenger::app())
        .setMethodCallHandler(standInEvent);
    auto* root = new StandInRoot();
    root->setObjectName(QStringLiteral("velunorRoot"));
    root->setWindowTitle(QStringLiteral("Velunor"));
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, root);
    auto* pending = new QByteArray();
    QObject::connect(input, &QSocketNotifier::activated, root, [root, input, pending] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        pending->append(buffer, n);
        qsizetype end;
        while ((end = pending->indexOf('\n')) >= 0) {
            const QByteArray line = pending->left(end);
            pending->remove(0, end + 1);
            standInCommand(root, line);
        }
    });
    say(QStringLiteral("started"));
    root->show();
    return 0;
}
