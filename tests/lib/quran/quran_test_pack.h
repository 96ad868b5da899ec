/*
 * Writes a new SQLite pack into a temporary folder for each test and gives the test a ready
 * ContentPackService over it. SetUp joins the schema, the common rows and a subclass's extraSql
 * into one script, runs it with execSql and then starts the service. From there the fixture
 * records console lines and, once the service is ready, each query with its arguments. Tests build
 * their repositories over the service and read those records to see what was logged or queried.
 */
#pragma once

// A small Quran pack built per test: surah 1 whole, a few ayahs of surah 2
// (with 2:255), surah 3 without pages, and the tables of reciters and timings.
#include "data/repositories/quran_repository.h"
#include "data/services/app_log.h"
#include "data/services/content_pack_service.h"
#include "engine/asset_bundle.h"
#include "platform/backend/await_task.h"
#include "platform/paths/app_paths.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QMutex>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

// Runs a whole script of statements over a connection of its own. An ASSERT leaves this function
// alone, not the calling test, so after a failed open the caller carries on with the failure
// recorded.
inline void execSql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file, which is how the pack comes into being, but not a
    // missing folder.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    // EXPECT, not ASSERT, so the message is still freed and the connection closed after a failed
    // script.
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

// Words of one ayah: `words` words then the end marker, all on `page` and `line`.
inline QString ayahRows(int& wordId, int verseId, int surah, int ayah, int page, int line, int words = 2)
{
    QString sql;
    // Goes one past the number of words; that extra position is the end marker. The default of 2
    // words makes three rows.
    for (int position = 1; position <= words + 1; ++position) {
        const bool end = position > words;
        // Each arg() replaces the lowest marker left, so the calls must follow the numbers, with
        // surah as %8, ayah as %9 and verse id as %10. The inserted values must not contain a
        // percent marker themselves, or a later arg() would fill it. The word id is advanced
        // through the reference, so ids run on from ayah to ayah. The QPC text is given at
        // position 1 alone, so the other words show the fallback to the Uthmani text.
        sql += QStringLiteral("INSERT INTO quran_words (id, position, char_type_name, text_uthmani, text_qpc_hafs, "
                              "page_number, line_number, verse_key, verse_id, verse_number, hizb_number, juz_number, "
                              "chapter_id) VALUES (%1, %2, '%3', '%4', %5, %6, %7, '%8:%9', %10, %9, 1, 1, %8);")
                   .arg(wordId++)
                   .arg(position)
                   .arg(end ? QStringLiteral("end") : QStringLiteral("word"))
                   .arg(QStringLiteral("u%1_%2_%3").arg(surah).arg(ayah).arg(position))
                   .arg(position == 1 ? QStringLiteral("'q%1_%2'").arg(surah).arg(ayah) : QStringLiteral("NULL"))
                   .arg(page)
                   .arg(line)
                   .arg(surah)
                   .arg(ayah)
                   .arg(verseId);
    }
    return sql;
}

// Most inserts give values by position without naming columns, so a column added or moved here has
// to be followed in quranRows() and in the extraSql() of the tests. There are no keys or
// constraints, so rows may be stored in any order.
inline QString quranSchema()
{
    return QStringLiteral(
        "CREATE TABLE _pack_meta (key TEXT, value TEXT); INSERT INTO _pack_meta VALUES ('version', '2');"
        "CREATE TABLE quran_surahs (id INTEGER, name_simple TEXT, name_arabic TEXT, name_complex TEXT,"
        " verses_count INTEGER, pages TEXT, revelation_place TEXT, revelation_order INTEGER, bismillah_pre INTEGER);"
        "CREATE TABLE quran_juzs (id INTEGER, juz_number INTEGER, verse_mapping TEXT, first_verse_id INTEGER,"
        " last_verse_id INTEGER, verses_count INTEGER);"
        "CREATE TABLE quran_words (id INTEGER, position INTEGER, audio_url TEXT, char_type_name TEXT, code_v2 TEXT,"
        " text_uthmani TEXT, text_qpc_hafs TEXT, page_number INTEGER, line_number INTEGER, translation TEXT,"
        " translation_en TEXT, verse_key TEXT, verse_id INTEGER, verse_number INTEGER, hizb_number INTEGER,"
        " juz_number INTEGER, chapter_id INTEGER);"
        "CREATE TABLE quran_translations (chapter_id INTEGER, verse_number INTEGER, text TEXT, verse_id INTEGER);"
        "CREATE TABLE quran_reciters (id INTEGER, reciter_id INTEGER, name TEXT, translated_name TEXT, style TEXT,"
        " qirat TEXT, external_audio_folder TEXT, external_verse_by_verse INTEGER, is_available INTEGER);"
        "CREATE TABLE quran_word_timings (reciter_id INTEGER, chapter_id INTEGER, verse_number INTEGER,"
        " word_position INTEGER, start_ms INTEGER, end_ms INTEGER);");
}

