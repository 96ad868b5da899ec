#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One row of the backend table `hadiths_detailed`; every field may be absent.
struct Hadith {
    std::optional<qint64> id;
    std::optional<QString> collection;
    std::optional<QString> englishText;
    std::optional<QString> arabicText;
    std::optional<qint64> hadithNumber;
    std::optional<QString> englishNarrator;
    std::optional<QString> chapterEnglish;
    std::optional<QString> headingEnglish;
    std::optional<QString> status;

    // Numbers must be whole numbers and texts text (null counts as absent); any
    // other value throws LibraryTypeError naming the column.
    static Hadith fromMap(const nlohmann::json& row);
    bool operator==(const Hadith&) const = default;
};

// One hadith collection: the backend key, used unchanged in every filter, and the shown title.
struct HadithCollection {
    QString collection;
    QString title;

    // The key with its first character upper-cased ("sahih bukhari" -> "Sahih bukhari").
    static HadithCollection fromKey(const QString& key);
    bool operator==(const HadithCollection&) const = default;
};

// One chapter of a collection, merged from its rows by trimmed English title.
struct HadithChapter {
    QString chapterEnglish;
    std::optional<QString> chapterArabic;
    QString collection;
    int hadithCount = 0;
    bool operator==(const HadithChapter&) const = default;
};

namespace hadith_library {

// Lower case, letters a to z only ("Sahih-Bukhari" -> "sahihbukhari").
QString normalizedKey(const QString& key);
// The built-in hadith count of a collection, by normalised key.
std::optional<int> collectionSize(const QString& key);
// Decimal digits with a comma before each group of three (7563 -> "7,563").
QString formatCount(qint64 count);

// A text or whole-number column of a backend row; null or missing is absent, another
// type throws LibraryTypeError naming the column.
std::optional<QString> textColumn(const nlohmann::json& row, const char* column);
std::optional<qint64> wholeNumberColumn(const nlohmann::json& row, const char* column);

// Sahih Bukhari, then Sahih Muslim, then the rest; within a rank by title (code
// units), then by raw key, so two keys of one rank always keep one order.
void sortCollections(QList<HadithCollection>& collections);
bool isSahihain(const HadithCollection& collection);

// Merges chapter rows in the order received; rows without a (trimmed) English title are skipped.
QList<HadithChapter> mergeChapters(const nlohmann::json& rows, const QString& collectionKey);
// Chapters whose English title contains the query ignoring case, or whose Arabic title holds it as typed.
QList<int> matchingChapters(const QList<HadithChapter>& chapters, const QString& trimmedQuery);

} // namespace hadith_library
