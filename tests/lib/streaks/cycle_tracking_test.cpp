/*
 * Checks rest periods at three levels: the CyclePeriod record and its JSON form, the repository
 * that validates, sorts and stores periods, and the RestDaySource that lists their days to other
 * code. Everything is kept as one JSON text under a single preference key, which the fixture can
 * read and write directly to compare or damage it. Dates are judged by calendar day in the fake
 * clock's zone, so many cases sit on midnights, clock changes or zones west of UTC. A refused call
 * reports its message through refusalOf(), with an empty string for success, and must leave the
 * stored text unchanged.
 */
#include "lib/streaks/streaks_test_support.h"

#include "data/repositories/rest_day_source.h"
#include "domain/models/cycle_period.h"
#include "platform/paths/damaged_stores.h"

#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using streaktest::londonAt;
using streaktest::refusalOf;
using streaktest::restDays;
using streaktest::restPeriod;
using streaktest::utcMidnight;
using todaytest::finish;

// The fixture's today; periods in the tests are placed around this day.
const QDate kMarch5(2026, 3, 5);

// A preference store, a London clock at 10:00 on 5 March 2026 and the repository over them.
class RestPeriodStore : public ::testing::Test {
protected:
    // Returns the periods in stored order, which is also what the indexes for update and delete
    // refer to.
    QList<CyclePeriod> all() { return finish(repository.getAllCycles()); }
    QList<QDate> listedDays()
    {
        // Checks on the way that each listed moment is exactly midnight, then drops the time so
        // that tests can compare plain dates.
        QList<QDate> days;
        for (const QDateTime& midnight : finish(repository.getAllCycleDates())) {
            EXPECT_EQ(midnight.time(), QTime(0, 0)) << midnight.toString(Qt::ISODate).toStdString();
            days << midnight.date();
        }
        return days;
    }
    // Gives the raw text, or nothing when the key is absent, so a test can tell "never written"
    // from an empty list.
    std::optional<QString> storedText() { return prefs->getString(QString::fromLatin1(CycleLocalStorage::preferenceKey)); }
    // Writes past the repository and its checks, which is how a test plants unreadable text.
    void storeText(const QString& text) { prefs->setString(QString::fromLatin1(CycleLocalStorage::preferenceKey), text); }

    ScopedPreferences prefs;
    FakeClock clock{londonAt(kMarch5, 10), streaktest::london};
    // Has a storage object of its own. Other storage objects see the same periods only because
    // they use the same preference key.
    CycleTrackingRepository repository{std::make_shared<CycleLocalStorage>()};
};

// Both ends are included and the newest day comes first: 9 March down to 1 March gives nine days.
// If from lies before to, the list is empty.
QList<QDate> daysDown(QDate from, QDate to)
{
    QList<QDate> days;
    for (QDate day = from; day >= to; day = day.addDays(-1))
        days << day;
    return days;
}

} // namespace

TEST(CyclePeriodRecord, DurationAndLimitCountBothEnds)
{
    struct Case {
        const char* what;
        CyclePeriod period;
        int days;
        bool tooLong;
    };
    // The last day counts too: 18 - 4 + 1 = 15, which is the longest period allowed, while ending
    // on the 19th makes 16. In the last row the two local midnights are 13 days and 23 hours
    // apart, since one hour is lost to the clock change; truncation gives 13, and the last day
    // makes it 14.
    const Case cases[] = {
        {"one day", restDays(QDate(2026, 3, 4), QDate(2026, 3, 4)), 1, false},
        {"4th to 18th", restDays(QDate(2026, 3, 4), QDate(2026, 3, 18)), 15, false},
        {"4th to 19th", restDays(QDate(2026, 3, 4), QDate(2026, 3, 19)), 16, true},
        // Whole 24-hour spans, truncated: 14 days and 23 hours count as 14.
        {"local days over the clock change",
         restPeriod(londonAt(QDate(2026, 3, 20), 0), londonAt(QDate(2026, 4, 3), 0)), 14, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.period.durationInDays(), c.days);
        EXPECT_EQ(c.period.exceedsMaximumDuration(), c.tooLong);
    }
}

