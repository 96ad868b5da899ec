/*
 * Reads hadith rows from JSON and prepares collections and chapters for display and search. The
 * column readers serve both the row builder and the chapter merge, so a missing or null value is
 * absent in either and a wrong type throws. Ranking and size lookup work on altered copies of a
 * collection key, leaving the raw key intact. Chapters are merged into a list first, and a search
 * then returns positions in that list.
 */
#include "domain/models/hadith.h"

#include "domain/models/dua.h"

#include <QHash>

#include <algorithm>

namespace {

// The returned pointer refers into the row, so it is usable only while the row lives unchanged.
const nlohmann::json* hadithField(const nlohmann::json& row, const char* column)
{
    const auto found = row.find(column);
    if (found == row.end() || found->is_null())
        return nullptr;
    return &*found;
}

} // namespace

std::optional<QString> hadith_library::textColumn(const nlohmann::json& row, const char* column)
{
    const nlohmann::json* value = hadithField(row, column);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw LibraryTypeError(std::string("Column ") + column + " is not text");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<qint64> hadith_library::wholeNumberColumn(const nlohmann::json& row, const char* column)
{
    const nlohmann::json* value = hadithField(row, column);
    if (!value)
        return std::nullopt;
    // A number written as 5.0 is stored as floating point and is refused, as is the text "5".
    if (!value->is_number_integer())
        throw LibraryTypeError(std::string("Column ") + column + " is not a whole number");
    return value->get<qint64>();
}

namespace {

// Lower ranks sort first. Only case is ignored here: the space must be present, so "Sahih Bukhari"
// ranks 0 and "sahih-bukhari" ranks 2.
int hadithCollectionRank(const HadithCollection& collection)
{
    const QString key = collection.collection.toLower();
    if (key == QStringLiteral("sahih bukhari"))
        return 0;
    if (key == QStringLiteral("sahih muslim"))
        return 1;
    return 2;
}

} // namespace

Hadith Hadith::fromMap(const nlohmann::json& row)
{
    // Looking up a key in an array or a text finds nothing, so without this check such a value
    // would pass as a hadith with every field absent.
    if (!row.is_object())
        throw LibraryTypeError("A hadith row is not an object");
    Hadith hadith;
    hadith.id = hadith_library::wholeNumberColumn(row, "id");
    hadith.collection = hadith_library::textColumn(row, "collection");
    hadith.englishText = hadith_library::textColumn(row, "english_text");
    hadith.arabicText = hadith_library::textColumn(row, "arabic_text");
    hadith.hadithNumber = hadith_library::wholeNumberColumn(row, "hadith_number");
    hadith.englishNarrator = hadith_library::textColumn(row, "english_narrator");
    hadith.chapterEnglish = hadith_library::textColumn(row, "chapter_english");
    hadith.headingEnglish = hadith_library::textColumn(row, "heading_english");
    hadith.status = hadith_library::textColumn(row, "status");
    // Read and type-checked, not kept.
    hadith_library::wholeNumberColumn(row, "book_number");
    hadith_library::textColumn(row, "chapter_arabic");
    hadith_library::textColumn(row, "heading_arabic");
    hadith_library::textColumn(row, "book_slug");
    hadith_library::wholeNumberColumn(row, "chapter_id");
    hadith_library::wholeNumberColumn(row, "volume");
    hadith_library::textColumn(row, "source");
    return hadith;
}

HadithCollection HadithCollection::fromKey(const QString& key)
{
    if (key.isEmpty())
        return { key, key };
    // A character outside the basic Unicode plane takes two UTF-16 units; splitting the pair would
    // stop it from being upper-cased as one character.
    const int firstLength = key.at(0).isHighSurrogate() && key.size() > 1 ? 2 : 1;
    return { key, key.left(firstLength).toUpper() + key.mid(firstLength) };
}

namespace hadith_library {

QString normalizedKey(const QString& key)
{
    QString normalized;
    // Lowering comes before the filter, otherwise capitals would be dropped instead of converted.
    for (const QChar c : key.toLower())
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            normalized.append(c);
    return normalized;
}

std::optional<int> collectionSize(const QString& key)
{
    // Keys here must already be in normalised form, since the lookup normalises its argument:
    // "Sunan an-Nasai" finds "sunanannasai". An unlisted collection gives no value rather than
    // zero.
    static const QHash<QString, int> sizes {
        { QStringLiteral("sahihbukhari"), 7563 },
        { QStringLiteral("sahihmuslim"), 7190 },
        { QStringLiteral("sunanabudawood"), 5274 },
        { QStringLiteral("jamialtirmidhi"), 3956 },
        { QStringLiteral("sunanannasai"), 5758 },
        { QStringLiteral("sunanibnemajah"), 4341 },
        { QStringLiteral("muwattamalik"), 1832 },
    };
    const auto found = sizes.constFind(normalizedKey(key));
    return found == sizes.cend() ? std::nullopt : std::optional<int>(*found);
}

QString formatCount(qint64 count)
{
    // The sign is set aside while commas are placed; left in, -123456 would become "-,123,456".
    const bool negative = count < 0;
    QString digits = QString::number(negative ? -count : count);
    // Working from the right keeps the remaining positions correct: 1234567 gets a comma at 4,
    // then at 1, giving "1,234,567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

void sortCollections(QList<HadithCollection>& collections)
{
    std::stable_sort(collections.begin(), collections.end(), [](const HadithCollection& a, const HadithCollection& b) {
        const int rankA = hadithCollectionRank(a);
        const int rankB = hadithCollectionRank(b);
        if (rankA != rankB)
            return rankA < rankB;
        if (a.title != b.title)
            return a.title < b.title;
        // Titles made by fromKey can coincide for keys that differ only in the case of the first
        // letter, so the raw key settles the order.
        return a.collection < b.collection;
    });
}

// Depends on the two named collections holding ranks 0 and 1; a new rank below 2 would change this
// answer.
bool isSahihain(const HadithCollection& collection) { return hadithCollectionRank(collection) < 2; }

QList<HadithChapter> mergeChapters(const nlohmann::json& rows, const QString& collectionKey)
{
    QList<HadithChapter> chapters;
    // Maps a title to its position in the list, which stays valid when appending moves the
    // chapters in memory.
    QHash<QString, qsizetype> byTitle;
    for (const nlohmann::json& row : rows) {
        const std::optional<QString> english = hadith_library::textColumn(row, "chapter_english");
        if (!english)
            continue;
        const QString title = english->trimmed();
        if (title.isEmpty())
            continue;
        const auto found = byTitle.constFind(title);
        // A repeated title only raises the count, and the Arabic title stays that of the first
        // row. Rows "Faith", " Faith " and "Prayer" give Faith with 2 and Prayer with 1.
        if (found != byTitle.cend()) {
            ++chapters[*found].hadithCount;
            continue;
        }
        // The size before the append is the position the new chapter is about to take, so this
        // line must come first.
        byTitle.insert(title, chapters.size());
        chapters.append({ title, hadith_library::textColumn(row, "chapter_arabic"), collectionKey, 1 });
    }
    return chapters;
}

QList<int> matchingChapters(const QList<HadithChapter>& chapters, const QString& trimmedQuery)
{
    // Holds positions in the list passed in, in ascending order, so they must be used with that
    // same list.
    QList<int> matching;
    const QString lowered = trimmedQuery.toLower();
    for (int i = 0; i < chapters.size(); ++i) {
        const HadithChapter& chapter = chapters.at(i);
        // An empty query matches every chapter. The query is not trimmed here, so stray spaces
        // would have to match too.
        if (trimmedQuery.isEmpty() || chapter.chapterEnglish.toLower().contains(lowered)
            || chapter.chapterArabic.value_or(QString()).contains(trimmedQuery))
            matching.append(i);
    }
    return matching;
}

} // namespace hadith_library
