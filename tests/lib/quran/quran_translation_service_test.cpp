/*
 * Runs the translation service against a local HTTP server and its free helper functions directly.
 * The helpers are called with plain values: parsed JSON, a search text, a language name or a verse
 * key. For fetches, a route is registered first, then service() builds a client whose base address
 * points at that server, and finish() runs the returned task to its result or its exception. What
 * the client asked for is read back from the server afterwards, so a route has to be in place
 * before its fetch is finished.
 */
#include "data/services/quran_translation_service.h"

#include "lib/today/today_test_support.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/test_env.h"

#include <QFile>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {

using todaytest::finish;

// The id picks the file: 136 reads quran/translation_136_surah_1.json. The bytes are the raw
// answer, so a test can parse and alter them before serving.
QByteArray translationFixture(int id)
{
    return TestEnv::fixtureText(QStringLiteral("quran/translation_%1_surah_1.json").arg(id)).toUtf8();
}

// The seven verses handed to fetchSurah, keyed 1:1 to 1:7. Their "pack n" texts differ from the
// served ones, so a test that sees a served text knows the old one was replaced.
QList<QuranVerse> fatihahVerses()
{
    QList<QuranVerse> verses;
    for (int ayah = 1; ayah <= 7; ++ayah) {
        QuranVerse verse;
        verse.verseNumber = ayah;
        verse.verseKey = QStringLiteral("1:%1").arg(ayah);
        verse.pageNumber = 1;
        verse.translation = QStringLiteral("pack %1").arg(ayah);
        verses << verse;
    }
    return verses;
}

class QuranTranslations : public ::testing::Test {
protected:
    // With setUp false the address keeps its default value, which is the state where isSetUp() is
    // false. The "/base/" prefix checks that request paths are appended below the configured
    // address rather than replacing its path.
    QuranTranslationService service(bool setUp = true)
    {
        QuranServiceSettings settings;
        if (setUp)
            settings.apiUrl = server.url(QStringLiteral("/base/"));
        return QuranTranslationService(settings, std::make_shared<QNetworkAccessManager>());
    }

    // googletest builds a new fixture for each test, so routes and request counts never carry over
    // from one test to the next.
    HttpServer server;
};

} // namespace

TEST(QuranTranslationCatalog, BuiltInListHasNineteenNeutralEntriesWithThePacksFirst)
{
    const QList<QuranTranslationEntry>& entries = builtInQuranTranslations();
    // Stops the test here on a wrong size, because first() and at(1) below need a filled list.
    ASSERT_EQ(entries.size(), 19);
    EXPECT_EQ(entries.first(), packQuranTranslation());
    EXPECT_EQ(packQuranTranslation().id, 131);
    EXPECT_EQ(entries.at(1).name, QStringLiteral("English (203)"));
}

TEST(QuranTranslationCatalog, OnlineEntriesFallBackToTheirOwnNameAndUnknownLanguage)
{
    // One entry per rule. 20 has both names and the translated one wins; 21 has only its own name
    // and no language, so it gets "Unknown"; 22 has no name and 23 only empty ones, so both are
    // dropped. That leaves two of four.
    const nlohmann::json body = nlohmann::json::parse(R"({"translations": [
        {"id": 20, "name": "Own name", "translated_name": {"name": "Shown name"}, "language_name": "english", "author_name": "A"},
        {"id": 21, "name": "Only own name", "author_name": "B"},
        {"id": 22, "language_name": "french"},
        {"id": 23, "name": "", "translated_name": {"name": ""}, "language_name": "urdu"}
    ]})");
    const QList<QuranTranslationEntry> entries = parseQuranTranslationCatalog(body);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (QuranTranslationEntry { 20, "Shown name", "english", "A" }));
    EXPECT_EQ(entries[1], (QuranTranslationEntry { 21, "Only own name", "Unknown", "B" }));
    // A value of the wrong type is an error, not a silent entry.
    EXPECT_ANY_THROW(parseQuranTranslationCatalog(nlohmann::json::parse(R"({"translations": [{"id": "x", "name": "n"}]})")));
}

TEST(QuranTranslationCatalog, SearchIgnoresCaseAcrossNameLanguageAndAuthor)
{
    const QList<QuranTranslationEntry>& all = builtInQuranTranslations();
    // An upper-case query must find the entry whatever case its own fields use.
    const QList<QuranTranslationEntry> urdu = filterQuranTranslations(all, QStringLiteral("URDU"));
    ASSERT_EQ(urdu.size(), 1);
    EXPECT_EQ(urdu.first().id, 161);
    EXPECT_TRUE(filterQuranTranslations(all, QStringLiteral("zzz")).isEmpty());
    EXPECT_EQ(filterQuranTranslations(all, QStringLiteral("english")).size(), 5);
    // An empty query filters nothing and returns the full list of 19.
    EXPECT_EQ(filterQuranTranslations(all, QString()).size(), 19);
    // The badge is the first three letters in upper case; "Twi" covers a name with no letters to
    // spare.
    EXPECT_EQ(quranTranslationBadge(QStringLiteral("English")), QStringLiteral("ENG"));
    EXPECT_EQ(quranTranslationBadge(QStringLiteral("Urdu")), QStringLiteral("URD"));
    EXPECT_EQ(quranTranslationBadge(QStringLiteral("Twi")), QStringLiteral("TWI"));
}

