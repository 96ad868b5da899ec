// ContentPackService: first copy from the assets, the published-update path and
// the swap that must never leave the app without a working pack.
#include "data/services/app_log.h"
#include "data/services/content_pack_service.h"
#include "engine/asset_bundle.h"
#include "platform/backend/await_task.h"
#include "platform/backend/backend_client.h"
#include "platform/paths/app_paths.h"
#include "platform/paths/damaged_stores.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Writes a duas-shaped pack whose single dua carries `marker`, so a test can tell
// which file the service has open. An empty version leaves _pack_meta out.
void writePack(const QString& path, const QString& version, const QString& marker, bool withTables = true)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QString sql;
    if (!version.isNull())
        sql += QStringLiteral("CREATE TABLE _pack_meta (key TEXT, value TEXT);"
                              "INSERT INTO _pack_meta VALUES ('version', '%1');")
                   .arg(version);
    if (withTables)
        sql += QStringLiteral("CREATE TABLE duas (id INTEGER PRIMARY KEY, category TEXT, title TEXT);"
                              "CREATE TABLE feelings_duas (id INTEGER PRIMARY KEY, category TEXT);"
                              "INSERT INTO duas VALUES (1, 'Marker', '%1');")
                   .arg(marker);
    else
        sql += QStringLiteral("CREATE TABLE other (id INTEGER);");
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

QByteArray readPackFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

class ContentPackServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        AppPaths::overrideRoot(_dir.file(QStringLiteral("app")));
        QDir().mkpath(_dir.file(QStringLiteral("assets/content_packs")));
        AssetBundle::setRootDirectory(_dir.file(QStringLiteral("assets")));
        writePack(assetPack(), QStringLiteral("1"), QStringLiteral("shipped"));
        setConsoleSinkForTesting([this](const QString& line) { _lines.push_back(line.toStdString()); });
        BackendClient::initialize(_server.url(), QStringLiteral("anon-key"));
    }
    void TearDown() override
    {
        BackendClient::reset();
        setConsoleSinkForTesting({});
        AssetBundle::setRootDirectory({});
    }

    QString assetPack() const { return _dir.file(QStringLiteral("assets/content_packs/duas.sqlite")); }
    QString localPack() const { return AppPaths::documents() + QStringLiteral("/content_packs/duas.sqlite"); }
    QString downloadPath() const { return localPack() + QStringLiteral(".download"); }

    static std::string marker(ContentPackService& service)
    {
        return service.db()
            ->query(QStringLiteral("SELECT title FROM duas WHERE id = ?"), { 1 })
            .value(0)
            .value(QStringLiteral("title"))
            .toString()
            .toStdString();
    }

    // A published row for "duas" and the file behind it.
    void publish(const nlohmann::json& version, const QByteArray& body, const QByteArray& checksum)
    {
        nlohmann::json row = { { "pack_name", "duas" }, { "version", version }, { "storage_path", "duas/v8.sqlite" },
            { "checksum_sha256", checksum.toStdString() } };
        _server.on("GET", QStringLiteral("/rest/v1/content_pack_versions"),
            HttpServerResponse::json(QByteArray::fromStdString(nlohmann::json::array({ row }).dump())),
            { { QStringLiteral("pack_name"), QStringLiteral("eq.duas") } });
        HttpServerResponse file;
        file.body = body;
        file.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
        _server.on("GET", QStringLiteral("/storage/v1/object/public/content-packs/duas/v8.sqlite"), file);
    }

    int downloads() const
    {
        int n = 0;
        for (const auto& request : _server.requests())
            n += request.path.startsWith(QStringLiteral("/storage/"));
        return n;
    }

    // A pack made from a file with _pack_meta version 7, ready and open.
    std::unique_ptr<ContentPackService> readyVersion7()
    {
        QDir().mkpath(QFileInfo(localPack()).path());
        writePack(localPack(), QStringLiteral("7"), QStringLiteral("v7"));
        auto service = std::make_unique<ContentPackService>(ContentPackDescriptor::duas());
        awaitTask(service->ensureReady());
        return service;
    }

    QByteArray version8File()
    {
        const QString path = _dir.file(QStringLiteral("v8.sqlite"));
        writePack(path, QStringLiteral("8"), QStringLiteral("v8"));
        return readPackFile(path);
    }

    TempDir _dir;
    HttpServer _server;
    std::vector<std::string> _lines;
};

TEST_F(ContentPackServiceTest, DbBeforeEnsureReadyIsAStateError)
{
    ContentPackService service(ContentPackDescriptor::quran());
    EXPECT_FALSE(service.isReady());
    try {
        service.db();
        FAIL() << "db() answered before ensureReady";
    } catch (const ContentPackError& error) {
        EXPECT_STREQ(error.what(), "ContentPackService(quran).ensureReady() must complete before use.");
    }
}

