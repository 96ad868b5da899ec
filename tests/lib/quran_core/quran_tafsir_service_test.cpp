/*
 * Exercises the tafsir service against a local HTTP server that plays both the primary source and
 * the mirror. A fetch checks the verse key, looks in the cache, asks the primary and then the
 * mirror, strips the HTML and stores the result under source id and verse key. The fixture builds
 * services that share one network manager, and collects console lines so that tests can count what
 * was logged. Request counts are the main evidence, since they show whether an answer came from
 * the cache, from a shared request or from a new attempt.
 */
#include "data/services/app_log.h"
#include "data/services/quran_tafsir_service.h"
#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/http_server.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

// Forty hexadecimal digits, the length of a full Git SHA-1. A short one such as "abc" makes the
// mirror settings invalid, as a test below shows.
const QString commit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// Takes the task by value because awaiting it uses it up. A task that succeeds gives "(no error)",
// so a comparison with an expected message fails with readable text.
std::string errorOf(QCoro::Task<QString> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

class QuranTafsirServiceTest : public testing::Test {
protected:
    // The sink captures this fixture, so TearDown has to replace it before the fixture and its
    // list of lines are destroyed.
    void SetUp() override { setConsoleSinkForTesting([this](const QString& line) { lines << line; }); }
    void TearDown() override { setConsoleSinkForTesting({}); }

    // A false flag leaves that source's settings at their defaults, which is how the tests get a
    // service with one source or none. Both addresses point to the same server and differ in their
    // path prefix, so requestCount() adds up the two sources.
    QuranTafsirService service(bool primary = true, bool mirror = true)
    {
        QuranServiceSettings settings;
        if (primary)
            settings.apiUrl = server.url(QStringLiteral("/quran"));
        if (mirror) {
            settings.tafsirMirrorUrl = server.url(QStringLiteral("/cdn"));
            settings.tafsirMirrorOwner = QStringLiteral("owner");
            settings.tafsirMirrorCommit = commit;
        }
        return QuranTafsirService(settings, network);
    }
    // For verse 2:255 and the default source this gives /quran/api/v4/tafsirs/169/by_ayah/2:255.
    QString primaryPath(const QString& key, int source = 169) const
    {
        return QStringLiteral("/quran/api/v4/tafsirs/%1/by_ayah/%2").arg(source).arg(key);
    }
    // The two-argument arg() fills %1 and %2 in one pass, and the later calls fill the lowest
    // marker left. Surah 3 and ayah 7 therefore end in /en-commentary-169/3/7.json.
    QString mirrorPath(int surah, int ayah, const QString& slug = QStringLiteral("en-commentary-169")) const
    {
        return QStringLiteral("/cdn/gh/owner/tafsir_api@%1/tafsir/%2/%3/%4.json").arg(commit, slug).arg(surah).arg(ayah);
    }

    HttpServer server;
    std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
    QStringList lines;
    const QuranTafsirSource source = quranTafsirSources().first();
};

TEST(QuranTafsirText, StripsHtmlToPlainText)
{
    // The order of the steps shows in these cases. Tags go before entities are decoded, or
    // "&lt;b&gt;" would turn into a tag and vanish. Entities are decoded once, so "&amp;quot;"
    // stops at "&quot;". Runs of blanks shrink to one space, and four or more line breaks shrink
    // to two.
    const std::pair<const char*, const char*> cases[] = {
        { "a<br/>b</P>c", "a\nb\n\nc" },
        { "&amp;quot;", "&quot;" },
        { "&amp;lt;", "&lt;" },
        { "<p>One</p><p>Two</p><div>Three</div>", "One\n\nTwo\n\nThree" },
        { "x <BR >y<br>z", "x \ny\nz" },
        { "  a \t\t b  ", "a b" },
        { "a</h2>\n\n\n\nb", "a\n\nb" },
        { "&lt;b&gt; &#39;q&#39; &apos;r&apos; s&nbsp;t", "<b> 'q' 'r' s t" },
        { "<i></i>", "" },
    };
    for (const auto& [html, text] : cases)
        EXPECT_EQ(QuranTafsirService::stripHtml(QString::fromUtf8(html)), QString::fromUtf8(text)) << html;
}

TEST(QuranTafsirText, NineSourcesDefaultFirstSlugsOurs)
{
    const auto& sources = quranTafsirSources();
    ASSERT_EQ(sources.size(), 9);
    QList<int> ids;
    for (const auto& s : sources) {
        ids << s.id;
        // The slug becomes part of the mirror path, so its prefix has to agree with the language.
        // A source that is not English must start with "ar-".
        EXPECT_TRUE(s.slug.startsWith(s.language == "English" ? "en-" : "ar-")) << s.slug.toStdString();
    }
    EXPECT_EQ(ids, (QList<int> { 169, 168, 381, 817, 14, 91, 94, 92, 93 }));
    EXPECT_EQ(quranTafsirSourceById(92).name, "Tanwir al-Miqbas");
    EXPECT_EQ(quranTafsirSourceById(5).id, 169); // unknown: the default
}

TEST_F(QuranTafsirServiceTest, PrimaryAnswerIsStrippedCachedAndServedAgain)
{
    server.on("GET", primaryPath("2:255"), HttpServerResponse::json(R"({"tafsirs":[{"text":"<p>Ayat al-Kursi</p>"}]})"));
    QuranTafsirService tafsir = service();
    EXPECT_EQ(awaitTask(tafsir.fetch("2:255", source)), "Ayat al-Kursi");
    EXPECT_EQ(awaitTask(tafsir.fetch("2:255", source)), "Ayat al-Kursi");
    // Two fetches but one request: the second answer came from the cache. The ASSERT also stops
    // the test before lastRequest() is read when nothing was received.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().header("accept"), "application/json");
    EXPECT_TRUE(tafsir.isCached("169_2:255"));
}

TEST_F(QuranTafsirServiceTest, FallsBackToTheMirrorOnEveryKindOfMiss)
{
    // In each case the primary misses in a different way and the mirror answers with a flat
    // object, not a list. Its text is taken from "text", or from "content" when that is what it
    // has, and is stripped like the primary's.
    const struct {
        const char* name;
        HttpServerResponse primary;
        QByteArray mirror;
        const char* expected;
    } cases[] = {
        { "empty list", HttpServerResponse::json(R"({"tafsirs":[]})"), R"({"text":"from mirror"})", "from mirror" },
        { "empty text", HttpServerResponse::json(R"({"tafsirs":[{"text":""}]})"), R"({"text":"m"})", "m" },
        { "status 404", HttpServerResponse::json("{}", 404), R"({"text":"m404"})", "m404" },
        { "content only", HttpServerResponse::json("{}", 500), R"({"content":"<b>c</b>"})", "c" },
        { "not json", HttpServerResponse::text("oops"), R"({"text":"mj"})", "mj" },
    };
    int surah = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A surah of its own per case, 1:1 to 5:1, keeps the server routes of the cases apart. The
        // service is new as well, so no cached text can hide a missed fallback.
        const QString key = QStringLiteral("%1:1").arg(surah);
        server.on("GET", primaryPath(key), c.primary);
        server.on("GET", mirrorPath(surah, 1), HttpServerResponse::json(c.mirror));
        QuranTafsirService tafsir = service();
        EXPECT_EQ(awaitTask(tafsir.fetch(key, source)), QString::fromUtf8(c.expected));
        ++surah;
    }
    // Only an unreadable answer is worth a console line.
    EXPECT_EQ(lines.filter("Tafsir primary source failed").size(), 1);
}

