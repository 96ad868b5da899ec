// The library's records and the pure rules the screens rely on.
#include "domain/models/dua.h"
#include "domain/models/feeling_groups.h"
#include "domain/models/hadith.h"
#include "utils/text_cut.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Absent and null values are accepted and leave the field at its default, while a value of the
// wrong type is refused outright, never converted.
TEST(HadithFromMap, KeepsPresentValuesAndRefusesWrongTypes)
{
    const Hadith full = Hadith::fromMap(json::parse(R"({"id": 5, "collection": "sahih bukhari", "english_text": "E",
        "arabic_text": "ع", "hadith_number": 12, "english_narrator": "N", "chapter_english": "Faith",
        "heading_english": "H", "status": "Sahih", "book_number": 2, "chapter_arabic": "ك", "heading_arabic": null,
        "book_slug": "b", "chapter_id": 3, "volume": null, "source": "s"})"));
    EXPECT_EQ(full.id, 5);
    EXPECT_EQ(full.hadithNumber, 12);
    EXPECT_EQ(full.arabicText, QStringLiteral("ع"));
    EXPECT_EQ(full.status, QStringLiteral("Sahih"));

    const Hadith empty = Hadith::fromMap(json::parse(R"({"id": null})"));
    EXPECT_EQ(empty, Hadith {});

    // Each row breaks one expectation: "5" is not parsed into a number, 5.5 is not truncated, true
    // is not taken as 1, and a row that isn't an object is rejected too.
    for (const char* row : { R"({"id": "5"})", R"({"id": 5.5})", R"({"hadith_number": true})",
             R"({"english_text": 3})", R"({"volume": "one"})", R"({"source": []})", R"([1])" }) {
        // The loop shares one assertion, so the trace tells which row failed.
        SCOPED_TRACE(row);
        EXPECT_THROW(Hadith::fromMap(json::parse(row)), LibraryTypeError);
    }
}

// Bukhari and Muslim outrank the rest in any spelling. Spellings that differ only in case share a
// rank, and there the capitals come first, as in "Sahih Bukhari" before "sahih bukhari".
TEST(HadithCollections, SortByRankThenTitleThenKeyWhateverTheInputOrder)
{
    const QStringList keys { "sahih muslim", "Sunan Abu Dawood", "sahih bukhari", "Sahih Bukhari", "Jami al-Tirmidhi",
        "SAHIH MUSLIM" };
    const QStringList expected { "Sahih Bukhari", "sahih bukhari", "SAHIH MUSLIM", "sahih muslim", "Jami al-Tirmidhi",
        "Sunan Abu Dawood" };
    QStringList shuffled = keys;
    for (int turn = 0; turn < keys.size(); ++turn) {
        // The rotation accumulates: every turn moves the front key to the back, so after six turns
        // each key has led the list once and the order is back where it began.
        shuffled.move(0, shuffled.size() - 1);
        QList<HadithCollection> collections;
        for (const QString& key : shuffled)
            collections.append(HadithCollection::fromKey(key));
        hadith_library::sortCollections(collections);
        QStringList sorted;
        for (const HadithCollection& collection : collections)
            sorted << collection.collection;
        EXPECT_EQ(sorted, expected) << shuffled.join(QLatin1Char('|')).toStdString();
        // Positions 3 and 4 sit on either side of the boundary: the last Muslim spelling and the
        // first collection that belongs to neither.
        EXPECT_TRUE(hadith_library::isSahihain(collections[3]));
        EXPECT_FALSE(hadith_library::isSahihain(collections[4]));
    }
}

