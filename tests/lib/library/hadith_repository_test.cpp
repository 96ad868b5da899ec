// The online hadith library against a stand-in table on 127.0.0.1: paging,
// its order, the fallback request and what is shown when only part arrived.
#include "data/repositories/hadith_repository.h"

#include "platform/backend/await_task.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "support/backend_rows.h"
#include "support/http_server.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using nlohmann::json;

const QString kPath = QStringLiteral("/rest/v1/hadiths_detailed");

// `count` hadith of one collection; every fifth shares its number with the one
// before it and ids run backwards, so only an order with the id can page them.
json hadithRows(int count, const char* collection = "sahih bukhari", const char* chapter = "Faith")
{
    json rows = json::array();
    // For i = 4 and i = 5 the number is 4 in both cases (4 - 0 and 5 - 1), with ids 99996 and
    // 99995. Sorted by number and then id, the later row comes first.
    for (int i = 0; i < count; ++i)
        rows.push_back({ { "id", 100'000 - i }, { "collection", collection }, { "chapter_english", chapter },
            { "hadith_number", i - i / 5 }, { "english_text", "text " + std::to_string(i) },
            { "arabic_text", nullptr }, { "book_number", 1 } });
    return rows;
}

class HadithRepositoryTest : public testing::Test {
protected:
    void SetUp() override { BackendClient::initialize(server.url(), QStringLiteral("anon-key")); }
    void TearDown() override { BackendClient::reset(); }

    // The repository is given a function that finds the client, so it follows a client that is
    // reset or set up again between calls.
    HadithRepository repository()
    {
        return HadithRepository([]() -> BackendClient& { return BackendClient::instance(); });
    }
    // The predicate receives the number of the request, counted from 1, and returns true to make
    // that request fail. Every call installs a new handler, so the count starts again for each
    // case.
    void serve(json rows, std::function<bool(int)> fails = {})
    {
        server.on("GET", kPath, backendRowsHandler(std::move(rows), std::move(fails)));
    }
    // Lists one query value for each request in the order received, so the result also shows how
    // many requests were made.
    QStringList requested(const QString& key) const
    {
        QStringList values;
        for (const HttpServerRequest& request : server.requests())
            values << request.queryValue(key);
        return values;
    }

    HttpServer server;
};

TEST_F(HadithRepositoryTest, PagesUntilAShortPageInNumberThenIdOrder)
{
    struct Case {
        int rows;
        QStringList offsets;
    };
    // A page with fewer than 1000 rows ends the reading. 999 rows need one request, but exactly
    // 1000 need a second, empty one, because a full page cannot show that it was the last. 2500
    // rows take three, the last bringing 500.
    for (const Case& c : { Case { 999, { "0" } }, Case { 1000, { "0", "1000" } }, Case { 2500, { "0", "1000", "2000" } },
             Case { 0, { "0" } } }) {
        SCOPED_TRACE(c.rows);
        server.clearRoutes();
        server.clearRequests();
        serve(hadithRows(c.rows));
        const HadithLoad load = awaitTask(repository().fetchHadiths(QStringLiteral("sahih bukhari"), {}));
        EXPECT_EQ(load.hadiths.size(), c.rows);
        EXPECT_FALSE(load.partial);
        EXPECT_EQ(requested(QStringLiteral("offset")), c.offsets);
        for (const HttpServerRequest& request : server.requests()) {
            EXPECT_EQ(request.queryValue(QStringLiteral("order")), QStringLiteral("hadith_number.asc,id.asc"));
            EXPECT_EQ(request.queryValue(QStringLiteral("limit")), QStringLiteral("1000"));
            EXPECT_EQ(request.queryValue(QStringLiteral("collection")), QStringLiteral("eq.sahih bukhari"));
            EXPECT_TRUE(request.queryValue(QStringLiteral("chapter_english")).isNull());
        }
        // The row count alone would not notice one row sent twice while another was lost. Distinct
        // ids do, and hadith without an id would all fall together on 0 and shrink the set.
        std::set<qint64> ids;
        for (const Hadith& hadith : load.hadiths)
            ids.insert(hadith.id.value_or(0));
        EXPECT_EQ(static_cast<int>(ids.size()), c.rows) << "a row repeated or went missing between pages";
    }
}

// The two batches use the same ids, so only the chapter tells their rows apart. The filter must be
// part of the request and leave 2 of the 5 rows.
TEST_F(HadithRepositoryTest, AChapterIsAnExtraEqualityFilter)
{
    json rows = hadithRows(3, "sahih bukhari", "Faith");
    for (const json& row : hadithRows(2, "sahih bukhari", "Revelation"))
        rows.push_back(row);
    serve(rows);
    const HadithLoad load
        = awaitTask(repository().fetchHadiths(QStringLiteral("sahih bukhari"), QStringLiteral("Revelation")));
    ASSERT_EQ(load.hadiths.size(), 2);
    EXPECT_EQ(load.hadiths[0].chapterEnglish, QStringLiteral("Revelation"));
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("chapter_english")), QStringLiteral("eq.Revelation"));
}

