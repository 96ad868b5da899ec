/*
 * Checks the two daily-content services against a local HTTP server, a preference file in a
 * temporary directory and a fake clock. The services turn the local date into a day number, with 1
 * January as 0, and that number picks the backend row, the fallback or the built-in text. A test
 * sets the clock and the server's answer, awaits the service, then looks at the returned content,
 * the requests received, the stored preferences and the breadcrumbs. The services reach their
 * surroundings through process-wide instances, so the fixture installs these before a test body
 * runs and takes them out after it.
 */
#include "data/services/crash_reporter.h"
#include "data/services/daily_content_service.h"
#include "data/services/supabase_daily_content_service.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"

#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QTimeZone kDailyLondon(QByteArrayLiteral("Europe/London"));
const QString kHadithsPath = QStringLiteral("/rest/v1/hadiths");

// The part after the last underscore is the field name in DailyContent:
// supabase_daily_content_cache_arabic holds "arabic". The fixture's cache helpers rely on this to
// go from key to field. The date of the cache has its own key, which is not in this list.
const QStringList kSupabaseCacheKeys = {
    QStringLiteral("supabase_daily_content_cache_category"),
    QStringLiteral("supabase_daily_content_cache_arabic"),
    QStringLiteral("supabase_daily_content_cache_english"),
    QStringLiteral("supabase_daily_content_cache_source"),
};

// Keeps logged breadcrumbs in order, so that tests can count and read them. Errors given to
// recordError are dropped, and its coroutine ends at once, so a caller awaiting it is not held up.
class DailyBreadcrumbs final : public CrashBackend {
public:
    void log(const QString& message) override { lines << message; }
    QCoro::Task<> recordError(QString, QString, QString, bool) override { co_return; }
    QStringList lines;
};

// The Arabic text is a QString so that callers can pass a null one for backend rows, which carry
// no Arabic. Qt compares a null and an empty QString as equal, so an expected map matches whether
// the cache gives back null or empty.
DailyContent dailyMap(const char* category, const QString& arabic, const char* english, const char* source)
{
    return {{QStringLiteral("category"), QString::fromUtf8(category)}, {QStringLiteral("arabic"), arabic},
        {QStringLiteral("english"), QString::fromUtf8(english)}, {QStringLiteral("source"), QString::fromUtf8(source)}};
}

// A preference file, the local backend, a clock in London (15 February 2026, day 45)
// and the crash breadcrumbs; all put back afterwards.
class DailyContentTest : public testing::Test {
protected:
    DailyContentTest()
        : clock(QDateTime(QDate(2026, 2, 15), QTime(10, 0), kDailyLondon), kDailyLondon)
        , prefs(std::make_unique<Preferences>(dir.file(QStringLiteral("preferences.sqlite"))))
        , crash(std::make_shared<DailyBreadcrumbs>())
    {
        // The global instance gets a plain pointer and the fixture keeps ownership, so it has to
        // be withdrawn before prefs is destroyed.
        Preferences::setInstanceForTesting(prefs.get());
        BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
        CrashReporter::setBackend(crash);
    }
    // The body of a destructor runs before the members go, so the globals let go of the crash
    // backend, the server and the preferences while these still exist.
    ~DailyContentTest() override
    {
        CrashReporter::setBackend(nullptr);
        BackendClient::reset();
        Preferences::setInstanceForTesting(nullptr);
    }

    // Sets the zone and the time together, because the services work from the local date: the same
    // instant can fall on different days in two zones.
    void setLocalNow(QDate date, QTime time, const QTimeZone& zone = kDailyLondon)
    {
        clock.setZone(zone);
        clock.setNow(QDateTime(date, time, zone));
    }
    void answerHadiths(const QByteArray& body, int status = 200)
    {
        // Old routes go first, so a test can change the answer halfway through. The log of
        // received requests stays, which lets request counts run on across several answers.
        server.clearRoutes();
        server.on("GET", kHadithsPath, HttpServerResponse::json(body, status));
    }
    // Reads the cache straight from the preferences, not through the service. A key that is not
    // stored leaves its field out of the map, so an incomplete cache never compares equal to full
    // content.
    DailyContent cachedSupabaseContent() const
    {
        DailyContent cached;
        for (const QString& key : kSupabaseCacheKeys)
            if (const auto value = prefs->getString(key))
                cached.insert(key.section(QLatin1Char('_'), -1), *value);
        return cached;
    }
    void storeSupabaseCache(const DailyContent& content, const QString& date)
    {
        // value() gives an empty string for a field the map lacks, so all four keys get written
        // whatever the content holds. A test that needs a gap has to remove a key afterwards.
        for (const QString& key : kSupabaseCacheKeys)
            prefs->setString(key, content.value(key.section(QLatin1Char('_'), -1)));
        prefs->setString(QStringLiteral("supabase_daily_content_date"), date);
    }