TEST(CyclePeriodRecord, StoredFormKeepsUtcDatesAsUtc)
{
    FakeClock clock(londonAt(kMarch5, 10), streaktest::london);
    CyclePeriod period = restDays(QDate(2025, 3, 4), QDate(2025, 3, 8));
    // A letter outside ASCII shows that notes are written as they are and not as escape sequences.
    period.notes = QStringLiteral("ü");
    // Compares text, so the order of the keys and the milliseconds with the Z are fixed as well as
    // the values.
    EXPECT_EQ(period.toJson().dump(),
              R"({"startDate":"2025-03-04T00:00:00.000Z","endDate":"2025-03-08T00:00:00.000Z","isActive":false,"notes":"ü"})");
    EXPECT_EQ(CyclePeriod::fromJson(period.toJson()), period);

    // Without a zone the text is local time and written back the same way.
    const auto local = nlohmann::ordered_json::parse(
        R"({"startDate":"2025-06-01T08:30:00.000","endDate":"2025-06-03T00:00:00.000","isActive":null})");
    // The parsed record has a null isActive and no notes at all. Both are accepted and become
    // false and an empty string, and they are written out in full afterwards.
    const CyclePeriod read = CyclePeriod::fromJson(local);
    EXPECT_EQ(read.startDate, londonAt(QDate(2025, 6, 1), 8, 30));
    EXPECT_FALSE(read.isActive);
    EXPECT_EQ(read.notes, "");
    EXPECT_EQ(read.toJson().dump(),
              R"({"startDate":"2025-06-01T08:30:00.000","endDate":"2025-06-03T00:00:00.000","isActive":false,"notes":""})");

    // West of UTC, a UTC midnight is the evening before; the period still ends on its own calendar day.
    clock.setZone(QTimeZone("America/New_York"));
    // In New York the stored end, midnight UTC on 8 March, is 19:00 on the 7th. Comparing instants
    // would exclude the evening of the 8th and include 22:00 on the 3rd, which is after the start
    // instant; the two checks require the opposite.
    const CyclePeriod stored = CyclePeriod::fromJson(period.toJson());
    const QTimeZone newYork("America/New_York");
    EXPECT_TRUE(stored.containsDate(QDateTime(QDate(2025, 3, 8), QTime(22, 0), newYork)));
    EXPECT_FALSE(stored.containsDate(QDateTime(QDate(2025, 3, 3), QTime(22, 0), newYork)));
}

// Each text breaks one rule: not an object, start missing, date as a number, date not readable,
// isActive not a boolean, notes not a string.
TEST(CyclePeriodRecord, UnreadableElementsFail)
{
    const char* const bad[] = {
        R"([1])",
        R"({"endDate":"2025-03-08T00:00:00.000Z"})",
        R"({"startDate":20250304,"endDate":"2025-03-08T00:00:00.000Z"})",
        R"({"startDate":"the fourth","endDate":"2025-03-08T00:00:00.000Z"})",
        R"({"startDate":"2025-03-04T00:00:00.000Z","endDate":"2025-03-08T00:00:00.000Z","isActive":"yes"})",
        R"({"startDate":"2025-03-04T00:00:00.000Z","endDate":"2025-03-08T00:00:00.000Z","notes":5})",
    };
    // The exceptions of nlohmann::json do not derive from std::runtime_error, so a type error from
    // the library must be turned into one before it leaves fromJson(). A typing mistake in the
    // JSON above would fail here too, because its parse error does not match.
    for (const char* text : bad)
        EXPECT_THROW(CyclePeriod::fromJson(nlohmann::ordered_json::parse(text)), std::runtime_error) << text;
}

// An absent key is a normal state and gives empty answers, not errors. The key is looked at last,
// after each kind of read has had its chance to create it.
TEST_F(RestPeriodStore, WithoutAStoredKeyThereAreNoPeriods)
{
    EXPECT_TRUE(all().isEmpty());
    EXPECT_TRUE(listedDays().isEmpty());
    EXPECT_FALSE(finish(repository.getActiveCycle()).has_value());
    EXPECT_FALSE(finish(repository.isDateInCycle(londonAt(kMarch5, 12))));
    EXPECT_FALSE(finish(repository.isTodayInCycle()));
    EXPECT_FALSE(storedText().has_value()) << "reads never create the key";
}

TEST_F(RestPeriodStore, AddRefusesMoreThanFifteenDaysAndWritesNothing)
{
    // 4 to 19 February is 16 days counting both ends, one too many; ending on the 18th gives 15
    // and is accepted.
    EXPECT_EQ(refusalOf(repository.addCycle(restDays(QDate(2026, 2, 4), QDate(2026, 2, 19)))),
              "Cycle duration cannot exceed 15 days");
    EXPECT_FALSE(storedText().has_value());
    EXPECT_EQ(refusalOf(repository.addCycle(restDays(QDate(2026, 2, 4), QDate(2026, 2, 18)))), "");
    EXPECT_EQ(all(), QList<CyclePeriod>{restDays(QDate(2026, 2, 4), QDate(2026, 2, 18))});
    EXPECT_EQ(*storedText(),
              R"([{"startDate":"2026-02-04T00:00:00.000Z","endDate":"2026-02-18T00:00:00.000Z","isActive":false,"notes":""}])");
}