TEST_F(ContentPackServiceTest, FirstRunCopiesTheShippedPacksAndLaterRunsKeepTheCopy)
{
    AssetBundle::setRootDirectory({}); // the packs shipped with the app
    const QString folder = AppPaths::documents() + QStringLiteral("/content_packs");
    ASSERT_FALSE(QDir(folder).exists());
    for (const auto& descriptor : { ContentPackDescriptor::duas(), ContentPackDescriptor::quran() }) {
        ContentPackService service(descriptor);
        awaitTask(service.ensureReady());
        const QString copy = folder + QLatin1Char('/') + descriptor.fileName;
        EXPECT_EQ(readPackFile(copy), AssetBundle::instance().loadBytes(descriptor.assetPath)) << descriptor.name.toStdString();
        const qint64 shipped = PackDatabase::open(AssetBundle::instance().filePath(descriptor.assetPath))->packVersion();
        EXPECT_GE(shipped, 1);
        EXPECT_EQ(awaitTask(service._localVersion()), shipped) << descriptor.name.toStdString();
        EXPECT_TRUE(service.db()->hasTable(descriptor.requiredTables.first()));
    }

    // A later run with the same assets keeps the copy it has.
    AssetBundle::setRootDirectory(_dir.file(QStringLiteral("assets")));
    writePack(assetPack(), QStringLiteral("1"), QStringLiteral("same version, other file"));
    ContentPackService again(ContentPackDescriptor::duas());
    awaitTask(again.ensureReady());
    EXPECT_NE(marker(again), "same version, other file");
}

TEST_F(ContentPackServiceTest, ANewerShippedPackReplacesTheLocalCopyOnlyWhenItPassesTheChecks)
{
    QDir().mkpath(QFileInfo(localPack()).path());
    const QString goodShipped = _dir.file(QStringLiteral("good.sqlite"));
    writePack(goodShipped, QStringLiteral("2"), QStringLiteral("shipped v2"));
    const QByteArray good = readPackFile(goodShipped);
    const QString noTables = _dir.file(QStringLiteral("no_tables.sqlite"));
    writePack(noTables, QStringLiteral("2"), QString(), false);
    // The second page's header overwritten: the file still opens.
    QByteArray corrupt = good;
    for (qsizetype i = 4096; i < 4096 + 8 && i < corrupt.size(); ++i)
        corrupt[i] = char(0xA5);

    const struct {
        const char* name;
        const char* localVersion;
        QByteArray shipped;
        const char* openMarker;
        const char* line; // a line that must be printed, or null for none
    } cases[] = {
        { "newer shipped", "1", good, "shipped v2", "✅ [ContentPack:duas] replaced v1 with the shipped v2" },
        { "same version", "2", good, "local", nullptr },
        { "older shipped", "3", good, "local", nullptr },
        { "shipped missing tables", "1", readPackFile(noTables), "local", "keeping v1" },
        { "shipped garbage", "1", QByteArray("not a pack ").repeated(500), "local", "keeping the local copy" },
        { "shipped damaged page", "1", corrupt, "local", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _lines.clear();
        writePack(localPack(), QString::fromLatin1(c.localVersion), QStringLiteral("local"));
        writeFile(assetPack(), c.shipped);
        ContentPackService service(ContentPackDescriptor::duas());
        awaitTask(service.ensureReady());
        EXPECT_EQ(marker(service), c.openMarker);
        EXPECT_FALSE(QFileInfo::exists(localPack() + QStringLiteral(".shipped")));
        if (c.line)
            EXPECT_THAT(_lines, testing::Contains(HasSubstr(c.line)));
        else if (std::string(c.openMarker) == "local" && std::string(c.name) != "shipped damaged page")
            EXPECT_THAT(_lines, IsEmpty());
    }
}

TEST_F(ContentPackServiceTest, AReplacementQuranPackMustCarryVerseIds)
{
    ContentPackDescriptor descriptor = ContentPackDescriptor::quran();
    EXPECT_THAT(descriptor.requiredColumns, testing::Contains(QStringLiteral("quran_translations.verse_id")));
    descriptor.assetPath = ContentPackDescriptor::duas().assetPath;
    descriptor.fileName = QStringLiteral("duas.sqlite");
    descriptor.requiredTables = { QStringLiteral("duas") };
    descriptor.requiredColumns = { QStringLiteral("duas.verse_id") };
    QDir().mkpath(QFileInfo(localPack()).path());
    writePack(localPack(), QStringLiteral("1"), QStringLiteral("local"));
    writePack(assetPack(), QStringLiteral("2"), QStringLiteral("shipped without the column"));
    ContentPackService service(descriptor);
    awaitTask(service.ensureReady());
    EXPECT_EQ(marker(service), "local");
    EXPECT_THAT(_lines, testing::Contains(HasSubstr("no column duas.verse_id")));
}

TEST_F(ContentPackServiceTest, ADamagedCopyIsKeptAsideAndThePackCopiedAfresh)
{
    DamagedStores::resetForTesting();
    QList<DamagedStore> notices;
    DamagedStores::setReceiver([&](const QList<DamagedStore>& batch) { notices += batch; });
    QDir().mkpath(QFileInfo(localPack()).path());
    const QByteArray shipped = readPackFile(assetPack());
    const std::pair<const char*, QByteArray> damages[] = {
        {"garbage", QByteArray("not a pack ").repeated(500)},
        {"truncated", shipped.left(shipped.size() / 2)},
        {"empty", QByteArray()},
    };
    for (const auto& [name, damaged] : damages) {
        SCOPED_TRACE(name);
        notices.clear();
        writeFile(localPack(), damaged);
        ContentPackService service(ContentPackDescriptor::duas());
        awaitTask(service.ensureReady());
        EXPECT_EQ(marker(service), "shipped");
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0].what, "The duas content pack");
        EXPECT_EQ(notices[0].path, localPack());
        EXPECT_EQ(readPackFile(notices[0].keptAt), damaged);
    }
    DamagedStores::resetForTesting();
}

