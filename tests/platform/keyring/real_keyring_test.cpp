#include "platform/keyring/keyring_secret_store.h"

#include "platform/backend/await_task.h"
#include "support/temp_dir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A private session bus with a Secret Service (gnome-keyring-daemon, its login
// collection unlocked), started for this test and stopped after it.
class PrivateSecretService {
public:
    // Empty when it runs; otherwise why it could not be started.
    QString start(const QString& root)
    {
        const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (dbusDaemon.isEmpty())
            return QStringLiteral("dbus-daemon is not installed");
        if (keyringDaemon.isEmpty())
            return QStringLiteral("gnome-keyring-daemon is not installed (scripts/setup installs gnome-keyring)");

        _bus.start(dbusDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                   QStringLiteral("--print-address=1")});
        if (!_bus.waitForStarted(5000) || !QTest::qWaitFor([&] { return _bus.canReadLine(); }, 10000))
            return QStringLiteral("the private session bus did not start: ") + QString::fromUtf8(_bus.readAllStandardError());
        _address = QString::fromUtf8(_bus.readLine()).trimmed();
        // libsecret in this process connects to the bus named here on first use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8());

        QDir().mkpath(root + "/home/.local/share");
        QDir().mkpath(root + "/run");
        QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + "/home");
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + "/home/.local/share");
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + "/run");
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _address);
        _keyring.setProcessEnvironment(env);
        _keyring.start(keyringDaemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                          QStringLiteral("--components=secrets")});
        if (!_keyring.waitForStarted(5000))
            return QStringLiteral("gnome-keyring-daemon did not start: ") + _keyring.errorString();
        _keyring.write("velunor-test-password");
        _keyring.closeWriteChannel();

        QDBusConnection bus = QDBusConnection::connectToBus(_address, QStringLiteral("velunor-keyring-probe"));
        const bool ready = QTest::qWaitFor([&] {
            if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
                return false;
            QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                QStringLiteral("org.freedesktop.Secret.Service"), bus);
            const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
            return alias.isValid() && alias.value().path() != QLatin1String("/");
        }, 15000);
        QDBusConnection::disconnectFromBus(QStringLiteral("velunor-keyring-probe"));
        if (!ready)
            return QStringLiteral("the Secret Service did not come up on the private bus: ")
                + QString::fromUtf8(_keyring.readAllStandardError());
        return {};
    }

    ~PrivateSecretService()
    {
        for (QProcess* process : {&_keyring, &_bus}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(3000);
        }
    }

private:
    QProcess _bus;
    QProcess _keyring;
    QString _address;
};

} // namespace

TEST(RealKeyringTest, StoresReadsAndRemovesASessionThroughTheSecretService)
{
    TempDir root;
    PrivateSecretService service;
    const QString problem = service.start(root.path());
    if (!problem.isEmpty())
        GTEST_SKIP() << "No Secret Service could be started on a private session bus: " << problem.toStdString();

    KeyringSecretStore store(std::make_unique<QtKeychainSecretStore>(QStringLiteral("Velunor test")));
    const QString session = QStringLiteral(R"({"access_token":"access-1","refresh_token":"refresh-1"})");
    awaitTask(store.write(QStringLiteral("auth_session"), session));
    EXPECT_FALSE(store.isInMemory()) << "the keyring refused the write";
    EXPECT_EQ(awaitTask(store.read(QStringLiteral("auth_session"))), session);

    // A second store reads what the first wrote: it is in the keyring, not in memory.
    QtKeychainSecretStore direct(QStringLiteral("Velunor test"));
    EXPECT_EQ(awaitTask(direct.read(QStringLiteral("auth_session"))), session);

    awaitTask(store.remove(QStringLiteral("auth_session")));
    EXPECT_EQ(awaitTask(direct.read(QStringLiteral("auth_session"))), std::nullopt);
    EXPECT_FALSE(store.isInMemory());
}
