/*
 * Fills a sound store, spoils its bytes, opens it again and checks both the file that was kept and
 * the working store that took its path. A table of store kinds supplies callbacks to fill, use and
 * inspect a store, so the same steps run for preferences and for boxes. The fixture hooks a
 * receiver into the process-wide DamagedStores and gathers each delivery as one batch, while a
 * fixed clock makes the kept file names predictable. Further tests cover two damages in the same
 * second, notices that arrive before a receiver does, and files that need no action.
 */
#include "platform/box_store/box_store.h"
#include "platform/paths/damaged_stores.h"
#include "platform/preferences/preferences.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

// A store file SQLite cannot read is moved aside under a name with the time,
// never deleted or overwritten, and a fresh store starts in its place; the user
// is told once (the app shows the notice) and the app runs on.

namespace {

// Three ways to spoil a file: foreign bytes throughout, only the first half left, or no bytes at
// all.
enum class StoreDamage { garbage, truncated, empty };

struct DamagedStoreKind {
    // Used in the file name and the failure trace, whereas what is the wording the notice must
    // carry.
    const char* name;
    const char* what;
    // Fills a store at the path with enough rows to span many pages, then closes it.
    std::function<void(const QString& path)> fill;
    // Opens the store at the path and proves it works: a write read back.
    std::function<void(const QString& path)> openAndUse;
    // True when the store at the path still holds what fill wrote.
    std::function<bool(const QString& path)> holdsFilledData;
};

// Gives an empty array when the file cannot be opened, so a missing file looks like an empty one.
// Tests that care about the difference check existence separately.
QByteArray damagedStoreBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray damage(StoreDamage kind, const QByteArray& sound)
{
    switch (kind) {
    case StoreDamage::garbage:
        // 26 characters repeated 400 times make 10400 bytes, none of which form an SQLite header.
        return QByteArray("this was never a database ").repeated(400);
    case StoreDamage::truncated:
        // The start of the file, with its SQLite header, survives while later pages are gone, so
        // looking at the header alone would not reveal this damage.
        return sound.left(sound.size() / 2);
    case StoreDamage::empty:
        return {};
    }
    return {};
}

// Tests below pick rows by index, 0 for preferences and 1 for boxes, so keep the order.
const DamagedStoreKind kDamagedStoreKinds[] = {
    {"preferences", "Your preferences",
     [](const QString& path) {
         Preferences prefs(path);
         for (int i = 0; i < 400; ++i)
             prefs.setString(QStringLiteral("key_%1").arg(i), QString(200, QLatin1Char('v')));
     },
     [](const QString& path) {
         Preferences prefs(path);
         // This key is not among those fill writes, so using a fresh store cannot make
         // holdsFilledData return true.
         prefs.setString(QStringLiteral("user_city"), QStringLiteral("Suva"));
         EXPECT_EQ(prefs.getString(QStringLiteral("user_city")), QStringLiteral("Suva"));
     },
     [](const QString& path) { return Preferences(path).containsKey(QStringLiteral("key_1")); }},
    {"boxes", "Your saved data",
     [](const QString& path) {
         BoxStore store(path);
         Box& history = store.openBox(QStringLiteral("prayer_history"));
         for (int i = 0; i < 400; ++i)
             history.put(QStringLiteral("2026-01-%1").arg(i), QString(200, QLatin1Char('h')));
     },
     [](const QString& path) {
         BoxStore store(path);
         Box& history = store.openBox(QStringLiteral("prayer_history"));
         history.put(QStringLiteral("2026-12-17"), QStringLiteral("Fajr"));
         EXPECT_EQ(history.get(QStringLiteral("2026-12-17")).toString(), QStringLiteral("Fajr"));
     },
     [](const QString& path) {
         // The day number is not padded in fill, so the entry for i = 1 is 2026-01-1.
         BoxStore store(path);
         return store.openBox(QStringLiteral("prayer_history")).containsKey(QStringLiteral("2026-01-1"));
     }},
};

class DamagedStoreTest : public ::testing::Test {
protected:
    DamagedStoreTest()
    {
        // DamagedStores is shared by the whole process, so notices left by an earlier test are
        // dropped before this fixture starts to listen.
        DamagedStores::resetForTesting();
        DamagedStores::setReceiver([this](const QList<DamagedStore>& notices) { batches.append(notices); });
    }
    // The receiver captures this, so it must be gone before the fixture is destroyed.
    ~DamagedStoreTest() override { DamagedStores::resetForTesting(); }

    // 17 December 2026, 03:15:09 in the app's zone.
    FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(3, 15, 9), QTimeZone::utc())};
    TempDir dir;
    // One outer entry for each call of the receiver, holding the notices handed over in that call.
    QList<QList<DamagedStore>> batches;
};

