// The library search: typing debounced on the app clock, the newest search
// winning, failing sources reported beside the others' hits, the recent list,
// snippets, and the three sources' requests as their servers receive them.
#include "library_test_pack.h"

#include "data/repositories/dua_repository.h"
#include "engine/completer.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/backend/await_task.h"
#include "platform/backend/backend_client.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "ui/features/content/view_models/library_search_view_model.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

using Type = SearchResultEntry::Type;

Dua dua(qint64 id) { return Dua { id, QStringLiteral("1. Morning"), QStringLiteral("t"), {}, QStringLiteral("mercy upon us") }; }
Hadith hadith(qint64 id)
{
    Hadith h;
    h.id = id;
    h.collection = QStringLiteral("sahih bukhari");
    return h;
}

// Sources whose answers are scripted per text and can be held open; records every call.
struct ScriptedSources {
    // Lists each call as source name plus text, added before a hold or failure is looked at, so
    // held and failing calls are listed too.
    QStringList calls;
    // Gates for the hadith source, keyed by the text it receives, which is already trimmed and
    // lower-cased: a search typed as "A" is held under "a".
    std::map<QString, Completer<void>> holds;
    QStringList failing;
    QStringList notSetUp;
    // The lambdas capture this, so the struct must stay in place for as long as the model may call
    // them.
    LibrarySearchViewModel::Sources sources()
    {
        return {
            [this](QString text) -> QCoro::Task<QList<Hadith>> {
                calls.append(QStringLiteral("hadith:") + text);
                if (auto hold = holds.find(text); hold != holds.end()) {
                    // The coroutine waits on its own copy, so nothing depends on the map iterator
                    // after it suspends. Copies share one state: completing the entry in the map
                    // releases this one.
                    Completer<void> gate = hold->second;
                    co_await gate.future();
                }
                // Read after the gate opens, so a held search sees the failing list as it stands
                // on release, not as it stood when the search began.
                if (failing.contains(QStringLiteral("hadith")))
                    throw std::runtime_error("backend down");
                // The other kind of failure: the model reports notConfigured as a notice, while
                // the runtime_error above becomes a source error.
                if (notSetUp.contains(QStringLiteral("hadith")))
                    throw BackendException::notConfigured();
                // The id is the length of the received text, which tells searches apart in the
                // results: "a" gives 1, "bb" gives 2.
                co_return QList<Hadith> { hadith(text.size()) };
            },
            [this](QString text) -> QCoro::Task<QList<Dua>> {
                calls.append(QStringLiteral("dua:") + text);
                // This source has no hold and no failure switch, so a search whose other two
                // sources fail still has one hit to show.
                co_return QList<Dua> { dua(text.size()) };
            },
            [this](QString text) -> QCoro::Task<QList<QuranSearchHit>> {
                calls.append(QStringLiteral("quran:") + text);
                if (failing.contains(QStringLiteral("quran")))
                    throw std::runtime_error("timed out");
                if (notSetUp.contains(QStringLiteral("quran")))
                    throw BackendException::notConfigured();
                // The same single hit whatever the text, so Quran results can be counted but not
                // traced back to their search.
                co_return QList<QuranSearchHit> { { QStringLiteral("2:255"), QStringLiteral("ع"), { QStringLiteral("T") } } };
            },
        };
    }
};

// Members are destroyed in reverse order, so the model goes first, while the script its sources
// point into and the clock still exist.
class LibrarySearchModel : public ::testing::Test {
protected:
    ScopedPreferences prefs;
    FakeClock clock { QDateTime(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc()) };
    ScriptedSources script;
    LibrarySearchViewModel model { script.sources() };
};

// The second change comes at 300 ms and restarts the wait: nothing has run at 699 ms, and the
// search goes out at 700 ms. A wait counted from the first change would have fired at 400 ms.
TEST_F(LibrarySearchModel, TypingSearchesOnce400msAfterTheLastChange)
{
    model.onSearchChanged(QStringLiteral("merc"));
    clock.advanceMs(300);
    model.onSearchChanged(QStringLiteral("mercy"));
    clock.advanceMs(399);
    EXPECT_TRUE(script.calls.isEmpty());
    clock.advanceMs(1);
    QCoreApplication::processEvents();
    // A single set of three calls also shows that "merc" was dropped, not merely delayed.
    EXPECT_EQ(script.calls, (QStringList { "hadith:mercy", "dua:mercy", "quran:mercy" }));
}

