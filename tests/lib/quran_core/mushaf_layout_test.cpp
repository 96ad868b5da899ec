// The text page's line plan, the mushaf's page arithmetic and the shipped
// pack's derived line numbers.
#include "data/services/content_pack_service.h"
#include "domain/models/mushaf_layout.h"
#include "engine/asset_bundle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Kind = mushaf::Row::Kind;

// A verse "surah:ayah" of `count` words, all on `line`.
QuranVerse layoutVerse(int surah, int ayah, int line, int count = 2)
{
    // All words share one line, so in the tables below one verse stands for one filled line.
    // Positions start at 1, and each word repeats its verse's key.
    QuranVerse verse;
    verse.verseNumber = ayah;
    verse.verseKey = QStringLiteral("%1:%2").arg(surah).arg(ayah);
    for (int position = 1; position <= count; ++position) {
        QuranWord word;
        word.position = position;
        word.lineNumber = line;
        word.verseKey = verse.verseKey;
        word.textUthmani = QStringLiteral("w%1").arg(position);
        verse.words.append(word);
    }
    return verse;
}

// Writes a plan as short text: the line number, then w for words, h and the surah for a header, b
// for the basmala, - for an empty line. "1w 2h9 3w" is words, the header of surah 9, words. Rows
// keep their order, so a comparison checks that too.
QString describe(const QList<mushaf::Row>& rows)
{
    QStringList parts;
    for (const mushaf::Row& row : rows) {
        switch (row.kind) {
        case Kind::words:
            parts << QStringLiteral("%1w").arg(row.line);
            break;
        case Kind::surahHeader:
            parts << QStringLiteral("%1h%2").arg(row.line).arg(row.surah);
            break;
        case Kind::basmala:
            parts << QStringLiteral("%1b").arg(row.line);
            break;
        case Kind::empty:
            parts << QStringLiteral("%1-").arg(row.line);
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

TEST(MushafLinePlanTest, HeadersAndBasmalaSitAboveASurahStartWithinThePage)
{
    struct Case {
        const char* name;
        int pageNumber;
        QList<QuranVerse> verses;
        const char* expected;
    };
    const QList<Case> cases = {
        { "page 1: only the span of its word lines, no header for the opening surah", 1,
          { layoutVerse(1, 1, 2), layoutVerse(1, 2, 3), layoutVerse(1, 3, 4) }, "2w 3w 4w" },
        { "surah starting on line 3: header then basmala", 50,
          { layoutVerse(2, 286, 1), layoutVerse(3, 1, 3), layoutVerse(3, 2, 15) },
          "1w 2b 3w 4- 5- 6- 7- 8- 9- 10- 11- 12- 13- 14- 15w" },
        { "surah starting on line 2: the basmala only", 10,
          { layoutVerse(4, 1, 2), layoutVerse(4, 2, 15) },
          "1b 2w 3- 4- 5- 6- 7- 8- 9- 10- 11- 12- 13- 14- 15w" },
        { "surah starting on line 1: neither", 10, { layoutVerse(4, 1, 1), layoutVerse(4, 2, 15) },
          "1w 2- 3- 4- 5- 6- 7- 8- 9- 10- 11- 12- 13- 14- 15w" },
        { "surah 9: its header directly above, no basmala", 187,
          { layoutVerse(8, 75, 1), layoutVerse(9, 1, 3), layoutVerse(9, 2, 15) },
          "1w 2h9 3w 4- 5- 6- 7- 8- 9- 10- 11- 12- 13- 14- 15w" },
        { "a line with words wins over a header rule", 20,
          { layoutVerse(5, 120, 1), layoutVerse(5, 121, 2), layoutVerse(6, 1, 3) },
          "1w 2w 3w 4- 5- 6- 7- 8- 9- 10- 11- 12- 13- 14- 15-" },
    };
    for (const Case& c : cases) {
        QuranPage page;
        page.verses = c.verses;
        // The page number goes in as its own argument; the page object built here carries only
        // verses.
        EXPECT_EQ(describe(mushaf::linePlan(page, c.pageNumber)), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(MushafLinePlanTest, PageOneWithoutWordsHasNoRows)
{
    // Without words there is no first or last line to span, so page 1 gives no rows rather than 15
    // empty ones.
    EXPECT_TRUE(mushaf::linePlan(QuranPage {}, 1).isEmpty());
}

TEST(MushafPagesTest, OpeningPageReadModeAndSpread)
{
    // Page numbers run from 1 to 604, and values outside are moved to the nearer end.
    EXPECT_EQ(mushaf::clampPage(0), 1);
    EXPECT_EQ(mushaf::clampPage(700), 604);
    EXPECT_EQ(mushaf::clampPage(50), 50);

    // A missing value and an unknown one, here 5, both fall back to the horizontal pages, so a
    // stored number that no mode uses still opens the page view.
    const QList<std::pair<std::optional<qint64>, MushafReadMode>> modes = {
        { std::nullopt, MushafReadMode::horizontalPage },
        { 5, MushafReadMode::horizontalPage },
        { -1, MushafReadMode::continuous },
        { 1, MushafReadMode::verticalPage },
    };
    // -99 only stands for "no value" in the failure message; it is never passed to the function.
    for (const auto& [stored, expected] : modes)
        EXPECT_EQ(mushaf::readModeFromPreference(stored), expected) << stored.value_or(-99);

    // A spread begins on an odd page: 7 and 8 both give 7 and 8. As 604 is even, the last spread
    // is complete.
    const QList<std::pair<int, std::pair<int, int>>> spreads
        = { { 7, { 7, 8 } }, { 8, { 7, 8 } }, { 1, { 1, 2 } }, { 604, { 603, 604 } }, { 603, { 603, 604 } } };
    for (const auto& [current, expected] : spreads)
        EXPECT_EQ(mushaf::spreadPages(current), expected) << current;
}

TEST(MushafPagesTest, APageBelongsToTheFirstSurahStartingOnItsStartPage)
{
    // Only the start page is filled in, so the lookup has to work from where surahs begin, not
    // from where they end.
    auto surah = [](int id, int start) {
        Surah s;
        s.id = id;
        s.nameSimple = QStringLiteral("S%1").arg(id);
        s.pages = { start };
        return s;
    };
    const QList<Surah> surahs = { surah(1, 1), surah(2, 2), surah(3, 50), surah(112, 604), surah(113, 604), surah(114, 604) };
    // No surah starts on page 49, so the last one that started earlier holds it: surah 2, because
    // surah 3 begins on page 50.
    EXPECT_EQ(mushaf::surahForPage(surahs, 49)->id, 2);
    EXPECT_EQ(mushaf::surahForPage(surahs, 50)->id, 3);
    // Three surahs start on page 604, and the first of them in the list wins.
    EXPECT_EQ(mushaf::surahForPage(surahs, 604)->id, 112);
    EXPECT_FALSE(mushaf::surahForPage({}, 5).has_value());
}

// The generator derives line numbers: every page within 15 lines, lines in
// reading order, and room above each surah start for its header and basmala.
TEST(ShippedQuranPackTest, EveryPageKeepsItsLinesAndItsSurahHeaders)
{
    AssetBundle::setRootDirectory({});
    const auto db = PackDatabase::open(AssetBundle::instance().filePath(ContentPackDescriptor::quran().assetPath));
    EXPECT_GE(db->packVersion(), 3);
    // The order by id is what the reading-order check below rests on; rows in another order would
    // make lines appear to run backwards.
    const QList<QVariantMap> words = db->query(QStringLiteral(
        "SELECT page_number, line_number, chapter_id, verse_number, position FROM quran_words ORDER BY id"));
    // On an empty table the loop would check nothing.
    ASSERT_FALSE(words.isEmpty());
    QMap<int, int> lastLine;
    QSet<int> pages;
    QMap<int, QSet<int>> usedLines;
    QList<std::tuple<int, int, int>> starts; // surah, page, line
    for (const QVariantMap& row : words) {
        const int page = row.value(QStringLiteral("page_number")).toInt();
        // Kept as a variant because toInt() turns null into 0, which would be reported as a line
        // out of range instead of a missing one.
        const QVariant lineValue = row.value(QStringLiteral("line_number"));
        ASSERT_FALSE(lineValue.isNull()) << "page " << page;
        const int line = lineValue.toInt();
        ASSERT_GE(line, 1) << "page " << page;
        ASSERT_LE(line, 15) << "page " << page;
        // The first word of a page is compared with 1. Equal lines are fine, since several words
        // share a line; only a step back fails.
        ASSERT_GE(line, lastLine.value(page, 1)) << "lines out of reading order on page " << page;
        lastLine[page] = line;
        pages.insert(page);
        usedLines[page].insert(line);
        // The first word of verse 1 marks where a surah starts. There must be 114 of these below,
        // one for each surah.
        if (row.value(QStringLiteral("verse_number")).toInt() == 1 && row.value(QStringLiteral("position")).toInt() == 1)
            starts.append({ row.value(QStringLiteral("chapter_id")).toInt(), page, line });
    }
    EXPECT_EQ(pages.size(), 604);
    ASSERT_EQ(starts.size(), 114);
    for (const auto& [surah, page, line] : starts) {
        // Surah 1 needs no lines above it, surah 9 only its header, the others a header and a
        // basmala.
        const int headerLines = surah == 1 ? 0 : surah == 9 ? 1 : 2;
        EXPECT_GE(line - headerLines, 1) << "surah " << surah << " has no room for its header on page " << page;
        // The reserved lines must hold no words. For surah 1 the range is empty and nothing is
        // checked.
        for (int kept = line - headerLines; kept < line; ++kept)
            EXPECT_FALSE(usedLines[page].contains(kept)) << "surah " << surah << " header line " << kept;
    }
}

} // namespace
