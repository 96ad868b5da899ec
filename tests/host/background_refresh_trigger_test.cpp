/*
 * Checks when the trigger asks for a background refresh: a minute into the next local day, and
 * when logind reports that the machine has woken. The trigger calls back with a reason string, and
 * the tests collect those strings and compare them with "midnight" or "resume". FakeClock supplies
 * the time, so days pass without waiting. The clock tests hand the trigger a dead bus connection,
 * while the last test sends real D-Bus signals over a private bus and has to run the Qt event loop
 * to receive them.
 */
#include "host/background_refresh_trigger.h"
#include "host/menubar_endpoint.h"
#include "support/fake_clock.h"
#include "support/private_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QTimeZone triggerLondon("Europe/London");
const QTimeZone triggerSantiago("America/Santiago");

// A connection that never reached a bus: the trigger must still keep its midnight runs.
QDBusConnection noBus() { return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("trigger-none")); }

TEST(BackgroundRefreshTrigger, NextRunIsAMinuteIntoTheNextLocalDay)
{
    struct Case {
        const char* name;
        QDateTime now;
        QDateTime expected;
    };
    // The result must lie strictly after now: at 00:01 exactly, the answer is 00:01 on the
    // following day. In the Santiago case the first minute of the day ends at 01:01 local time,
    // which is 04:01 UTC.
    const std::vector<Case> cases{
        {"evening", QDateTime(QDate(2026, 1, 30), QTime(21, 15), triggerLondon),
         QDateTime(QDate(2026, 1, 31), QTime(0, 1), triggerLondon)},
        {"just after midnight", QDateTime(QDate(2026, 1, 31), QTime(0, 0, 30), triggerLondon),
         QDateTime(QDate(2026, 2, 1), QTime(0, 1), triggerLondon)},
        {"on the run itself", QDateTime(QDate(2026, 1, 31), QTime(0, 1), triggerLondon),
         QDateTime(QDate(2026, 2, 1), QTime(0, 1), triggerLondon)},
        {"eve of the spring change", QDateTime(QDate(2026, 3, 28), QTime(23, 59), triggerLondon),
         QDateTime(QDate(2026, 3, 29), QTime(0, 1), triggerLondon)},
        // Santiago skips midnight itself: the day starts at 01:00 (UTC-3).
        {"midnight that does not exist", QDateTime(QDate(2026, 9, 5), QTime(22, 0), triggerSantiago),
         QDateTime(QDate(2026, 9, 6), QTime(4, 1), QTimeZone::utc())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QDateTime equality compares instants, so a result in Santiago time can match an
        // expectation written in UTC.
        EXPECT_EQ(BackgroundRefreshTrigger::nextRun(c.now), c.expected)
            << BackgroundRefreshTrigger::nextRun(c.now).toString(Qt::ISODate).toStdString();
    }
}

TEST(BackgroundRefreshTrigger, AsksOnceADayJustAfterMidnight)
{
    FakeClock clock(QDateTime(QDate(2026, 1, 30), QTime(23, 59), triggerLondon), triggerLondon);
    QStringList sent;
    QList<QDateTime> at;
    BackgroundRefreshTrigger trigger([&](const QString& reason) {
        sent << reason;
        at << AppClock::now();
    }, noBus());
    // Without a bus there is no resume signal to follow, yet the midnight runs below still have to
    // come.
    EXPECT_FALSE(trigger.watchesResume());
    clock.advanceSeconds(60);
    EXPECT_TRUE(sent.isEmpty()) << "midnight itself is not yet after it";
    clock.advanceSeconds(60);
    EXPECT_EQ(sent, QStringList{"midnight"});
    // Stops one second short of the next 00:01, so a run that came early would show up here as a
    // second entry.
    clock.advanceSeconds(24 * 3600 - 1);
    EXPECT_EQ(sent.size(), 1);
    clock.advanceSeconds(1);
    EXPECT_EQ(sent, (QStringList{"midnight", "midnight"}));
    EXPECT_EQ(at, (QList<QDateTime>{QDateTime(QDate(2026, 1, 31), QTime(0, 1), triggerLondon),
                                    QDateTime(QDate(2026, 2, 1), QTime(0, 1), triggerLondon)}));
}

TEST(BackgroundRefreshTrigger, GoneTriggerAsksNothing)
{
    FakeClock clock(QDateTime(QDate(2026, 1, 30), QTime(23, 0), triggerLondon), triggerLondon);
    QStringList sent;
    {
        // The inner scope destroys the trigger while its midnight run is still ahead.
        BackgroundRefreshTrigger trigger([&](const QString& reason) { sent << reason; }, noBus());
    }
    // Two hours from 23:00 lead to 01:00, well past the 00:01 run that would have been due.
    clock.advanceSeconds(2 * 3600);
    EXPECT_TRUE(sent.isEmpty());
    // An empty list alone could hide a timer that fires and does nothing; the count shows that the
    // timer itself is gone.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(BackgroundRefreshTrigger, OnlyWakingAsks)
{
    FakeClock clock(QDateTime(QDate(2026, 1, 30), QTime(12, 0), triggerLondon), triggerLondon);
    QStringList sent;
    BackgroundRefreshTrigger trigger([&](const QString& reason) { sent << reason; }, noBus());
    // The argument is true on the way into sleep and false after waking, as in logind's signal.
    trigger.prepareForSleep(true);
    EXPECT_TRUE(sent.isEmpty());
    trigger.prepareForSleep(false);
    EXPECT_EQ(sent, QStringList{"resume"});
}

// logind's signal on a private bus standing in for the system bus.
TEST(BackgroundRefreshTrigger, FollowsLogindsPrepareForSleepOnTheBus)
{
    const PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon is not installed or did not start";
    const QString& address = bus.address();
    {
        QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("trigger-logind"));
        QDBusConnection host = QDBusConnection::connectToBus(address, QStringLiteral("trigger-host"));
        QDBusConnection impostor = QDBusConnection::connectToBus(address, QStringLiteral("trigger-impostor"));
        ASSERT_TRUE(logind.isConnected() && host.isConnected() && impostor.isConnected());
        // Owning the well-known name is what sets this connection apart from the impostor, whose
        // signal is otherwise identical.
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

        FakeClock clock(QDateTime(QDate(2026, 1, 30), QTime(12, 0), triggerLondon), triggerLondon);
        QStringList sent;
        BackgroundRefreshTrigger trigger([&](const QString& reason) { sent << reason; }, host);
        EXPECT_TRUE(trigger.watchesResume());

        const auto emitSleep = [](QDBusConnection& from, bool sleeping) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
            signal << sleeping;
            from.send(signal);
        };
        // Only logind's own signal counts. The impostor's blocking call after its signal means the bus
        // routes that signal before logind's; the short wait gives a wrongly accepted second "resume" time to show.
        emitSleep(impostor, false);
        ASSERT_TRUE(impostor.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")).value());
        emitSleep(logind, true);
        emitSleep(logind, false);
        // Signals arrive through the event loop, so the wait has to run it instead of just
        // sleeping.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(sent, QStringList{"resume"});
    }
    // Named connections stay registered with Qt until they are closed by name. The scope above has
    // already ended the trigger and the local handles that used them.
    QDBusConnection::disconnectFromBus(QStringLiteral("trigger-logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("trigger-host"));
    QDBusConnection::disconnectFromBus(QStringLiteral("trigger-impostor"));
}

} // namespace