    // The order of these members matters: prefs opens a file inside dir, so dir must be built
    // before it and destroyed after it.
    FakeClock clock;
    TempDir dir;
    HttpServer server;
    std::unique_ptr<Preferences> prefs;
    std::shared_ptr<DailyBreadcrumbs> crash;
};

// What the service must make of kDailyRowJson: "text" becomes "english", and "arabic" stays empty
// because the row has no such column. Change the two together.
const DailyContent kDailyRow = dailyMap("Patience", QString(), "Be patient, for the end belongs to the mindful.", "Bukhari");
const QByteArray kDailyRowJson
    = R"([{"text":"Be patient, for the end belongs to the mindful.","source":"Bukhari","category":"Patience"}])";

// Fallback 0 and 1, as the service must give them on day numbers 0 mod 3 and 1 mod 3.
const DailyContent kTrustFallback = dailyMap("Trust in Allah",
    QStringLiteral("وَمَن يَتَوَكَّلْ عَلَى اللَّهِ فَهُوَ حَسْبُهُ"),
    "And whoever puts their trust in Allah, He is sufficient for them.", "Quran 65:3");
const DailyContent kCharacterFallback = dailyMap("Good Character",
    QStringLiteral("خَيْرُ النَّاسِ أَنْفَعُهُمْ لِلنَّاسِ"),
    "The best of people are those who are most beneficial to people.", "Hadith");

} // namespace

// Follows the cache over midnight: the first call fetches and stores, a later one on the same day
// reads the store, and one on the next day fetches again.
TEST_F(DailyContentTest, BackendRowAtTheDaysOffsetIsReadOnceAndKeptUntilTheDateChanges)
{
    answerHadiths(kDailyRowJson);
    EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), kDailyRow);

    ASSERT_EQ(server.requestCount(), 1);
    const HttpServerRequest request = server.lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, kHadithsPath);
    EXPECT_EQ(request.queryValue(QStringLiteral("select")), QStringLiteral("text,source,category"));
    // 15 February is 31 + 14 = 45 days after 1 January, and that number is the offset as long as
    // it is below 100.
    EXPECT_EQ(request.queryValue(QStringLiteral("offset")), QStringLiteral("45"));
    EXPECT_EQ(request.queryValue(QStringLiteral("limit")), QStringLiteral("1"));
    EXPECT_EQ(request.queryValue(QStringLiteral("order")), QStringLiteral("id.asc")) << "one row per offset, every time";
    EXPECT_EQ(cachedSupabaseContent(), kDailyRow);
    EXPECT_EQ(prefs->getString(QStringLiteral("supabase_daily_content_date")), QStringLiteral("2026-02-15"));

    // Later the same day the cache answers, even with the backend gone.
    answerHadiths(R"({"message":"down"})", 503);
    setLocalNow(QDate(2026, 2, 15), QTime(23, 59));
    EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), kDailyRow);
    // Still the one request from the first call. Had the service asked again, the 503 would also
    // have turned the result into the fallback.
    EXPECT_EQ(server.requestCount(), 1);

    // The first call after midnight asks again, for the next offset.
    answerHadiths(R"([{"text":"Next day","source":"Muslim","category":"Hope"}])");
    // Only two minutes after the last call, so it is the change of date that ends the cache, not
    // its age.
    setLocalNow(QDate(2026, 2, 16), QTime(0, 1));
    EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), dailyMap("Hope", QString(), "Next day", "Muslim"));
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("offset")), QStringLiteral("46"));
    EXPECT_EQ(prefs->getString(QStringLiteral("supabase_daily_content_date")), QStringLiteral("2026-02-16"));
    EXPECT_TRUE(crash->lines.isEmpty()) << crash->lines.join(QLatin1Char('\n')).toStdString();
}