TEST_F(LibrarySearchModel, ASlowEarlierSearchNeverReplacesANewerOne)
{
    script.holds.emplace(QStringLiteral("a"), Completer<void>());
    // The task runs up to the hold on "a" and is parked there, with its search begun but
    // unfinished, while the next line runs a whole newer search.
    auto slow = model.performSearch(QStringLiteral("A"));
    awaitTask(model.performSearch(QStringLiteral("Bb")));
    script.holds.at(QStringLiteral("a")).complete();
    // The old search has to run to its end before the checks, since its late answer is what could
    // overwrite the newer results or the loading flag.
    awaitTask(std::move(slow));
    EXPECT_EQ(model.query(), QStringLiteral("Bb"));
    ASSERT_EQ(model.filteredResults().size(), 3);
    // An id of 2 is the length of "bb"; A's answer would carry 1. The get also needs a dua in
    // first place, because results() is not in the display order that filteredResults() gives.
    EXPECT_EQ(std::get<Dua>(model.results()[0].data).id, 2) << "the results are B's";
    EXPECT_FALSE(model.isLoading());
}

TEST_F(LibrarySearchModel, AFailingSourceIsReportedBesideTheOthersNewHits)
{
    // Fills the model with three hits first, so the single hit expected later proves that hits
    // from the previous search do not linger for the sources that failed.
    awaitTask(model.performSearch(QStringLiteral("old")));
    script.failing = QStringList { QStringLiteral("hadith"), QStringLiteral("quran") };
    awaitTask(model.performSearch(QStringLiteral("Mercy ")));
    // The query keeps the text exactly as typed, capital and trailing space included; only what
    // the sources receive is normalised.
    EXPECT_EQ(model.query(), QStringLiteral("Mercy "));
    EXPECT_EQ(script.calls.last(), QStringLiteral("quran:mercy")) << "sources get the lower-cased, trimmed text";
    ASSERT_EQ(model.filteredResults().size(), 1);
    EXPECT_EQ(model.filteredResults()[0].type, Type::dua);
    EXPECT_EQ(model.quranCount(), 0);
    // Both sources threw, yet just the hadith failure is listed. A failed Quran search shows only
    // as a count of zero.
    EXPECT_EQ(model.sourceErrors(), QStringList { LibrarySearchViewModel::hadithFailedText });
}

// Sources this computer was never given are no failure: a calm line each, nothing in red.
TEST_F(LibrarySearchModel, SourcesThatAreNotSetUpSaySoAndAreNoError)
{
    script.notSetUp = QStringList { QStringLiteral("hadith"), QStringLiteral("quran") };
    awaitTask(model.performSearch(QStringLiteral("mercy")));
    EXPECT_EQ(model.sourceErrors(), QStringList());
    // Notices come in display order, Quran before Hadith, although the hadith source is called
    // first.
    EXPECT_EQ(model.sourceNotices(), (QStringList { "Quran search is not set up on this computer.",
                                          "Hadith search is not set up on this computer." }));
    ASSERT_EQ(model.filteredResults().size(), 1) << "the duas pack still answers";
    EXPECT_EQ(model.filteredResults()[0].type, Type::dua);

    // With the sources answering again, the next search must drop the earlier notices rather than
    // add to them.
    script.notSetUp.clear();
    awaitTask(model.performSearch(QStringLiteral("light")));
    EXPECT_EQ(model.sourceNotices(), QStringList());
    model.clear();
    EXPECT_EQ(model.sourceNotices(), QStringList());
}

TEST_F(LibrarySearchModel, FiltersOrderQuranThenHadithThenDuasAndStayForTheNextSearch)
{
    awaitTask(model.performSearch(QStringLiteral("x")));
    QList<Type> order;
    for (const SearchResultEntry& entry : model.filteredResults())
        order.append(entry.type);
    EXPECT_EQ(order, (QList<Type> { Type::quran, Type::hadith, Type::dua }));
    // The filter is chosen before the second search and is not reset by it, so just the dua of "y"
    // is shown.
    model.selectFilter(LibrarySearchViewModel::duas);
    awaitTask(model.performSearch(QStringLiteral("y")));
    ASSERT_EQ(model.filteredResults().size(), 1);
    EXPECT_EQ(model.filteredResults()[0].type, Type::dua);
    // Counts ignore the filter: the hadith is still counted while the duas filter hides it.
    EXPECT_EQ(model.hadithCount(), 1);
    EXPECT_EQ(model.duaCount(), 1);
}

