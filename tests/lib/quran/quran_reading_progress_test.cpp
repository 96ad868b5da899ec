/*
 * Checks how Quran reading progress, stopping points and verse notes are decoded from JSON and
 * kept in the preferences. The plain tests work on the record types alone, while the QuranStorage
 * tests put raw values under the preference keys and read them back through
 * QuranReadingLocalStorage, so old, damaged and mistyped data takes the same path as data the
 * storage wrote itself. A damaged record has to leave the preferences, land unchanged in a file
 * and raise one notice, which the fixture collects through the static DamagedStores receiver. A
 * save after the damage must then work as usual.
 */
#include "data/repositories/quran_reading_local_storage.h"
#include "domain/models/quran_reading_progress.h"
#include "utils/day_key.h"
#include "lib/notifications/notify_test_support.h"
#include "lib/today/today_test_support.h"
#include "platform/paths/damaged_stores.h"

#include <QFile>
#include <functional>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;
using todaytest::finish;

// The goal flag is stored with the day, so one ayah is enough here although the default goal is
// 10.
QuranReadingDay reachedDay() { return {{QStringLiteral("1:1")}, 60, true}; }

// Leaves the goal and the position at their defaults, so the result differs from an empty progress
// in its days alone.
QuranReadingProgress withReachedDays(std::initializer_list<QDate> dates)
{
    QuranReadingProgress progress;
    for (QDate date : dates)
        progress.days.insert(dayKey(date), reachedDay());
    return progress;
}

class QuranStorage : public ::testing::Test {
protected:
    QuranStorage()
    {
        DamagedStores::resetForTesting();
        // The receiver holds a pointer to this fixture and must not stay installed once the
        // fixture is gone.
        DamagedStores::setReceiver([this](const QList<DamagedStore>& batch) { notices << batch; });
    }
    // A destructor's body runs before the members are destroyed, so the reset comes while notices
    // still exists.
    ~QuranStorage() override { DamagedStores::resetForTesting(); }

    // Members are built in this order and destroyed in reverse, so the storage lives wholly within
    // the scoped preferences.
    ScopedPreferences prefs;
    QuranReadingLocalStorage storage;
    QList<DamagedStore> notices;
};

}  // namespace