// Null and absent values count alike: category and source get defaults, while a row without text
// is useless and gives the fallback. An empty string is a value and is kept. None of this is an
// error, so no breadcrumb is expected at the end.
TEST_F(DailyContentTest, RowsAreReadWithDefaultsAndWithoutTextFallBack)
{
    struct Case {
        const char* name;
        QByteArray body;
        DailyContent expected;
    };
    const Case cases[] = {
        {"no category or source", R"([{"text":"Smile."}])", dailyMap("Islamic Teaching", QString(), "Smile.", "Hadith")},
        {"null category and source", R"([{"text":"Smile.","category":null,"source":null}])",
            dailyMap("Islamic Teaching", QString(), "Smile.", "Hadith")},
        {"empty text is still text", R"([{"text":"","category":"C","source":"S"}])", dailyMap("C", QString(), "", "S")},
        {"no row: the table is shorter than the offset", "[]", kTrustFallback},
        {"a row without text", R"([{"category":"C","source":"S"}])", kTrustFallback},
        {"a row with null text", R"([{"text":null,"category":"C","source":"S"}])", kTrustFallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands still, so without this the content cached by the first case would
        // answer the others too.
        prefs->clear();
        answerHadiths(c.body);
        EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), c.expected);
        // Whatever came back is the content of the day, fallback included.
        EXPECT_EQ(cachedSupabaseContent(), c.expected);
        EXPECT_EQ(prefs->getString(QStringLiteral("supabase_daily_content_date")), QStringLiteral("2026-02-15"));
    }
    EXPECT_TRUE(crash->lines.isEmpty()) << crash->lines.join(QLatin1Char('\n')).toStdString();
}

// A failed request and a row of the wrong shape are treated alike: the caller still gets content
// and no exception. Day 45 gives 45 mod 3 = 0, hence the first fallback. A number is not turned
// into text, so 42 fails where null would count as absent.
TEST_F(DailyContentTest, BackendFailuresGiveTheFallbackOfTheDayCachedWithABreadcrumb)
{
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        const char* errorPart; // in the breadcrumb after the prefix
    };
    const Case cases[] = {
        {"server error", R"({"code":"XX000","message":"database is down"})", 500, "database is down"},
        {"text is not text", R"([{"text":42,"category":"C","source":"S"}])", 200, "text"},
        {"category is not text", R"([{"text":"T","category":["C"],"source":"S"}])", 200, "category"},
        {"source is not text", R"([{"text":"T","category":"C","source":7}])", 200, "source"},
        {"a row that is not an object", R"(["T"])", 200, "object"},
        {"a body that is not JSON", "<html>", 200, "JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->clear();
        // Emptied for each case, so that the count of one below belongs to this case alone.
        crash->lines.clear();
        answerHadiths(c.body, c.status);
        EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), kTrustFallback);
        EXPECT_EQ(cachedSupabaseContent(), kTrustFallback);
        ASSERT_EQ(crash->lines.size(), 1);
        EXPECT_TRUE(crash->lines[0].startsWith(QStringLiteral("Error fetching from Supabase: "))) << crash->lines[0].toStdString();
        EXPECT_TRUE(crash->lines[0].contains(QString::fromLatin1(c.errorPart))) << crash->lines[0].toStdString();
    }

    // A backend that was never set up fails the same way.
    prefs->clear();
    // The fixture's destructor calls reset() once more, so a second reset in a row has to be
    // harmless.
    BackendClient::reset();
    EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), kTrustFallback);
    EXPECT_EQ(cachedSupabaseContent(), kTrustFallback);
}