TEST_F(LibrarySearchModel, RecentSearchesKeepTheEightNewestExactTexts)
{
    awaitTask(model.performSearch(QStringLiteral("   ")));
    EXPECT_TRUE(script.calls.isEmpty()) << "blank queries search nothing";
    // After "7" the list is full: 7 down to 1, then "mercy", with "Mercy" pushed out. Searching
    // "mercy" again moves it to the front instead of adding a second entry, so "1" keeps its
    // place.
    for (const char* query : { "Mercy", "mercy", "1", "2", "3", "4", "5", "6", "7", "mercy" })
        awaitTask(model.performSearch(QString::fromLatin1(query)));
    const QStringList expected { "mercy", "7", "6", "5", "4", "3", "2", "1" };
    EXPECT_EQ(model.recentSearches(), expected);
    EXPECT_EQ(prefs->getStringList(LibrarySearchViewModel::recentSearchesKey), expected);
    model.removeRecentSearch(QStringLiteral("7"));
    // Removal is written through to the preferences at once: eight stored texts become seven.
    EXPECT_EQ(prefs->getStringList(LibrarySearchViewModel::recentSearchesKey)->size(), 7);
    model.clearRecentSearches();
    // Clearing removes the key itself; an empty list is not left behind.
    EXPECT_FALSE(prefs->containsKey(LibrarySearchViewModel::recentSearchesKey));
}

TEST(LibrarySearchText, SnippetsKeepTheMatchInPlace)
{
    // 10 + 5 + 285 = 300 characters, with the match at 10 to 15. The snippet runs 100 characters
    // past the match, hence left(115), and has no leading dots because it starts at the beginning
    // of the text.
    const QString long300 = QString(10, QLatin1Char('a')) + QStringLiteral("mercy") + QString(285, QLatin1Char('b'));
    struct Case {
        const char* name;
        QString text;
        QString query;
        QString shown;
        QString match;
    };
    // Each of the four dotted capitals becomes two code units when lower-cased, so an offset found
    // in the lower-cased text would lie four too far along in the original.
    const QString istanbul = QStringLiteral("İİİ İstanbul, the city of mercy");
    // A text without a match is cut to 150 characters plus dots, while an empty query returns all
    // 200 uncut.
    const std::vector<Case> cases {
        { "dotted capital I grows when lower-cased", istanbul, QStringLiteral("mercy"), istanbul, QStringLiteral("mercy") },
        { "case ignored", QStringLiteral("The MERCY of Allah"), QStringLiteral("mercy"), QStringLiteral("The MERCY of Allah"), QStringLiteral("MERCY") },
        { "match near the start", long300, QStringLiteral("mercy"), long300.left(115) + QStringLiteral("..."), QStringLiteral("mercy") },
        { "no match", QString(200, QLatin1Char('z')), QStringLiteral("mercy"), QString(150, QLatin1Char('z')) + QStringLiteral("..."), QString() },
        { "empty query", QString(200, QLatin1Char('z')), QString(), QString(200, QLatin1Char('z')), QString() },
    };
    for (const Case& c : cases) {
        const HighlightedSnippet snippet = LibrarySearch::highlight(c.text, c.query);
        EXPECT_EQ(snippet.text, c.shown) << c.name;
        // A negative matchStart means no match. Otherwise it counts from the start of the snippet,
        // not of the full text.
        EXPECT_EQ(snippet.matchStart < 0 ? QString() : snippet.text.mid(snippet.matchStart, snippet.matchLength), c.match) << c.name;
    }
    // The match is at 100 and the snippet starts 40 characters before it, at 60, so dots stand in
    // for the part cut off.
    const QString late = QString(100, QLatin1Char('a')) + QStringLiteral("mercy");
    EXPECT_EQ(LibrarySearch::highlight(late, QStringLiteral("mercy")).text, QStringLiteral("...") + late.mid(60));
}