// Two periods may touch on one day, the end of one being the start of the other. A second common
// day makes it an overlap.
TEST_F(RestPeriodStore, ABoundaryDayMayBeSharedButNotMore)
{
    const CyclePeriod early = restDays(QDate(2026, 3, 1), QDate(2026, 3, 5));
    const CyclePeriod late = restDays(QDate(2026, 3, 5), QDate(2026, 3, 9));
    EXPECT_EQ(refusalOf(repository.addCycle(early)), "");
    EXPECT_EQ(refusalOf(repository.addCycle(late)), "");
    const QString twoStored = *storedText();
    // 4 to 9 March has the 4th and 5th in common with the first period, and lies over the second
    // one completely. The text compared below shows that the refusal wrote nothing.
    EXPECT_EQ(refusalOf(repository.addCycle(restDays(QDate(2026, 3, 4), QDate(2026, 3, 9)))),
              "This cycle overlaps with an existing cycle");
    EXPECT_EQ(*storedText(), twoStored);

    // Latest start first; the shared day is listed once.
    EXPECT_EQ(all(), (QList<CyclePeriod>{late, early}));
    // The two periods have five days each, but the list holds nine, because 5 March belongs to
    // both.
    EXPECT_EQ(listedDays(), daysDown(QDate(2026, 3, 9), QDate(2026, 3, 1)));
    // Today, the 5th, lies in both: the first in stored order answers.
    EXPECT_EQ(finish(repository.getActiveCycle()), late);

    // An older period added later still lands after the newer ones.
    const CyclePeriod older = restDays(QDate(2026, 2, 1), QDate(2026, 2, 3));
    EXPECT_EQ(refusalOf(repository.addCycle(older)), "");
    EXPECT_EQ(all(), (QList<CyclePeriod>{late, early, older}));
}

