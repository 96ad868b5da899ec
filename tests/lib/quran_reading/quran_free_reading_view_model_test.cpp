/*
 * Covers the view model that marks, clears, moves and undoes the stopping point of the day. A
 * toggle writes through the repository to a storage double, which can hold or refuse a write, and
 * the model changes its own state once the write succeeds. Models on the same repository hear of
 * each other's stops, and a timer on the fake clock notifies listeners when the local day changes.
 * The tests load the model first, then compare its state with what the repository has stored.
 */
#include "lib/quran_reading/quran_reading_support.h"
#include "ui/features/quran/view_models/quran_free_reading_view_model.h"

#include <QSignalSpy>

namespace {

using todaytest::finish;
using todaytest::settle;

const QTimeZone kFreeZone("Europe/London");

class FreeReadingStops : public ::testing::Test {
protected:
    // Reads through the repository and not the model, so a test can tell a saved stop from one
    // that exists in the model alone. Without an entry under today's key the result is nullopt.
    std::optional<QString> storedToday()
    {
        const QMap<QString, QString> stops = finish(repository->loadStops());
        const QString today = dayKey(AppClock::today());
        return stops.contains(today) ? std::optional<QString>(stops.value(today)) : std::nullopt;
    }

    ScopedPreferences prefs;
    // The clock stands at 21:00, three hours before midnight, so a test can cross into the next
    // day with a short advance.
    FakeClock clock { QDateTime(QDate(2026, 5, 10), QTime(21, 0), kFreeZone), kFreeZone };
    std::shared_ptr<ReadingStorageDouble> storage = std::make_shared<ReadingStorageDouble>();
    std::shared_ptr<QuranReadingRepository> repository = std::make_shared<QuranReadingRepository>(storage);
    // Declared last, so that the fake clock exists when the model sets its midnight timer and is
    // still there when the model is destroyed.
    QuranFreeReadingViewModel model { repository };
};

} // namespace

TEST_F(FreeReadingStops, MarkClearUndoAndMoveTodaysStop)
{
    finish(model.load());
    // The same call does three things: with no stop it marks the ayah, on the marked ayah it
    // clears it, and on another ayah it moves the stop there.
    EXPECT_TRUE(finish(model.toggleStop(QStringLiteral("2:255"))));
    EXPECT_EQ(model.todayStop(), QStringLiteral("2:255"));
    EXPECT_TRUE(finish(model.toggleStop(QStringLiteral("2:255"))));
    EXPECT_EQ(model.todayStop(), std::nullopt);
    EXPECT_EQ(storedToday(), std::nullopt);
    EXPECT_TRUE(finish(model.undoStop()));
    EXPECT_EQ(model.todayStop(), QStringLiteral("2:255"));
    // The undo was consumed.
    EXPECT_FALSE(finish(model.undoStop()));
    // A day holds one stop, so marking 3:1 replaces 2:255 and the map keeps one entry. Undoing a
    // move brings back the earlier ayah instead of leaving the day empty.
    EXPECT_TRUE(finish(model.toggleStop(QStringLiteral("3:1"))));
    EXPECT_EQ(model.todayStop(), QStringLiteral("3:1"));
    EXPECT_EQ(model.stops().size(), 1);
    EXPECT_TRUE(finish(model.undoStop()));
    EXPECT_EQ(storedToday(), QStringLiteral("2:255"));
}

TEST_F(FreeReadingStops, ASecondToggleWhileSavingIsRefused)
{
    finish(model.load());
    storage->holdStops = Completer<void>();
    // The call runs as far as the held write before it returns, so the model is already saving. A
    // toggle or an undo in that time gives false and is not queued, which is why one write reaches
    // the storage.
    auto first = model.toggleStop(QStringLiteral("1:1"));
    EXPECT_TRUE(model.isSaving());
    EXPECT_FALSE(finish(model.toggleStop(QStringLiteral("1:2"))));
    EXPECT_FALSE(finish(model.undoStop()));
    storage->holdStops->complete();
    EXPECT_TRUE(finish(std::move(first)));
    EXPECT_EQ(storage->writtenStops.size(), 1);
    EXPECT_EQ(model.todayStop(), QStringLiteral("1:1"));
}