// Both limits are met from each side: 114:6 and 1:286 pass, 115:1 and 1:287 fail. The ayah limit
// is 286 whatever the surah, so a valid key need not name an ayah that exists: surah 1 has seven.
// The other cases pin the exact text, with no leading zero, blank, other separator or third part.
TEST(QuranVerseKey, AcceptsOnlySurahColonAyahInRange)
{
    const std::pair<const char*, bool> cases[] = {
        {"2:255", true},  {"114:6", true}, {"1:286", true},  {"0:1", false},    {"115:1", false},
        {"1:287", false}, {"02:5", false}, {"2-255", false}, {"2:255 ", false}, {" 2:255", false},
        {"2:", false},    {"", false},     {"2:2:2", false}, {"1000:1", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isQuranVerseKey(QString::fromLatin1(text)), expected) << text;
}

TEST(QuranReadingRecords, DecodingClampsNumbersAndRefusesMissingMembers)
{
    // Numbers out of range move to the nearest limit instead of failing: chapter 120 becomes 114,
    // ayah 0 becomes 1 and page 700 becomes 604.
    const QuranReadingPosition clamped = QuranReadingPosition::fromJson(
        Json::parse(R"({"chapter": 120, "ayah": 0, "page": 700, "surahName": "An-Nas"})"));
    EXPECT_EQ(clamped, (QuranReadingPosition{114, 1, 604, QStringLiteral("An-Nas")}));
    EXPECT_EQ(clamped.verseKey(), QStringLiteral("114:1"));

    // 0 rises to 1 and 250 falls to 100. A goal that is missing or null counts as 10, but one of
    // the wrong type, such as the text in the list below, throws.
    const std::pair<const char*, int> goals[] = {{R"({"dailyGoal": 0})", 1}, {R"({"dailyGoal": 250})", 100},
                                                 {R"({})", 10}, {R"({"dailyGoal": null})", 10}};
    for (const auto& [text, goal] : goals)
        EXPECT_EQ(QuranReadingProgress::fromJson(Json::parse(text)).dailyGoal, goal) << text;

    // One bad member anywhere is enough to refuse the whole progress, so a caller gets no
    // half-decoded record. Note that a position may be absent altogether, but once present it
    // needs its surahName too.
    const char* broken[] = {
        R"({"position": {"chapter": 2, "ayah": 5, "page": 3}})",
        R"({"position": {"chapter": "2", "ayah": 5, "page": 3, "surahName": ""}})",
        R"({"position": 4})",
        R"({"dailyGoal": "ten"})",
        R"({"days": {"2026-03-01": {"ayahs": [1]}}})",
        R"({"days": {"2026-03-01": {"goalReached": "yes"}}})",
    };
    for (const char* text : broken)
        EXPECT_THROW(QuranReadingProgress::fromJson(Json::parse(text)), QuranRecordDecodeError) << text;
}

TEST(QuranReadingRecords, JsonRoundTripKeepsOrderAndWritesNullPosition)
{
    QuranReadingProgress progress;
    progress.days.insert(QStringLiteral("2026-03-01"), {{QStringLiteral("2:1"), QStringLiteral("1:1")}, 30, false});
    // The dump can be compared as one text because ordered_json keeps members in the order they
    // were added. The ayahs stay in reading order, 2:1 before 1:1, and an absent position is
    // written as null rather than left out.
    EXPECT_EQ(progress.toJson().dump(),
              R"({"dailyGoal":10,"position":null,"days":{"2026-03-01":{"ayahs":["2:1","1:1"],"seconds":30,"goalReached":false}}})");
    progress.position = QuranReadingPosition{2, 255, 42, QStringLiteral("Al-Baqarah")};
    EXPECT_EQ(QuranReadingProgress::fromJson(progress.toJson()), progress);
    // Duplicates collapse with the first occurrence kept in place.
    const QuranReadingDay day = QuranReadingDay::fromJson(Json::parse(R"({"ayahs": ["3:1", "1:1", "3:1"]})"));
    // This day has neither seconds nor goalReached, so it also shows that both may be missing.
    EXPECT_EQ(day.ayahs, (QStringList{QStringLiteral("3:1"), QStringLiteral("1:1")}));
}

TEST(QuranReadingRecords, StreakCountsCalendarDays)
{
    const QTimeZone london("Europe/London");
    const QDate today(2026, 3, 30);  // the day after the clocks went forward
    // At 00:30 in summer time the UTC date is still 29 March. The day before had 23 hours, so
    // going back 24 hours would land on 23:30 on 28 March and skip the 29th. Counting by UTC dates
    // or by hours would therefore fail here.
    const QDateTime now(today, QTime(0, 30), london);
    struct Case {
        const char* what;
        QuranReadingProgress progress;
        QDateTime now;
        int streak;
    };
    // The count stops at the first gap: today, one and two days ago make 3, and the day four back
    // is not reached. An unfinished today does not break the streak, which then starts from
    // yesterday; with yesterday missing as well it is 0.
    const Case cases[] = {
        {"today and two days before", withReachedDays({today, today.addDays(-1), today.addDays(-2), today.addDays(-4)}), now, 3},
        {"today unfinished", withReachedDays({today.addDays(-1), today.addDays(-2)}), now, 2},
        {"neither today nor yesterday", withReachedDays({today.addDays(-2), today.addDays(-3)}), now, 0},
        {"over the year end", withReachedDays({QDate(2027, 1, 1), QDate(2026, 12, 31), QDate(2026, 12, 30)}),
         QDateTime(QDate(2027, 1, 1), QTime(23, 59), london), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.progress.streak(c.now), c.streak) << c.what;
    // Asking for a day that has no entry gives a default day rather than an error.
    EXPECT_EQ(QuranReadingProgress().day(today), QuranReadingDay());
}

TEST_F(QuranStorage, LegacyChapterMigratesAsAPositionWithoutRewritingAnything)
{
    prefs->setInt(QStringLiteral("last_read_chapter"), 5);
    // With no progress record stored, read() builds one from the old key: chapter 5 becomes ayah 1
    // on page 1, with an empty surah name.
    const QuranReadingProgress progress = QuranReadingProgress::fromJson(*finish(storage.read()));
    EXPECT_EQ(progress.dailyGoal, 10);
    EXPECT_TRUE(progress.days.isEmpty());
    EXPECT_EQ(progress.position, (QuranReadingPosition{5, 1, 1, QString()}));
    // Reading must leave both keys as they were. The second half of the test depends on that,
    // since a stored record would hide the changed old keys.
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("quran_reading_progress_v1")));
    EXPECT_EQ(prefs->getInt(QStringLiteral("last_read_chapter")), 5);

    // A chapter of 0 comes out as 1, while the page and the surah name are taken from their own
    // old keys.
    prefs->setInt(QStringLiteral("last_read_chapter"), 0);
    prefs->setInt(QStringLiteral("mushaf_last_page"), 12);
    prefs->setString(QStringLiteral("last_read_surah"), QStringLiteral("Al-Fatihah"));
    EXPECT_EQ(QuranReadingProgress::fromJson(*finish(storage.read())).position,
              (QuranReadingPosition{1, 1, 12, QStringLiteral("Al-Fatihah")}));
}

