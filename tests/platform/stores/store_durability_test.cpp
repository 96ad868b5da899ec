/*
 * Runs the same test binary a second time as a child that writes numbered bursts to a Preferences
 * file and a BoxStore file, kills it with SIGKILL, then reopens both files to see what survived.
 * The two halves meet through an environment variable holding the directory and through lines on
 * the child's standard output. Each burst up to the last one reported must be found in both files.
 */
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"

#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

// The child writes bursts to both stores and reports each burst once both are
// committed; the parent kills it mid-way and checks what the child reported.
constexpr const char* kBurstDirVariable = "VELUNOR_STORE_BURST_DIR";
// Must not exceed 10: the stored value is burst * 10 + item, and larger items would run into the
// next burst's values.
constexpr int kBurstSize = 5;
// The kill waits for the report of burst 25, so at least 26 bursts, 0 to 25, are checked.
constexpr int kBurstsBeforeKill = 25;

QString prefKey(int burst, int item) { return QStringLiteral("p%1_%2").arg(burst).arg(item); }
QString boxKey(int burst, int item) { return QStringLiteral("b%1_%2").arg(burst).arg(item); }

TEST(StoreDurabilityChild, WriteBurstsUntilKilled)
{
    const QString dir = qEnvironmentVariable(kBurstDirVariable);
    if (dir.isEmpty())
        GTEST_SKIP() << "runs only as the child of the durability test";
    Preferences prefs(dir + QStringLiteral("/preferences.sqlite"));
    BoxStore store(dir + QStringLiteral("/boxes.sqlite"));
    Box& box = store.openBox(QStringLiteral("prayer_history"));
    for (int burst = 0; burst < 1000000; ++burst) {
        prefs.transaction([&] {
            for (int item = 0; item < kBurstSize; ++item)
                prefs.setInt(prefKey(burst, item), burst * 10 + item);
        });
        QVariantMap entries;
        for (int item = 0; item < kBurstSize; ++item)
            entries.insert(boxKey(burst, item), QVariantMap{{QStringLiteral("burst"), burst}, {QStringLiteral("item"), item}});
        box.putAll(entries);
        std::printf("committed %d\n", burst);
        // Standard output to a pipe is normally buffered in full, so without this flush the parent
        // would wait for reports still held in the child's memory.
        std::fflush(stdout);
    }
}

TEST(StoreDurability, CommittedWritesSurviveSigkill)
{
    TempDir dir;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kBurstDirVariable), dir.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // The filter picks only the child test, so the child does not start a child of its own.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StoreDurabilityChild.*")});
    ASSERT_TRUE(child.waitForStarted(30000));

    int lastCommitted = -1;
    auto readReports = [&] {
        // Takes whole lines only, so a number split between two pipe reads is not parsed too
        // early; googletest's own output fails the prefix test.
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("committed "))
                lastCommitted = line.mid(10).toInt();
        }
    };
    while (lastCommitted < kBurstsBeforeKill && child.state() == QProcess::Running) {
        // Blocks on the child's output, with a deadline in case it hangs.
        if (!child.waitForReadyRead(30000))
            break;
        readReports();
    }
    ASSERT_GE(lastCommitted, kBurstsBeforeKill) << child.readAllStandardError().toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    // Reports still in the pipe at the kill count too, and the number of the burst in flight
    // depends on this final value.
    readReports();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    Preferences prefs(dir.file(QStringLiteral("preferences.sqlite")));
    BoxStore store(dir.file(QStringLiteral("boxes.sqlite")));
    Box& box = store.openBox(QStringLiteral("prayer_history"));
    for (int burst = 0; burst <= lastCommitted; ++burst) {
        for (int item = 0; item < kBurstSize; ++item) {
            // For burst 3, item 2 the key is p3_2 and the value 32.
            ASSERT_EQ(prefs.getInt(prefKey(burst, item)), burst * 10 + item) << "burst " << burst;
            ASSERT_EQ(box.get(boxKey(burst, item)).toMap().value(QStringLiteral("burst")).toInt(), burst) << "burst " << burst;
        }
    }
    // The burst in flight when the child died landed wholly or not at all.
    const int inFlight = lastCommitted + 1;
    // Counted apart because the stores commit one after the other: a kill between them leaves 5
    // preference keys and 0 box entries, which is accepted.
    int prefsLanded = 0;
    int boxLanded = 0;
    for (int item = 0; item < kBurstSize; ++item) {
        prefsLanded += prefs.containsKey(prefKey(inFlight, item)) ? 1 : 0;
        boxLanded += box.containsKey(boxKey(inFlight, item)) ? 1 : 0;
    }
    EXPECT_TRUE(prefsLanded == 0 || prefsLanded == kBurstSize) << prefsLanded;
    EXPECT_TRUE(boxLanded == 0 || boxLanded == kBurstSize) << boxLanded;
    // Both files stay fully readable.
    EXPECT_GE(prefs.keys().size(), (lastCommitted + 1) * kBurstSize);
    // A lower bound, because the burst in flight may have landed: after burst 25 there are 130 or
    // 135 entries.
    EXPECT_GE(box.toMap().size(), (lastCommitted + 1) * kBurstSize);
}

} // namespace
