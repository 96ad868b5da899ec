/*
 * Runs QuranRepository against the small test pack and checks how stored rows become surahs, juzs,
 * verses and pages. Each pack test builds a new repository, completes its tasks with awaitTask and
 * compares the values. Caching and batching are proved from outside, by counting the SQL texts
 * that the fixture records with queriesWith. Failures are seen twice, as the exception text from
 * messageOf and as a console line. The page-to-juz table at the end needs no pack.
 */
#include "quran_test_pack.h"

#include "support/fake_clock.h"
#include "support/http_server.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Takes a callable, not a task, so an exception is caught whether it comes from making the task or
// from awaiting it.
std::string messageOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

class QuranRepositoryTest : public QuranPackFixture {
protected:
    // Memoised lists and pages belong to the repository, so a new one starts with nothing cached
    // and query counts begin from a known state.
    QuranRepository repository() { return QuranRepository(service, settings); }
    QuranServiceSettings settings;
};

TEST_F(QuranRepositoryTest, SurahListIsReadOnceWithItsDerivedValues)
{
    QuranRepository repo = repository();
    const QList<Surah> surahs = awaitTask(repo.fetchSurahList());
    ASSERT_EQ(surahs.size(), 3);
    EXPECT_EQ(surahs[1].nameSimple, "Al-Baqarah");
    EXPECT_EQ(surahs[1].versesCount, 286);
    // Parsed from the text '[2,49]'; startPage() is the first of the two, and 1 when the column is
    // NULL.
    EXPECT_EQ(surahs[1].pages, (QList<int> { 2, 49 }));
    EXPECT_EQ(surahs[1].startPage(), 2);
    EXPECT_EQ(surahs[2].startPage(), 1); // pages is NULL
    // The pack has no column for the meaning; it is looked up by surah number. 0 and 115 lie just
    // outside the table and give an empty text instead of failing.
    EXPECT_EQ(surahs[1].nameMeaning(), "The Cow");
    for (const int outside : { 0, 115 })
        EXPECT_TRUE(Surah::nameMeaningOf(outside).isEmpty()) << outside;
    EXPECT_EQ(Surah::nameMeaningOf(114), "The Mankind");

    // Memoised: the same list again, without a query.
    EXPECT_EQ(awaitTask(repo.fetchSurahList()).size(), 3);
    EXPECT_EQ(awaitTask(repo.fetchSurahList()).size(), 3);
    EXPECT_EQ(queriesWith("quran_surahs").size(), 1u);
}

// The mapping of juz 1 is stored as {"2":"1-141","1":"1-7"}. A container that sorts its keys would
// lose that order and change the description below.
TEST_F(QuranRepositoryTest, JuzKeepsItsStoredMappingOrder)
{
    QuranRepository repo = repository();
    const QList<Juz> juzs = awaitTask(repo.fetchJuzList());
    ASSERT_EQ(juzs.size(), 2);
    EXPECT_EQ(juzs[0].verseMapping.first().first, "2"); // stored first, though 1 sorts first
    EXPECT_EQ(juzs[0].firstChapter(), 1);
    EXPECT_EQ(juzs[1].firstChapter(), 1); // empty mapping
    const QList<Surah> surahs = awaitTask(repo.fetchSurahList());
    // Built from the start of the first stored range and the end of the last: 2:1 and 1:7, giving
    // "Al-Baqarah 1" and "Al-Fatihah 7".
    EXPECT_EQ(juzs[0].getDescription(surahs), "Al-Baqarah 1 → Al-Fatihah 7");
    EXPECT_EQ(juzs[1].getDescription(surahs), "");
    Juz unknown;
    unknown.verseMapping = { { "99", "1-5" } };
    // Surah 99 is not in the list, so the start takes the list's first surah and the end its last,
    // while the ayah numbers 1 and 5 are kept.
    EXPECT_EQ(unknown.getDescription(surahs), "Al-Fatihah 1 → Ali 'Imran 5");
}

