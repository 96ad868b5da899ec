/*
 * Builds a throwaway SQLite pack in a temporary directory and opens a ContentPackService on it, so
 * that tests query real tables. SetUp redirects the app and asset roots, writes the schema with
 * its rows and whatever extraSql() adds, then creates the service. A test that wants to see the
 * SQL calls observe() first and reads the statements from queries.
 */
#pragma once

// A small duas pack written per test, with the virtue, explanation and Arabic
// reference the shipped pack leaves empty.
#include "data/services/content_pack_service.h"
#include "engine/asset_bundle.h"
#include "platform/paths/app_paths.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace {

// Creates the file if needed, but not its directory. A failed open returns from this helper only,
// so the calling SetUp carries on.
void runSql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

// Inserts are positional, so added rows need all eleven values in column order. The categories
// cover the awkward cases: "2. Evening" and "2. evening" differ only in case, "10. Travel" sorts
// before both as plain text, and one is NULL.
const char* kSchema = R"(
CREATE TABLE _pack_meta (key TEXT PRIMARY KEY, value TEXT); INSERT INTO _pack_meta VALUES ('version', '1');
CREATE TABLE duas (id INTEGER PRIMARY KEY, category TEXT, title TEXT, arabic_text TEXT, english_translation TEXT,
  transliteration TEXT, reference TEXT, arabic_reference TEXT, virtue TEXT, explanation TEXT, audio_url TEXT);
CREATE TABLE feelings_duas (id INTEGER PRIMARY KEY, category TEXT, title TEXT, arabic_text TEXT, transliteration TEXT,
  translation TEXT, source TEXT, arabic_reference TEXT, virtue TEXT, explanation TEXT, audio_url TEXT);
INSERT INTO duas VALUES (7, '2. Evening', 'Evening', 'أمسينا', 'We have reached the evening', 'Amsayna', 'Muslim',
  'مسلم', 'Protection until morning', 'Said at sunset', NULL);
INSERT INTO duas VALUES (3, '2. Evening', 'First', 'ع', 'E', 'T', 'R', NULL, NULL, NULL, NULL);
INSERT INTO duas VALUES (4, '2. evening', 'Other case', 'ع', 'E', 'T', 'R', NULL, NULL, NULL, NULL);
INSERT INTO duas VALUES (5, '10. Travel', 'Travel', 'ع', 'E', 'T', 'R', NULL, NULL, NULL, NULL);
INSERT INTO duas VALUES (6, NULL, 'No category', 'ع', 'E', 'T', 'R', NULL, NULL, NULL, NULL);
INSERT INTO duas VALUES (8, 'x'' OR ''1''=''1', 'Quote', 'ع', 'E', 'T', 'R', NULL, NULL, NULL, NULL);
INSERT INTO feelings_duas VALUES (12, 'Feeling Urge to Sin', 'Refuge', 'أعوذ', 'A''udhu', 'I seek refuge', 'Abu Dawud',
  'أبو داود', 'Guards the heart', 'When tempted', NULL);
INSERT INTO feelings_duas VALUES (11, 'feeling urge to sin', 'Second', 'ع', 'T', 'Tr', 'S', NULL, NULL, NULL, NULL);
INSERT INTO feelings_duas VALUES (13, 'Feeling Sad', 'Sad', 'ع', 'T', 'Tr', 'S', NULL, NULL, NULL, NULL);
)";

class DuaPackTest : public testing::Test {
public:
    // Appended after the base rows. SetUp calls it on the finished object, so a derived fixture's
    // override takes effect.
    virtual QString extraSql() const { return {}; }

protected:
    void SetUp() override
    {
        // Both roots must point into the temporary directory before the service is created.
        AppPaths::overrideRoot(_dir.file(QStringLiteral("app")));
        AssetBundle::setRootDirectory(_dir.file(QStringLiteral("assets")));
        const QString pack = _dir.file(QStringLiteral("assets/content_packs/duas.sqlite"));
        QDir().mkpath(QFileInfo(pack).path());
        runSql(pack, QString::fromUtf8(kSchema) + extraSql());
        service = std::make_shared<ContentPackService>(ContentPackDescriptor::duas());
    }
    void TearDown() override { AssetBundle::setRootDirectory({}); }

    // Records statements with their arguments from this call on; earlier ones are not listed.
    void observe()
    {
        service->db()->setQueryObserver([this](const QString& sql, const QVariantList& arguments) {
            queries.append({ sql, arguments });
        });
    }

    // Declared before the service, so the directory outlasts the fixture's hold on it.
    TempDir _dir;
    std::shared_ptr<ContentPackService> service;
    QList<QPair<QString, QVariantList>> queries;
};

} // namespace