TEST_F(FreeReadingStops, AFailedSaveKeepsTheStopsAndAFailedUndoKeepsItsMaterial)
{
    finish(model.load());
    EXPECT_TRUE(finish(model.toggleStop(QStringLiteral("1:1"))));
    storage->refuseStops = true;
    // The refused write leaves 1:1 in place and also leaves the undo data alone. The undo that
    // succeeds below goes back to no stop at all, the state before 1:1 was marked.
    EXPECT_FALSE(finish(model.toggleStop(QStringLiteral("1:5"))));
    EXPECT_EQ(model.error(), QuranFreeReadingViewModel::saveError);
    EXPECT_EQ(model.todayStop(), QStringLiteral("1:1"));
    EXPECT_FALSE(finish(model.undoStop()));
    storage->refuseStops = false;
    EXPECT_TRUE(finish(model.undoStop()));
    EXPECT_EQ(model.todayStop(), std::nullopt);
    // A save that succeeds clears the earlier error.
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST_F(FreeReadingStops, UndoAfterMidnightRestoresTheDayOfTheChange)
{
    finish(model.load());
    EXPECT_TRUE(finish(model.toggleStop(QStringLiteral("4:2"))));
    // 21:00 plus four hours is 01:00 on 11 May. The undo has to use the day on which the change
    // was made; with today's key the stop of 10 May would stay.
    clock.advanceSeconds(4 * 3600);
    EXPECT_TRUE(finish(model.undoStop()));
    EXPECT_FALSE(finish(repository->loadStops()).contains(QStringLiteral("2026-05-10")));
}

TEST(FreeReadingLabels, FollowTheLocalCalendar)
{
    // Yesterday is found by calendar date: the day before 1 March is the 28th in 2026 but the 29th
    // in the leap year 2024, and the day before 1 January lies in another year. Older days are
    // written day first without leading zeros, so 7 March 2025 is 7/3/2025.
    const struct {
        QDate today;
        const char* day;
        const char* label;
    } cases[] = {
        { QDate(2026, 5, 10), "2026-05-10", "Stopped here today" },
        { QDate(2026, 3, 1), "2026-02-28", "Stopped here yesterday" },
        { QDate(2024, 3, 1), "2024-02-29", "Stopped here yesterday" },
        { QDate(2026, 1, 1), "2025-12-31", "Stopped here yesterday" },
        { QDate(2026, 5, 10), "2025-03-07", "Stopped here 7/3/2025" },
    };
    for (const auto& c : cases) {
        FakeClock at(QDateTime(c.today, QTime(9, 0), kFreeZone), kFreeZone);
        EXPECT_EQ(QuranFreeReadingViewModel::stopLabel(QString::fromLatin1(c.day)), QString::fromLatin1(c.label)) << c.day;
    }
}

TEST_F(FreeReadingStops, AnAyahStoppedOnSeveralDaysReportsTheLatest)
{
    // 2:255 is stopped on the 1st and the 7th. The later stop on the 9th names another ayah and
    // must not count, so the answer is the 7th.
    finish(repository->setStopForDay(QDate(2026, 5, 1), QStringLiteral("2:255")));
    finish(repository->setStopForDay(QDate(2026, 5, 7), QStringLiteral("2:255")));
    finish(repository->setStopForDay(QDate(2026, 5, 9), QStringLiteral("3:1")));
    finish(model.load());
    EXPECT_EQ(model.stopDayFor(QStringLiteral("2:255")), QStringLiteral("2026-05-07"));
    EXPECT_EQ(model.stopDayFor(QStringLiteral("9:9")), std::nullopt);
}

TEST_F(FreeReadingStops, AStopSavedByAnotherModelArrivesAfterTheSave)
{
    finish(model.load());
    QuranFreeReadingViewModel other(repository);
    // The two models share nothing but the repository, so the stop can reach the first one only
    // through the repository's notice. That arrives after the save, hence settle().
    QSignalSpy changed(&model, &ChangeNotifier::changed);
    EXPECT_TRUE(finish(other.toggleStop(QStringLiteral("5:3"))));
    settle();
    EXPECT_EQ(model.todayStop(), QStringLiteral("5:3"));
    EXPECT_GE(changed.count(), 1);
}

TEST_F(FreeReadingStops, ADisposedModelNotifiesNobody)
{
    storage->holdStops = Completer<void>();
    auto loading = std::make_unique<QuranFreeReadingViewModel>(repository);
    QSignalSpy changed(loading.get(), &ChangeNotifier::changed);
    // The load is still waiting when the model is disposed. Its end, a later stop and a passing
    // midnight would each notify a live model, and here the count has to stay at 0.
    auto pending = loading->load();
    loading->dispose();
    storage->holdStops->complete();
    storage->holdStops.reset();
    finish(std::move(pending));
    finish(repository->setStopForDay(QDate(2026, 5, 10), QStringLiteral("1:1")));
    clock.advanceSeconds(24 * 3600);
    settle();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(clock.pendingTimers(), 1); // only the live fixture model's midnight
}

TEST(FreeReadingMidnight, NotifiesAtEachLocalMidnightIncludingGapDays)
{
    // The first value is elapsed time and the second is the wall time expected then. In Santiago
    // both differ from a plain midnight: 30 s after 23:59:30 the clock reads 01:00, because the
    // hour from 00:00 does not exist that day.
    const struct {
        const char* zone;
        QDateTime start; // local wall time in that zone
        qint64 firstAfterMs;
        QTime firstLocal;
    } cases[] = {
        { "Europe/London", QDateTime(QDate(2026, 5, 10), QTime(23, 59, 30)), 30'000, QTime(0, 0) },
        // Clocks go forward at 01:00: midnight itself exists.
        { "Europe/London", QDateTime(QDate(2026, 3, 28), QTime(23, 0)), 3600'000, QTime(0, 0) },
        // Clocks jump from 00:00 to 01:00: the day starts at 01:00, reached 30 s later.
        { "America/Santiago", QDateTime(QDate(2025, 9, 6), QTime(23, 59, 30)), 30'000, QTime(1, 0) },
    };
    for (const auto& c : cases) {
        const QTimeZone zone(c.zone);
        QDateTime start = c.start;
        // Keeps the date and time as written and changes the zone they are read in, so the table
        // can give plain wall times.
        start.setTimeZone(zone);
        ScopedPreferences prefs;
        FakeClock clock(start, zone);
        auto repository = std::make_shared<QuranReadingRepository>(std::make_shared<ReadingStorageDouble>());
        QuranFreeReadingViewModel model(repository);
        QList<QDateTime> fired;
        QObject::connect(&model, &ChangeNotifier::changed, [&fired] { fired << AppClock::now(); });
        // Stops one millisecond short of the boundary, where nothing may have fired. The next
        // millisecond must bring exactly one notification, so an early timer and a late one both
        // fail.
        clock.advanceMs(c.firstAfterMs - 1);
        EXPECT_TRUE(fired.isEmpty()) << c.zone;
        clock.advanceMs(1);
        ASSERT_EQ(fired.size(), 1) << c.zone;
        EXPECT_EQ(fired[0].time(), c.firstLocal) << c.zone;
        // Then once a day, at the next local midnight.
        clock.advanceSeconds(24 * 3600);
        // The day after the change in London or Santiago has 23 hours left to the next midnight,
        // so 24 hours go past it. The recorded time is that of the notification, which must be
        // 00:00 and not the end of the advance.
        ASSERT_EQ(fired.size(), 2) << c.zone;
        EXPECT_EQ(fired[1].time(), QTime(0, 0)) << c.zone;
        EXPECT_EQ(fired[1].date(), fired[0].date().addDays(1)) << c.zone;
    }
}