TEST_F(ContentPackServiceTest, MissingAssetFailsEnsureReadyAndLeavesNoCopy)
{
    QFile::remove(assetPack());
    ContentPackService service(ContentPackDescriptor::duas());
    EXPECT_THROW(awaitTask(service.ensureReady()), std::exception);
    EXPECT_FALSE(service.isReady());
    EXPECT_FALSE(QFileInfo::exists(localPack()));
    EXPECT_EQ(awaitTask(service._localVersion()), 0);
}

TEST_F(ContentPackServiceTest, LocalVersionReadsOnlyAnIntegerVersionRow)
{
    struct Case {
        const char* version; // null: no _pack_meta table
        qint64 expected;
    };
    // A shipped pack without a version never replaces the local copy under test.
    writePack(assetPack(), QString(), QStringLiteral("shipped"));
    for (const Case c : { Case { "7", 7 }, Case { "12", 12 }, Case { "v7", 0 }, Case { "", 0 }, Case { "7.5", 0 },
             Case { nullptr, 0 } }) {
        QDir().mkpath(QFileInfo(localPack()).path());
        writePack(localPack(), c.version ? QString::fromLatin1(c.version) : QString(), QStringLiteral("x"));
        ContentPackService service(ContentPackDescriptor::duas());
        awaitTask(service.ensureReady());
        EXPECT_EQ(awaitTask(service._localVersion()), c.expected) << (c.version ? c.version : "no table");
    }
}

TEST_F(ContentPackServiceTest, NoNewerPublishedVersionDownloadsNothing)
{
    auto service = readyVersion7();
    // Same version as installed.
    publish(7, version8File(), sha256(version8File()));
    EXPECT_FALSE(awaitTask(service->checkForUpdate()));
    // No row for the pack.
    _server.on("GET", QStringLiteral("/rest/v1/content_pack_versions"), HttpServerResponse::json("[]"));
    EXPECT_FALSE(awaitTask(service->checkForUpdate()));

    EXPECT_EQ(downloads(), 0);
    EXPECT_THAT(_lines, IsEmpty());
    EXPECT_EQ(marker(*service), "v7");
}

TEST_F(ContentPackServiceTest, VerifiedUpdateIsInstalledAndSurvivesARestart)
{
    auto service = readyVersion7();
    const QByteArray file = version8File();
    publish(8, file, sha256(file));
    const auto borrowed = service->db();

    EXPECT_TRUE(awaitTask(service->checkForUpdate()));
    EXPECT_THAT(_lines, ElementsAre("✅ [ContentPack:duas] updated to v8"));
    EXPECT_EQ(marker(*service), "v8");
    EXPECT_FALSE(QFileInfo::exists(downloadPath()));
    // A query that borrowed the old database before the swap can still finish.
    EXPECT_EQ(borrowed->query(QStringLiteral("SELECT title FROM duas")).value(0).value(QStringLiteral("title")).toString().toStdString(), "v7");

    ContentPackService restarted(ContentPackDescriptor::duas());
    awaitTask(restarted.ensureReady());
    EXPECT_EQ(awaitTask(restarted._localVersion()), 8);
    EXPECT_EQ(marker(restarted), "v8");
}

