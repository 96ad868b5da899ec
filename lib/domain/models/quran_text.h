#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

// A pack row whose column holds a value of the wrong type.
class QuranTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One surah of the Quran pack.
struct Surah {
    int id = 0;
    QString nameSimple;
    QString nameArabic;
    int versesCount = 0;
    QList<int> pages;

    // `pages` is the decoded list (the pack keeps it as JSON text).
    static Surah fromRow(const QVariantMap& row);
    // English meaning of the name; empty for a number outside 1..114.
    QString nameMeaning() const;
    static QString nameMeaningOf(int surah);
    int startPage() const { return pages.isEmpty() ? 1 : pages.first(); }
};

struct Juz {
    int id = 0;
    int juzNumber = 0;
    // Surah number (text) -> "from-to", in the stored order.
    QList<std::pair<QString, QString>> verseMapping;

    static Juz fromRow(const QVariantMap& row);
    int firstChapter() const;
    // "<first surah> <from> → <last surah> <to>"; empty when it cannot be told.
    QString getDescription(const QList<Surah>& surahs) const;
};

struct QuranWord {
    int id = 0;
    int position = 0;
    std::optional<QString> audioUrl;
    QString charTypeName = QStringLiteral("word");
    QString codeV2;
    QString textUthmani;
    QString textQpcHafs;
    int pageNumber = 1;
    int lineNumber = 1;
    std::optional<QString> translation;
    QString verseKey;

    static QuranWord fromRow(const QVariantMap& row);
    // The same from a row read column by column: `column` gives the value of a
    // named column, or an invalid QVariant when the row has none.
    static QuranWord fromColumns(const std::function<QVariant(const char*)>& column);
    bool isWord() const { return charTypeName == QLatin1String("word"); }
    bool isEndMarker() const { return charTypeName == QLatin1String("end"); }
    // The QPC Hafs text, or the Uthmani text when there is none.
    QString tanzilHafsText() const { return textQpcHafs.isEmpty() ? textUthmani : textQpcHafs; }
    nlohmann::ordered_json toJson() const;
};

struct QuranVerse {
    int id = 0;
    int verseNumber = 0;
    QString verseKey;
    int hizbNumber = 0;
    int juzNumber = 0;
    int pageNumber = 1;
    QList<QuranWord> words;
    std::optional<QString> translation;
    QString textUthmani; // always empty: the text lives in the words

    int chapterNumber() const;
    // The words of type "word" in TanzilHafs text, joined with single spaces.
    QString arabicText() const;
    nlohmann::ordered_json toJson() const;
};

struct QuranPage {
    QList<QuranVerse> verses;

    // Mushaf line -> its words, lines ascending, words by ayah then position.
    QMap<int, QList<QuranWord>> wordsByLine() const;
    // Surah -> line of the first word of its ayah 1, for surahs starting here.
    QMap<int, int> surahStartLines() const;
    // Whether any word carries its glyph code in the page's own font.
    bool hasGlyphCodes() const;
};

// Juz of a mushaf page (1..604); 0 below page 1.
int quranJuzForPage(int page);
