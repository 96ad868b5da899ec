/*
 * Exercises the reading repository over the real preferences storage, through a subclass that
 * notes what it is asked to write and can refuse progress writes. Tests run a call to its end with
 * finish, then call settle to let the event loop deliver the change signals before they count
 * them. stored() reads through a second storage object, so it shows what was saved and not what
 * the repository remembers.
 */
#include "data/repositories/quran_reading_repository.h"
#include "lib/notifications/notify_test_support.h"
#include "lib/today/today_test_support.h"
#include "support/fake_clock.h"
#include "utils/day_key.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using todaytest::finish;
using todaytest::settle;

// The real storage whose progress and stop writes can be refused; keeps what it was asked to write.
class RefusingStorage final : public QuranReadingLocalStorage {
public:
    QCoro::Task<> write(nlohmann::ordered_json map) override
    {
        // Noted before the refusal, so written lists attempts and not saves.
        written << map;
        if (refuseWrites)
            throw std::runtime_error("Could not save Quran reading progress.");
        co_await QuranReadingLocalStorage::write(std::move(map));
    }
    QCoro::Task<> writeStops(QMap<QString, QString> stops) override
    {
        writtenStops << stops;
        co_await QuranReadingLocalStorage::writeStops(std::move(stops));
    }
    bool refuseWrites = false;
    QList<nlohmann::ordered_json> written;
    QList<QMap<QString, QString>> writtenStops;
};

const QDate kReadingDay(2026, 3, 29);

QStringList keys(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromLatin1(text);
    return list;
}

class QuranReadingStore : public ::testing::Test {
protected:
    QuranReadingPosition at(int chapter, int ayah) { return {chapter, ayah, 1, QString()}; }
    QuranReadingProgress stored()
    {
        return QuranReadingProgress::fromJson(*finish(QuranReadingLocalStorage().read()));
    }

    ScopedPreferences prefs;
    // recordReads and setGoal take no date, so they count for the day on which this clock stands.
    FakeClock clock{QDateTime(kReadingDay, QTime(23, 30), QTimeZone("Europe/London")), QTimeZone("Europe/London")};
    std::shared_ptr<RefusingStorage> storage = std::make_shared<RefusingStorage>();
    QuranReadingRepository repository{storage};
    QSignalSpy progressSpy{&repository, &QuranReadingRepository::progressChanges};
    QSignalSpy stopSpy{&repository, &QuranReadingRepository::stopChanges};
};

}  // namespace

TEST_F(QuranReadingStore, OverlappingReadsStartedTogetherKeepTheUnion)
{
    // Both calls start before either is awaited. If each loaded the progress and wrote it back on
    // its own, the later write could drop 1:1 and 1:2.
    auto first = repository.recordReads(keys({"1:1", "1:2", "1:3"}), at(1, 3));
    auto second = repository.recordReads(keys({"1:3", "1:4"}), at(1, 4));
    // Each call answers with the ayahs that were new to the day: 1:3 was counted by the first
    // call, so the second returns 1:4 alone.
    EXPECT_EQ(finish(std::move(first)), keys({"1:1", "1:2", "1:3"}));
    EXPECT_EQ(finish(std::move(second)), keys({"1:4"}));
    const QuranReadingProgress progress = stored();
    EXPECT_EQ(progress.day(kReadingDay).ayahs, keys({"1:1", "1:2", "1:3", "1:4"}));
    EXPECT_EQ(progress.position, at(1, 4));
    // A load started after them sees both.
    EXPECT_EQ(finish(repository.load()), progress);
    EXPECT_EQ(finish(repository.load()), progress);
}

TEST_F(QuranReadingStore, GoalIsReachedByTheTenthNewAyahAndNeverCleared)
{
    // Nine different ayahs are one short of the default goal of 10. Reading 2:9 again adds nothing
    // and leaves the day at nine; 2:10 is the tenth.
    finish(repository.recordReads(keys({"2:1", "2:2", "2:3", "2:4", "2:5", "2:6", "2:7", "2:8", "2:9"}), at(2, 9)));
    EXPECT_FALSE(stored().day(kReadingDay).goalReached);
    EXPECT_TRUE(finish(repository.recordReads(keys({"2:9"}), at(2, 9))).isEmpty());
    EXPECT_FALSE(stored().day(kReadingDay).goalReached);
    EXPECT_EQ(finish(repository.recordReads(keys({"2:10"}), at(2, 10))), keys({"2:10"}));
    EXPECT_TRUE(stored().day(kReadingDay).goalReached);

    // Ten ayahs are far below a goal of 50, yet a day that has reached its goal keeps the flag.
    finish(repository.setGoal(50));
    EXPECT_TRUE(stored().day(kReadingDay).goalReached);
    EXPECT_EQ(stored().dailyGoal, 50);
    // There is no finish here because the range check throws from the call itself, not through its
    // task.
    EXPECT_THROW(repository.setGoal(0), std::out_of_range);
    EXPECT_THROW(repository.setGoal(101), std::out_of_range);
}