// The cache counts only as a whole and only for today. One absent key is enough to refuse it, even
// when the date is right.
TEST_F(DailyContentTest, AnIncompleteOrOldCacheIsNotUsed)
{
    const DailyContent stale = dailyMap("Old", QString(), "Old text", "Old source");
    answerHadiths(kDailyRowJson);
    for (const QString& missing : kSupabaseCacheKeys) {
        SCOPED_TRACE(missing.toStdString());
        prefs->clear();
        storeSupabaseCache(stale, QStringLiteral("2026-02-15"));
        prefs->remove(missing);
        // Forgets the requests but keeps the route, so the answer set before the loop serves each
        // round and the count starts from zero.
        server.clearRequests();
        EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), kDailyRow);
        EXPECT_EQ(server.requestCount(), 1);
        // The fetch replaces the three texts that were left as well, so old and new content never
        // mix.
        EXPECT_EQ(cachedSupabaseContent(), kDailyRow);
    }

    prefs->clear();
    storeSupabaseCache(stale, QStringLiteral("2026-02-14"));
    server.clearRequests();
    EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), kDailyRow);
    EXPECT_EQ(server.requestCount(), 1);

    // A complete cache of today is used as it stands, empty texts included.
    const DailyContent complete = dailyMap("Kept", QString(), "", "Kept source");
    // No clear() is needed here, since this overwrites the four texts and the date. Empty strings
    // are present keys, so the cache is complete.
    storeSupabaseCache(complete, QStringLiteral("2026-02-15"));
    server.clearRequests();
    EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), complete);
    EXPECT_EQ(server.requestCount(), 0);
}

// The fetch succeeds here and storing the row fails. The caller then gets the fallback, not the
// fetched row.
TEST_F(DailyContentTest, AFailedCacheWriteGivesAnUncachedFallbackAndTheNextCallAsksAgain)
{
    // Gives the file one known key, so the check of keys() below can show that the failed write
    // left nothing behind, not even part of the cache.
    prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
    Preferences readOnly(prefs->filePath(), true);
    Preferences::setInstanceForTesting(&readOnly);
    answerHadiths(kDailyRowJson);

    EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), kTrustFallback);
    ASSERT_EQ(crash->lines.size(), 1);
    // This prefix is not the one used for a failed fetch, so the two kinds of failure can be told
    // apart in the breadcrumbs.
    EXPECT_TRUE(crash->lines[0].startsWith(QStringLiteral("Error fetching daily content from Supabase: ")))
        << crash->lines[0].toStdString();
    EXPECT_EQ(prefs->keys(), QStringList {QStringLiteral("user_city")});

    EXPECT_EQ(awaitTask(SupabaseDailyContentService::getDailyContent()), kTrustFallback);
    // One request per call: with nothing stored, the second call could not be answered from a
    // cache.
    EXPECT_EQ(server.requestCount(), 2);
}

// The built-in service keeps one ready-made string, not a map: category, quoted text and source on
// three lines. Midnight on 1 January is the very start of day 0 and must already give the first
// entry.
TEST_F(DailyContentTest, BuiltInTextIsFormattedAndKeptForTheDay)
{
    setLocalNow(QDate(2026, 1, 1), QTime(0, 0));
    const QString expected = QStringLiteral(
        "Trust in Allah\n\"And whoever puts their trust in Allah, He is sufficient for them.\"\nQuran 65:3");
    EXPECT_EQ(awaitTask(DailyContentService::getDailyContent()), expected);
    EXPECT_EQ(prefs->getString(QStringLiteral("daily_hadith_cache")), expected);
    EXPECT_EQ(prefs->getString(QStringLiteral("daily_content_date")), QStringLiteral("2026-01-01"));

    struct Case {
        const char* name;
        const char* storedDate;
        const char* storedText;
        QString expected;
    };
    // 2 January is day 1, so this is the second entry of the built-in table. It is expected
    // whenever the stored text can't be used.
    const QString day1 = QStringLiteral(
        "Divine Mercy\n\"Allah does not burden a soul beyond what it can bear.\"\nQuran 2:286");
    const Case cases[] = {
        {"today's cache", "2026-01-02", "Cached text", QStringLiteral("Cached text")},
        {"an empty cache counts as none", "2026-01-02", "", day1},
        {"yesterday's cache", "2026-01-01", "Cached text", day1},
    };
    setLocalNow(QDate(2026, 1, 2), QTime(8, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes both keys, so nothing is left over from the case before. An empty
        // stored text is refused here, unlike in the Supabase cache, where empty texts are valid.
        prefs->setString(QStringLiteral("daily_content_date"), QString::fromLatin1(c.storedDate));
        prefs->setString(QStringLiteral("daily_hadith_cache"), QString::fromLatin1(c.storedText));
        EXPECT_EQ(awaitTask(DailyContentService::getDailyContent()), c.expected);
        EXPECT_EQ(prefs->getString(QStringLiteral("daily_hadith_cache")), c.expected);
        EXPECT_EQ(prefs->getString(QStringLiteral("daily_content_date")), QStringLiteral("2026-01-02"));
    }
}

// One day number is reduced three ways: mod 100 for the backend row, mod 3 for the fallback and
// mod 15 for the built-in text. Day 365 gives 65, 2 and 5; day 100 wraps the offset to 0 while the
// other two give 1 and 10.
TEST_F(DailyContentTest, EachPickerCyclesThroughItsTableByDayNumber)
{
    struct Case {
        QDate date;
        const char* offset;           // backend row
        const char* fallbackCategory; // of three
        const char* builtInCategory;  // of fifteen
    };
    const Case cases[] = {
        {QDate(2026, 1, 1), "0", "Trust in Allah", "Trust in Allah"},          // day 0
        {QDate(2026, 1, 16), "15", "Trust in Allah", "Trust in Allah"},        // day 15
        {QDate(2026, 2, 16), "46", "Good Character", "Divine Mercy"},          // day 46
        {QDate(2026, 2, 17), "47", "Divine Mercy", "Fear of Allah"},           // day 47
        {QDate(2026, 4, 11), "0", "Good Character", "Comprehensive Dua"},      // day 100
        {QDate(2026, 1, 15), "14", "Divine Mercy", "Recognition of Allah"},    // day 14
        {QDate(2024, 12, 31), "65", "Divine Mercy", "Good Character"},        // day 365 of a leap year
    };
    // An empty table will do, because only the offset in the request matters here.
    answerHadiths("[]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        setLocalNow(c.date, QTime(12, 0));
        // The pickers and the fetch are called directly, past the caches, so each date is worked
        // out afresh.
        EXPECT_EQ(SupabaseDailyContentService::_getFallbackContent().value(QStringLiteral("category")),
            QString::fromUtf8(c.fallbackCategory));
        EXPECT_EQ(DailyContentService::_getDailyContent().section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(c.builtInCategory));
        awaitTask(SupabaseDailyContentService::_fetchFromSupabase());
        EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("offset")), QString::fromLatin1(c.offset));
    }
}

