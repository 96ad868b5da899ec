/*
 * Exercises the hand-over between copies of the program over real local sockets in a temporary
 * folder. The first copy holds a lock on the name and listens; a later one sends its arguments as
 * one line and waits for an acknowledgement. The listener runs on the test thread's event loop, so
 * a call that waits for its answer goes to another thread while the test spins the loop.
 * Activations are awaited for the same reason, since they arrive as events.
 */
#include "host/single_instance.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace {

// A later copy's hand-over, run beside this thread's event loop (where the
// running copy listens) as it would run in another process.
SingleInstance::Check handOverFromAnotherCopy(const QString& name, const QStringList& arguments = {}, int timeoutMs = 2000)
{
    // On this thread the call would block the very loop that has to answer it. The arguments are
    // captured by copy, so the worker has its own.
    auto result = std::async(std::launch::async, [=] { return SingleInstance::handOver(name, arguments, timeoutMs); });
    // A wait of zero seconds merely polls the future, so the loop keeps running in between. The
    // extra 3 seconds let handOver() reach its own timeout first.
    QTest::qWaitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs + 3000);
    return result.get();
}

} // namespace

TEST(SingleInstance, SecondCopyHandsOverToTheFirst)
{
    TempDir runtime;
    const QString first = runtime.file("velunor.instance");
    const QString other = runtime.file("other.instance");

    // Nobody listens yet: this copy is the first.
    EXPECT_EQ(SingleInstance::handOver(first, {}, 200), SingleInstance::Check::First);

    int activations = 0;
    SingleInstance running(first, [&](const QStringList&) { ++activations; });
    ASSERT_TRUE(running.listen());

    EXPECT_EQ(handOverFromAnotherCopy(first), SingleInstance::Check::HandedOver);
    // The sender may return before the callback has run, so the count is awaited rather than
    // compared at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations == 1; }));

    // Another name belongs to another instance.
    EXPECT_EQ(SingleInstance::handOver(other, {}, 200), SingleInstance::Check::First);

    EXPECT_EQ(handOverFromAnotherCopy(first), SingleInstance::Check::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations == 2; }));

    // Only the user may reach the socket.
    const QFile::Permissions perms = QFileInfo(first).permissions();
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

TEST(SingleInstance, StaleSocketFileDoesNotBlockTheFirstCopy)
{
    TempDir runtime;
    const QString name = runtime.file("velunor.instance");
    {
        // A plain file at the socket's path plays the leftover of a copy that has ended. The inner
        // block closes it before the name is tried.
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(SingleInstance::handOver(name, {}, 200), SingleInstance::Check::First);

    int activations = 0;
    SingleInstance running(name, [&](const QStringList&) { ++activations; });
    // The leftover file must not make listen() fail.
    ASSERT_TRUE(running.listen());
    EXPECT_EQ(handOverFromAnotherCopy(name), SingleInstance::Check::HandedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 1; }));
}

TEST(SingleInstance, OnlyTheActivateMessageActivates)
{
    TempDir runtime;
    const QString name = runtime.file("velunor.instance");
    int activations = 0;
    SingleInstance running(name, [&](const QStringList&) { ++activations; });
    ASSERT_TRUE(running.listen());

    QLocalSocket socket;
    socket.connectToServer(name);
    ASSERT_TRUE(socket.waitForConnected(1000));
    // Two lines that must be ignored; the second begins with the right word but what follows is
    // not a JSON array. The valid message goes over the same connection, so bad lines must not
    // stop the reading of later ones.
    socket.write("open something\nactivate now\n");
    socket.write(SingleInstance::activateMessage());
    socket.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations >= 1; }));
    // Lets any surplus activation arrive before the exact count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, 1);
}

TEST(SingleInstance, TheFirstCopyReceivesTheSecondCopysArguments)
{
    TempDir runtime;
    const QString name = runtime.file("velunor.instance");
    QList<QStringList> received;
    SingleInstance running(name, [&](const QStringList& arguments) { received << arguments; });
    ASSERT_TRUE(running.listen());

    // Arguments that would break a naive line format: spaces, quotes, a line break and non-Latin
    // text. The line break matters most, since a line break also ends a message and must be
    // escaped inside it.
    const QStringList link{QStringLiteral("velunor://auth-callback?code=a b&state=\"x\""), QStringLiteral("--flag"),
        QStringLiteral("two\nlines"), QStringLiteral("مرحبا")};
    EXPECT_EQ(handOverFromAnotherCopy(name, link), SingleInstance::Check::HandedOver);
    EXPECT_EQ(handOverFromAnotherCopy(name), SingleInstance::Check::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0], link);
    // A hand-over without arguments is still delivered, as an empty list.
    EXPECT_EQ(received[1], QStringList());
}

