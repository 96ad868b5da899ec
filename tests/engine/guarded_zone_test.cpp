/*
 * Checks that errors nobody else catches end up in one fatal handler, whether they come from a
 * detached coroutine or from event delivery. The fixture installs a handler that collects reports;
 * tests release a suspended task by completing its gate, drain the event loop, then look at what
 * was collected. Tests of the default or a failing handler replace the fixture's own.
 */
#include "engine/guarded_zone.h"

#include "engine/completer.h"

#include "settle.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Report {
    QString error;
    QString stack;
};

class GuardedZoneTest : public testing::Test {
protected:
    GuardedZoneTest()
    {
        GuardedZone::setFatalHandler([this](const QString& error, const QString& stack) { reports << Report{error, stack}; });
    }
    // The handler captures this fixture, so it must be uninstalled before the fixture is gone.
    ~GuardedZoneTest() override { GuardedZone::setFatalHandler(nullptr); }

    QList<Report> reports;
};

// Parameters are taken by value because the coroutine outlives the call: its frame keeps the
// copies while it is suspended, where references to temporaries would dangle.
QCoro::Task<> failAfter(Completer<void> gate, QString message)
{
    co_await gate.future();
    throw std::runtime_error(message.toStdString());
}

QCoro::Task<int> answerAfter(Completer<void> gate)
{
    co_await gate.future();
    co_return 7;
}

TEST_F(GuardedZoneTest, DetachedTaskFailuresReachTheFatalHandler)
{
    Completer<void> gate;
    detached(failAfter(gate, "box store closed"), "bootstrap");
    drainEvents();
    EXPECT_TRUE(reports.isEmpty()) << "nothing is reported before the task fails";

    gate.complete();
    drainEvents();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].error, "box store closed");
    EXPECT_TRUE(reports[0].stack.contains("bootstrap"));
}

TEST_F(GuardedZoneTest, DetachedTasksThatSucceedOrFailAtOnceAreHandled)
{
    // The unreachable co_return is what makes the lambda a coroutine. An int is not a
    // std::exception and carries no message, hence the generic text expected below.
    detached([]() -> QCoro::Task<> { throw 42; co_return; }());
    Completer<void> gate;
    // The task's result of 7 is dropped, and success adds no report, so the count stays at one.
    detached(answerAfter(gate), "value task");
    gate.complete();
    drainEvents();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].error, "Unknown error");
}

TEST_F(GuardedZoneTest, DefaultHandlerPrintsAndAFailingHandlerDoesNotEscape)
{
    GuardedZone::setFatalHandler(nullptr);
    testing::internal::CaptureStderr();
    GuardedZone::reportFatal("Box not open", "in detached task: bootstrap");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\U0001F525 Fatal: Box not open\nin detached task: bootstrap\n");

    GuardedZone::setFatalHandler([](const QString&, const QString&) { throw std::logic_error("reporter broken"); });
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(GuardedZone::reportFatal("first", "stack"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("first"), std::string::npos)
        << "the error is still printed when the reporter fails";
}

class ThrowingObject : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("slot blew up");
        return QObject::event(event);
    }
};

TEST_F(GuardedZoneTest, EventDeliveryCatchesAndReportsWhatAHandlerThrows)
{
    ThrowingObject target;
    QEvent event(QEvent::User);
    // Starts as true so that the false expected below must come from deliverGuarded.
    bool delivered = true;
    EXPECT_NO_THROW(delivered = GuardedApplication::deliverGuarded(
                        &target, &event, [&] { return QCoreApplication::instance()->notify(&target, &event); }));
    EXPECT_FALSE(delivered);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].error, "slot blew up");
    EXPECT_TRUE(reports[0].stack.contains("User")) << reports[0].stack.toStdString();

    // A timer event goes on to QObject::event, which does not throw, so the earlier report remains
    // the only one.
    QEvent harmless(QEvent::Timer);
    EXPECT_NO_THROW(GuardedApplication::deliverGuarded(
        &target, &harmless, [&] { return QCoreApplication::instance()->notify(&target, &harmless); }));
    EXPECT_EQ(reports.size(), 1);
}

} // namespace