TEST(LibrarySearchText, LabelsColoursAndVerseLinks)
{
    EXPECT_EQ(LibrarySearch::countLine(1), QStringLiteral("1 result found"));
    EXPECT_EQ(LibrarySearch::countLine(0), QStringLiteral("0 results found"));
    EXPECT_EQ(LibrarySearch::chipLabel(QStringLiteral("All"), 3), QStringLiteral("All (3)"));
    // "Hasan Sahih" holds both words but must not get the colour of plain "Hasan", so the order in
    // which the words are tested matters. An empty status is grey.
    const std::vector<std::pair<const char*, QRgb>> statuses { { "Hasan Sahih", 0xFF4CAF50 }, { "Hasan", 0xFF2196F3 },
        { "Da'if", QColor(Qt::gray).rgba() }, { "weak", 0xFFFF9800 }, { "", QColor(Qt::gray).rgba() } };
    for (const auto& [status, colour] : statuses)
        EXPECT_EQ(LibrarySearch::statusColor(QString::fromLatin1(status)).rgba(), colour) << status;
    // A part that is missing or not a number becomes 1: "7" gives 7 and 1, "x:y" gives 1 and 1.
    const std::vector<std::pair<const char*, std::pair<int, int>>> keys { { "2:255", { 2, 255 } }, { "7", { 7, 1 } },
        { "x:y", { 1, 1 } }, { "3:", { 3, 1 } } };
    for (const auto& [key, parts] : keys)
        EXPECT_EQ(LibrarySearch::verseKeyParts(QString::fromLatin1(key)), parts) << key;
    EXPECT_EQ(LibrarySearch::collectionTitle(QStringLiteral("sahih muslim")), QStringLiteral("Sahih muslim"));
}

// Rows come in pairs that differ where a wildcard would match: an unescaped "100%" would also find
// the 1000 of row 42, and "a_b" the "axb" of row 44. Row 45 stores a single backslash.
class LibrarySearchDuas : public DuaPackTest {
public:
    QString extraSql() const override
    {
        return QStringLiteral("INSERT INTO duas VALUES (41, 'x', 'P', 'ع', 'Gives 100% of it', 'T', 'R', NULL, NULL, NULL, NULL);"
                              "INSERT INTO duas VALUES (42, 'x', 'P', 'ع', 'Gives 1000 of it', 'T', 'R', NULL, NULL, NULL, NULL);"
                              "INSERT INTO duas VALUES (43, 'x', 'P', 'ع', 'a_b', 'T', 'R', NULL, NULL, NULL, NULL);"
                              "INSERT INTO duas VALUES (44, 'x', 'P', 'ع', 'axb', 'T', 'R', NULL, NULL, NULL, NULL);"
                              "INSERT INTO duas VALUES (45, 'x', 'P', 'ع', 'back\\slash', 'T', 'R', NULL, NULL, NULL, NULL);");
    }
};

TEST_F(LibrarySearchDuas, TheUsersWildcardsAreMatchedLiterally)
{
    DuaRepository repository(service);
    auto ids = [&](const char* text) {
        QList<qint64> found;
        for (const Dua& d : awaitTask(repository.searchDuas(QString::fromLatin1(text))))
            found.append(d.id);
        return found;
    };
    EXPECT_EQ(ids("100%"), QList<qint64> { 41 });
    EXPECT_EQ(ids("a_b"), QList<qint64> { 43 });
    EXPECT_EQ(ids("k\\s"), QList<qint64> { 45 });
    EXPECT_EQ(ids("WE HAVE REACHED"), QList<qint64> { 7 }) << "letter case is ignored";
    // Row 8 holds this text as its category. Pasted into the SQL, the quote would end the literal
    // and the condition would be true for every row.
    EXPECT_EQ(ids("x' OR '1'='1"), QList<qint64> { 8 }) << "quotes are text: only the row holding them matches";
}

class LibrarySearchRemote : public ::testing::Test {
protected:
    // The client is a process-wide instance, so it is pointed at this test's server before the
    // body runs and reset while that server still exists.
    void SetUp() override { BackendClient::initialize(server.url(), QStringLiteral("anon-key")); }
    void TearDown() override { BackendClient::reset(); }

    HttpServer server;
    QNetworkAccessManager network;
};

