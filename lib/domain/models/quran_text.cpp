/*
 * Builds the Quran's text types from database rows, writes words and verses as JSON, and arranges
 * a page's words by line. The column readers at the top share one policy: an absent value gives a
 * default, and a present value of the wrong type throws QuranTypeError. Translations are the
 * exception, as an unusable one simply counts as none. Two small adapters give maps and column
 * callbacks the same value(name) call, so both ways of building a word run through one template.
 * Fixed tables supply the surah meanings and the juz of a page.
 */
#include "domain/models/quran_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>

namespace {

// Does not return, so code after a call to it can rely on the type check having passed.
[[noreturn]] void quranTextWrongType(const char* key, const char* wanted)
{
    throw QuranTypeError(QStringLiteral("Column %1 is not %2").arg(QLatin1String(key), QLatin1String(wanted)).toStdString());
}

// Rows come as a map or through a column reader; both answer value(name).
struct QuranTextMapRow {
    const QVariantMap& row;
    QVariant value(const char* key) const { return row.value(QLatin1String(key)); }
};

struct QuranTextColumnRow {
    // Held by reference, like the row above, so an adapter must not outlive its source. A
    // temporary function passed to fromColumns lives until that call ends, which covers all the
    // reads.
    const std::function<QVariant(const char*)>& column;
    QVariant value(const char* key) const { return column(key); }
};

bool quranTextIsAbsent(const QVariant& value) { return !value.isValid() || value.isNull(); }

// The caller chooses what a missing column means, such as 0 for an id or 1 for a line number. A
// number stored as text or as a real throws instead of being converted.
template <typename Row>
int quranTextIntOf(const Row& row, const char* key, int fallback)
{
    const QVariant value = row.value(key);
    if (quranTextIsAbsent(value))
        return fallback;
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        quranTextWrongType(key, "an integer");
    return static_cast<int>(value.toLongLong());
}

// Takes a value already fetched, so the optional reader below can test it for absence and still
// share the type check with a single read of the column.
QString quranTextText(const QVariant& value, const char* key, const QString& fallback = {})
{
    if (quranTextIsAbsent(value))
        return fallback;
    if (value.typeId() != QMetaType::QString)
        quranTextWrongType(key, "text");
    return value.toString();
}

template <typename Row>
QString quranTextTextOf(const Row& row, const char* key, const QString& fallback = {})
{
    return quranTextText(row.value(key), key, fallback);
}

// Keeps a missing column apart from a stored empty text; quranTextTextOf with its default fallback
// gives an empty string for both.
template <typename Row>
std::optional<QString> quranTextOptionalTextOf(const Row& row, const char* key)
{
    const QVariant value = row.value(key);
    if (quranTextIsAbsent(value))
        return std::nullopt;
    return quranTextText(value, key);
}

// `absent` is the JSON text parsed in place of a missing column, such as [] for pages. Only syntax
// errors are reported here; the caller checks what kind of document it got.
template <typename Row>
QJsonDocument quranTextJsonOf(const Row& row, const char* key, const char* absent)
{
    const QString text = quranTextTextOf(row, key, QString::fromLatin1(absent));
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw QuranTypeError(
            QStringLiteral("Column %1 is not JSON: %2").arg(QLatin1String(key), error.errorString()).toStdString());
    return document;
}

// A translation counts when it is non-empty text other than "{}", or JSON text
// of an object whose "text" is non-empty text.
std::optional<QString> quranTextTranslationValue(const QVariant& value)
{
    // A value of another type gives no translation instead of throwing, which lets the caller try
    // its next column.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty() || text == QLatin1String("{}"))
        return std::nullopt;
    // The text {"text":"book"} gives book and {"text":""} gives nothing, while text that merely
    // opens with a brace, such as "{sic} book", is not a JSON object and is returned as it stands.
    if (text.startsWith(QLatin1Char('{'))) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (document.isObject()) {
            const QJsonValue inner = document.object().value(QStringLiteral("text"));
            if (inner.isString() && !inner.toString().isEmpty())
                return inner.toString();
            return std::nullopt;
        }
    }
    return text;
}

// The first page of each juz, at index juz - 1. The list must stay ascending because
// quranJuzForPage runs a binary search on it.
constexpr std::array<int, 30> quranTextJuzStartPages { 1, 22, 42, 62, 82, 102, 121, 142, 162, 182, 201, 222, 242, 262, 282, 302,
    322, 342, 362, 382, 402, 422, 442, 462, 482, 502, 522, 542, 562, 582 };