TEST_F(QuranRepositoryTest, SurahVersesCarryTranslationsWhereThePackHasThem)
{
    QuranRepository repo = repository();
    const QList<QuranVerse> verses = awaitTask(repo.fetchSurahWithTranslation(2));
    // Ayahs 1 to 5 and 255 are the ones with word rows; the 286 in the surah's own row plays no
    // part.
    ASSERT_EQ(verses.size(), 6);
    EXPECT_EQ(verses[0].verseKey, "2:1");
    EXPECT_EQ(verses[2].verseKey, "2:3");
    // 2:3 has no translation row, and the verse is still returned.
    EXPECT_FALSE(verses[2].translation.has_value());
    EXPECT_EQ(verses[5].verseKey, "2:255");
    EXPECT_EQ(verses[5].translation, "T2:255");
    EXPECT_EQ(verses[5].pageNumber, 42);
    EXPECT_EQ(verses[5].arabicText(), "q2_255 u2_255_2 u2_255_3"); // words only, QPC text first
    EXPECT_EQ(verses[5].words.last().isEndMarker(), true);
    // Answered from memory, which the query count on the next line confirms.
    awaitTask(repo.fetchSurahWithTranslation(2));
    EXPECT_EQ(queriesWith("chapter_id = ?").size(), 2u); // words and translations, once
}

TEST_F(QuranRepositoryTest, PageIsReadOnceSortedAndGroupedByLine)
{
    QuranRepository repo = repository();
    // All three tasks are made before one is awaited, so this covers requests that overlap as well
    // as later ones. They must share a single read.
    auto a = repo.fetchPage(2);
    auto b = repo.fetchPage(2);
    auto c = repo.fetchPage(2);
    const QuranPage page = awaitTask(std::move(a));
    EXPECT_EQ(awaitTask(std::move(b)).verses.size(), page.verses.size());
    EXPECT_EQ(awaitTask(std::move(c)).verses.size(), page.verses.size());
    ASSERT_EQ(queriesWith("page_number = ?").size(), 1u);
    EXPECT_EQ(queriesWith("page_number = ?")[0].second, (QVariantList { 2 }));

    QStringList keys;
    for (const QuranVerse& verse : page.verses)
        keys << verse.verseKey;
    // The pack stores these ayahs as 5, 1, 2, 3, 4, so the order comes from sorting, not from the
    // table.
    EXPECT_EQ(keys, (QStringList { "2:1", "2:2", "2:3", "2:4", "2:5" }));
    EXPECT_EQ(page.verses[0].id, 8);
    EXPECT_EQ(page.surahStartLines(), (QMap<int, int> { { 2, 2 } }));
    const auto lines = page.wordsByLine();
    EXPECT_EQ(lines.firstKey(), 2);
    EXPECT_EQ(lines.value(3).first().verseKey, "2:2");
    ASSERT_TRUE(repo.cachedPage(2).has_value());
    EXPECT_FALSE(repo.cachedPage(3).has_value());
}

TEST_F(QuranRepositoryTest, FailedPageReadCachesNothingAndIsReadAgain)
{
    ContentPackService notReady(ContentPackDescriptor::quran());
    // The empty deleter lets a shared pointer refer to a local object without owning it. The
    // service is declared first and so outlives the repository.
    QuranRepository repo(std::shared_ptr<ContentPackService>(&notReady, [](ContentPackService*) { }), settings);
    EXPECT_THAT(messageOf([&] { awaitTask(repo.fetchPage(1)); }), HasSubstr("ensureReady() must complete before use."));
    EXPECT_FALSE(repo.cachedPage(1).has_value());
    EXPECT_THAT(lines, testing::Contains(HasSubstr("Error fetching page 1: ")));
    // The same repository is used again after the service is ready. If it had kept the failed
    // read, this second fetch would fail as well.
    awaitTask(notReady.ensureReady());
    EXPECT_EQ(awaitTask(repo.fetchPage(1)).verses.size(), 7);
}

