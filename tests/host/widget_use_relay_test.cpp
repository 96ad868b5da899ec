#include "host/widget_use_relay.h"
#include "support/private_bus.h"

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
    const PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon is not installed or did not start";
    const QString& address = bus.address();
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
}

} // namespace
