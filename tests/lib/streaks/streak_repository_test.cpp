/*
 * Checks the streak record in its JSON and box forms, and what StreakRepository does with it when
 * it is read. The first read on a new day rolls the record: yesterday's completion decides whether
 * the run grows or falls to 0, the flags are cleared, and the result is stored for later reads.
 * Most tests store a record and a history in a StreakWorld, set the clock, read once and compare
 * both the answer and the box. Where the source of yesterday's completion matters, a reader passed
 * to the constructor records the dates it is asked for. Tasks that must overlap or fail are
 * launched with startTask instead of finish.
 */
#include "lib/streaks/streaks_test_support.h"

#include "domain/models/prayer_names.h"
#include "domain/models/prayer_streak.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using streaktest::londonAt;
using streaktest::StreakWorld;
using todaytest::finish;

// A day on which London is at UTC. The change of clocks has its own test at the end of March.
const QDate kReadDay(2026, 3, 6);
const QStringList kAllFive = PrayerNames::dailyList();
// Leaves open the one prayer that the roll may forgive when the read comes before Fajr.
const QStringList kAllButIsha{"Fajr", "Dhuhr", "Asr", "Maghrib"};

// The five flags in the order of the day, `done` true.
QList<QPair<QString, bool>> flagList(const QStringList& done)
{
    // List equality goes by position, so comparing this with a record's flags checks their order
    // as well, which a map could not show.
    QList<QPair<QString, bool>> flags;
    for (const QString& prayer : kAllFive)
        flags.append({prayer, done.contains(prayer)});
    return flags;
}

// The form in which a day is stored in the history. All five keys are present, so a test that
// needs an incomplete record has to write its map by hand.
QVariantMap flagMap(const QStringList& done)
{
    QVariantMap flags;
    for (const QString& prayer : kAllFive)
        flags.insert(prayer, done.contains(prayer));
    return flags;
}

// The same flags in the type that the repository's per-day reader returns and that
// getPrayerCompletionForDate answers with.
QMap<QString, bool> completion(const QStringList& done)
{
    QMap<QString, bool> flags;
    for (const QString& prayer : kAllFive)
        flags.insert(prayer, done.contains(prayer));
    return flags;
}

// The defaults of 6 and 6 make the outcomes easy to tell apart: a run that continues becomes 7 and
// one that breaks becomes 0. The two fixed history dates let a test see that a roll leaves that
// list alone.
PrayerStreak streakOn(const QDateTime& day, const QStringList& done, int current = 6, int longest = 6)
{
    PrayerStreak streak;
    streak.currentStreak = current;
    streak.longestStreak = longest;
    streak.lastPrayerDate = day;
    streak.todayPrayers = flagList(done);
    streak.streakHistory = {londonAt(QDate(2026, 2, 27), 0), londonAt(QDate(2026, 2, 28), 0)};
    return streak;
}

// A task started without waiting for it; its outcome lands here when it ends.
template <typename T>
struct StartedTask {
    // Shared pointers, because the running coroutine holds its own copy of this struct. Whatever
    // it writes must be visible in the copy the test kept.
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    std::shared_ptr<std::exception_ptr> error = std::make_shared<std::exception_ptr>();
    // True after a result and after an exception alike, so a test still has to check which of the
    // two it got.
    bool done() const { return value->has_value() || *error; }
};

// Starts the task and returns at once, so a test can look at it while it is still suspended. An
// exception is stored for the test to rethrow instead of being lost.
template <typename T>
StartedTask<T> startTask(QCoro::Task<T> task)
{
    StartedTask<T> started;
    // The lambda captures nothing on purpose. Its parameters live in the coroutine's own frame,
    // while captures would be gone with the temporary lambda at the end of this statement, before
    // a suspended task resumes.
    [](QCoro::Task<T> inner, StartedTask<T> out) -> QCoro::Task<> {
        try {
            T result = co_await inner;
            out.value->emplace(std::move(result));
        } catch (...) {
            *out.error = std::current_exception();
        }
    }(std::move(task), started);
    return started;
}

} // namespace

