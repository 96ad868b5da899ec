/*
 * Checks that named method calls travel between two connected messengers, and that answers,
 * failures and silence all come back to the caller as a finished result. A test sets a handler on
 * one end, calls from the other and passes the pending task to settle, which reports a value or an
 * error. Delivery waits for the event loop, so a test can replace a handler or destroy an end
 * between the call and settle. The recorder tests reach a fake host by channel name alone.
 */
#include "engine/method_call_recorder.h"
#include "engine/method_channel.h"

#include "engine/completer.h"
#include "support/fake_clock.h"

#include "settle.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class MethodChannelTest : public testing::Test {
protected:
    // Joins the two ends before a test body runs, so what is sent on app arrives at host. As
    // members they outlive the channels the tests build on them.
    MethodChannelTest() { BinaryMessenger::connect(app, host); }

    BinaryMessenger app;
    BinaryMessenger host;
};

TEST_F(MethodChannelTest, CallReachesTheOtherEndFromTheEventLoopAndAnswers)
{
    MethodChannel hostSide("test/menubar", host);
    QList<MethodCall> received;
    hostSide.setMethodCallHandler([&received](const MethodCall& call) -> QCoro::Task<EncodableValue> {
        received << call;
        EncodableMap answer{{"echo", call.arguments.value("title")}};
        co_return answer;
    });

    MethodChannel appSide("test/menubar", app);
    auto pending = appSide.invokeMethod("updateTitle", EncodableMap{{"title", "Asr 3h"}});
    EXPECT_TRUE(received.isEmpty()) << "the handler must not run inside the caller";

    const auto result = settle(std::move(pending));
    ASSERT_TRUE(result.value);
    EXPECT_EQ(result.value->value("echo").toString(), "Asr 3h");
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].method, "updateTitle");
}

TEST_F(MethodChannelTest, FailuresReachTheCallerAsExceptions)
{
    struct Case {
        const char* name;
        // An empty function leaves the channel without a handler; the caller then sees the same
        // exception as when a handler throws MissingPluginException.
        std::function<QCoro::Task<EncodableValue>(const MethodCall&)> handler;
        bool missingPlugin;
        QString code;
        QString message;
        EncodableValue details;
    };
    const Case cases[] = {
        {"platform error", [](const MethodCall&) -> QCoro::Task<EncodableValue> {
             throw PlatformException("LOGIN_ITEM", "Not allowed", EncodableMap{{"status", 2}});
             // Unreachable, but a co_return makes the lambda a coroutine, so the exception is kept
             // in its task instead of being thrown straight at whoever calls the handler.
             co_return {};
         },
            false, "LOGIN_ITEM", "Not allowed", EncodableMap{{"status", 2}}},
        {"not implemented", [](const MethodCall&) -> QCoro::Task<EncodableValue> {
             throw MissingPluginException();
             co_return {};
         },
            true, {}, {}, {}},
        {"unexpected exception", [](const MethodCall&) -> QCoro::Task<EncodableValue> {
             // An exception of another type arrives as a PlatformException with the code "error",
             // its what() text as the message and empty details.
             throw std::runtime_error("disk full");
             co_return {};
         },
            false, "error", "disk full", {}},
        {"no handler", nullptr, true, {}, {}, {}},
    };
    for (const Case& c : cases) {
        MethodChannel hostSide("test/failures", host);
        hostSide.setMethodCallHandler(c.handler);
        const auto result = settle(MethodChannel("test/failures", app).invokeMethod("setLaunchAtLogin", true));
        ASSERT_TRUE(result.done) << c.name;
        EXPECT_FALSE(result.value) << c.name;
        if (c.missingPlugin) {
            EXPECT_TRUE(result.template errorAs<MissingPluginException>()) << c.name;
            continue;
        }
        const auto* error = result.template errorAs<PlatformException>();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, c.code) << c.name;
        EXPECT_EQ(error->message, c.message) << c.name;
        EXPECT_EQ(error->details, c.details) << c.name;
    }
}

TEST_F(MethodChannelTest, HandlerMayAnswerLaterAndSurvivesBeingReplacedMeanwhile)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()));
    MethodChannel hostSide("test/slow", host);
    auto captured = std::make_shared<QString>(QStringLiteral("first handler"));
    hostSide.setMethodCallHandler([captured](const MethodCall&) -> QCoro::Task<EncodableValue> {
        Completer<void> later;
        // The copy held by the timer completes the future awaited below, so copies of a Completer
        // share their state.
        AppClock::singleShot(5000, nullptr, [later]() mutable { later.complete(); });
        co_await later.future();
        co_return *captured; // reads the handler's own state after the wait
    });
    auto pending = MethodChannel("test/slow", app).invokeMethod("getLaunchAtLogin");
    // Delivers the call, so the first handler is already waiting when it is replaced; without this
    // the second one would answer.
    drainEvents();
    hostSide.setMethodCallHandler([](const MethodCall&) -> QCoro::Task<EncodableValue> { co_return "second"; });
    // Drops the test's own reference, leaving the string to the first handler's captures. Captures
    // live in the lambda object, not in the coroutine frame, so the replaced handler has to stay
    // alive until its task ends.
    captured.reset();
    clock.advanceSeconds(5);
    const auto result = settle(std::move(pending));
    ASSERT_TRUE(result.value);
    EXPECT_EQ(result.value->toString(), "first handler");
}