TEST_F(QuranStorage, UnreadableProgressIsKeptAsideOnceAndStartsEmpty)
{
    // The first text is no JSON, the second is no object, and the third is an object whose
    // position lacks members. So read() has to check the record's shape as well as its syntax.
    for (const char* text : {"{not json", "[1, 2]", R"({"position": {"chapter": 1}})"}) {
        notices.clear();
        prefs->setString(QStringLiteral("quran_reading_progress_v1"), QString::fromLatin1(text));
        EXPECT_EQ(finish(storage.read()), std::nullopt) << text;
        ASSERT_EQ(notices.size(), 1) << text;
        EXPECT_EQ(notices[0].what, QStringLiteral("Your Quran reading progress"));
        EXPECT_TRUE(notices[0].singleValue);
        QFile kept(notices[0].keptAt);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << notices[0].keptAt.toStdString();
        // The file holds the stored text byte for byte, even where it could not be parsed.
        EXPECT_EQ(kept.readAll(), QByteArray(text));
        // Set aside once: the next read finds nothing and tells nothing.
        EXPECT_EQ(finish(storage.read()), std::nullopt);
        EXPECT_EQ(notices.size(), 1);
    }
    finish(storage.write(QuranReadingProgress().toJson()));
    EXPECT_EQ(QuranReadingProgress::fromJson(*finish(storage.read())), QuranReadingProgress());
}

TEST_F(QuranStorage, UnreadableStopsAreKeptAsideOnceAndStartEmpty)
{
    const QString stopsKey = QStringLiteral("quran_stops_v1");
    // Two of these texts break off early; the other three are valid JSON but not objects.
    for (const char* text : {"{", R"({"2024-03-01": "2:255")", "[]", R"("2024-03-01")", "5"}) {
        notices.clear();
        prefs->setString(stopsKey, QString::fromLatin1(text));
        // Damaged stops read as an empty map, just as absent ones do, so the notice is the one
        // sign that something was set aside.
        EXPECT_TRUE(finish(storage.readStops()).isEmpty()) << text;
        ASSERT_EQ(notices.size(), 1) << text;
        EXPECT_EQ(notices[0].what, QStringLiteral("Your record of Quran stopping points"));
        EXPECT_TRUE(notices[0].singleValue);
        QFile kept(notices[0].keptAt);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << notices[0].keptAt.toStdString();
        EXPECT_EQ(kept.readAll(), QByteArray(text));
        EXPECT_EQ(prefs->getString(stopsKey), std::nullopt) << text;
        // Set aside once: the next read finds nothing and tells nothing.
        EXPECT_TRUE(finish(storage.readStops()).isEmpty());
        EXPECT_EQ(notices.size(), 1);
    }
    const QMap<QString, QString> stops{{QStringLiteral("2024-03-01"), QStringLiteral("2:255")}};
    finish(storage.writeStops(stops));
    EXPECT_EQ(finish(storage.readStops()), stops);
    // The one notice is from the last pass of the loop; saving and reading good stops adds none.
    EXPECT_EQ(notices.size(), 1);
}