TEST(HadithCollections, TitlesSizesAndCounts)
{
    // Only the first character is raised and the rest of the key is kept, so "bukhari" stays lower
    // case.
    EXPECT_EQ(HadithCollection::fromKey(QStringLiteral("sahih bukhari")).title, QStringLiteral("Sahih bukhari"));
    EXPECT_EQ(HadithCollection::fromKey(QStringLiteral("𝒶bc")).title, QStringLiteral("𝒶bc")); // no split pair

    struct Case {
        const char* key;
        std::optional<int> size;
    };
    // Keys match across hyphens, case and variant spellings such as Ibne. An unlisted collection
    // gives no value instead of zero, so callers can tell unknown from empty.
    for (const Case& c : { Case { "Jami al-Tirmidhi", 3956 }, Case { "sahih-bukhari", 7563 },
             Case { "Muwatta Malik", 1832 }, Case { "Sunan Ibne Majah", 4341 }, Case { "Riyad as-Salihin", std::nullopt } })
        EXPECT_EQ(hadith_library::collectionSize(QString::fromUtf8(c.key)), c.size) << c.key;

    struct Count {
        qint64 value;
        const char* text;
    };
    // The values straddle the grouping edge: 999 has no comma, 1000 is the first with one, and
    // 1234567 needs two.
    for (const Count& c : { Count { 7563, "7,563" }, Count { 999, "999" }, Count { 1000, "1,000" },
             Count { 0, "0" }, Count { 1234567, "1,234,567" } })
        EXPECT_EQ(hadith_library::formatCount(c.value), QString::fromLatin1(c.text));
}

// " Faith " trims to the title of the first row and joins it, making a count of 2. The last four
// rows have an empty, blank, absent or null English title and are dropped, so seven rows give two
// chapters.
TEST(HadithChapters, MergeByTrimmedTitleInFirstSeenOrder)
{
    const json rows = json::parse(R"([
        {"chapter_english": "Faith", "chapter_arabic": "الإيمان "},
        {"chapter_english": "Revelation", "chapter_arabic": null},
        {"chapter_english": " Faith ", "chapter_arabic": "أخرى"},
        {"chapter_english": "", "chapter_arabic": "x"},
        {"chapter_english": "   ", "chapter_arabic": "x"},
        {"chapter_arabic": "x"},
        {"chapter_english": null}])");
    const QList<HadithChapter> chapters = hadith_library::mergeChapters(rows, QStringLiteral("key"));
    ASSERT_EQ(chapters.size(), 2);
    // The first row's Arabic title wins over the later one, and its trailing space survives: only
    // the English title is trimmed.
    EXPECT_EQ(chapters[0], (HadithChapter { "Faith", QStringLiteral("الإيمان "), "key", 2 }));
    EXPECT_EQ(chapters[1], (HadithChapter { "Revelation", std::nullopt, "key", 1 }));

    // Matches come back as positions in this list, not as chapters. A query may hit either title,
    // ignoring case in the English one, an empty query keeps everything, and a chapter without an
    // Arabic title simply doesn't match an Arabic query.
    const QList<HadithChapter> list { { "The Book of Faith", QStringLiteral("الإيمان"), "k", 1 },
        { "Prayer", std::nullopt, "k", 1 } };
    struct Case {
        const char* query;
        QList<int> matches;
    };
    for (const Case& c : { Case { "FAITH", { 0 } }, Case { "", { 0, 1 } }, Case { "الإيمان", { 0 } },
             Case { "zzz", {} } })
        EXPECT_EQ(hadith_library::matchingChapters(list, QString::fromUtf8(c.query)), c.matches) << c.query;
}

TEST(FeelingGroups, FilterAndTint)
{
    struct Case {
        const char* query;
        QList<QPair<QString, QStringList>> groups;
    };
    // A query matches anywhere in a feeling's name, so "ful" finds Doubtful at its end. Groups
    // keep their order, and those left without a feeling disappear instead of showing empty.
    const Case cases[] = {
        { "ful", { { "Unsettled", { "Doubtful" } }, { "Uplifted", { "Grateful", "Peaceful" } } } },
        { "an", { { "Struggling", { "Anxious", "Angry" } }, { "Uplifted", { "Anticipation" } } } },
        { "SAD", { { "Struggling", { "Sad" } } } },
        { "xyz", {} },
    };
    for (const Case& c : cases) {
        QList<QPair<QString, QStringList>> shown;
        for (const FeelingGroup& group : filterFeelingGroups(QString::fromLatin1(c.query)))
            shown.append({ group.name, group.feelings });
        EXPECT_EQ(shown, c.groups) << c.query;
    }
    // A query of spaces counts as no query and returns the full list.
    EXPECT_EQ(filterFeelingGroups(QStringLiteral("   ")), feelingGroups());

    int feelings = 0;
    for (const FeelingGroup& group : feelingGroups())
        feelings += group.feelings.size();
    // The total over all groups is pinned, so adding or removing a feeling means changing this
    // number as well.
    EXPECT_EQ(feelings, 51);
    EXPECT_EQ(feelingFamilyTint(QStringLiteral("Nervous")), 0xFF6FA8DCu);
    // Unlike the filter, the tint lookup is exact, so callers must pass the name as the groups
    // spell it.
    EXPECT_EQ(feelingFamilyTint(QStringLiteral("nervous")), 0xFF8E7FA3u); // case counts
    // The category is the name with "Feeling " in front, its capitals untouched.
    EXPECT_EQ(feelingDuaCategory(QStringLiteral("Urge to Sin")), QStringLiteral("Feeling Urge to Sin"));
}