TEST_F(ContentPackServiceTest, RejectedDownloadsLeaveTheInstalledPackOpen)
{
    const QByteArray good = version8File();
    QByteArray truncated = good.left(good.size() / 2);
    const QByteArray notADatabase = QByteArray(4096, 'x');
    const QString wrongShapePath = _dir.file(QStringLiteral("wrong.sqlite"));
    writePack(wrongShapePath, QStringLiteral("8"), QString(), false);
    const QByteArray wrongShape = readPackFile(wrongShapePath);

    struct Case {
        const char* name;
        nlohmann::json version;
        QByteArray body;
        QByteArray checksum;
        const char* line;
    };
    const Case cases[] = {
        { "wrong checksum", 8, good, QByteArray(64, 'a'), "❌ [ContentPack:duas] checksum mismatch, aborting update" },
        { "truncated download", 8, truncated, sha256(good), "❌ [ContentPack:duas] checksum mismatch, aborting update" },
        { "checksum in capitals", 8, good, sha256(good).toUpper(), "❌ [ContentPack:duas] checksum mismatch, aborting update" },
        { "not a database", 8, notADatabase, sha256(notADatabase), "❌ [ContentPack:duas] update check failed: " },
        { "database without the pack's tables", 8, wrongShape, sha256(wrongShape),
            "❌ [ContentPack:duas] update check failed: " },
        { "version as text", "8", good, sha256(good), "❌ [ContentPack:duas] update check failed: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _server.clearRoutes();
        _lines.clear();
        auto service = readyVersion7();
        publish(c.version, c.body, c.checksum);

        EXPECT_FALSE(awaitTask(service->checkForUpdate()));
        ASSERT_EQ(_lines.size(), 1);
        EXPECT_THAT(_lines.front(), testing::StartsWith(c.line));
        EXPECT_FALSE(QFileInfo::exists(downloadPath()));
        EXPECT_EQ(marker(*service), "v7");
        EXPECT_EQ(awaitTask(service->_localVersion()), 7);
    }
}

TEST_F(ContentPackServiceTest, FailedDownloadOrBackendIsReportedAndChangesNothing)
{
    auto service = readyVersion7();
    // The storage answers 404: the download fails.
    const nlohmann::json row = { { "pack_name", "duas" }, { "version", 8 }, { "storage_path", "duas/missing.sqlite" },
        { "checksum_sha256", std::string(64, 'a') } };
    _server.on("GET", QStringLiteral("/rest/v1/content_pack_versions"),
        HttpServerResponse::json(QByteArray::fromStdString(nlohmann::json::array({ row }).dump())));
    EXPECT_FALSE(awaitTask(service->checkForUpdate()));
    EXPECT_FALSE(QFileInfo::exists(downloadPath()));

    // Two rows for one pack, and then no backend at all.
    _server.on("GET", QStringLiteral("/rest/v1/content_pack_versions"),
        HttpServerResponse::json(QByteArray::fromStdString(nlohmann::json::array({ row, row }).dump())));
    EXPECT_FALSE(awaitTask(service->checkForUpdate()));
    BackendClient::reset();
    EXPECT_FALSE(awaitTask(service->checkForUpdate()));

    ASSERT_EQ(_lines.size(), 3);
    for (const std::string& line : _lines)
        EXPECT_THAT(line, testing::StartsWith("❌ [ContentPack:duas] update check failed: "));
    EXPECT_EQ(marker(*service), "v7");
}

TEST_F(ContentPackServiceTest, PackThatNeverOpenedInstallsAnyPublishedVersion)
{
    QFile::remove(assetPack());
    ContentPackService service(ContentPackDescriptor::duas());
    EXPECT_THROW(awaitTask(service.ensureReady()), std::exception);

    const QString path = _dir.file(QStringLiteral("v1.sqlite"));
    writePack(path, QStringLiteral("1"), QStringLiteral("published v1"));
    const QByteArray file = readPackFile(path);
    publish(1, file, sha256(file));

    EXPECT_TRUE(awaitTask(service.checkForUpdate()));
    EXPECT_TRUE(service.isReady());
    EXPECT_EQ(marker(service), "published v1");
}

TEST_F(ContentPackServiceTest, QueriesBindValuesInsteadOfSplicingThem)
{
    auto service = readyVersion7();
    const auto db = service->db();
    EXPECT_TRUE(db->query(QStringLiteral("SELECT * FROM duas WHERE category = ?"), { QStringLiteral("x' OR '1'='1") }).isEmpty());
    EXPECT_EQ(db->query(QStringLiteral("SELECT * FROM duas WHERE category = ?"), { QStringLiteral("Marker") }).size(), 1);
    EXPECT_THROW(db->query(QStringLiteral("SELECT * FROM duas WHERE id = ?"), {}), ContentPackError);
    // The pack is opened read-only.
    EXPECT_THROW(db->query(QStringLiteral("DELETE FROM duas")), ContentPackError);
}

} // namespace