// Indexed by surah number minus 1; nameMeaningOf checks for 1 to 114 before it indexes, so that
// range and the size here belong together.
const char* const quranTextSurahMeanings[114] = { "The Opening", "The Cow", "Family of Imran", "The Women", "The Table Spread",
    "The Cattle", "The Heights", "The Spoils of War", "The Repentance", "Jonah", "Hud", "Joseph", "The Thunder",
    "Abraham", "The Rocky Tract", "The Bee", "The Night Journey", "The Cave", "Mary", "Ta-Ha", "The Prophets",
    "The Pilgrimage", "The Believers", "The Light", "The Criterion", "The Poets", "The Ant", "The Stories",
    "The Spider", "The Romans", "Luqman", "The Prostration", "The Combined Forces", "Sheba", "Originator", "Ya-Sin",
    "Those Who Set The Ranks", "The Letter Sad", "The Troops", "The Forgiver", "Explained in Detail",
    "The Consultation", "The Ornaments of Gold", "The Smoke", "The Crouching", "The Wind-Curved Sandhills",
    "Muhammad", "The Victory", "The Rooms", "The Letter Qaf", "The Winnowing Winds", "The Mount", "The Star",
    "The Moon", "The Beneficent", "The Inevitable", "The Iron", "The Pleading Woman", "The Exile",
    "She That Is To Be Examined", "The Ranks", "Friday", "The Hypocrites", "Mutual Disillusion", "Divorce",
    "The Prohibition", "The Sovereignty", "The Pen", "The Reality", "The Ascending Stairways", "Noah", "The Jinn",
    "The Enshrouded One", "The Cloaked One", "The Resurrection", "The Man", "The Emissaries", "The Tidings",
    "Those Who Drag Forth", "He Frowned", "The Overthrowing", "The Cleaving", "The Defrauding", "The Sundering",
    "The Mansions of the Stars", "The Nightcomer", "The Most High", "The Overwhelming", "The Dawn", "The City",
    "The Sun", "The Night", "The Morning Hours", "The Relief", "The Fig", "The Clot", "The Power", "The Clear Proof",
    "The Earthquake", "The Courser", "The Calamity", "The Rivalry in World Increase", "The Declining Day",
    "The Traducer", "The Elephant", "Quraysh", "The Small Kindnesses", "The Abundance", "The Disbelievers",
    "The Divine Support", "The Palm Fiber", "The Sincerity", "The Daybreak", "The Mankind" };

} // namespace

// Every column may be missing and then leaves 0 or an empty value; a mistyped one throws, so no
// half-read surah is returned.
Surah Surah::fromRow(const QVariantMap& row)
{
    Surah surah;
    surah.id = quranTextIntOf(QuranTextMapRow { row }, "id", 0);
    surah.nameSimple = quranTextTextOf(QuranTextMapRow { row }, "name_simple");
    surah.nameArabic = quranTextTextOf(QuranTextMapRow { row }, "name_arabic");
    surah.versesCount = quranTextIntOf(QuranTextMapRow { row }, "verses_count", 0);
    const QJsonDocument pages = quranTextJsonOf(QuranTextMapRow { row }, "pages", "[]");
    if (!pages.isArray())
        quranTextWrongType("pages", "a list");
    for (const QJsonValue& page : pages.array()) {
        // Qt reports JSON numbers as doubles, whole ones included, so isDouble accepts any number;
        // the cast below drops a fraction.
        if (!page.isDouble())
            quranTextWrongType("pages", "a list of numbers");
        surah.pages.append(static_cast<int>(page.toDouble()));
    }
    // Accepted and type-checked, not kept.
    quranTextTextOf(QuranTextMapRow { row }, "revelation_place");
    quranTextIntOf(QuranTextMapRow { row }, "revelation_order", 0);
    quranTextIntOf(QuranTextMapRow { row }, "bismillah_pre", 0);
    quranTextTextOf(QuranTextMapRow { row }, "name_complex");
    return surah;
}

QString Surah::nameMeaningOf(int surah)
{
    return surah >= 1 && surah <= 114 ? QString::fromLatin1(quranTextSurahMeanings[surah - 1]) : QString();
}

QString Surah::nameMeaning() const { return nameMeaningOf(id); }