TEST_F(LibrarySearchRemote, TheHadithFilterHoldsEightQuotedEscapedConditions)
{
    server.on("GET", QStringLiteral("/rest/v1/hadiths_detailed"), HttpServerResponse::json(R"([{"id":1,"collection":"sahih muslim"}])"));
    const QList<Hadith> found = awaitTask(LibrarySearch::searchHadiths(BackendClient::instance(), QStringLiteral("a\"b,c)d_1%")));
    ASSERT_EQ(found.size(), 1);
    const HttpServerRequest request = server.lastRequest();
    EXPECT_EQ(request.queryValue(QStringLiteral("limit")), QStringLiteral("500"));
    // Two layers of escaping. For LIKE, _ and % each get a backslash; then, inside the quotes,
    // each backslash is doubled and the user's quote gets one. Comma and bracket need only the
    // quotes, which keep them from splitting the list. The outer % signs are the real wildcards.
    const QString pattern = QStringLiteral(R"("%a\"b,c)d\\_1\\%%")");
    QStringList conditions;
    for (const char* column : { "english_text", "arabic_text", "english_narrator", "chapter_english", "heading_english", "status",
             "collection", "source" })
        conditions.append(QString::fromLatin1(column) + QStringLiteral(".ilike.") + pattern);
    EXPECT_EQ(request.queryValue(QStringLiteral("or")), QLatin1Char('(') + conditions.join(QLatin1Char(',')) + QLatin1Char(')'));
}

TEST_F(LibrarySearchRemote, QuranHitsComeFromTheServiceAndFailuresGiveNone)
{
    // Of the three translations, the empty one and the one without a text are left out, and the
    // result with an empty verse key is dropped whole, leaving one hit.
    server.on("GET", QStringLiteral("/api/v4/search"), HttpServerResponse::json(R"({"search":{"results":[
        {"verse_key":"2:153","text":"يا","translations":[{"text":"Seek help through patience"},{"text":""},{}]},
        {"verse_key":"","text":"dropped"}]}})"));
    const QList<QuranSearchHit> hits = awaitTask(LibrarySearch::searchQuran(network, server.url(), QStringLiteral("a+b c")));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0], (QuranSearchHit { QStringLiteral("2:153"), QStringLiteral("يا"), { QStringLiteral("Seek help through patience") } }));
    const HttpServerRequest request = server.lastRequest();
    // The raw query is compared because decoding would hide the point: the plus must travel as
    // %2B, since a bare one can be read as a space.
    EXPECT_EQ(request.rawQuery, QByteArray("q=a%2Bb%20c&size=20&language=en&page=1"));
    EXPECT_EQ(request.header("accept"), QByteArray("application/json"));

    // An error status and a body that is not JSON both end as an empty list, not as an exception.
    server.on("GET", QStringLiteral("/api/v4/search"), HttpServerResponse::json(R"({"error":"x"})", 500));
    EXPECT_TRUE(awaitTask(LibrarySearch::searchQuran(network, server.url(), QStringLiteral("x"))).isEmpty());
    server.on("GET", QStringLiteral("/api/v4/search"), HttpServerResponse::text("<html>", 200));
    EXPECT_TRUE(awaitTask(LibrarySearch::searchQuran(network, server.url(), QStringLiteral("x"))).isEmpty());
    // Unlike a failing service, an empty address throws, and does so before sending; the unchanged
    // request count shows it.
    const int asked = server.requestCount();
    try {
        awaitTask(LibrarySearch::searchQuran(network, QUrl(), QStringLiteral("x")));
        ADD_FAILURE() << "no service set up must say so";
    } catch (const BackendException& error) {
        EXPECT_EQ(error.kind(), BackendException::Kind::NotConfigured);
    }
    EXPECT_EQ(server.requestCount(), asked) << "no service set up: nothing is asked";
}

TEST_F(LibrarySearchRemote, ASilentQuranServiceIsGivenUpAfterTenSeconds)
{
    // In place before the search starts, so that its time limit runs on this clock and no real ten
    // seconds pass.
    FakeClock clock { QDateTime(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc()) };
    server.on("GET", QStringLiteral("/api/v4/search"), HttpServerResponse::stalled());
    auto search = LibrarySearch::searchQuran(network, server.url(), QStringLiteral("x"));
    // Turns the event loop until the request has reached the server, 50 turns at most, so the
    // clock moves while an answer is being awaited.
    for (int i = 0; i < 50 && server.requestCount() == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    clock.advanceMs(10'000);
    EXPECT_TRUE(awaitTask(std::move(search)).isEmpty());
}

} // namespace