TEST(SingleInstance, MessageLinesParseOnlyWellFormedHandOvers)
{
    // The bare word means no arguments; otherwise an array of strings must follow. An array
    // holding a number or an object in its place rejects the whole line, and nothing is salvaged
    // from it.
    const std::pair<QByteArray, std::optional<QStringList>> cases[] = {
        {"activate", QStringList()},
        {"activate\n", QStringList()},
        {"activate [\"a\",\"b c\"]", QStringList{"a", "b c"}},
        {"activate now", std::nullopt},
        {"activate [1]", std::nullopt},
        {"activate {\"a\":1}", std::nullopt},
        {"open something", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(SingleInstance::parseActivateLine(line), expected) << line.toStdString();
    // What activateMessage() writes must be readable by parseActivateLine().
    EXPECT_EQ(SingleInstance::parseActivateLine(SingleInstance::activateMessage({"x y"})), QStringList{"x y"});
}

TEST(SingleInstance, TheNameIsTakenOnceEvenBeforeAnyoneListens)
{
    TempDir runtime;
    const QString name = runtime.file("velunor.instance");
    SingleInstance::Claim first = SingleInstance::claim(name, {}, 200);
    ASSERT_EQ(first.check, SingleInstance::Check::First);
    // The lock is what holds the name, so `first` must be kept for as long as the copy runs.
    ASSERT_TRUE(first.lock);

    // A second copy while the first is still starting: it neither becomes first
    // nor takes the name; with nobody answering it says so.
    auto second = std::async(std::launch::async, [&] { return SingleInstance::claim(name, {"--second"}, 300); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000));
    const SingleInstance::Claim late = second.get();
    EXPECT_EQ(late.check, SingleInstance::Check::Unanswered);
    EXPECT_FALSE(late.lock);
    EXPECT_FALSE(late.message.isEmpty());

    // Once the first listens, a copy that started before hands over to it.
    QList<QStringList> received;
    auto waiting = std::async(std::launch::async, [&] { return SingleInstance::claim(name, {"--third"}, 5000); });
    // Gives the third copy time to find the name taken and start waiting before anyone listens.
    // Its 5 seconds leave ample room for that.
    QTest::qWait(100);
    SingleInstance running(name, [&](const QStringList& arguments) { received << arguments; });
    ASSERT_TRUE(running.listen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 8000));
    EXPECT_EQ(waiting.get().check, SingleInstance::Check::HandedOver);
    // The second copy's "--second" is absent: an unanswered claim leaves nothing behind for later
    // delivery.
    EXPECT_EQ(received, QList<QStringList> {QStringList {"--third"}});

    // The name is free again once the first copy ends.
    first.lock.reset();
    // The lock decides, not the socket: `running` is still listening here, yet the claim succeeds
    // once the lock is released.
    EXPECT_EQ(SingleInstance::claim(name, {}, 200).check, SingleInstance::Check::First);
}

TEST(SingleInstance, ALiveListenersSocketIsNeverTakenOver)
{
    TempDir runtime;
    const QString name = runtime.file("velunor.instance");
    int activations = 0;
    SingleInstance running(name, [&](const QStringList&) { ++activations; });
    ASSERT_TRUE(running.listen());

    // The rival is built, used and destroyed on its own thread, while this thread's loop stays
    // free to answer for the live listener.
    auto other = std::async(std::launch::async, [&] {
        SingleInstance intruder(name, {});
        return intruder.listen();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000));
    EXPECT_FALSE(other.get());
    // The first listener must still be reachable after the rival has failed and gone.
    EXPECT_EQ(handOverFromAnotherCopy(name), SingleInstance::Check::HandedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 1; }));
}

TEST(SingleInstance, APeerThatSaysNothingIsDroppedAndAHandOverIsAcknowledged)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()));
    TempDir runtime;
    const QString name = runtime.file("velunor.instance");
    SingleInstance running(name, {});
    ASSERT_TRUE(running.listen());

    QLocalSocket idle;
    idle.connectToServer(name);
    ASSERT_TRUE(idle.waitForConnected(1000));
    // An unfinished line: with no line break there is no message to act on, and the peer just sits
    // there.
    idle.write("activ");
    idle.flush();
    // Real time, not the fake clock: the listener must accept the connection and start its idle
    // timer before the clock is moved.
    QTest::qWait(50);
    // One millisecond short of the limit the peer is still connected; the next one drops it.
    clock.advanceMs(SingleInstance::idlePeerMs - 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(idle.state(), QLocalSocket::ConnectedState);
    clock.advanceMs(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return idle.state() == QLocalSocket::UnconnectedState; }, 2000));

    QLocalSocket peer;
    peer.connectToServer(name);
    ASSERT_TRUE(peer.waitForConnected(1000));
    peer.write(SingleInstance::activateMessage({"x"}));
    peer.flush();
    // The acknowledgement is a whole line, sent even though this listener was given an empty
    // callback.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.canReadLine(); }, 2000));
    EXPECT_EQ(peer.readLine(), SingleInstance::acknowledgement());
}

TEST(SingleInstance, NoSharedTemporaryNameWithoutAPrivateRuntimeFolder)
{
    TempDir dir;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QString open = dir.file("open");
    QDir().mkpath(open);
    // Other users can enter and write to this folder, so it must not be chosen even though the
    // variable names it; the fallback may not be a fixed name in the shared temporary folder
    // either.
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    const QString name = SingleInstance::defaultServerName();
    EXPECT_FALSE(name.startsWith(open)) << name.toStdString();
    EXPECT_FALSE(name.startsWith(QDir::tempPath() + "/velunor")) << name.toStdString();

    const QString closed = dir.file("closed");
    QDir().mkpath(closed);
    // With access for the owner alone, the folder is accepted and the socket goes directly inside
    // it.
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(closed));
    EXPECT_EQ(SingleInstance::defaultServerName(), closed + "/velunor.instance");
    qputenv("XDG_RUNTIME_DIR", saved);
}