TEST(PrayerStreakRecord, EmptyAndJsonDefaults)
{
    const QDateTime now = londonAt(kReadDay, 9, 30);
    const PrayerStreak empty = PrayerStreak::empty(now);
    EXPECT_EQ(empty.currentStreak, 0);
    EXPECT_EQ(empty.longestStreak, 0);
    // An empty record is dated one day back at the same time of day, so it does not look as if
    // today had already been read.
    EXPECT_EQ(empty.lastPrayerDate, londonAt(kReadDay.addDays(-1), 9, 30));
    EXPECT_EQ(empty.todayPrayers, flagList({}));
    EXPECT_TRUE(empty.streakHistory.isEmpty());

    struct Case {
        const char* json;
        int current;
        QDateTime last;
        QList<QPair<QString, bool>> flags;
        QList<QDateTime> history;
    };
    // Supplies London as the local zone for date texts without an offset:
    // "2026-03-06T07:15:00.000" has to become 07:15 in London.
    FakeClock clock(now, streaktest::london);
    // Absent and null values take the defaults, and a list in place of the flag object counts as
    // no flags. In the last case the text ending in Z equals midnight in London, because London is
    // at UTC in early March.
    const Case cases[] = {
        {"{}", 0, empty.lastPrayerDate, flagList({}), {}},
        {R"({"currentStreak":null,"lastPrayerDate":null,"todayPrayers":null,"streakHistory":null})", 0,
         empty.lastPrayerDate, flagList({}), {}},
        {R"({"currentStreak":3,"todayPrayers":["Fajr"]})", 3, empty.lastPrayerDate, flagList({}), {}},
        // 1 and 1.0 count as done, anything else does not; a missing prayer is false; other keys follow the five.
        {R"({"todayPrayers":{"Maghrib":1.0,"Jummah":true,"Isha":0,"Fajr":1,"Asr":"true"},"lastPrayerDate":"2026-03-06T07:15:00.000"})",
         0, londonAt(kReadDay, 7, 15),
         QList<QPair<QString, bool>>{{"Fajr", true}, {"Dhuhr", false}, {"Asr", false}, {"Maghrib", true},
                                     {"Isha", false}, {"Jummah", true}},
         {}},
        {R"({"streakHistory":["2026-03-04T00:00:00.000","2026-03-05T00:00:00.000Z"]})", 0, empty.lastPrayerDate,
         flagList({}), {londonAt(QDate(2026, 3, 4), 0), londonAt(QDate(2026, 3, 5), 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const PrayerStreak read = PrayerStreak::fromJson(nlohmann::json::parse(c.json), now);
        EXPECT_EQ(read.currentStreak, c.current);
        EXPECT_EQ(read.lastPrayerDate, c.last);
        EXPECT_EQ(read.todayPrayers, c.flags);
        EXPECT_EQ(read.streakHistory, c.history);
    }
    // A value of the wrong type is an error, unlike an absent one. The number 3 written as text, a
    // date that cannot be read, an object where a list belongs, and a top level that is no object
    // must each throw.
    for (const char* bad : {R"({"currentStreak":"3"})", R"({"lastPrayerDate":"soon"})", R"({"streakHistory":{}})", "[]"})
        EXPECT_THROW(PrayerStreak::fromJson(nlohmann::json::parse(bad), now), std::runtime_error) << bad;
}

TEST(PrayerStreakRecord, JsonFormRoundTrips)
{
    FakeClock clock(londonAt(kReadDay, 9), streaktest::london);
    PrayerStreak streak = streakOn(londonAt(kReadDay, 7, 15), {"Fajr", "Asr"}, 2, 5);
    streak.streakHistory = {londonAt(QDate(2026, 3, 5), 0)};
    EXPECT_EQ(streak.completedToday(), 2);
    // The text is compared character by character, which fixes the order of the keys, the
    // milliseconds and the absence of a zone offset.
    EXPECT_EQ(streak.toJsonText(),
              R"({"currentStreak":2,"longestStreak":5,"lastPrayerDate":"2026-03-06T07:15:00.000",)"
              R"("todayPrayers":{"Fajr":true,"Dhuhr":false,"Asr":true,"Maghrib":false,"Isha":false},)"
              R"("streakHistory":["2026-03-05T00:00:00.000"]})");
    // nlohmann::json sorts object keys, so Asr comes before Fajr after parsing. Equality therefore
    // also shows that reading puts the prayers back in the order of the day.
    EXPECT_EQ(PrayerStreak::fromJson(nlohmann::json::parse(streak.toJsonText().toStdString()), AppClock::now()), streak);
}

TEST(PrayerStreakBoxRecord, RoundTripsThroughTheStoreFile)
{
    FakeClock clock(londonAt(kReadDay, 9), streaktest::london);
    TempDir dir;
    PrayerStreak streak = streakOn(londonAt(kReadDay, 7, 15), {"Fajr", "Isha"}, 3, 11);
    // A sixth name that is not one of the daily prayers has to survive storage, in its place after
    // the five.
    streak.todayPrayers.append({"Jummah", true});
    {
        // The inner block closes the first store before the file is opened again, so the second
        // one has to get the record from disk. The adapter is registered again because the second
        // store is a separate object.
        BoxStore store(dir.file("boxes.sqlite"));
        store.registerAdapter(std::make_shared<PrayerStreakAdapter>());
        store.openBox("prayer_data").put("current_streak", QVariant::fromValue(streak));
    }
    BoxStore reopened(dir.file("boxes.sqlite"));
    reopened.registerAdapter(std::make_shared<PrayerStreakAdapter>());
    const QVariant read = reopened.openBox("prayer_data").get("current_streak");
    // Confirms that the adapter produced a PrayerStreak. Asking a variant of another type for one
    // could quietly give a default record.
    ASSERT_EQ(read.metaType(), QMetaType::fromType<PrayerStreak>());
    EXPECT_EQ(read.value<PrayerStreak>(), streak);

    const nlohmann::json written = PrayerStreakAdapter().write(streak);
    // The layout is the number of fields followed by pairs of number and value. Field n therefore
    // has its number at index 1 + 2n, which is 1, 3, 5, 7 and 9 for the five fields.
    EXPECT_EQ(written[0], 5);
    for (int field = 0; field < 5; ++field)
        EXPECT_EQ(written[1 + 2 * field], field);
}

TEST(PrayerStreakBoxRecord, MissingFieldsTakeDefaultsButTheDayIsRequired)
{
    FakeClock clock(londonAt(kReadDay, 9), streaktest::london);
    const PrayerStreakAdapter adapter;
    // The day is stored as an object with milliseconds since the epoch, so the instant does not
    // depend on a time zone.
    const nlohmann::json day = {{"dateTime", londonAt(kReadDay, 7).toMSecsSinceEpoch()}};

    // One field, number 2, holding the day. This is the least a readable record can contain.
    const PrayerStreak onlyDay = adapter.read(nlohmann::json::array({1, 2, day}));
    EXPECT_EQ(onlyDay.currentStreak, 0);
    EXPECT_EQ(onlyDay.longestStreak, 0);
    EXPECT_EQ(onlyDay.lastPrayerDate, londonAt(kReadDay, 7));
    // A box record without flags gives an empty list, whereas the JSON form fills in five false
    // flags.
    EXPECT_TRUE(onlyDay.todayPrayers.isEmpty());
    EXPECT_TRUE(onlyDay.streakHistory.isEmpty());

    // The day, field 2, is absent in the first record, null in the second and plain text in the
    // last. The third announces five fields, which needs 11 elements, but has only 7.
    const nlohmann::json unreadable[] = {
        nlohmann::json::array({4, 0, 3, 1, 4, 3, nlohmann::json::object(), 4, nlohmann::json::array()}),
        nlohmann::json::array({3, 0, 3, 1, 4, 2, nullptr}),
        nlohmann::json::array({5, 0, 3, 1, 4, 2, day}),  // cut short
        nlohmann::json::array({2, 0, 3, 2, "2026-03-06"}),
    };
    for (const nlohmann::json& data : unreadable)
        EXPECT_THROW(adapter.read(data), BoxStoreError) << data.dump();
}

// Reading must not create a record. The second pass would notice if the first had left something
// behind, in the box or in the repository.
TEST(StreakRead, AFreshInstallationReadsEmptyAndStoresNothing)
{
    StreakWorld world(londonAt(kReadDay, 9, 30));
    StreakRepository streaks;
    for (int read = 0; read < 2; ++read) {
        const PrayerStreak streak = finish(streaks.getPrayerStreak());
        EXPECT_EQ(streak, PrayerStreak::empty(londonAt(kReadDay, 9, 30)));
        EXPECT_FALSE(world.storedStreak().has_value());
    }
}

TEST(StreakRead, TheFirstReadOfADayRollsAndLaterReadsThatDayDoNot)
{
    StreakWorld world(londonAt(kReadDay, 9, 30));
    world.storeStreak(streakOn(londonAt(kReadDay.addDays(-1), 21), kAllFive));
    StreakRepository streaks;
    const PrayerStreak first = finish(streaks.getPrayerStreak());
    // Yesterday's stored flags are complete, so the run of 6 grows to 7, and the record takes the
    // time of this read as its new date.
    EXPECT_EQ(first.currentStreak, 7);
    EXPECT_EQ(first.lastPrayerDate, londonAt(kReadDay, 9, 30));
    EXPECT_EQ(world.storedStreak(), first);

    // Fourteen hours later it is still the same calendar day. The record must keep its 09:30 date
    // and must not grow to 8.
    world.clock.setNow(londonAt(kReadDay, 23, 59));
    EXPECT_EQ(finish(streaks.getPrayerStreak()), first);
    EXPECT_EQ(world.storedStreak(), first);
}

// Each row starts from a run of 6 and describes what is known about yesterday. A run of 7 means
// the roll accepted that day or bridged the gap with rest days, and 0 means it did not.
TEST(StreakRead, TheDayRoll)
{
    struct Case {
        const char* what;
        int storedDaysBack;
        QTime storedAt;
        QStringList storedDone;
        QTime readAt;
        std::optional<QVariantMap> yesterdayHistory;
        bool strict;
        std::optional<bool> femaleTracking;  // none: no profile stored
        // First and last rest day, counted back from the day of the read, so the larger number
        // comes first.
        std::optional<std::pair<int, int>> restDaysBack;
        int expectedRun;
    };
    const QTime evening(21, 0);
    // In the bridging rows n is the number of rest days and d the full days since the record. From
    // 10:00 on 3 March to 09:00 on 6 March is 2 days and 23 hours, so d is 2 and one rest day is
    // enough. A day more makes d 3, which one rest day cannot cover. Today's own rest day is not
    // counted, which leaves n at 0.
    const Case cases[] = {
        {"yesterday's history complete", 1, evening, {"Fajr"}, QTime(10, 0), flagMap(kAllFive), false, {}, {}, 7},
        {"yesterday incomplete", 1, evening, {"Fajr"}, QTime(10, 0), flagMap({"Fajr", "Asr"}), false, {}, {}, 0},
        {"no history at all", 1, evening, {}, QTime(10, 0), {}, false, {}, {}, 0},
        // The stored flags are yesterday's only when the record is dated yesterday.
        {"stored day complete, read three days later", 3, evening, kAllFive, QTime(10, 0), {}, false, {}, {}, 0},
        {"stored day complete, read the next day", 1, evening, kAllFive, QTime(10, 0), {}, false, {}, {}, 7},
        {"Isha open in the history, before Fajr", 1, evening, {}, QTime(2, 0), flagMap(kAllButIsha), false, {}, {}, 7},
        {"Isha open in the stored flags, before Fajr", 1, evening, kAllButIsha, QTime(2, 0), {}, false, {}, {}, 7},
        {"Isha open, read after Fajr", 1, evening, {}, QTime(7, 0), flagMap(kAllButIsha), false, {}, {}, 0},
        {"Isha open, strict mode", 1, evening, {}, QTime(2, 0), flagMap(kAllButIsha), true, {}, {}, 0},
        {"Fajr open too", 1, evening, {}, QTime(2, 0), flagMap({"Dhuhr", "Asr", "Maghrib"}), false, {}, {}, 0},
        {"a history record lacking prayers is not complete", 1, evening, {}, QTime(10, 0),
         QVariantMap{{"Fajr", true}, {"Dhuhr", true}}, false, {}, {}, 0},
        {"yesterday frozen", 1, evening, {}, QTime(10, 0), {}, false, true, std::pair{1, 1}, 7},
        {"yesterday in a rest period of a male user", 1, evening, {}, QTime(10, 0), {}, false, false, std::pair{1, 1}, 0},
        {"one rest day bridges two (n=1, d=2)", 3, QTime(10, 0), {}, QTime(9, 0), {}, false, true, std::pair{2, 2}, 7},
        {"rest days of a male user bridge nothing", 3, QTime(10, 0), {}, QTime(9, 0), {}, false, false, std::pair{2, 2}, 0},
        {"one rest day cannot bridge three (n=1, d=3)", 4, QTime(10, 0), {}, QTime(9, 0), {}, false, true,
         std::pair{2, 2}, 0},
        {"today's own rest day bridges nothing (n=0, d=2)", 2, QTime(8, 0), {}, QTime(9, 0), {}, false, true, std::pair{0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreakWorld world(QDateTime(kReadDay, c.readAt, streaktest::london));
        const PrayerStreak stored =
            streakOn(QDateTime(kReadDay.addDays(-c.storedDaysBack), c.storedAt, streaktest::london), c.storedDone);
        world.storeStreak(stored);
        // Without a history entry the roll can turn to the stored flags, so "no history" and
        // "history with nothing done" are kept apart as different inputs.
        if (c.yesterdayHistory)
            world.storeHistory(kReadDay.addDays(-1), *c.yesterdayHistory);
        if (c.strict)
            world.prefs->setString("prayer_time_strictness", "strict");
        if (c.femaleTracking)
            world.tracksCycles(*c.femaleTracking);
        if (c.restDaysBack)
            world.addRestDays(kReadDay.addDays(-c.restDaysBack->first), kReadDay.addDays(-c.restDaysBack->second));

        // The temporary repository lives until the end of the full expression, and finish has run
        // the task to its end by then.
        const PrayerStreak rolled = finish(StreakRepository().getPrayerStreak());
        EXPECT_EQ(rolled.currentStreak, c.expectedRun);
        // The longest run follows the current one up to 7 but stays at 6 when the run breaks.
        EXPECT_EQ(rolled.longestStreak, std::max(6, c.expectedRun));
        EXPECT_EQ(rolled.lastPrayerDate, QDateTime(kReadDay, c.readAt, streaktest::london));
        EXPECT_EQ(rolled.todayPrayers, flagList({}));
        EXPECT_EQ(rolled.streakHistory, stored.streakHistory);
        // What the caller receives and what the box holds must be the same record, or the next
        // read would start from something else.
        EXPECT_EQ(world.storedStreak(), rolled);
    }
}

TEST(StreakRead, AfterATwentyThreeHourDayYesterdayIsThatDay)
{
    // Clocks go forward in London early on 29 March 2026: 24 hours before
    // 00:30 on the 30th is 23:30 on the 28th, but yesterday is the 29th.
    const QDateTime justAfterMidnight = londonAt(QDate(2026, 3, 30), 0, 30);
    struct Case {
        QDate completeDay;
        int expectedRun;
    };
    // The two cases tell the right day from the wrong one. Subtracting 24 hours would ask for the
    // 28th and swap the results, giving 0 for the first case and 7 for the second.
    for (const Case& c : {Case{QDate(2026, 3, 29), 7}, Case{QDate(2026, 3, 28), 0}}) {
        SCOPED_TRACE(c.completeDay.toString(Qt::ISODate).toStdString());
        StreakWorld world(justAfterMidnight);
        // The stored flags are all open, so only the answer of the reader below can keep the run
        // alive.
        world.storeStreak(streakOn(londonAt(QDate(2026, 3, 29), 20), {}));
        QList<QDateTime> asked;
        StreakRepository streaks([&](QDateTime date) -> QCoro::Task<QMap<QString, bool>> {
            asked << date;
            co_return completion(date.date() == c.completeDay ? kAllFive : QStringList());
        });
        EXPECT_EQ(finish(streaks.getPrayerStreak()).currentStreak, c.expectedRun);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].date(), QDate(2026, 3, 29));
    }
}

TEST(StreakRead, TheOlderReleasesRecordIsCarriedOverOnce)
{
    struct Case {
        const char* what;
        QString legacy;
        PrayerStreak expected;
    };
    const QDateTime now = londonAt(kReadDay, 9, 30);
    // What the first older record should become: 1 and true count as done, while 0, 2 and the
    // missing Isha do not. It is dated today, so no roll follows.
    PrayerStreak mixed;
    mixed.currentStreak = 3;
    mixed.longestStreak = 8;
    mixed.lastPrayerDate = londonAt(kReadDay, 7);
    mixed.todayPrayers = flagList({"Fajr", "Asr"});
    PrayerStreak none = mixed;
    none.todayPrayers = flagList({});
    // The third older record is dated yesterday with all five done. After the carry-over it rolls
    // at once: the run goes from 3 to 4, the longest stays 8, the flags are cleared and the date
    // becomes now.
    PrayerStreak rolled = PrayerStreak::empty(now);
    rolled.currentStreak = 4;
    rolled.longestStreak = 8;
    rolled.lastPrayerDate = now;
    const Case cases[] = {
        {"1 and 0 flags, Isha missing",
         R"({"currentStreak":3,"longestStreak":8,"lastPrayerDate":"2026-03-06T07:00:00.000",)"
         R"("todayPrayers":{"Fajr":1,"Dhuhr":0,"Asr":true,"Maghrib":2},"streakHistory":[]})",
         mixed},
        {"no flags", R"({"currentStreak":3,"longestStreak":8,"lastPrayerDate":"2026-03-06T07:00:00.000","todayPrayers":null})",
         none},
        {"a complete yesterday rolls after the carry-over",
         R"({"currentStreak":3,"longestStreak":8,"lastPrayerDate":"2026-03-05T20:00:00.000",)"
         R"("todayPrayers":{"Fajr":true,"Dhuhr":true,"Asr":true,"Maghrib":true,"Isha":true}})",
         rolled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreakWorld world(now);
        world.prefs->setString(StreakRepository::legacyPreferenceKey, c.legacy);
        StreakRepository streaks;
        EXPECT_EQ(finish(streaks.getPrayerStreak()), c.expected);
        EXPECT_EQ(world.storedStreak(), c.expected);
        EXPECT_EQ(world.prefs->getString(StreakRepository::legacyPreferenceKey), c.legacy) << "never removed";

        // Once the box holds the record, the preference is not read again.
        world.prefs->setString(StreakRepository::legacyPreferenceKey, R"({"currentStreak":99})");
        // The value 99 would show up here if the preference were consulted again.
        EXPECT_EQ(finish(streaks.getPrayerStreak()).currentStreak, c.expected.currentStreak);
    }
}

// Covers text that is not JSON, JSON that is not an object, and a date that cannot be read. Each
// reads as an empty record that is not stored, so the older text is neither lost nor hidden behind
// an empty entry in the box.
TEST(StreakRead, AnUnreadableOlderRecordStaysAndReadsEmpty)
{
    for (const char* legacy : {"{not json", "[1, 2]", R"({"lastPrayerDate":"yesterday"})"}) {
        SCOPED_TRACE(legacy);
        StreakWorld world(londonAt(kReadDay, 9, 30));
        world.prefs->setString(StreakRepository::legacyPreferenceKey, legacy);
        StreakRepository streaks;
        for (int read = 0; read < 2; ++read)
            EXPECT_EQ(finish(streaks.getPrayerStreak()), PrayerStreak::empty(londonAt(kReadDay, 9, 30)));
        EXPECT_FALSE(world.storedStreak().has_value());
        EXPECT_EQ(world.prefs->getString(StreakRepository::legacyPreferenceKey), QString(legacy));
    }
}

// Two repository objects share one stored record, so the lock has to work across instances.
// Otherwise both reads could find yesterday's record and each roll it.
TEST(StreakRead, ReadsStartedTogetherRollOnceAcrossInstances)
{
    StreakWorld world(londonAt(kReadDay, 9, 30));
    world.storeStreak(streakOn(londonAt(kReadDay.addDays(-1), 21), kAllFive));
    // Keeps the first read suspended in the middle of its roll until the test completes it, which
    // makes the overlap certain and not a matter of timing.
    Completer<QMap<QString, bool>> heldHistory;
    QList<QDateTime> heldAsked;
    StreakRepository widgetEntry([&](QDateTime date) {
        heldAsked << date;
        return heldHistory.future();
    });
    // This reader answers at once, so if the second read does not finish, it is waiting for the
    // first and not for its own history.
    QList<QDateTime> homeAsked;
    StreakRepository home([&](QDateTime date) -> QCoro::Task<QMap<QString, bool>> {
        homeAsked << date;
        co_return completion({});
    });

    const auto first = startTask(widgetEntry.getPrayerStreak());
    const auto second = startTask(home.getPrayerStreak());
    todaytest::settle();
    EXPECT_FALSE(first.done());
    EXPECT_FALSE(second.done()) << "the second read waits for the first";
    ASSERT_EQ(heldAsked.size(), 1);
    EXPECT_EQ(heldAsked[0].date(), kReadDay.addDays(-1));

    // The history answers that nothing was done, yet the run still grows to 7, because the record
    // is dated yesterday and its own flags are complete.
    heldHistory.complete(completion({}));
    todaytest::settle();
    ASSERT_TRUE(first.done() && second.done());
    ASSERT_TRUE(first.value->has_value() && second.value->has_value());
    EXPECT_EQ(first.value->value().currentStreak, 7);
    EXPECT_EQ(second.value->value(), first.value->value());
    EXPECT_TRUE(homeAsked.isEmpty()) << "the second read found the record already rolled";
}

// A failed read must give up the lock on its way out. If it stayed held, the read at the end of
// this test, made through another instance, would never finish.
TEST(StreakRead, AFailingBoxReadReachesTheCallerAndReleasesTheLock)
{
    StreakWorld world(londonAt(kReadDay, 9, 30));
    world.streakBox().put(StreakRepository::recordKey, QStringLiteral("not a streak record"));
    StreakRepository streaks;
    // Started without finish so that the exception is kept and its type can be checked after the
    // task has ended.
    const auto failing = startTask(streaks.getPrayerStreak());
    todaytest::settle();
    ASSERT_TRUE(failing.done());
    EXPECT_THROW(std::rethrow_exception(*failing.error), BoxStoreError);

    // Puts a readable record in place of the text. It is dated today, so it comes back without a
    // roll and with Fajr still done.
    world.storeStreak(streakOn(londonAt(kReadDay, 7), {"Fajr"}));
    EXPECT_EQ(finish(StreakRepository().getPrayerStreak()).todayPrayers, flagList({"Fajr"}));
}

TEST(StreakRead, CompletionOfADate)
{
    StreakWorld world(londonAt(kReadDay, 15));
    // The record and today's history disagree on purpose, two prayers against five, so the answer
    // shows which of them was used.
    world.storeStreak(streakOn(londonAt(kReadDay, 7), {"Fajr", "Dhuhr"}));
    world.storeHistory(kReadDay, flagMap(kAllFive));
    QList<QDateTime> asked;
    StreakRepository streaks([&](QDateTime date) -> QCoro::Task<QMap<QString, bool>> {
        asked << date;
        co_return completion({"Isha"});
    });
    // Asked for 00:05 while the clock says 15:00. Today is recognised by its date, not by the time
    // of day.
    EXPECT_EQ(finish(streaks.getPrayerCompletionForDate(londonAt(kReadDay, 0, 5))), completion({"Fajr", "Dhuhr"}));
    EXPECT_TRUE(asked.isEmpty()) << "today comes from the record, not the history";
    EXPECT_EQ(finish(streaks.getPrayerCompletionForDate(londonAt(QDate(2026, 3, 2), 12))), completion({"Isha"}));
    // For another day the reader receives the date and time exactly as the caller gave them.
    EXPECT_EQ(asked, QList<QDateTime>{londonAt(QDate(2026, 3, 2), 12)});

    // The registry's instance reads the per-day history.
    world.storeHistory(QDate(2026, 3, 3), flagMap({"Asr"}));
    EXPECT_EQ(finish(sl.get<StreakRepository>()->getPrayerCompletionForDate(londonAt(QDate(2026, 3, 3), 18))),
              completion({"Asr"}));
}

// Three conditions must hold together: the user is female, cycle tracking is on, and today is a
// rest day. Each later row takes away one of them, and the freeze must then be off.
TEST(StreakRead, TodayIsFrozenOnlyForAFemaleUserTrackingCycles)
{
    struct Case {
        const char* gender;
        bool tracking;
        bool restToday;
        bool frozen;
    };
    const Case cases[] = {
        {"female", true, true, true},
        {"male", true, true, false},
        {"female", false, true, false},
        {"female", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gender) + (c.tracking ? " tracking" : "") + (c.restToday ? " rest today" : ""));
        StreakWorld world(londonAt(kReadDay, 23, 59));
        // Gender and tracking are written as separate preferences so that each can be wrong by
        // itself.
        world.prefs->setString("user_gender", c.gender);
        world.prefs->setBool("cycle_tracking_enabled", c.tracking);
        // With a rest today the period runs from today to two days ahead. Otherwise it covers the
        // three days before and ends yesterday, so a recent period alone must not freeze today.
        world.addRestDays(c.restToday ? kReadDay : kReadDay.addDays(-3), kReadDay.addDays(c.restToday ? 2 : -1));
        EXPECT_EQ(finish(StreakRepository().isStreakFrozenToday()), c.frozen);
    }
}