Juz Juz::fromRow(const QVariantMap& row)
{
    Juz juz;
    juz.id = quranTextIntOf(QuranTextMapRow { row }, "id", 0);
    juz.juzNumber = quranTextIntOf(QuranTextMapRow { row }, "juz_number", 0);
    // Stored order matters for the description; QJsonObject sorts, so the text is walked by hand.
    const QString text = quranTextTextOf(QuranTextMapRow { row }, "verse_mapping", QStringLiteral("{}"));
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and is reported as a QuranTypeError like other bad columns.
    const nlohmann::ordered_json mapping = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    // A JSON null is accepted as well and leaves the mapping empty.
    if (mapping.is_discarded() || !(mapping.is_object() || mapping.is_null()))
        quranTextWrongType("verse_mapping", "a JSON object");
    if (mapping.is_object()) {
        for (const auto& [surah, range] : mapping.items()) {
            // A text range such as 1-141 is kept without its quotes; any other value is kept as
            // its JSON text, so the number 7 becomes the text 7.
            const QString value = range.is_string() ? QString::fromStdString(range.get<std::string>())
                                                    : QString::fromStdString(range.dump());
            juz.verseMapping.append({ QString::fromStdString(surah), value });
        }
    }
    // The results are dropped; these calls only make a mistyped column throw.
    quranTextIntOf(QuranTextMapRow { row }, "first_verse_id", 0);
    quranTextIntOf(QuranTextMapRow { row }, "last_verse_id", 0);
    quranTextIntOf(QuranTextMapRow { row }, "verses_count", 0);
    return juz;
}

// Finds the smallest key as a number, not the first stored one: keys 10 and 9 give 9, where a text
// comparison would pick 10. Keys that are not numbers are skipped, and if none is left the answer
// is 1.
int Juz::firstChapter() const
{
    // 0 marks that no number has been found yet.
    int first = 0;
    for (const auto& [surah, range] : verseMapping) {
        bool ok = false;
        const int number = surah.toInt(&ok);
        if (ok && (first == 0 || number < first))
            first = number;
    }
    return first == 0 ? 1 : first;
}

// Joins the start of the first stored range to the end of the last: surah 1 with 1-7 and surah 2
// with 1-141 give the first name with 1, an arrow, and the second name with 141.
QString Juz::getDescription(const QList<Surah>& surahs) const
{
    // first() and last() are called on both lists below and need them to be non-empty.
    if (verseMapping.isEmpty() || surahs.isEmpty())
        return {};
    // A key without a matching surah takes the fallback's name: the first of `surahs` for the
    // start and the last for the end.
    auto nameOf = [&](const QString& key, const Surah& fallback) {
        const int number = key.toInt();
        for (const Surah& surah : surahs)
            if (surah.id == number)
                return surah.nameSimple;
        return fallback.nameSimple;
    };
    const auto& [firstSurah, firstRange] = verseMapping.first();
    const auto& [lastSurah, lastRange] = verseMapping.last();
    const QStringList start = firstRange.split(QLatin1Char('-'));
    const QStringList end = lastRange.split(QLatin1Char('-'));
    // Both ranges need a dash; a bare 7 splits into one piece and gives no description.
    if (start.size() < 2 || end.size() < 2)
        return {};
    return nameOf(firstSurah, surahs.first()) + QLatin1Char(' ') + start.first() + QStringLiteral(" → ")
        + nameOf(lastSurah, surahs.last()) + QLatin1Char(' ') + end.last();
}

// The one place where a word's columns are read, so fromRow and fromColumns cannot drift apart in
// names, defaults or type checks.
template <typename Row>
QuranWord quranTextWordOf(const Row& row)
{
    QuranWord word;
    word.id = quranTextIntOf(row, "id", 0);
    word.position = quranTextIntOf(row, "position", 0);
    // Stays unset for a missing column, which toJson later writes as null.
    word.audioUrl = quranTextOptionalTextOf(row, "audio_url");
    word.charTypeName = quranTextTextOf(row, "char_type_name", QStringLiteral("word"));
    word.codeV2 = quranTextTextOf(row, "code_v2");
    word.textUthmani = quranTextTextOf(row, "text_uthmani");
    word.textQpcHafs = quranTextTextOf(row, "text_qpc_hafs");
    word.pageNumber = quranTextIntOf(row, "page_number", 1);
    word.lineNumber = quranTextIntOf(row, "line_number", 1);
    word.translation = quranTextTranslationValue(row.value("translation"));
    // The second column is read only when the first holds nothing usable, so a first column of {}
    // also leads here.
    if (!word.translation)
        word.translation = quranTextTranslationValue(row.value("translation_en"));
    word.verseKey = quranTextTextOf(row, "verse_key");
    return word;
}

QuranWord QuranWord::fromRow(const QVariantMap& row) { return quranTextWordOf(QuranTextMapRow { row }); }

// An invalid or null answer from the callback counts as a missing column, so the query behind it
// need not supply every name.
QuranWord QuranWord::fromColumns(const std::function<QVariant(const char*)>& column)
{
    return quranTextWordOf(QuranTextColumnRow { column });
}