TEST_F(RestPeriodStore, ADayCountsWholeWhateverTheTime)
{
    // Starts at 09:00 and ends at 08:00, so a comparison of exact times would leave out the early
    // hours of the 3rd and most of the 5th. The cases below require both days to count from 00:00
    // to 23:59.
    EXPECT_EQ(refusalOf(repository.addCycle(restPeriod(londonAt(QDate(2026, 3, 3), 9), londonAt(QDate(2026, 3, 5), 8)))), "");
    struct Case {
        QDateTime at;
        bool inside;
    };
    const Case cases[] = {
        {londonAt(QDate(2026, 3, 2), 23, 59), false},
        {londonAt(QDate(2026, 3, 3), 0, 0), true},
        {londonAt(QDate(2026, 3, 5), 23, 59), true},
        {londonAt(QDate(2026, 3, 6), 0, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(finish(repository.isDateInCycle(c.at)), c.inside) << c.at.toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(finish(repository.isTodayInCycle()));
    // Nothing stored changes here, only the clock. The new answer shows that today is taken from
    // the clock on each call and not remembered.
    clock.setNow(londonAt(QDate(2026, 3, 6), 0, 0));
    EXPECT_FALSE(finish(repository.isTodayInCycle()));
}

TEST_F(RestPeriodStore, UpdateAndDeleteWorkByStoredIndex)
{
    const CyclePeriod march = restDays(QDate(2026, 3, 1), QDate(2026, 3, 5));
    const CyclePeriod february = restDays(QDate(2026, 2, 1), QDate(2026, 2, 5));
    // Added first, yet it ends up at index 1, because adding sorts by latest start and March goes
    // to index 0.
    finish(repository.addCycle(february));
    finish(repository.addCycle(march));
    const QString before = *storedText();

    // The nearest values outside the valid range of 0 to 1.
    for (int index : {-1, 2}) {
        EXPECT_EQ(refusalOf(repository.deleteCycle(index)), "Invalid cycle index") << index;
        EXPECT_EQ(refusalOf(repository.updateCycle(index, march)), "Invalid cycle index") << index;
    }
    EXPECT_EQ(refusalOf(repository.updateCycle(0, restDays(QDate(2026, 3, 1), QDate(2026, 3, 16)))),
              "Cycle duration cannot exceed 15 days");
    // Against the other periods only: index 1 is February.
    EXPECT_EQ(refusalOf(repository.updateCycle(1, restDays(QDate(2026, 2, 20), QDate(2026, 3, 2)))),
              "This cycle overlaps with an existing cycle");
    EXPECT_EQ(*storedText(), before);

    // Moved after March, it keeps its place: updates never re-sort.
    const CyclePeriod april = restDays(QDate(2026, 4, 1), QDate(2026, 4, 3));
    EXPECT_EQ(refusalOf(repository.updateCycle(1, april)), "");
    // The new span covers the entry's own old days, 1 to 5 March. It is accepted because the entry
    // being replaced is left out of the overlap check.
    EXPECT_EQ(refusalOf(repository.updateCycle(0, restDays(QDate(2026, 3, 1), QDate(2026, 3, 7)))), "");
    EXPECT_EQ(all(), (QList<CyclePeriod>{restDays(QDate(2026, 3, 1), QDate(2026, 3, 7)), april}));

    // Removing index 0 moves the following entries up, so an index held from before a deletion may
    // then name another period.
    EXPECT_EQ(refusalOf(repository.deleteCycle(0)), "");
    EXPECT_EQ(all(), QList<CyclePeriod>{april});
}

// Moves the end by a signed number of days and applies the same limits as adding: not before the
// start, at most 15 days, no overlap beyond a shared boundary day.
TEST_F(RestPeriodStore, AdjustMovesTheEndOfTodaysPeriod)
{
    struct Case {
        const char* what;
        CyclePeriod current;
        int days;
        const char* refusal; // "" when accepted
        int daysAfter;
    };
    // Today is 5 March; a later period starts on the 12th.
    const CyclePeriod later = restDays(QDate(2026, 3, 12), QDate(2026, 3, 14));
    // Ten days plus six would end on 13 March, which is both 16 days long and past the later start
    // on the 12th; the expected message shows that length is checked before overlap. From 1 to 10
    // March, plus three ends on the 13th and is refused, while plus two ends on the 12th and
    // merely touches the later period.
    const Case cases[] = {
        {"five days back from a five-day period", restDays(QDate(2026, 3, 5), QDate(2026, 3, 9)), -5,
         "Cycle end date cannot be before start date", 5},
        {"four days back", restDays(QDate(2026, 3, 5), QDate(2026, 3, 9)), -4, "", 1},
        {"ten days plus six", restDays(QDate(2026, 2, 26), QDate(2026, 3, 7)), 6, "Cycle duration cannot exceed 15 days", 10},
        {"ten days plus five", restDays(QDate(2026, 2, 22), QDate(2026, 3, 3)) /* not today */, 5,
         "No active cycle found to adjust", 10},
        {"past the later start", restDays(QDate(2026, 3, 1), QDate(2026, 3, 10)), 3,
         "This cycle overlaps with an existing cycle", 10},
        {"exactly onto the later start", restDays(QDate(2026, 3, 1), QDate(2026, 3, 10)), 2, "", 12},
        {"by nothing", restDays(QDate(2026, 3, 4), QDate(2026, 3, 6)), 0, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves just the later period and the one under test, which the indexes below depend on.
        prefs->clear();
        finish(repository.addCycle(later));
        finish(repository.addCycle(c.current));
        EXPECT_EQ(refusalOf(repository.adjustCurrentCycle(c.days)), c.refusal);
        const QList<CyclePeriod> stored = all();
        // Guards the two index accesses that follow. The later period has the later start, so it
        // stands at 0 and the adjusted one at 1.
        ASSERT_EQ(stored.size(), 2);
        EXPECT_EQ(stored[0], later);
        EXPECT_EQ(stored[1].startDate, c.current.startDate);
        EXPECT_EQ(stored[1].durationInDays(), c.daysAfter);
    }

    // With the later period gone, ten days plus five reaches exactly 15 days, showing that the
    // limit itself is allowed.
    prefs->clear();
    finish(repository.addCycle(restDays(QDate(2026, 2, 26), QDate(2026, 3, 7))));
    EXPECT_EQ(refusalOf(repository.adjustCurrentCycle(5)), "");
    EXPECT_EQ(all().first(), restDays(QDate(2026, 2, 26), QDate(2026, 3, 12)));
    EXPECT_EQ(all().first().durationInDays(), 15);
}

TEST_F(RestPeriodStore, AnUnreadableValueIsKeptInAFileAndAddingWorks)
{
    // A good element placed beside a bad one in two of the texts. The list must still read as
    // empty, so one unreadable element makes the whole value unreadable instead of being dropped
    // alone.
    const QString valid =
        R"({"startDate":"2026-03-01T00:00:00.000Z","endDate":"2026-03-09T00:00:00.000Z","isActive":true,"notes":""})";
    const QString texts[] = {
        QStringLiteral("x"),
        QStringLiteral(R"({"startDate":"2026-03-01T00:00:00.000Z"})"),
        QStringLiteral("[%1, 7]").arg(valid),
        QStringLiteral("[%1, {\"startDate\":\"2026-03-10\",\"endDate\":\"soon\"}]").arg(valid),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QList<DamagedStore> notices;
        // Damage notices are kept in global state, so each text starts from a clean one and its
        // count begins at zero.
        DamagedStores::resetForTesting();
        DamagedStores::setReceiver([&](const QList<DamagedStore>& batch) { notices << batch; });
        storeText(text);
        EXPECT_TRUE(all().isEmpty());
        // The second read meets the same text again and must not produce a second notice.
        EXPECT_TRUE(all().isEmpty());
        ASSERT_EQ(notices.size(), 1) << "told once";
        EXPECT_EQ(notices[0].what, QStringLiteral("Your rest periods"));
        QFile kept(notices[0].keptAt);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The file holds the stored text unchanged, so nothing is lost when the next add
        // overwrites the key.
        EXPECT_EQ(QString::fromUtf8(kept.readAll()), text);

        EXPECT_EQ(refusalOf(repository.addCycle(restDays(QDate(2026, 4, 1), QDate(2026, 4, 2)))), "");
        // The new period stands alone: adding starts from an empty list and does not bring back
        // the good element of the damaged text.
        EXPECT_EQ(all(), QList<CyclePeriod>{restDays(QDate(2026, 4, 1), QDate(2026, 4, 2))});
        EXPECT_EQ(notices.size(), 1);
        finish(repository.deleteCycle(0));
        DamagedStores::resetForTesting();
    }
    // A value of another kind under the key is unreadable too.
    prefs->setInt(QString::fromLatin1(CycleLocalStorage::preferenceKey), 3);
    EXPECT_TRUE(all().isEmpty());
    // Accepted although the key holds a number, so a value of the wrong type counts as an empty
    // list and does not block adding.
    EXPECT_EQ(refusalOf(repository.addCycle(restDays(QDate(2026, 4, 1), QDate(2026, 4, 2)))), "");
}

TEST_F(RestPeriodStore, DaysAcrossAClockChangeAreListedOnce)
{
    // Clocks go forward in London on 29 March 2026 and back on 25 October.
    finish(repository.addCycle(restDays(QDate(2026, 3, 27), QDate(2026, 3, 31))));
    // 25 October has 25 hours. Stepping by 24 hours from its midnight would land at 23:00 on the
    // same date and list it twice, so the days have to be counted by calendar.
    finish(repository.addCycle(restPeriod(londonAt(QDate(2026, 10, 23), 0), londonAt(QDate(2026, 10, 27), 0))));
    const QList<QDateTime> dates = finish(repository.getAllCycleDates());
    QList<QDate> days;
    for (const QDateTime& midnight : dates) {
        // Each entry must be local midnight in London, also for the March period, which was given
        // in UTC.
        EXPECT_EQ(midnight, londonAt(midnight.date(), 0));
        days << midnight.date();
    }
    // Five days from each period, newest first across both.
    EXPECT_EQ(days, daysDown(QDate(2026, 10, 27), QDate(2026, 10, 23)) + daysDown(QDate(2026, 3, 31), QDate(2026, 3, 27)));
}

TEST_F(RestPeriodStore, TheRestDaySourceAnswersFromTheRegisteredStore)
{
    // The locator is global and may hold registrations from another test. With it empty, the
    // source must answer with no days instead of failing.
    sl.resetForTesting();
    EXPECT_TRUE(finish(RestDaySource::instance()->getAllCycleDates()).isEmpty()) << "nothing registered: no rest days";

    sl.registerLazySingleton<CycleLocalStorage>([] { return std::make_shared<CycleLocalStorage>(); });
    sl.registerLazySingleton<CycleTrackingRepository>(
        [] { return std::make_shared<CycleTrackingRepository>(sl.get<CycleLocalStorage>()); });
    // Added through the fixture's repository, not the registered one. The registered one finds the
    // period because both read the same preference.
    finish(repository.addCycle(restDays(QDate(2026, 3, 2), QDate(2026, 3, 4))));
    // The earlier empty answer must not have been remembered: once a repository is registered, the
    // source uses it.
    EXPECT_EQ(finish(RestDaySource::instance()->getAllCycleDates()),
              (QList<QDate>{QDate(2026, 3, 4), QDate(2026, 3, 3), QDate(2026, 3, 2)}));
    sl.resetForTesting();
}
