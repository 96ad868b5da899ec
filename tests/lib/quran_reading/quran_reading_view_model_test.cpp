/*
 * Runs the reading view model over the real repository and a controllable storage, with a fake
 * clock in place of time. Most tests load the model, resume it, move the clock, and let settle
 * deliver the ticks and the saves they start. They then compare the model's own counters with what
 * the repository loads back, since a session's seconds and a day's stored total are separate
 * numbers. Loading comes first because reads before it are refused.
 */
#include "lib/quran_reading/quran_reading_support.h"
#include "ui/features/quran/view_models/quran_reading_view_model.h"

#include <QSignalSpy>

namespace {

using todaytest::finish;
using todaytest::settle;

const QTimeZone kLondon("Europe/London");

class ReadingSession : public ::testing::Test {
protected:
    std::unique_ptr<QuranReadingViewModel> makeModel()
    {
        // The callback only counts its calls. It captures the fixture, so `rechecks` has to
        // outlive the model.
        return std::make_unique<QuranReadingViewModel>(repository, [this]() -> QCoro::Task<> {
            ++rechecks;
            co_return;
        });
    }
    // Chapter and ayah vary while the other two fields stay fixed, so tests can compare whole
    // positions.
    QuranReadingPosition at(int chapter, int ayah) { return { chapter, ayah, 1, QStringLiteral("S") }; }

    ScopedPreferences prefs;
    FakeClock clock { QDateTime(QDate(2026, 5, 10), QTime(10, 0), kLondon), kLondon };
    // Members are built in declaration order, so the storage must stay above the repository that
    // receives it.
    std::shared_ptr<ReadingStorageDouble> storage = std::make_shared<ReadingStorageDouble>();
    std::shared_ptr<QuranReadingRepository> repository = std::make_shared<QuranReadingRepository>(storage);
    int rechecks = 0;
};

} // namespace

TEST_F(ReadingSession, ThirtyOneSecondsFlushAtFifteenThirtyAndOnPause)
{
    auto model = makeModel();
    finish(model->load());
    model->resume();
    // Settling after each second lets a flush finish before the next tick, which keeps the order
    // of the writes exact.
    for (int i = 0; i < 31; ++i) {
        clock.advanceSeconds(1);
        settle();
    }
    EXPECT_EQ(model->elapsedLabel(), QStringLiteral("00:31"));
    finish(model->pause());
    const QString day = QStringLiteral("2026-05-10");
    // A write carries the day's running total and not the seconds since the last one: 15, then 30,
    // then 31 from the pause.
    const QList<QMap<QString, int>> expected { { { day, 15 } }, { { day, 30 } }, { { day, 31 } } };
    EXPECT_EQ(secondsOfWrites(storage->written), expected);
    EXPECT_FALSE(model->isRunning());
}

TEST_F(ReadingSession, ALateTickCountsItsSpanAndFlushesTheCrossedStep)
{
    auto model = makeModel();
    finish(model->load());
    model->resume();
    clock.advanceSeconds(14);
    settle();
    EXPECT_TRUE(storage->written.isEmpty());
    // The app stalls across second 15; the next tick lands on 16.
    clock.sleepMs(2000);
    // Advancing by zero delivers the overdue tick. The 14 seconds counted plus a span of 2 give
    // 16, which passes the step at 15, so one write holds 16.
    clock.advanceMs(0);
    settle();
    const QList<QMap<QString, int>> expected { { { QStringLiteral("2026-05-10"), 16 } } };
    EXPECT_EQ(secondsOfWrites(storage->written), expected);
    EXPECT_EQ(model->seconds(), 16);
}