nlohmann::ordered_json QuranWord::toJson() const
{
    nlohmann::ordered_json json;
    json["id"] = id;
    json["position"] = position;
    json["audio_url"] = audioUrl ? nlohmann::ordered_json(audioUrl->toStdString()) : nlohmann::ordered_json();
    json["char_type_name"] = charTypeName.toStdString();
    json["code_v2"] = codeV2.toStdString();
    json["text_uthmani"] = textUthmani.toStdString();
    json["text_qpc_hafs"] = textQpcHafs.toStdString();
    json["page_number"] = pageNumber;
    json["line_number"] = lineNumber;
    json["verse_key"] = verseKey.toStdString();
    // Written as an object with a single text member, or as null. The same object in text form is
    // also understood by quranTextTranslationValue when a word is read.
    json["translation"] = translation ? nlohmann::ordered_json { { "text", translation->toStdString() } }
                                      : nlohmann::ordered_json();
    json["transliteration"] = nullptr;
    return json;
}

// Takes the part before the colon, so 2:255 gives 2; a key with no number there gives 0.
int QuranVerse::chapterNumber() const { return verseKey.section(QLatin1Char(':'), 0, 0).toInt(); }

QString QuranVerse::arabicText() const
{
    QStringList texts;
    // Entries that are not words are left out before joining, so they leave no extra spaces.
    for (const QuranWord& word : words)
        if (word.isWord())
            texts << word.tanzilHafsText();
    return texts.join(QLatin1Char(' '));
}

nlohmann::ordered_json QuranVerse::toJson() const
{
    nlohmann::ordered_json json;
    json["id"] = id;
    json["verse_number"] = verseNumber;
    json["verse_key"] = verseKey.toStdString();
    json["hizb_number"] = hizbNumber;
    json["juz_number"] = juzNumber;
    json["page_number"] = pageNumber;
    // Set to an array first so that a verse without words is written with [] and not null.
    json["words"] = nlohmann::ordered_json::array();
    for (const QuranWord& word : words)
        json["words"].push_back(word.toJson());
    json["text_uthmani"] = "";
    // Without a translation the member is left out altogether, unlike a word's translation, which
    // is then null.
    if (translation)
        json["translations"] = nlohmann::ordered_json::array({ { { "text", translation->toStdString() } } });
    return json;
}

// One glyph code anywhere on the page is enough, and a page without words gives false.
bool QuranPage::hasGlyphCodes() const
{
    for (const QuranVerse& verse : verses)
        for (const QuranWord& word : verse.words)
            if (!word.codeV2.isEmpty())
                return true;
    return false;
}

QMap<int, QList<QuranWord>> QuranPage::wordsByLine() const
{
    // A line can close one surah and open the next: order by surah, ayah, position.
    using Place = std::tuple<int, int, int>;
    // The map keeps line numbers ascending, and a line without words gets no entry, so callers
    // cannot count on consecutive keys.
    QMap<int, QList<std::pair<Place, QuranWord>>> lines;
    // Tuples compare from left to right: the places (2,1,1), (1,7,2) and (1,7,1) on one line end
    // up as (1,7,1), (1,7,2), (2,1,1).
    for (const QuranVerse& verse : verses)
        for (const QuranWord& word : verse.words)
            lines[word.lineNumber].append({ Place { verse.chapterNumber(), verse.verseNumber, word.position }, word });
    QMap<int, QList<QuranWord>> result;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        auto& entries = it.value();
        // Only the places are compared; the stable sort leaves words with equal places in the
        // order the page lists them.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<QuranWord>& line = result[it.key()];
        for (const auto& entry : entries)
            line.append(entry.second);
    }
    return result;
}

// Maps a surah to the line of the first listed word of its ayah 1, so a surah that only continues
// on this page has no entry.
QMap<int, int> QuranPage::surahStartLines() const
{
    QMap<int, int> starts;
    // An ayah without words is skipped because first() needs a non-empty list.
    for (const QuranVerse& verse : verses)
        if (verse.verseNumber == 1 && !verse.words.isEmpty())
            starts.insert(verse.chapterNumber(), verse.words.first().lineNumber);
    return starts;
}

int quranJuzForPage(int page)
{
    // The search below would also give 0 for such pages; no juz has that number, so callers can
    // tell it from a real one.
    if (page < 1)
        return 0;
    // Finds the first start beyond the page, whose index equals the number of starts at or before
    // it. Page 21 stops at 22, index 1, so juz 1; page 22 stops at 42, index 2, so juz 2. From
    // page 582 on the search reaches the end and gives 30, with no upper limit on the page.
    const auto after = std::upper_bound(quranTextJuzStartPages.begin(), quranTextJuzStartPages.end(), page);
    return static_cast<int>(after - quranTextJuzStartPages.begin());
}
