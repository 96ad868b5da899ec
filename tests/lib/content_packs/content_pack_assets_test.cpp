// The shipped content packs must hold the data package's text unchanged: the
// verses and their translations, and every supplication copied by verse key.
#include "platform/paths/app_paths.h"
#include "support/test_env.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Reads from the installed npm package, not from the shipped assets, so the packs are compared
// with their source. A missing or broken file gives a value that is no array, which SetUp reports.
json loadPackage(const QString& relative)
{
    QFile f(TestEnv::sourceDir() + QStringLiteral("/tools/node_modules/quran-json/dist/") + relative);
    if (!f.open(QIODevice::ReadOnly))
        return json();
    const QByteArray bytes = f.readAll();
    return json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

// A read-only view of one shipped pack; rows come back as column -> text.
class AssetPack {
public:
    explicit AssetPack(const char* file)
    {
        const QByteArray path = (AppPaths::assets() + QStringLiteral("/content_packs/") + QLatin1String(file)).toUtf8();
        sqlite3* db = nullptr;
        // SQLite can hand back a handle even when opening fails, and that handle still has to be
        // closed. The pack then holds null and isOpen() is false. Read-only mode also keeps a
        // wrong path from creating an empty database.
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
        _db.reset(db);
    }
    bool isOpen() const { return _db != nullptr; }

    // Runs one query and collects its rows. Call it only on an open pack. A statement that does
    // not compile is recorded as a test failure and gives no rows.
    std::vector<std::map<std::string, std::string>> rows(const char* sql, const std::vector<std::string>& args = {}) const
    {
        std::vector<std::map<std::string, std::string>> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(_db.get(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(_db.get());
            return out;
        }
        // Parameters are numbered from 1 while args starts at 0. Every value is bound as text, so
        // for a number such as chapter_id the match relies on the column's own type affinity.
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        for (std::size_t i = 0; i < args.size(); ++i)
            sqlite3_bind_text(stmt, int(i) + 1, args[i].c_str(), int(args[i].size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::map<std::string, std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                // NULL comes back as an empty string, so a test cannot tell the two apart.
                row[sqlite3_column_name(stmt, c)] = text ? text : "";
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    struct Close {
        void operator()(sqlite3* db) const { sqlite3_close(db); }
    };
    // Closes the database with the pack; the deleter is not called for a null pointer.
    std::unique_ptr<sqlite3, Close> _db;
};

class ContentPackAssetsTest : public testing::Test {
protected:
    // Parses the three package files once and shares them between the tests, which only read them.
    static void SetUpTestSuite()
    {
        arabic = loadPackage(QStringLiteral("quran.json"));
        english = loadPackage(QStringLiteral("quran_en.json"));
        transliteration = loadPackage(QStringLiteral("quran_transliteration.json"));
    }
    static void TearDownTestSuite()
    {
        arabic = json();
        english = json();
        transliteration = json();
    }
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test indexes into a package
        // that is not there.
        ASSERT_TRUE(arabic.is_array() && arabic.size() == 114)
            << "quran-json is missing from tools/node_modules: run scripts/setup";
    }

    // Surah and ayah count from 1 and the arrays from 0: 2:255 is source[1]["verses"][254]. The
    // index is not checked, so callers must pass a verse that exists.
    static std::string verseText(const json& source, int surah, int ayah, const char* field)
    {
        return source[surah - 1]["verses"][ayah - 1][field].get<std::string>();
    }

    static inline json arabic;
    static inline json english;
    static inline json transliteration;
};

TEST_F(ContentPackAssetsTest, PacksCarryAnIntegerVersion)
{
    for (const char* file : { "quran.sqlite", "duas.sqlite" }) {
        AssetPack pack(file);
        ASSERT_TRUE(pack.isOpen()) << file;
        const auto rows = pack.rows("SELECT value FROM _pack_meta WHERE key = ?", { "version" });
        ASSERT_EQ(rows.size(), 1u) << file;
        // stoi() throws on text that does not begin with a number, which fails the test as well.
        EXPECT_GE(std::stoi(rows[0].at("value")), 1) << file;
    }
}

TEST_F(ContentPackAssetsTest, VersesMatchThePackageWordForWord)
{
    AssetPack pack("quran.sqlite");
    ASSERT_TRUE(pack.isOpen());
    struct Case {
        int surah;
        int ayah;
    };
    // Al-Fatihah's opening, the Throne verse, and 2:72 whose text holds a thin space inside a word.
    for (const Case c : { Case { 1, 1 }, Case { 2, 255 }, Case { 2, 72 }, Case { 114, 6 } }) {
        const std::string key = std::to_string(c.surah) + ":" + std::to_string(c.ayah);
        const auto words = pack.rows(
            "SELECT text_uthmani, char_type_name FROM quran_words WHERE verse_key = ? ORDER BY position", { key });
        ASSERT_FALSE(words.empty()) << key;
        std::string joined;
        // The last row is left out because it is the verse's end marker, not a word. A verse of
        // five rows joins four words with three spaces.
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            EXPECT_EQ(words[i].at("char_type_name"), "word") << key;
            joined += (i ? " " : "") + words[i].at("text_uthmani");
        }
        EXPECT_EQ(words.back().at("char_type_name"), "end") << key;
        // The comparison is exact, so a special space inside a word, as in 2:72, must have
        // survived the split into words.
        EXPECT_EQ(joined, verseText(arabic, c.surah, c.ayah, "text")) << key;

        const auto translation = pack.rows(
            "SELECT text FROM quran_translations WHERE chapter_id = ? AND verse_number = ?",
            { std::to_string(c.surah), std::to_string(c.ayah) });
        ASSERT_EQ(translation.size(), 1u) << key;
        EXPECT_EQ(translation[0].at("text"), verseText(english, c.surah, c.ayah, "translation")) << key;
    }
}

TEST_F(ContentPackAssetsTest, EverySurahHasThePackagesVerseCount)
{
    AssetPack pack("quran.sqlite");
    ASSERT_TRUE(pack.isOpen());
    const auto surahs = pack.rows("SELECT id, verses_count, name_simple, pages FROM quran_surahs ORDER BY id");
    ASSERT_EQ(surahs.size(), 114u);
    // Taken together, the three figures leave no room for gaps: a surah of 7 verses must show 7
    // distinct numbers, from 1 to 7.
    const auto wordVerses = pack.rows(
        "SELECT chapter_id, COUNT(DISTINCT verse_number) AS n, MIN(verse_number) AS first, MAX(verse_number) AS last "
        "FROM quran_words GROUP BY chapter_id ORDER BY chapter_id");
    const auto translated = pack.rows(
        "SELECT chapter_id, COUNT(*) AS n FROM quran_translations GROUP BY chapter_id ORDER BY chapter_id");
    // The sizes are checked before the loop, which reads all three lists by the same index. Row i
    // belongs to surah i + 1 because each query is ordered by surah.
    ASSERT_EQ(wordVerses.size(), 114u);
    ASSERT_EQ(translated.size(), 114u);
    for (int i = 0; i < 114; ++i) {
        const std::string expected = std::to_string(arabic[i]["total_verses"].get<int>());
        EXPECT_EQ(surahs[i].at("id"), std::to_string(i + 1));
        EXPECT_EQ(surahs[i].at("verses_count"), expected) << "surah " << i + 1;
        EXPECT_EQ(surahs[i].at("name_simple"), arabic[i]["transliteration"].get<std::string>());
        EXPECT_EQ(wordVerses[i].at("n"), expected) << "surah " << i + 1;
        EXPECT_EQ(wordVerses[i].at("first"), "1") << "surah " << i + 1;
        EXPECT_EQ(wordVerses[i].at("last"), expected) << "surah " << i + 1;
        EXPECT_EQ(translated[i].at("n"), expected) << "surah " << i + 1;
        // Only asks that the column parses as JSON; its content is not compared.
        EXPECT_TRUE(json::accept(surahs[i].at("pages"))) << surahs[i].at("pages");
    }
    EXPECT_EQ(pack.rows("SELECT COUNT(*) AS n FROM quran_juzs")[0].at("n"), "30");
    EXPECT_EQ(pack.rows("SELECT MAX(page_number) AS n FROM quran_words")[0].at("n"), "604");
}

// A reference reads "<surah name> · <surah>:<ayah>[-<last ayah>]".
struct Reference {
    // Both ends are included, and a reference to a single verse has last equal to first.
    std::string surahName;
    int surah = 0;
    int first = 0;
    int last = 0;
};

// Splits a reference into its parts and refuses impossible numbers. "14:40-41" gives surah 14,
// first 40, last 41, and "2:201" gives 201 for both ends. Whether the surah is long enough is left
// to the caller.
bool parseReference(const std::string& text, Reference& out)
{
    static const QRegularExpression pattern(QStringLiteral("^(.+) · (\\d+):(\\d+)(?:-(\\d+))?$"));
    const auto match = pattern.match(QString::fromStdString(text));
    if (!match.hasMatch())
        return false;
    out.surahName = match.captured(1).toStdString();
    out.surah = match.captured(2).toInt();
    out.first = match.captured(3).toInt();
    out.last = match.captured(4).isEmpty() ? out.first : match.captured(4).toInt();
    // A number too large for int is read as 0 and so fails here, as does a range that runs
    // backwards.
    return out.surah >= 1 && out.surah <= 114 && out.first >= 1 && out.last >= out.first;
}

// Joins the verses with one space, both ends included: 14:40-41 reads verses[39] and verses[40] of
// source[13]. The range must already have been checked against the surah's length.
std::string joinedVerses(const json& source, const Reference& ref, const char* field)
{
    std::string joined;
    for (int ayah = ref.first; ayah <= ref.last; ++ayah)
        joined += (ayah > ref.first ? " " : "") + source[ref.surah - 1]["verses"][ayah - 1][field].get<std::string>();
    return joined;
}

TEST_F(ContentPackAssetsTest, SupplicationsAreCopiedFromTheirVerses)
{
    AssetPack pack("duas.sqlite");
    ASSERT_TRUE(pack.isOpen());
    struct Table {
        const char* sql;
        const char* referenceColumn;
        const char* translationColumn;
    };
    // Both tables hold the same kind of text, but the reference and the translation have different
    // column names, so one loop can serve both.
    const Table tables[] = {
        { "SELECT * FROM duas ORDER BY id", "reference", "english_translation" },
        { "SELECT * FROM feelings_duas ORDER BY id", "source", "translation" },
    };
    for (const Table& table : tables) {
        const auto rows = pack.rows(table.sql);
        ASSERT_FALSE(rows.empty()) << table.sql;
        for (const auto& row : rows) {
            Reference ref;
            ASSERT_TRUE(parseReference(row.at(table.referenceColumn), ref)) << row.at(table.referenceColumn);
            // Must come before the joins below, which index the verses without a bounds check.
            ASSERT_LE(ref.last, arabic[ref.surah - 1]["total_verses"].get<int>()) << row.at(table.referenceColumn);
            EXPECT_EQ(ref.surahName, arabic[ref.surah - 1]["transliteration"].get<std::string>());
            EXPECT_EQ(row.at("arabic_text"), joinedVerses(arabic, ref, "text")) << row.at(table.referenceColumn);
            EXPECT_EQ(row.at(table.translationColumn), joinedVerses(english, ref, "translation"));
            EXPECT_EQ(row.at("transliteration"), joinedVerses(transliteration, ref, "transliteration"));
        }
    }
}

TEST_F(ContentPackAssetsTest, EveryFeelingAndTheNamedCategoriesHaveDuas)
{
    AssetPack pack("duas.sqlite");
    ASSERT_TRUE(pack.isOpen());
    const char* feelings[] = {
        "Sad", "Anxious", "Angry", "Overwhelmed", "Depressed", "Scared", "Lonely", "Hurt", "Tired", "Lost",
        "Desperate", "Defeated", "Humiliated", "Unloved", "Weak", "Guilty", "Regret", "Rage", "Hatred", "Suicidal",
        "Urge to Sin", "Uncertain", "Confused", "Doubtful", "Nervous", "Uneasy", "Insecure", "Irritated",
        "Impatient", "Indecisive", "Jealous", "Envious", "Bored", "Lazy", "Greedy", "Offended", "Disbelief",
        "Hypocritical", "Nostalgic", "Desire", "Aroused", "Grateful", "Happy", "Peaceful", "Content", "Love",
        "Confident", "Determined", "Satisfied", "Curious", "Anticipation",
    };
    for (const char* feeling : feelings) {
        // The category is stored with the prefix, as in "Feeling Sad", and case is ignored.
        const auto rows = pack.rows("SELECT id FROM feelings_duas WHERE category = ? COLLATE NOCASE",
            { std::string("Feeling ") + feeling });
        EXPECT_FALSE(rows.empty()) << feeling;
    }
    // The verse keys every supplication list is expected to offer.
    for (const char* key : { "2:201", "2:286", "3:8", "7:23", "14:40-41", "17:24", "20:114", "25:74", "21:87", "23:118" }) {
        // The pattern has no wildcard at its end, so "2:201" does not match a longer range such as
        // "2:201-202". The separator before the key keeps "3:8" from matching "23:8".
        const auto rows = pack.rows("SELECT category FROM duas WHERE reference LIKE ?", { std::string("% · ") + key });
        // Exactly one row is expected, so a verse entered twice fails just like a missing one.
        ASSERT_EQ(rows.size(), 1u) << key;
        EXPECT_FALSE(rows[0].at("category").empty()) << key;
    }
}

} // namespace
