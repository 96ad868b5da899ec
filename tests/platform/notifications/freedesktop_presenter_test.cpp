#include "platform/notifications/freedesktop_notification_presenter.h"
#include "platform/notifications/local_notification_scheduler.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// A notification server of our own on a private session bus.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint serverId;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Shown> shown;
    QList<uint> closed;

public slots:
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        const uint id = replacesId != 0 ? replacesId : ++_nextId;
        shown.append({id, replacesId, summary, body, actions, hints});
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("sound")}; }

private:
    uint _nextId = 40;
};

namespace {

class SessionBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // scripts/setup installs dbus; a missing daemon must not pass silently.
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            << "dbus-daemon is not installed";
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.canReadLine(); }, 5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("notify-server")));
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("notify-client")));
        ASSERT_TRUE(server->isConnected() && client->isConnected());
        ASSERT_TRUE(server->registerObject(objectPath, &fake, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server->registerService(serviceName));
    }
    void TearDown() override
    {
        presenter.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-intruder"));
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(5000);
        }
    }

    // The server records a notification before its answer reaches the client:
    // a later call answered by the server cannot overtake that answer, so once
    // it is back and the queued replies have run, the client knows the id.
    void awaitClientCaughtUp()
    {
        const QDBusMessage ask = QDBusMessage::createMethodCall(serviceName, objectPath, serviceName,
                                                                QStringLiteral("GetCapabilities"));
        const QDBusPendingCall pending = client->asyncCall(ask);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
        QCoreApplication::processEvents();
    }

    void emitSignal(QDBusConnection& from, const QString& name, const QVariantList& args)
    {
        QDBusMessage signal = QDBusMessage::createSignal(objectPath, serviceName, name);
        signal.setArguments(args);
        from.send(signal);
    }

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> server;
    std::unique_ptr<QDBusConnection> client;
    FakeNotificationServer fake;
    std::shared_ptr<FreedesktopNotificationPresenter> presenter;
};

template <typename T>
std::optional<T> awaitOnBus(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    auto driver = [](QCoro::Task<T> t, std::optional<T>& o, bool& d) -> QCoro::Task<> {
        T value = co_await t;
        o.emplace(std::move(value));
        d = true;
    }(std::move(task), out, done);
    QTest::qWaitFor([&] { return done; }, 5000);
    return out;
}

TEST_F(SessionBus, ScheduledAlertIsShownWithActionsAndAnswersTheUsersChoice)
{
    TempDir dir;
    FakeClock clock(QDateTime(QDate(2026, 3, 29), QTime(0, 30), QTimeZone("Europe/London")),
                    QTimeZone("Europe/London"));
    presenter = std::make_shared<FreedesktopNotificationPresenter>(*client);
    LocalNotificationScheduler scheduler(presenter, dir.file("pending.json"));
    QList<NotificationResponse> responses;
    NotificationCategory followUp;
    followUp.id = QStringLiteral("follow_up_category");
    followUp.actions = {NotificationAction{QStringLiteral("followup_prayed"), QStringLiteral("I've prayed")},
                        NotificationAction{QStringLiteral("followup_snooze"), QStringLiteral("Remind me in 10 min")}};
    const QList<NotificationCategory> categories{followUp};
    const NotificationResponseHandler onResponse = [&](const NotificationResponse& r) { responses.append(r); };
    awaitOnBus([&]() -> QCoro::Task<bool> {
        co_await scheduler.initialize(categories, onResponse);
        co_return true;
    }());
    EXPECT_EQ(awaitOnBus(scheduler.requestPermissions(true, true, true)), std::optional<bool>(true));

    NotificationRequest request;
    request.id = 2000;
    request.title = QStringLiteral("Have you prayed Fajr?");
    request.body = QStringLiteral("Fajr is still open until 6:40 AM. A good moment to pray.");
    // One hour after 00:30 GMT is 02:30 BST, across the spring change.
    request.when = AppClock::now().addSecs(3600);
    request.playSound = false;
    request.categoryId = QStringLiteral("follow_up_category");
    request.payload = QStringLiteral("followup:Fajr:2026-03-29");
    awaitOnBus([&]() -> QCoro::Task<bool> {
        co_await scheduler.zonedSchedule(request);
        co_return true;
    }());

    clock.advanceSeconds(3599);
    EXPECT_TRUE(fake.shown.isEmpty());
    clock.advanceSeconds(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.shown.size() == 1; }, 5000));
    awaitClientCaughtUp();
    const auto shown = fake.shown[0];
    EXPECT_EQ(shown.summary, request.title);
    EXPECT_EQ(shown.body, request.body);
    EXPECT_EQ(shown.actions, (QStringList{"default", "Open", "followup_prayed", "I've prayed", "followup_snooze",
                                          "Remind me in 10 min"}));
    EXPECT_EQ(shown.hints.value("suppress-sound").toBool(), true);
    EXPECT_FALSE(shown.hints.contains("sound-name"));

    // A signal from someone who does not own the service name is ignored.
    auto intruder = QDBusConnection::connectToBus(address, QStringLiteral("notify-intruder"));
    emitSignal(intruder, "ActionInvoked", {shown.serverId, QStringLiteral("followup_prayed")});
    // A round trip makes sure the bus has routed the intruder's signal before ours.
    intruder.interface()->isServiceRegistered(serviceName);
    emitSignal(*server, "ActionInvoked", {shown.serverId, QStringLiteral("followup_snooze")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !responses.isEmpty(); }, 5000));
    EXPECT_EQ(responses, (QList<NotificationResponse>{{2000, "followup_snooze", "followup:Fajr:2026-03-29"}}));

    emitSignal(*server, "ActionInvoked", {shown.serverId, QStringLiteral("default")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return responses.size() == 2; }, 5000));
    EXPECT_EQ(responses[1].actionId, QString()) << "a click on the notification itself";

    awaitOnBus([&]() -> QCoro::Task<bool> {
        co_await scheduler.cancel(2000);
        co_return true;
    }());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.closed.size() == 1; }, 5000));
    EXPECT_EQ(fake.closed[0], shown.serverId);
}

TEST_F(SessionBus, PermissionFollowsTheServiceOnTheBus)
{
    presenter = std::make_shared<FreedesktopNotificationPresenter>(*client);
    EXPECT_EQ(awaitOnBus(presenter->isAvailable()), std::optional<bool>(true));
    server->unregisterService(serviceName);
    EXPECT_EQ(awaitOnBus(presenter->isAvailable()), std::optional<bool>(false));
}

TEST_F(SessionBus, SoundNameTravelsAsAHint)
{
    presenter = std::make_shared<FreedesktopNotificationPresenter>(*client);
    NotificationRequest request;
    request.id = 5;
    request.title = QStringLiteral("Time for Asr");
    request.soundName = QStringLiteral("custom_azan.wav");
    const QList<NotificationAction> noActions;
    awaitOnBus([&]() -> QCoro::Task<bool> {
        co_await presenter->present(request, noActions);
        co_await presenter->present(request, noActions);
        co_return true;
    }());
    ASSERT_EQ(fake.shown.size(), 2);
    EXPECT_EQ(fake.shown[0].hints.value("sound-name").toString(), "custom_azan.wav");
    EXPECT_EQ(fake.shown[0].hints.value("suppress-sound").toBool(), false);
    EXPECT_EQ(fake.shown[1].replacesId, fake.shown[0].serverId) << "the same id replaces what is on screen";
}

} // namespace

#include "freedesktop_presenter_test.moc"