TEST_F(ReadingSession, SleepAndWallClockChangesAreNotReading)
{
    struct Case {
        const char* what;
        std::function<void(FakeClock&)> jump;
    };
    const Case cases[] = {
        // A platform whose steady clock runs on through a suspend: the first tick after it comes hours late.
        { "a night asleep", [](FakeClock& c) { c.sleepMs(8 * 3600'000); } },
        { "a gap just beyond the bound", [](FakeClock& c) { c.sleepMs(QuranReadingViewModel::longestTickGapMs + 1000); } },
        { "the wall clock set 8 h ahead", [](FakeClock& c) { c.changeWallClockMs(8 * 3600'000); } },
        { "the wall clock set 1 h back", [](FakeClock& c) { c.changeWallClockMs(-3600'000); } },
    };
    // Sums over all days, because a changed wall clock can put the seconds of one case on another
    // date.
    const auto savedSeconds = [this] {
        int total = 0;
        for (const QuranReadingDay& day : finish(repository->load()).days)
            total += day.seconds;
        return total;
    };
    // Storage and clock carry over between cases, so each case measures its gain against the total
    // saved before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = savedSeconds();
        auto model = makeModel();
        finish(model->load());
        model->resume();
        clock.advanceSeconds(20);
        settle();
        c.jump(clock);
        // The jump itself adds nothing: 20 seconds before it and 5 after it make 25, on the
        // counter and in storage alike.
        EXPECT_EQ(model->seconds(), 20);
        clock.advanceSeconds(5);
        settle();
        EXPECT_EQ(model->seconds(), 25);
        finish(model->pause());
        EXPECT_EQ(savedSeconds() - before, 25);
    }
}

TEST_F(ReadingSession, ASessionOverMidnightSplitsItsSecondsByDay)
{
    clock.setNow(QDateTime(QDate(2026, 5, 10), QTime(23, 59, 50), kLondon));
    auto model = makeModel();
    finish(model->load());
    model->resume();
    clock.advanceSeconds(20);
    settle();
    finish(model->pause());
    const QuranReadingProgress progress = finish(repository->load());
    // A second belongs to the day its tick lands on. From 23:59:50 the ticks at :51 to :59 give 9,
    // and the one at 00:00:00 opens the next day, which gets 11.
    EXPECT_EQ(progress.day(QDate(2026, 5, 10)).seconds, 9);
    EXPECT_EQ(progress.day(QDate(2026, 5, 11)).seconds, 11);
}

TEST_F(ReadingSession, AFailedFlushKeepsItsSecondsPendingUntilTheNextSucceeds)
{
    auto model = makeModel();
    finish(model->load());
    model->resume();
    storage->refuseWrites = true;
    clock.advanceSeconds(15);
    settle();
    EXPECT_EQ(model->error(), QuranReadingViewModel::timeSaveError);
    storage->refuseWrites = false;
    // The 15 refused seconds stay pending, so the pause saves 15 + 3 = 18, and that success also
    // clears the error.
    clock.advanceSeconds(3);
    finish(model->pause());
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_EQ(finish(repository->load()).day(QDate(2026, 5, 10)).seconds, 18);
}

TEST_F(ReadingSession, DisposingSavesTheSecondsReadSoFarAfterTheModelIsGone)
{
    auto model = makeModel();
    finish(model->load());
    model->resume();
    clock.advanceSeconds(37);
    settle();
    // Drops the flushes made during the 37 seconds, so an empty list further down means that the
    // last save is still held.
    storage->written.clear();
    // The last flush is still writing when the model is freed (ASan watches the rest).
    storage->hold = Completer<void>();
    QSignalSpy changed(model.get(), &ChangeNotifier::changed);
    model->dispose();
    model.reset();
    settle();
    EXPECT_TRUE(storage->written.isEmpty());
    // The held write kept its own copy of the gate, so it can be released and `hold` emptied for
    // later saves.
    storage->hold->complete();
    storage->hold.reset();
    settle();
    EXPECT_EQ(finish(repository->load()).day(QDate(2026, 5, 10)).seconds, 37);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ReadingSession, ReadsAreRefusedUntilLoadedAndNewOnesAskForOneRecheck)
{
    auto model = makeModel();
    // A read before the load returns false and stores nothing.
    EXPECT_FALSE(finish(model->read(QStringLiteral("1:1"), at(1, 2))));
    EXPECT_TRUE(storage->written.isEmpty());
    finish(model->load());
    // Two new ayahs in one call ask for one recheck, not two.
    EXPECT_TRUE(finish(model->readMany({ QStringLiteral("1:1"), QStringLiteral("1:2") }, at(1, 3))));
    settle();
    EXPECT_EQ(rechecks, 1);
    // Nothing new: no recheck.
    EXPECT_TRUE(finish(model->read(QStringLiteral("1:2"), at(1, 3))));
    settle();
    EXPECT_EQ(rechecks, 1);
    EXPECT_EQ(model->todayCount(), 2);
    const QuranSessionSummary summary = finish(model->finish());
    EXPECT_EQ(summary.ayahsRead, 2);
    EXPECT_EQ(summary.progress.position, at(1, 3));
    // Exact equality works because the fake clock stands still between the finish and this line.
    EXPECT_EQ(summary.finishedAt, AppClock::now());
    // Another live session hears of the save once it is done.
    auto other = makeModel();
    // `other` is never loaded and makes no read of its own, so it can only learn this position
    // through the repository both models share.
    finish(model->read(QStringLiteral("1:4"), at(1, 5)));
    settle();
    EXPECT_EQ(other->progress().position, at(1, 5));
}

TEST_F(ReadingSession, FailuresBecomeTheirSentences)
{
    auto model = makeModel();
    finish(model->load());
    storage->refuseWrites = true;
    EXPECT_FALSE(finish(model->read(QStringLiteral("1:1"), at(1, 1))));
    EXPECT_EQ(model->error(), QuranReadingViewModel::readError);
    EXPECT_FALSE(model->isBusy());
    // Each operation has its own sentence, so this failure replaces the read error, and the next
    // successful save clears it.
    finish(model->savePosition(at(2, 3)));
    EXPECT_EQ(model->error(), QuranReadingViewModel::positionError);
    storage->refuseWrites = false;
    finish(model->savePosition(at(2, 3)));
    EXPECT_EQ(model->error(), std::nullopt);
}

TEST_F(ReadingSession, ElapsedLabelPadsMinutesAndSecondsWithoutCap)
{
    // Minutes are not carried into hours: 425 is 7 × 60 + 5, giving 07:05, and 7500 gives 125:00.
    const std::pair<int, const char*> cases[] = { { 59, "00:59" }, { 425, "07:05" }, { 3600, "60:00" }, { 7500, "125:00" } };
    for (const auto& [seconds, label] : cases)
        EXPECT_EQ(QuranReadingViewModel::elapsedLabelFor(seconds), QString::fromLatin1(label)) << seconds;
}

TEST_F(ReadingSession, RestartKeepsPendingSecondsAndStartsFreshCounters)
{
    auto model = makeModel();
    finish(model->load());
    model->resume();
    clock.advanceSeconds(7);
    settle();
    finish(model->read(QStringLiteral("1:1"), at(1, 1)));
    model->restartSession();
    EXPECT_EQ(model->seconds(), 0);
    clock.advanceSeconds(2);
    settle();
    const QuranSessionSummary summary = finish(model->finish());
    EXPECT_EQ(summary.ayahsRead, 0);
    EXPECT_EQ(summary.seconds, 2);
    // The restart resets the session's counters but not the day: 7 seconds before it and 2 after
    // it make 9, while the summary counts 2 seconds and no ayahs.
    EXPECT_EQ(summary.progress.day(QDate(2026, 5, 10)).seconds, 9);
}