// A record stored as another type, or as text of the wrong kind, reads as none
// but is never overwritten unread: it is kept in a file and the user told once.
TEST_F(QuranStorage, RecordsOfTheWrongTypeAreKeptAsideOnce)
{
    // One way in which a record's key can hold something other than its JSON object: store puts
    // the value there, and kept is the exact content expected in the file.
    struct Stored {
        const char* name;
        std::function<void(Preferences&, const QString&)> store;
        QByteArray kept;
    };
    // The returned function keeps the pointer by value, which is sound for string literals because
    // they live as long as the program.
    auto text = [](const char* value) {
        return [value](Preferences& p, const QString& key) { p.setString(key, QString::fromLatin1(value)); };
    };
    // A list is kept with one entry per line, the other types as their plain text. The last three
    // are stored as text and are valid JSON, yet none is an object.
    const Stored forms[] = {
        {"whole number", [](Preferences& p, const QString& key) { p.setInt(key, 42); }, "42"},
        {"decimal number", [](Preferences& p, const QString& key) { p.setDouble(key, 2.5); }, "2.5"},
        {"yes or no", [](Preferences& p, const QString& key) { p.setBool(key, true); }, "true"},
        {"list", [](Preferences& p, const QString& key) { p.setStringList(key, {QStringLiteral("2:255"), QStringLiteral("1:1")}); },
         "2:255\n1:1"},
        {"number as text", text("7"), "7"},
        {"string as text", text(R"("2:255")"), R"("2:255")"},
        {"list as text", text(R"(["2024-03-01", "2:255"])"), R"(["2024-03-01", "2:255"])"},
    };
    // Lets both records go through the same steps: readsEmpty hides that missing progress reads as
    // nullopt and missing stops as an empty map.
    struct Record {
        const char* key;
        const char* what;
        std::function<bool()> readsEmpty;
        std::function<void()> save;
    };
    const Record records[] = {
        {"quran_reading_progress_v1", "Your Quran reading progress", [&] { return !finish(storage.read()).has_value(); },
         [&] { finish(storage.write(QuranReadingProgress().toJson())); }},
        {"quran_stops_v1", "Your record of Quran stopping points", [&] { return finish(storage.readStops()).isEmpty(); },
         [&] { finish(storage.writeStops({{QStringLiteral("2024-03-01"), QStringLiteral("2:255")}})); }},
    };
    for (const Record& record : records) {
        const QString key = QString::fromLatin1(record.key);
        for (const Stored& form : forms) {
            const std::string label = std::string(record.key) + " as " + form.name;
            notices.clear();
            // Removes what the previous pass saved, so each form starts from an absent key.
            prefs->remove(key);
            form.store(*prefs, key);
            EXPECT_TRUE(record.readsEmpty()) << label;
            ASSERT_EQ(notices.size(), 1) << label;
            EXPECT_EQ(notices[0].what, QString::fromLatin1(record.what)) << label;
            QFile kept(notices[0].keptAt);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << label;
            EXPECT_EQ(kept.readAll(), form.kept) << label;
            EXPECT_FALSE(prefs->containsKey(key)) << label;
            // Told once; the next save stores a fresh record.
            EXPECT_TRUE(record.readsEmpty()) << label;
            record.save();
            EXPECT_FALSE(record.readsEmpty()) << label;
            EXPECT_EQ(notices.size(), 1) << label;
        }
    }
    // An object of the wrong shape, for the progress (the stops keep their readable entries).
    notices.clear();
    prefs->setString(QString::fromLatin1(QuranReadingLocalStorage::progressKey), QStringLiteral(R"({"days": [1, 2]})"));
    EXPECT_FALSE(finish(storage.read()).has_value());
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(QuranStorage, StopsKeepOnlyRealDaysWithVerseKeys)
{
    // One entry of five survives: 30 February is no date, 2024-3-1 is not padded, 2:300 is beyond
    // ayah 286, and 5 is not text.
    prefs->setString(QStringLiteral("quran_stops_v1"),
                     QStringLiteral(R"({"2024-03-01": "2:255", "2024-02-30": "2:255", "2024-3-1": "1:1",)"
                                    R"( "2024-03-02": "2:300", "2024-03-03": 5})"));
    const QMap<QString, QString> expected{{QStringLiteral("2024-03-01"), QStringLiteral("2:255")}};
    EXPECT_EQ(finish(storage.readStops()), expected);
    finish(storage.writeStops(expected));
    EXPECT_EQ(prefs->getString(QStringLiteral("quran_stops_v1")), QStringLiteral(R"({"2024-03-01":"2:255"})"));
    EXPECT_TRUE(notices.isEmpty()) << "a readable record with odd entries is no damage";
}

TEST_F(QuranStorage, NotesAreTrimmedPerSurahAndKeysMustBeVerseKeys)
{
    // Each note has a key of its own, made of quran_note_ and the verse key. The blank 2:6 is left
    // out when read, and 22:5 would slip in if surah 2 were matched by a prefix without its colon.
    prefs->setString(QStringLiteral("quran_note_2:5"), QStringLiteral("  patience  "));
    prefs->setString(QStringLiteral("quran_note_2:6"), QStringLiteral("   "));
    prefs->setString(QStringLiteral("quran_note_22:5"), QStringLiteral("other surah"));
    finish(storage.writeNote(QStringLiteral("2:255"), QStringLiteral(" the throne ")));
    const QMap<QString, QString> expected{{QStringLiteral("2:255"), QStringLiteral("the throne")},
                                          {QStringLiteral("2:5"), QStringLiteral("patience")}};
    EXPECT_EQ(finish(storage.readNotesForChapter(2)), expected);

    // A bad key and a blank text are refused alike, so blank text is no way to delete a note;
    // deleteNote is.
    const std::pair<const char*, const char*> refused[] = {{"2:300", "x"}, {"../x", "x"}, {"2:255", "   "}};
    for (const auto& [verse, text] : refused)
        EXPECT_THROW(finish(storage.writeNote(QString::fromLatin1(verse), QString::fromLatin1(text))), std::invalid_argument) << verse;
    EXPECT_THROW(finish(storage.deleteNote(QStringLiteral("quran_x"))), std::invalid_argument);
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("quran_note_2:300")));

    finish(storage.deleteNote(QStringLiteral("2:255")));
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("quran_note_2:255")));
    // No chosen reciter reads as nullopt, not as id 0.
    EXPECT_EQ(finish(storage.readSelectedReciterId()), std::nullopt);
    finish(storage.writeSelectedReciterId(7));
    EXPECT_EQ(finish(storage.readSelectedReciterId()), 7);
}