TEST(QuranTranslationCatalog, WordAudioAddressPadsSurahAyahAndPosition)
{
    // The address is only built, never requested, so nothing has to listen on this port.
    const QUrl base(QStringLiteral("http://127.0.0.1:9/audio/"));
    EXPECT_EQ(quranWordAudioUrl(base, QStringLiteral("2:255"), 3).toString(), QStringLiteral("http://127.0.0.1:9/audio/wbw/002_255_003.mp3"));
    // One part, a part that is no number, three parts and no parts at all: each gives an empty
    // address instead of a wrong file name.
    for (const char* key : { "2", "2:x", "1:2:3", "" })
        EXPECT_TRUE(quranWordAudioUrl(base, QString::fromLatin1(key), 1).isEmpty()) << key;
    EXPECT_TRUE(quranWordAudioUrl(QUrl(), QStringLiteral("2:255"), 3).isEmpty());
}

TEST_F(QuranTranslations, ASurahIsFetchedWithItsQueryAndStrippedOfMarkup)
{
    FakeClock clock { QDateTime(QDate(2026, 12, 16), QTime(9, 0)) };
    // The French answer with markup around its first verse.
    nlohmann::json body = nlohmann::json::parse(translationFixture(136).toStdString());
    // The entity has to become an apostrophe. Only the sup tags go, not the text between them, so
    // the footnote number stays and the result ends in "Allah1".
    body["verses"][0]["translations"][0]["text"] = "Au nom d&#39;Allah<sup foot_note=1>1</sup>";
    server.on("GET", QStringLiteral("/base/api/v4/verses/by_chapter/1"), HttpServerResponse::json(QByteArray::fromStdString(body.dump())));
    QuranTranslationService french = service();
    const QList<QuranVerse> verses = finish(french.fetchSurah(1, 136, fatihahVerses()));
    ASSERT_EQ(verses.size(), 7);
    EXPECT_EQ(verses[0].translation, QStringLiteral("Au nom d'Allah1"));
    EXPECT_EQ(verses[1].translation, QStringLiteral("Louange à Allah, Seigneur de l'univers"));
    EXPECT_EQ(verses[1].verseKey, QStringLiteral("1:2"));
    const HttpServerRequest request = server.lastRequest();
    EXPECT_EQ(request.queryValue(QStringLiteral("translations")), QStringLiteral("136"));
    EXPECT_EQ(request.queryValue(QStringLiteral("per_page")), QStringLiteral("300"));
    EXPECT_EQ(request.queryValue(QStringLiteral("fields")), QStringLiteral("text_uthmani"));
    EXPECT_EQ(request.header("accept"), QByteArray("application/json"));
}

TEST_F(QuranTranslations, IncompleteMissingOrRefusedAnswersFail)
{
    FakeClock clock { QDateTime(QDate(2026, 12, 16), QTime(9, 0)) };
    nlohmann::json urdu = nlohmann::json::parse(translationFixture(161).toStdString());
    // Only the seventh verse loses its translation. The six good ones must not be returned as a
    // partial surah; the whole fetch throws.
    urdu["verses"][6]["translations"] = nlohmann::json::array();
    server.on("GET", QStringLiteral("/base/api/v4/verses/by_chapter/1"), HttpServerResponse::json(QByteArray::fromStdString(urdu.dump())));
    server.on("GET", QStringLiteral("/base/api/v4/verses/by_chapter/2"), HttpServerResponse::json("{}", 500));
    QuranTranslationService online = service();
    EXPECT_THROW(finish(online.fetchSurah(1, 161, fatihahVerses())), QuranTranslationError);
    EXPECT_THROW(finish(online.fetchSurah(2, 161, fatihahVerses())), QuranTranslationError);
    // Without the service's address nothing is asked.
    const int asked = server.requestCount();
    QuranTranslationService offline = service(false);
    EXPECT_FALSE(offline.isSetUp());
    EXPECT_THROW(finish(offline.fetchSurah(1, 161, fatihahVerses())), QuranTranslationError);
    EXPECT_THROW(finish(offline.fetchCatalog()), QuranTranslationError);
    EXPECT_EQ(server.requestCount(), asked);
}

TEST_F(QuranTranslations, TheCatalogueIsAskedInEnglish)
{
    FakeClock clock { QDateTime(QDate(2026, 12, 16), QTime(9, 0)) };
    // The entry has no author_name, and the size check below shows that it is still accepted.
    server.on("GET", QStringLiteral("/base/api/v4/resources/translations"),
        HttpServerResponse::json(R"({"translations": [{"id": 161, "name": "Urdu", "language_name": "urdu"}]})"));
    QuranTranslationService online = service();
    const QList<QuranTranslationEntry> entries = finish(online.fetchCatalog());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().id, 161);
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("language")), QStringLiteral("en"));
}