TEST_F(HadithRepositoryTest, AFailedPageFallsBackToOneRequestAndSaysWhenOnlyPartArrived)
{
    struct Case {
        const char* name;
        int rows;
        std::function<bool(int)> fails;
        int expectedCount;
        bool partial;
        QStringList limits;
    };
    // After a failed page, one request with a limit of 10000 replaces the paging. If it answers
    // with 2500 rows the load is complete; if it fails too, the 1000 rows already read are kept
    // and marked partial. With no answer at all the result is an empty partial load and not an
    // exception. In the last case the fallback returns exactly 10000 of 10500 rows, and an answer
    // that fills its limit counts as partial.
    const Case cases[] = {
        { "page 2 fails, fallback answers", 2500, [](int n) { return n == 2; }, 2500, false, { "1000", "1000", "10000" } },
        { "both fail: the first page, marked partial", 2500, [](int n) { return n >= 2; }, 1000, true,
            { "1000", "1000", "10000" } },
        { "nothing answers", 2500, [](int) { return true; }, 0, true, { "1000", "10000" } },
        { "fallback cut at its limit", 10'500, [](int n) { return n == 3; }, 10'000, true,
            { "1000", "1000", "1000", "10000" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRoutes();
        server.clearRequests();
        serve(hadithRows(c.rows), c.fails);
        const HadithLoad load = awaitTask(repository().fetchHadiths(QStringLiteral("sahih bukhari"), {}));
        EXPECT_EQ(load.hadiths.size(), c.expectedCount);
        EXPECT_EQ(load.partial, c.partial);
        EXPECT_EQ(requested(QStringLiteral("limit")), c.limits);
        EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("order")), QStringLiteral("hadith_number.asc,id.asc"));
    }
}

TEST_F(HadithRepositoryTest, ExactAndSpecificLookUps)
{
    serve(hadithRows(3));
    // The three rows have the ids 100000, 99999 and 99998, so 99999 is the middle one.
    HadithRepository repo = repository();
    const Hadith found = awaitTask(repo.fetchExact(QStringLiteral("sahih bukhari"), 99'999));
    EXPECT_EQ(found.id, 99'999);
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("id")), QStringLiteral("eq.99999"));
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("collection")), QStringLiteral("eq.sahih bukhari"));
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("limit")), QStringLiteral("1"));

    // The two look-ups report a missing hadith differently: the exact one throws, the specific one
    // returns no value. The second call uses an id that exists, but in another collection, so the
    // id alone must not be enough.
    EXPECT_THROW(awaitTask(repo.fetchExact(QStringLiteral("sahih bukhari"), 7)), HadithUnavailableError);
    EXPECT_EQ(awaitTask(repo.fetchSpecific(QStringLiteral("sahih muslim"), 99'999)), std::nullopt);
}

TEST_F(HadithRepositoryTest, WithoutBackendKeysEveryReadFailsAsNotConfigured)
{
    BackendClient::reset();
    HadithRepository repo = repository();
    EXPECT_THROW(awaitTask(repo.fetchCollections()), BackendException);
    EXPECT_THROW(awaitTask(repo.fetchHadiths(QStringLiteral("x"), {})), BackendException);
    // The server is still running, so a count of 0 shows that the reads fail before anything is
    // sent.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HadithRepositoryTest, ChaptersArePagedInIdOrderAndMerged)
{
    struct Case {
        int rows;
        int requests;
    };
    // All rows belong to "Faith", so however many pages arrive they merge into one chapter whose
    // count is the number of rows. As with the hadith, exactly 1000 rows cost a second request.
    for (const Case& c : { Case { 2500, 3 }, Case { 1000, 2 }, Case { 0, 1 } }) {
        SCOPED_TRACE(c.rows);
        server.clearRoutes();
        server.clearRequests();
        serve(hadithRows(c.rows));
        const QList<HadithChapter> chapters = awaitTask(repository().fetchChapters(QStringLiteral("sahih bukhari")));
        EXPECT_EQ(server.requestCount(), c.requests);
        EXPECT_EQ(chapters.size(), c.rows ? 1 : 0);
        if (c.rows)
            EXPECT_EQ(chapters[0].hadithCount, c.rows);
        for (const HttpServerRequest& request : server.requests()) {
            EXPECT_EQ(request.queryValue(QStringLiteral("order")), QStringLiteral("id.asc"));
            EXPECT_EQ(request.queryValue(QStringLiteral("select")), QStringLiteral("chapter_english,chapter_arabic"));
        }
    }
    // Here a failed page is an error and not a partial result: a list merged from 1000 of the 1500
    // rows would show a wrong count for its chapter.
    server.clearRoutes();
    serve(hadithRows(1500), [](int n) { return n == 2; });
    EXPECT_THROW(awaitTask(repository().fetchChapters(QStringLiteral("sahih bukhari"))), BackendException);
}

TEST_F(HadithRepositoryTest, CollectionsSkipBlankKeysAndSortInAFixedOrder)
{
    server.on("POST", QStringLiteral("/rest/v1/rpc/get_distinct_collections_from_detailed"),
        HttpServerResponse::json(R"([{"collection":"sahih muslim"},{"collection":"Sunan Abu Dawood"},
            {"collection":"Sahih Bukhari"},{"collection":"sahih bukhari"},{"collection":""},{"collection":"  "},
            {"collection":"Jami al-Tirmidhi"}])"));
    // The order is not alphabetical, or the Jami would come first. The two spellings of Bukhari
    // stay separate entries, and the empty and blank keys are dropped. Only the first letter of a
    // title is raised, as in "Sahih muslim".
    const QList<HadithCollection> collections = awaitTask(repository().fetchCollections());
    QStringList keys;
    for (const HadithCollection& collection : collections)
        keys << collection.collection;
    EXPECT_EQ(keys, (QStringList { "Sahih Bukhari", "sahih bukhari", "sahih muslim", "Jami al-Tirmidhi",
                        "Sunan Abu Dawood" }));
    EXPECT_EQ(collections[2].title, QStringLiteral("Sahih muslim"));

    // A key of the wrong type fails the whole read, unlike a blank one, which is skipped.
    server.clearRoutes();
    server.on("POST", QStringLiteral("/rest/v1/rpc/get_distinct_collections_from_detailed"),
        HttpServerResponse::json(R"([{"collection":"a"},{"collection":7}])"));
    EXPECT_THROW(awaitTask(repository().fetchCollections()), std::exception);
}

} // namespace