TEST_F(MethodChannelTest, BinaryRepliesCountOnceAndADroppedReplyAnswersEmpty)
{
    host.setMessageHandler("raw/twice", [](const QByteArray&, BinaryMessenger::Reply reply) {
        reply("first");
        reply("second");
    });
    // Returns without calling reply or keeping it, so dropping the last copy has to release the
    // sender.
    host.setMessageHandler("raw/dropped", [](const QByteArray&, BinaryMessenger::Reply) {});

    EXPECT_EQ(settle(app.send("raw/twice", "x")).value, QByteArray("first"));
    EXPECT_EQ(settle(app.send("raw/dropped", "x")).value, QByteArray());
}

TEST_F(MethodChannelTest, MessengerGoneBeforeDeliveryAnswersEmpty)
{
    auto doomed = std::make_unique<BinaryMessenger>();
    BinaryMessenger sender;
    BinaryMessenger::connect(sender, *doomed);
    doomed->setMessageHandler("raw/gone", [](const QByteArray&, BinaryMessenger::Reply reply) { reply("late"); });
    auto pending = sender.send("raw/gone", "x");
    // The message is sent but not yet delivered, so losing the receiver here must end the wait
    // with an empty answer.
    doomed.reset();
    EXPECT_EQ(settle(std::move(pending)).value, QByteArray());
}

TEST_F(MethodChannelTest, UndecodableCallIsAnsweredWithAnError)
{
    MethodChannel hostSide("test/garbage", host);
    bool called = false;
    hostSide.setMethodCallHandler([&called](const MethodCall&) -> QCoro::Task<EncodableValue> {
        called = true;
        co_return {};
    });
    const auto reply = settle(app.send("test/garbage", QByteArray::fromHex("07ff")));
    ASSERT_TRUE(reply.value);
    EXPECT_FALSE(called);
    // The reply is an error envelope: decoding it throws, which is how a calling channel learns of
    // the failure.
    EXPECT_THROW(StandardMethodCodec::instance().decodeEnvelope(*reply.value), PlatformException);
}

TEST(MethodCallRecorder, RecordsEveryCallAndGivesCannedAnswers)
{
    MethodCallRecorder fakeHost("com.example.velunor/menubar");
    fakeHost.answer("getLaunchAtLogin", true);
    fakeHost.fail("setLaunchAtLogin", "DENIED", "User refused");
    const MethodChannel channel("com.example.velunor/menubar");

    // A method without a canned answer succeeds with null.
    EXPECT_TRUE(settle(channel.invokeMethod("updateTitle", EncodableMap{{"title", "Isha 1h"}})).value->isNull());
    EXPECT_EQ(settle(channel.invokeMethod("getLaunchAtLogin")).value, EncodableValue(true));
    EXPECT_TRUE(settle(channel.invokeMethod("setLaunchAtLogin", true)).template errorAs<PlatformException>());

    // A call that is answered with a failure is recorded too, hence three.
    ASSERT_EQ(fakeHost.calls().size(), 3);
    EXPECT_EQ(fakeHost.calls()[0], (MethodCall{"updateTitle", EncodableMap{{"title", "Isha 1h"}}}));
    EXPECT_EQ(fakeHost.callsOf("setLaunchAtLogin").value(0).arguments, EncodableValue(true));
}

TEST(MethodCallRecorder, CallsFromTheHostReachTheAppSide)
{
    MethodChannel appChannel("com.example.velunor/window");
    QStringList seen;
    appChannel.setMethodCallHandler([&seen](const MethodCall& call) -> QCoro::Task<EncodableValue> {
        seen << call.method;
        co_return {};
    });
    MethodCallRecorder fakeHost("com.example.velunor/window");
    EXPECT_TRUE(settle(fakeHost.invokeMethod("windowClosed")).value);
    EXPECT_EQ(seen, QStringList{"windowClosed"});
    // The handler refers to the local list seen, so it is taken off before that list goes away.
    appChannel.setMethodCallHandler(nullptr);
}

} // namespace