// The limit counts UTF-16 units, of which the emoji takes two. After 59 letters it would fill
// units 60 and 61, so a cut at 60 drops it whole and returns 59. After 58 letters it ends exactly
// at 60 and stays, and only the b goes.
TEST(TextCut, NeverSplitsASurrogatePair)
{
    const QString emoji = QStringLiteral("😀");
    struct Case {
        QString text;
        qsizetype units;
        QString expected;
    };
    const Case cases[] = {
        { QString(59, QLatin1Char('a')) + emoji, 60, QString(59, QLatin1Char('a')) },
        { QString(58, QLatin1Char('a')) + emoji + QStringLiteral("b"), 60, QString(58, QLatin1Char('a')) + emoji },
        { QStringLiteral("short"), 60, QStringLiteral("short") },
        { QString(70, QLatin1Char('a')), 60, QString(60, QLatin1Char('a')) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(leftWholeCharacters(c.text, c.units), c.expected);
}

} // namespace

#include "ui/features/content/view_models/dua_categories.h"

namespace {

TEST(DuaCategoryRules, OrderNamesAndWords)
{
    // Sorting goes by numeric value, so 2 comes before 10, which plain text order would reverse.
    // Ramadan has no number and follows the numbered ones, and the oversized number goes last.
    const QList<DuaCategory> pack { { "1. Morning" }, { "10. Travel" }, { "2. Evening" }, { "Ramadan" },
        { "99999999999999999999999 Overflow" } };
    QStringList order;
    for (const DuaCategory& category : DuaCategories::sorted(pack))
        order << DuaCategories::displayName(category.name);
    EXPECT_EQ(order, (QStringList { "Morning", "Evening", "Travel", "Ramadan", "Overflow" }));

    struct Case {
        const char* name;
        const char* shown;
        const char* word;
    };
    // A leading number is removed along with its dot, dash or bracket, but a trailing one stays in
    // the name. Where two words could apply, one rule takes precedence: "Prayers at Home" gets the
    // word for prayer, not the one for home.
    const Case cases[] = {
        { "1. Morning", "Morning", "الصَّبَاح" },
        { "7 - Names of Allah", "Names of Allah", "أَسْمَاء اللَّه" },
        { "3) Home", "Home", "البَيْت" },
        { "Dua for the Journey", "Dua for the Journey", "السَّفَر" },
        { "Prayers at Home", "Prayers at Home", "الصَّلَاة" },
        { "Names of Allah 99", "Names of Allah 99", "دُعَاء" },
        { "Ramadan", "Ramadan", "رَمَضَان" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DuaCategories::displayName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_EQ(DuaCategories::arabicWord(QString::fromUtf8(c.name)), QString::fromUtf8(c.word)) << c.name;
    }
    // The number is found anywhere in the name, not just at the front, so this category sorts as
    // 99 although its shown name is unchanged.
    EXPECT_EQ(DuaCategories::number(QStringLiteral("Names of Allah 99")), 99);
    // A name without digits gets 9999, which puts it behind ordinary numbered categories.
    EXPECT_EQ(DuaCategories::number(QStringLiteral("No digits")), 9999);
    // Too many digits for 64 bits clamp to the maximum instead of wrapping or failing, which is
    // why Overflow sorts behind even the unnumbered names above.
    EXPECT_EQ(DuaCategories::number(QStringLiteral("99999999999999999999999")), std::numeric_limits<qint64>::max());
    // Gradients repeat, with index 8 landing on the same one as 0, so a long list never runs out,
    // while the neighbours 0 and 1 still look different.
    EXPECT_EQ(DuaCategories::gradient(8), DuaCategories::gradient(0));
    EXPECT_NE(DuaCategories::gradient(1), DuaCategories::gradient(0));
}

} // namespace