TEST_F(QuranTafsirServiceTest, BothSourcesFailingFailsAndCachesNothing)
{
    server.on("GET", primaryPath("3:7"), HttpServerResponse::json("{}", 500));
    server.on("GET", mirrorPath(3, 7), HttpServerResponse::json("{}", 404));
    QuranTafsirService tafsir = service();
    EXPECT_EQ(errorOf(tafsir.fetch("3:7", source)), "Tafsir could not be loaded.");
    EXPECT_FALSE(tafsir.isCached("169_3:7"));
    // The error is caught and ignored here; the call is made for its requests. Two sources asked
    // twice make 4, while a remembered failure would have left the count at 2.
    errorOf(tafsir.fetch("3:7", source));
    EXPECT_EQ(server.requestCount(), 4); // tried again
}

TEST_F(QuranTafsirServiceTest, BadKeysAndMissingAddressesRequestNothing)
{
    QuranTafsirService tafsir = service();
    // The key becomes part of a URL path, so it is checked before a request is made. The surahs 0
    // and 115 lie just outside 1 to 114; the others have a missing or extra part, path characters,
    // a percent sign or nothing at all.
    for (const char* key : { "../x", "2", "2:3:4", "0:1", "115:1", "2:255/../../etc", "2:2%35", "" })
        EXPECT_EQ(errorOf(tafsir.fetch(QString::fromLatin1(key), source)), "Invalid verse key.") << key;
    QuranTafsirService unset = service(false, false);
    EXPECT_FALSE(unset.isSetUp());
    EXPECT_EQ(errorOf(unset.fetch("2:255", source)), "Tafsir is not set up on this computer.");
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(QuranTafsirServiceTest, MirrorNeedsAPlainOwnerAndAFullCommit)
{
    // One setting is wrong at a time: first the commit is too short, then the owner holds path
    // characters, then the owner is empty. The URL is set in all three, so it cannot be the cause.
    const std::pair<const char*, const char*> cases[] = { { "owner", "abc" }, { "../o", "0123456789abcdef0123456789abcdef01234567" },
        { "", "0123456789abcdef0123456789abcdef01234567" } };
    for (const auto& [owner, pinned] : cases) {
        QuranServiceSettings settings;
        settings.tafsirMirrorUrl = server.url();
        settings.tafsirMirrorOwner = QString::fromLatin1(owner);
        settings.tafsirMirrorCommit = QString::fromLatin1(pinned);
        EXPECT_FALSE(settings.hasTafsirMirror()) << owner << " " << pinned;
    }
}

TEST_F(QuranTafsirServiceTest, KeepsTheTwoHundredMostRecentlyUsed)
{
    for (int ayah = 1; ayah <= 201; ++ayah)
        for (const int id : { 169, 14 })
            server.on("GET", primaryPath(QStringLiteral("2:%1").arg(ayah), id), HttpServerResponse::json(R"({"tafsirs":[{"text":"t"}]})"));
    // Without a mirror a miss costs exactly one request, which lets the counts below be read as
    // cache misses.
    QuranTafsirService tafsir = service(true, false);
    for (int ayah = 1; ayah <= 200; ++ayah)
        awaitTask(tafsir.fetch(QStringLiteral("2:%1").arg(ayah), source));
    // The cache is now full, with 2:1 the oldest. This hit moves 2:1 to the recent end without a
    // request, so 2:2 becomes the oldest and is the one dropped when 2:201 arrives.
    awaitTask(tafsir.fetch("2:1", source)); // a hit refreshes 2:1
    EXPECT_EQ(server.requestCount(), 200);
    awaitTask(tafsir.fetch("2:201", source));
    EXPECT_TRUE(tafsir.isCached("169_2:1"));
    EXPECT_FALSE(tafsir.isCached("169_2:2")); // least recently used goes
    EXPECT_EQ(tafsir.recentKeys().size(), 200);
    EXPECT_EQ(tafsir.recentKeys().last(), "169_2:201");
    // The same verse from another source is another entry.
    awaitTask(tafsir.fetch("2:201", quranTafsirSourceById(14)));
    EXPECT_TRUE(tafsir.isCached("14_2:201"));
    EXPECT_EQ(tafsir.recentKeys().count("169_2:201"), 1);
}

TEST_F(QuranTafsirServiceTest, OneRequestForAKeyAskedTwiceAtOnce)
{
    server.on("GET", primaryPath("1:1"), HttpServerResponse::json(R"({"tafsirs":[{"text":"once"}]})"));
    QuranTafsirService tafsir = service();
    // A QCoro task starts running when it is called, so the first fetch is already under way when
    // the second asks for the same key. The second waits for that result, and the key enters the
    // recent list once.
    auto first = tafsir.fetch("1:1", source);
    auto second = tafsir.fetch("1:1", source);
    EXPECT_EQ(awaitTask(std::move(first)), "once");
    EXPECT_EQ(awaitTask(std::move(second)), "once");
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(tafsir.recentKeys(), QStringList { "169_1:1" });
}

TEST_F(QuranTafsirServiceTest, EachSourceIsBoundedByTenSecondsOfAppClock)
{
    // The fake clock is in place before the service starts a timeout, so the ten seconds pass by
    // advancing it and not by waiting.
    FakeClock clock(QDateTime(QDate(2026, 2, 1), QTime(7, 0), QTimeZone::utc()));
    server.on("GET", primaryPath("4:1"), HttpServerResponse::stalled());
    server.on("GET", mirrorPath(4, 1), HttpServerResponse::stalled());
    QuranTafsirService tafsir = service();
    auto pending = tafsir.fetch("4:1", source);
    // The clock may move only once the primary request has reached the server. The first 10 s then
    // end the primary and bring the mirror request, which gets 10 s of its own, so a fetch can
    // take 20 s in all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    clock.advanceMs(10'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 2; }));
    clock.advanceMs(10'000);
    EXPECT_EQ(errorOf(std::move(pending)), "Tafsir could not be loaded.");
    EXPECT_EQ(lines.filter("failed: No answer within 10 s").size(), 2);
}

} // namespace
