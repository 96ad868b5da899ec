#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

// A dbus-daemon of the test's own, standing in for the session or system bus;
// it ends with the object.
class PrivateBus {
public:
    PrivateBus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        _daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (_daemon.waitForStarted(5000) && QTest::qWaitFor([this] { return _daemon.canReadLine(); }, 5000))
            _address = QString::fromUtf8(_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        _daemon.terminate();
        _daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when dbus-daemon is missing or did not start.
    const QString& address() const { return _address; }

private:
    QProcess _daemon;
    QString _address;
};