TEST_F(QuranRepositoryTest, VersesByIdsKeepFirstPlacesAndReadInBatches)
{
    QuranRepository repo = repository();
    const struct {
        const char* name;
        QList<int> ids;
        QStringList keys;
        size_t wordQueries;
    } cases[] = {
        { "repeats", { 262, 3, 262, 8, 3 }, { "2:255", "1:3", "2:1" }, 1 },
        { "empty", {}, {}, 0 },
        { "unknown ids skipped", { 9999, 1 }, { "1:1" }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The observer keeps appending, so the record is emptied for each case.
        queries.clear();
        const QList<QuranVerse> verses = awaitTask(repo.fetchVersesWithTranslationByIds(c.ids));
        QStringList keys;
        for (const QuranVerse& verse : verses)
            keys << verse.verseKey;
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(queriesWith("FROM quran_words WHERE verse_id IN").size(), c.wordQueries);
        EXPECT_EQ(queriesWith("FROM quran_translations WHERE verse_id IN").size(), c.wordQueries);
    }
    const QList<QuranVerse> first = awaitTask(repo.fetchVersesWithTranslationByIds({ 262, 10 }));
    EXPECT_EQ(first[0].translation, "T2:255");
    EXPECT_FALSE(first[1].translation.has_value()); // 2:3
    EXPECT_EQ(first[0].id, 262);
    EXPECT_EQ(first[0].pageNumber, 42);

    // 801 distinct ids, the known ones placed last and first: two batches, list order kept.
    QList<int> many { 262 };
    // 262 and these 799 unknown ids fill the first batch of 800; id 1 is number 801 and goes alone
    // into the second.
    for (int id = 10'000; id < 10'799; ++id)
        many << id;
    many << 1;
    queries.clear();
    const QList<QuranVerse> verses = awaitTask(repo.fetchVersesWithTranslationByIds(many));
    ASSERT_EQ(verses.size(), 2);
    EXPECT_EQ(verses[0].verseKey, "2:255");
    EXPECT_EQ(verses[1].verseKey, "1:1");
    const auto batches = queriesWith("FROM quran_words WHERE verse_id IN");
    // Stops the test here if the count is wrong, because both elements are indexed next.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].second.size(), 800);
    EXPECT_EQ(batches[0].second.first(), 262);
    EXPECT_EQ(batches[1].second, (QVariantList { 1 }));
}

TEST_F(QuranRepositoryTest, WordTranslationComesFromEitherColumn)
{
    const struct {
        QVariant translation;
        QVariant translationEn;
        std::optional<QString> expected;
    } cases[] = {
        { "{}", R"({"text":"in the name"})", "in the name" },
        { "", "", std::nullopt },
        { QVariant(), QVariant(), std::nullopt },
        { "praise", "other", "praise" },
        { R"({"text":""})", "fallback", "fallback" },
    };
    for (const auto& c : cases) {
        const QuranWord word = QuranWord::fromRow({ { "translation", c.translation }, { "translation_en", c.translationEn } });
        EXPECT_EQ(word.translation, c.expected) << c.translation.toString().toStdString();
    }
}

TEST_F(QuranRepositoryTest, AColumnOfTheWrongTypeFailsTheQuery)
{
    // SQLite lets an INTEGER column keep text that is not a number, so 'many' is stored as it is
    // and the mismatch first appears when the row is read. The change is made before the
    // repository has memoised the list.
    execSql(service->db()->path(), QStringLiteral("UPDATE quran_surahs SET verses_count = 'many' WHERE id = 3"));
    QuranRepository repo = repository();
    EXPECT_THAT(messageOf([&] { awaitTask(repo.fetchSurahList()); }), HasSubstr("verses_count"));
    EXPECT_THAT(lines, testing::Contains(HasSubstr("Error fetching surahs: ")));
}

TEST(QuranJuzForPage, FollowsTheJuzStartPages)
{
    // The pairs 21/22 and 581/582 stand on both sides of a juz start. Page 0 comes before the
    // first juz and gives 0.
    const std::pair<int, int> cases[] = { { 1, 1 }, { 21, 1 }, { 22, 2 }, { 581, 29 }, { 582, 30 }, { 604, 30 }, { 0, 0 } };
    for (const auto& [page, juz] : cases)
        EXPECT_EQ(quranJuzForPage(page), juz) << page;
}

} // namespace
