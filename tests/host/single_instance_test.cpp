#include "host/single_instance.h"

#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>

#include <gtest/gtest.h>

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

    EXPECT_EQ(SingleInstance::handOver(first), SingleInstance::Check::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations == 1; }));

    // Another name belongs to another instance.
    EXPECT_EQ(SingleInstance::handOver(other, {}, 200), SingleInstance::Check::First);

    EXPECT_EQ(SingleInstance::handOver(first), SingleInstance::Check::HandedOver);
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
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(SingleInstance::handOver(name, {}, 200), SingleInstance::Check::First);

    int activations = 0;
    SingleInstance running(name, [&](const QStringList&) { ++activations; });
    ASSERT_TRUE(running.listen());
    EXPECT_EQ(SingleInstance::handOver(name), SingleInstance::Check::HandedOver);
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
    socket.write("open something\nactivate now\n");
    socket.write(SingleInstance::activateMessage());
    socket.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations >= 1; }));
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

    const QStringList link{QStringLiteral("velunor://auth-callback?code=a b&state=\"x\""), QStringLiteral("--flag"),
        QStringLiteral("two\nlines"), QStringLiteral("مرحبا")};
    EXPECT_EQ(SingleInstance::handOver(name, link), SingleInstance::Check::HandedOver);
    EXPECT_EQ(SingleInstance::handOver(name), SingleInstance::Check::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0], link);
    EXPECT_EQ(received[1], QStringList());
}

TEST(SingleInstance, MessageLinesParseOnlyWellFormedHandOvers)
{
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
    EXPECT_EQ(SingleInstance::parseActivateLine(SingleInstance::activateMessage({"x y"})), QStringList{"x y"});
}