// The day number must come from calendar dates, not from elapsed hours. At 00:30 on 1 July in
// London only 180 days and 23.5 hours have passed since New Year, because an hour was lost in
// spring; cutting that to whole days gives offset 80 instead of 81. Santiago tests the reverse
// with an hour that occurs twice, and also a date that has no 00:00.
TEST_F(DailyContentTest, TheDayNumberFollowsTheCalendarDateAcrossDaylightSaving)
{
    const QTimeZone santiago(QByteArrayLiteral("America/Santiago"));
    struct Case {
        const char* name;
        QTimeZone zone;
        QDate date;
        QTime time;
        const char* offset;
    };
    const Case cases[] = {
        {"London in summer, first hour after midnight", kDailyLondon, QDate(2026, 7, 1), QTime(0, 30), "81"},
        {"London in summer, last hour", kDailyLondon, QDate(2026, 7, 1), QTime(23, 30), "81"},
        {"London, the day the clocks go forward", kDailyLondon, QDate(2026, 3, 29), QTime(23, 30), "87"},
        {"Santiago, the repeated hour before midnight", santiago, QDate(2026, 4, 4), QTime(23, 30), "93"},
        {"Santiago, the day that starts at one", santiago, QDate(2026, 9, 6), QTime(1, 30), "48"},
        {"Santiago, the last hour of that day", santiago, QDate(2026, 9, 6), QTime(23, 30), "48"},
    };
    answerHadiths("[]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLocalNow(c.date, c.time, c.zone);
        awaitTask(SupabaseDailyContentService::_fetchFromSupabase());
        EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("offset")), QString::fromLatin1(c.offset));
    }

    // Day 181: the same built-in text from just after midnight to noon.
    setLocalNow(QDate(2026, 7, 1), QTime(0, 30));
    // This call stores the text for the day. The check after the clock moves on asks the picker
    // directly, so it tests the day number at 12:30 and not the cache. 181 mod 15 = 1 selects the
    // second entry.
    const QString first = awaitTask(DailyContentService::getDailyContent());
    EXPECT_TRUE(first.startsWith(QStringLiteral("Divine Mercy\n"))) << first.toStdString();
    clock.advanceSeconds(12 * 3600);
    EXPECT_TRUE(DailyContentService::_getDailyContent().startsWith(QStringLiteral("Divine Mercy\n")));
}
