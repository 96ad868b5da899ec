/*
 * Checks that a widget's use is reported over D-Bus at most once per kind and local day, and that
 * a report fails when there is no bus. The main test starts a private bus and opens two
 * connections to it, one for the reporter and one for a listener in the host's place, so the
 * signals really travel. report() answers at once whether it sent, while the listener fills only
 * when the event loop runs, so the two are checked separately.
 */
#include "widget_extension/widget_use_reporter.h"

#include "support/fake_clock.h"
#include "support/private_bus.h"

#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What arrives on the bus as the app's side would see it.
class WidgetShownListener final : public QObject {
    Q_OBJECT
public:
    // Kinds in order of arrival, repeats included.
    QStringList kinds;

public slots:
    void widgetShown(const QString& kind) { kinds << kind; }
};

TEST(WidgetUseReporter, WithoutABusNothingIsReported)
{
    WidgetUseReporter reporter(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                             QStringLiteral("reporter-none")));
    // The connection could not be opened, and report() says so by returning false.
    EXPECT_FALSE(reporter.report(QStringLiteral("VelunorNextPrayerWidget")));
    QDBusConnection::disconnectFromBus(QStringLiteral("reporter-none"));
}

// A private bus standing in for the session bus the host listens on.
TEST(WidgetUseReporter, EachKindGoesOutOncePerLocalDay)
{
    // Declared outside the inner block so that the bus outlives both connections.
    const PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon is not installed or did not start";
    const QString& address = bus.address();
    {
        const QTimeZone london(QByteArrayLiteral("Europe/London"));
        // Two minutes before midnight in London, so a short step of the clock reaches the next
        // local day.
        FakeClock clock(QDateTime(QDate(2026, 3, 12), QTime(23, 58), london), london);
        QDBusConnection widgets = QDBusConnection::connectToBus(address, QStringLiteral("reporter-widgets"));
        QDBusConnection host = QDBusConnection::connectToBus(address, QStringLiteral("reporter-host"));
        ASSERT_TRUE(widgets.isConnected() && host.isConnected());
        WidgetShownListener listener;
        ASSERT_TRUE(host.connect(QString(), QStringLiteral("/com/quillmark/velunor/Widgets"),
                                 QStringLiteral("com.quillmark.velunor.Widgets"), QStringLiteral("WidgetShown"), &listener,
                                 SLOT(widgetShown(QString))));

        WidgetUseReporter reporter(widgets);
        // The third step shows that the limit is kept per kind: a different kind still goes out on
        // the same day.
        const struct {
            const char* kind;
            bool sent;
        } steps[] = {
            {"VelunorNextPrayerWidget", true},
            {"VelunorNextPrayerWidget", false}, // its next entry, the same day
            {"VelunorDayRingWidget", true},
        };
        for (const auto& step : steps)
            EXPECT_EQ(reporter.report(QString::fromLatin1(step.kind)), step.sent) << step.kind;
        // 23:58 plus three minutes is 00:01 on 13 March, so the same kind may go out once more.
        clock.advanceSeconds(3 * 60); // past local midnight
        EXPECT_TRUE(reporter.report(QStringLiteral("VelunorNextPrayerWidget")));
        EXPECT_FALSE(reporter.report(QStringLiteral("VelunorNextPrayerWidget")));

        // Runs the event loop until three signals have arrived, or gives up after five seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.kinds.size() >= 3; }, 5000));
        // Leaves time for a surplus fourth signal, which would make the list comparison fail.
        QTest::qWait(50);
        EXPECT_EQ(listener.kinds,
                  (QStringList{"VelunorNextPrayerWidget", "VelunorDayRingWidget", "VelunorNextPrayerWidget"}));
    }
    // Named connections stay registered in QtDBus until they are disconnected by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("reporter-widgets"));
    QDBusConnection::disconnectFromBus(QStringLiteral("reporter-host"));
}

} // namespace

#include "widget_use_reporter_test.moc"