TEST_F(DamagedStoreTest, EachStoreSetsEachKindOfDamageAsideAndStartsAfresh)
{
    const std::pair<const char*, StoreDamage> damages[] = {
        {"garbage", StoreDamage::garbage}, {"truncated", StoreDamage::truncated}, {"empty", StoreDamage::empty}};
    for (const DamagedStoreKind& store : kDamagedStoreKinds) {
        for (const auto& [damageName, kind] : damages) {
            SCOPED_TRACE(testing::Message() << store.name << ", " << damageName);
            // The counts below are per combination, so batches from the previous round must not
            // remain.
            batches.clear();
            // Each combination has its own file, for example preferences-garbage.sqlite, so kept
            // copies never compete for a name.
            const QString path = dir.file(QStringLiteral("%1-%2.sqlite").arg(store.name, damageName));
            store.fill(path);
            // With no separate journal left, the main file holds the whole store and damaging it
            // damages everything.
            ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "closed stores fold their journal in";
            const QByteArray damaged = damage(kind, damagedStoreBytes(path));
            writeFile(path, damaged);

            store.openAndUse(path);

            // The suffix is the fake clock's time: 17 December 2026, 03:15:09 becomes
            // 20261217-031509.
            const QString keptAt = path + QStringLiteral(".damaged-20261217-031509");
            // These two size checks are assertions because the lines after them index into the
            // batch.
            ASSERT_EQ(batches.size(), 1);
            ASSERT_EQ(batches[0].size(), 1);
            const DamagedStore& notice = batches[0][0];
            EXPECT_EQ(notice.what, QString::fromLatin1(store.what));
            EXPECT_EQ(notice.path, path);
            EXPECT_EQ(notice.keptAt, keptAt);
            EXPECT_FALSE(notice.reason.isEmpty());
            // Needed for the empty case, where the byte comparison alone would also pass if no
            // file had been kept.
            EXPECT_TRUE(QFileInfo::exists(keptAt));
            EXPECT_EQ(damagedStoreBytes(keptAt), damaged) << "the damaged file is kept as it was";

            // The fresh store holds only what was written since, and opening it again says nothing more.
            EXPECT_FALSE(store.holdsFilledData(path));
            store.openAndUse(path);
            EXPECT_EQ(batches.size(), 1);
        }
    }
}

TEST_F(DamagedStoreTest, ADamagedPrayerHistoryIsNeverOverwrittenAndItsJournalGoesWithIt)
{
    const QString path = dir.file(QStringLiteral("boxes.sqlite"));
    const DamagedStoreKind& boxes = kDamagedStoreKinds[1];
    boxes.fill(path);
    const QByteArray sound = damagedStoreBytes(path);
    const QByteArray first = damage(StoreDamage::truncated, sound);
    const QByteArray journal("a journal of the damaged file");
    writeFile(path, first);
    // SQLite looks for a journal under this name beside the database, so one left behind would be
    // taken for the fresh store's own.
    writeFile(path + QStringLiteral("-wal"), journal);
    boxes.openAndUse(path);

    // Damaged again within the same second: the second copy takes a name of its own.
    const QByteArray second = damage(StoreDamage::garbage, sound);
    writeFile(path, second);
    boxes.openAndUse(path);

    const QString keptAt = path + QStringLiteral(".damaged-20261217-031509");
    // The clock has not moved, so both copies start from the same name and the second is told
    // apart by -2.
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0][0].keptAt, keptAt);
    EXPECT_EQ(batches[1][0].keptAt, keptAt + QStringLiteral("-2"));
    // Checked after the second damage, which proves that the first copy was not replaced.
    EXPECT_EQ(damagedStoreBytes(keptAt), first);
    EXPECT_EQ(damagedStoreBytes(keptAt + QStringLiteral("-wal")), journal);
    EXPECT_EQ(damagedStoreBytes(keptAt + QStringLiteral("-2")), second);
}

TEST_F(DamagedStoreTest, NoticesWaitForTheirReceiverAndReachItOnce)
{
    // Takes away the fixture's receiver, so the notice raised below has nowhere to go yet.
    DamagedStores::setReceiver(nullptr);
    const QString path = dir.file(QStringLiteral("preferences.sqlite"));
    writeFile(path, QByteArray(4096, 'x'));
    {
        // Opening is enough to find the damage and raise the notice; no read or write is needed.
        Preferences prefs(path);
    }
    EXPECT_TRUE(batches.isEmpty());

    QList<QList<DamagedStore>> received;
    // Setting a receiver hands over waiting notices during the call itself, as the size check
    // straight after it shows.
    DamagedStores::setReceiver([&](const QList<DamagedStore>& notices) { received.append(notices); });
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].size(), 1);
    EXPECT_EQ(received[0][0].path, path);
    // The notice was used up by the first delivery, so a second receiver gets no call.
    DamagedStores::setReceiver([&](const QList<DamagedStore>& notices) { received.append(notices); });
    EXPECT_EQ(received.size(), 1);
}

TEST_F(DamagedStoreTest, SoundAndMissingFilesAreLeftAlone)
{
    const QString path = dir.file(QStringLiteral("preferences.sqlite"));
    // No file exists yet, and a missing store does not count as a damaged one.
    EXPECT_FALSE(DamagedStores::damageOf(path));
    kDamagedStoreKinds[0].fill(path);
    EXPECT_FALSE(DamagedStores::damageOf(path));
    kDamagedStoreKinds[0].openAndUse(path);
    // The rows from fill are still there after another open and write, so the sound store was not
    // replaced.
    EXPECT_TRUE(kDamagedStoreKinds[0].holdsFilledData(path));
    EXPECT_TRUE(batches.isEmpty());
}

}  // namespace