inline QString quranRows()
{
    // A quote inside an SQL text is doubled, so 'Ali ''Imran' is stored as Ali 'Imran. The stored
    // verse counts are those of the full surahs, not of the few ayahs added below.
    QString sql = QStringLiteral(
        "INSERT INTO quran_surahs VALUES (1, 'Al-Fatihah', 'الفاتحة', NULL, 7, '[1,1]', 'makkah', 5, 0);"
        "INSERT INTO quran_surahs VALUES (2, 'Al-Baqarah', 'البقرة', NULL, 286, '[2,49]', 'madinah', 87, 1);"
        "INSERT INTO quran_surahs VALUES (3, 'Ali ''Imran', 'آل عمران', NULL, 200, NULL, 'madinah', 89, 1);"
        "INSERT INTO quran_juzs VALUES (1, 1, '{\"2\":\"1-141\",\"1\":\"1-7\"}', 1, 148, 148);"
        "INSERT INTO quran_juzs VALUES (2, 2, NULL, 149, 259, 111);");
    int wordId = 1;
    // In surah 1 the verse id and the line both equal the ayah number.
    for (int ayah = 1; ayah <= 7; ++ayah)
        sql += ayahRows(wordId, ayah, 1, ayah, 1, ayah);
    // Page 2 closes nothing and opens surah 2; its rows are stored out of order.
    for (int ayah : { 5, 1, 2, 3, 4 })
        sql += ayahRows(wordId, 7 + ayah, 2, ayah, 2, ayah + 1);
    // Verse ids go on after the seven of surah 1, so 2:255 is 7 + 255 = 262. It has three words
    // where the others have two.
    sql += ayahRows(wordId, 262, 2, 255, 42, 3, 3);
    for (int ayah = 1; ayah <= 7; ++ayah)
        sql += QStringLiteral("INSERT INTO quran_translations VALUES (1, %1, 'T1:%1', %1);").arg(ayah);
    for (int ayah : { 1, 2, 4, 5 }) // 2:3 has none
        sql += QStringLiteral("INSERT INTO quran_translations VALUES (2, %1, 'T2:%1', %2);").arg(ayah).arg(7 + ayah);
    sql += QStringLiteral("INSERT INTO quran_translations VALUES (2, 255, 'T2:255', 262);");
    return sql;
}

// A Quran pack service over a fresh pack, ready, with its queries recorded.
class QuranPackFixture : public ::testing::Test {
protected:
    // The order matters: the folders are redirected first, the pack is written next, and the
    // service starts after that, since ensureReady() needs the pack file in place.
    void SetUp() override
    {
        AppPaths::overrideRoot(_dir.file(QStringLiteral("app")));
        AssetBundle::setRootDirectory(_dir.file(QStringLiteral("assets")));
        writeCatalogue(R"({"reciters": []})");
        writeOffsets(R"({"reciterId":200,"count":0,"offsets":{}})");
        const QString pack = _dir.file(QStringLiteral("assets/content_packs/quran.sqlite"));
        QDir().mkpath(QFileInfo(pack).path());
        // extraSql() is virtual, and by SetUp the derived fixture is fully built, so its version
        // is the one called.
        execSql(pack, quranSchema() + quranRows() + extraSql());
        // Set before the service starts, so the lines it logs on the way are kept too. The lock
        // covers calls from other threads.
        setConsoleSinkForTesting([this](const QString& line) {
            QMutexLocker lock(&_mutex);
            lines.push_back(line.toStdString());
        });
        service = std::make_shared<ContentPackService>(ContentPackDescriptor::quran());
        awaitTask(service->ensureReady());
        // Attached after ensureReady(), so queries made while the pack was being prepared do not
        // enter the counts.
        service->db()->setQueryObserver([this](const QString& sql, const QVariantList& arguments) {
            QMutexLocker lock(&_mutex);
            queries.push_back({ sql, arguments });
        });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        setConsoleSinkForTesting({});
        AssetBundle::setRootDirectory({});
    }

    // Hook for more rows; an empty text adds nothing to the script.
    virtual QString extraSql() const { return {}; }

    // Replaces the file and then drops the cached copy. Without the evict a text loaded earlier in
    // the test would be served again.
    void writeCatalogue(const QByteArray& json)
    {
        writeFile(_dir.file(QStringLiteral("assets/quran_resources/catalogs/reciters.json")), json);
        AssetBundle::instance().evict(QuranRepository::recitersCatalogAsset);
    }
    void writeOffsets(const QByteArray& json)
    {
        writeFile(_dir.file(QStringLiteral("assets/quran_resources/core/vessim_audio_offsets.json")), json);
        AssetBundle::instance().evict(QuranRepository::wordTimedOffsetsAsset);
    }

    // Queries whose text contains `fragment`.
    std::vector<std::pair<QString, QVariantList>> queriesWith(const QString& fragment) const
    {
        // Returns copies in the order the queries ran, each with its bound arguments. The list is
        // read without the mutex, so call this after the tasks have been awaited.
        std::vector<std::pair<QString, QVariantList>> found;
        for (const auto& query : queries)
            if (query.first.contains(fragment))
                found.push_back(query);
        return found;
    }

    // Declared first and therefore destroyed last, after the service that works on files beneath
    // it.
    TempDir _dir;
    QMutex _mutex;
    std::shared_ptr<ContentPackService> service;
    std::vector<std::pair<QString, QVariantList>> queries;
    std::vector<std::string> lines;
};
