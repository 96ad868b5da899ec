#include "host/widget_use_relay.h"

#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QDBusMessage widgetShown(const QString& path, const QString& member, const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("com.quillmark.velunor.Widgets"), member);
    signal.setArguments(arguments);
    return signal;
}

TEST(WidgetUseRelay, WithoutABusItSaysSoAndHandsNothingOn)
{
    QStringList sent;
    WidgetUseRelay relay([&sent](const QString& kind) { sent << kind; },
                         QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("relay-none")));
    EXPECT_FALSE(relay.listens());
    QDBusConnection::disconnectFromBus(QStringLiteral("relay-none"));
}

// The widget program's signal on a private bus standing in for the session bus.
TEST(WidgetUseRelay, HandsEachWidgetShownSignalOnWithItsKind)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) << "dbus-daemon is not installed";
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.canReadLine(); }, 5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    {
        QDBusConnection widgets = QDBusConnection::connectToBus(address, QStringLiteral("relay-widgets"));
        QDBusConnection host = QDBusConnection::connectToBus(address, QStringLiteral("relay-host"));
        ASSERT_TRUE(widgets.isConnected() && host.isConnected());
        QStringList sent;
        WidgetUseRelay relay([&sent](const QString& kind) { sent << kind; }, host);
        ASSERT_TRUE(relay.listens());

        const QString path = QStringLiteral("/com/quillmark/velunor/Widgets");
        widgets.send(widgetShown(path, QStringLiteral("WidgetShown"), {QStringLiteral("VelunorNextPrayerWidget")}));
        // Other members, another path or a signal without its kind are not widget uses.
        widgets.send(widgetShown(path, QStringLiteral("ReloadAllTimelines"), {}));
        widgets.send(widgetShown(QStringLiteral("/elsewhere"), QStringLiteral("WidgetShown"), {QStringLiteral("VelunorDayRingWidget")}));
        widgets.send(widgetShown(path, QStringLiteral("WidgetShown"), {}));
        widgets.send(widgetShown(path, QStringLiteral("WidgetShown"), {QStringLiteral("VelunorHijriDateWidget")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() >= 2; }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(sent, (QStringList{"VelunorNextPrayerWidget", "VelunorHijriDateWidget"}));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("relay-widgets"));
    QDBusConnection::disconnectFromBus(QStringLiteral("relay-host"));
    daemon.terminate();
    daemon.waitForFinished(5000);
}

} // namespace