TEST_F(QuranReadingStore, LoweringTheGoalReachesTodayAtOnce)
{
    finish(repository.recordReads(keys({"3:1", "3:2", "3:3"}), at(3, 3)));
    // No read follows the new goal, so setGoal itself has to judge the three ayahs already read
    // today.
    finish(repository.setGoal(3));
    EXPECT_TRUE(stored().day(kReadingDay).goalReached);
}

TEST_F(QuranReadingStore, AFailedWriteFailsOnlyItsOwnCallAndAnnouncesNothing)
{
    finish(repository.savePosition(at(1, 1)));
    settle();
    ASSERT_EQ(progressSpy.count(), 1);

    storage->refuseWrites = true;
    // QCoro tasks start when called, not when awaited, so this write meets the refusal before the
    // flag is cleared on the next line.
    auto refused = repository.addReadingTime(kReadingDay, 30);
    storage->refuseWrites = false;
    auto next = repository.addReadingTime(kReadingDay, 15);
    EXPECT_THROW(finish(std::move(refused)), std::runtime_error);
    finish(std::move(next));
    settle();
    // 15 and not 45: the refused 30 seconds must not stay in memory and slip into the next save.
    EXPECT_EQ(stored().day(kReadingDay).seconds, 15);
    EXPECT_EQ(progressSpy.count(), 2);
    EXPECT_EQ(progressSpy.last().at(0).value<QuranReadingProgress>().day(kReadingDay).seconds, 15);
}

TEST_F(QuranReadingStore, AnnouncementsComeOnALaterTurnAfterTheSave)
{
    finish(repository.savePosition(at(2, 255)));
    // The save is done; its announcement waits for the event loop.
    EXPECT_EQ(stored().position, at(2, 255));
    settle();
    ASSERT_EQ(progressSpy.count(), 1);
}

TEST_F(QuranReadingStore, NoReadingTimeForZeroOrNegativeSeconds)
{
    finish(repository.addReadingTime(kReadingDay, 0));
    finish(repository.addReadingTime(kReadingDay, -5));
    // Since refused attempts would be listed too, an empty list means the storage was not asked at
    // all.
    EXPECT_TRUE(storage->written.isEmpty());
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("quran_reading_progress_v1")));
}

TEST_F(QuranReadingStore, StopsKeepTheNewest366Days)
{
    const QDate first(2025, 1, 1);
    for (int i = 0; i < 400; ++i)
        finish(repository.setStopForDay(first.addDays(i), QStringLiteral("2:255")));
    // Of 400 days in a row the 34 oldest fall out, so the first one left is day 34 counted from 0.
    const QMap<QString, QString> stops = finish(repository.loadStops());
    EXPECT_EQ(stops.size(), 366);
    EXPECT_EQ(stops.firstKey(), dayKey(first.addDays(34)));
    EXPECT_EQ(stops.lastKey(), dayKey(first.addDays(399)));
    EXPECT_EQ(finish(QuranReadingLocalStorage().readStops()), stops);

    // Clearing a day without a stop still writes and announces the map.
    storage->writtenStops.clear();
    // Announcements of the 400 saves may still be waiting. They are let out before the spy is
    // cleared, so the one counted below belongs to the clearing call.
    settle();
    stopSpy.clear();
    finish(repository.setStopForDay(first, std::nullopt));
    settle();
    ASSERT_EQ(storage->writtenStops.size(), 1);
    EXPECT_EQ(storage->writtenStops[0], stops);
    ASSERT_EQ(stopSpy.count(), 1);
}

TEST_F(QuranReadingStore, AStopThatIsNoVerseKeyStoresNothing)
{
    EXPECT_THROW(finish(repository.setStopForDay(kReadingDay, QStringLiteral("2:300"))), std::invalid_argument);
    // The storage notes stops before it checks them, so an empty list shows that the repository
    // refused the key itself.
    EXPECT_TRUE(storage->writtenStops.isEmpty());
    // The chain goes on after the refusal.
    finish(repository.setStopForDay(kReadingDay, QStringLiteral("2:3")));
    EXPECT_EQ(finish(repository.loadStops()).value(dayKey(kReadingDay)), QStringLiteral("2:3"));
}
