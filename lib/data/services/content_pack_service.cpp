/*
 * Keeps a working copy of a read-only SQLite pack and swaps in newer ones. ensureReady copies the
 * shipped pack into the documents folder, or replaces an older copy with it, and opens the result;
 * db() throws until a pack is open. checkForUpdate compares the published version with the open
 * one, downloads a newer pack and checks its digest. Both kinds of replacement end in
 * _installVerified, which tests the candidate, renames it over the working file and reopens _db.
 * PackDatabase runs the queries on statements it keeps prepared, and hands out rows as PackRow.
 */
#include "data/services/content_pack_service.h"

#include "data/services/app_log.h"
#include "engine/asset_bundle.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/http_downloader.h"
#include "platform/paths/app_paths.h"
#include "platform/paths/damaged_stores.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The handle is null when SQLite could not allocate a connection, and then there is none to ask
// for a message.
QString sqliteMessage(sqlite3* db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }

// Finalizes a statement that is dropped on a throw instead of being handed back to the cache.
struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

void bind(sqlite3_stmt* statement, int index, const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        sqlite3_bind_null(statement, index);
        return;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(statement, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy; the local buffer is gone before the
        // statement is stepped. The same holds for the text below.
        sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        // A variant that has a type but no value goes in as NULL, not as empty text.
        if (value.isNull()) {
            sqlite3_bind_null(statement, index);
            return;
        }
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// Goes by the type of the value in this row, since SQLite does not hold a column to its declared
// type. Text and blobs are copied, so the result outlives the next step. NULL becomes an invalid
// QVariant.
QVariant column(sqlite3_stmt* statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, index);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
            sqlite3_column_bytes(statement, index));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, index));
        return QByteArray(data, sqlite3_column_bytes(statement, index));
    }
    default:
        return QVariant();
    }
}

QString sha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ContentPackError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    // The file is fed to the hash from the device, so a large pack is not held in memory. The
    // digest comes out in lower case, and _update compares it exactly.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw ContentPackError(QStringLiteral("Cannot read %1").arg(path).toStdString());
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

// ---- PackDatabase ----

// ---- PackRow ----

PackRow::PackRow(void* statement)
    : _statement(statement)
{
    // A PackRow is a window on the running statement, not a copy: value() reads whichever row the
    // statement stands on.
    auto* raw = static_cast<sqlite3_stmt*>(statement);
    for (int c = 0; c < sqlite3_column_count(raw); ++c)
        _names.push_back(sqlite3_column_name(raw, c));
}

int PackRow::columnCount() const { return static_cast<int>(_names.size()); }

QVariant PackRow::value(int index) const { return column(static_cast<sqlite3_stmt*>(_statement), index); }

int PackRow::_indexOf(const char* name) const
{
    // One PackRow serves all rows of a query, so a column asked for on each row is searched for
    // once and then found here. A missing name is remembered too, as -1.
    for (const auto& [asked, index] : _asked)
        if (asked == name)
            return index;
    // The first of two columns with the same name wins here, whereas in the map built by query()
    // the last one does.
    int index = -1;
    for (int c = 0; c < columnCount() && index < 0; ++c)
        if (std::strcmp(_names[size_t(c)], name) == 0)
            index = c;
    // Bounded, for callers whose names are not literals.
    if (_asked.size() < 64)
        _asked.emplace_back(name, index);
    return index;
}

QVariant PackRow::value(const char* name) const
{
    const int index = _indexOf(name);
    // An unknown column name looks the same to the caller as an SQL NULL.
    return index < 0 ? QVariant() : value(index);
}

struct PackDatabase::Handle {
    // Enough for every query text a screen repeats; beyond it the oldest go.
    static constexpr qsizetype keptStatements = 32;

    sqlite3* db = nullptr;
    QHash<QString, sqlite3_stmt*> statements;
    // Holds the same texts as statements, the oldest first; take and keep change both together.
    QStringList statementOrder;

    ~Handle()
    {
        // Statements go before the connection, since sqlite3_close_v2 would otherwise put off the
        // closing until the last one is finalized.
        for (sqlite3_stmt* statement : std::as_const(statements))
            sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }

    // A kept statement leaves the cache while it runs, so a nested query of the same text prepares its own.
    Statement take(const QString& sql)
    {
        // Taking removes the text and keep appends it at the end again, so the one dropped first
        // is the one unused for longest.
        if (sqlite3_stmt* kept = statements.take(sql)) {
            statementOrder.removeOne(sql);
            return Statement(kept);
        }
        sqlite3_stmt* raw = nullptr;
        // Only the first statement of the text is compiled; anything after its semicolon is not
        // run.
        if (sqlite3_prepare_v3(db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            throw ContentPackError(QStringLiteral("%1 (%2)").arg(sqliteMessage(db), sql).toStdString());
        }
        return Statement(raw);
    }

    void keep(const QString& sql, Statement statement)
    {
        // The reset ends the statement's read of the file, and clearing the bindings frees the
        // argument copies while it sits in the cache.
        sqlite3_reset(statement.get());
        sqlite3_clear_bindings(statement.get());
        // A nested query of the same text may have stored its own statement first; this one is
        // then finalized on return.
        if (statements.contains(sql))
            return;
        // With 32 statements kept, storing a 33rd finalizes the oldest.
        if (statementOrder.size() >= keptStatements)
            sqlite3_finalize(statements.take(statementOrder.takeFirst()));
        statements.insert(sql, statement.release());
        statementOrder.append(sql);
    }
};

PackDatabase::PackDatabase(QString path, std::unique_ptr<Handle> handle)
    : _path(std::move(path))
    , _handle(std::move(handle))
{
}

PackDatabase::~PackDatabase() = default;

std::shared_ptr<PackDatabase> PackDatabase::open(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw ContentPackError(QStringLiteral("No database at %1").arg(path).toStdString());
    // SQLite usually hands back a connection even when opening fails. The Handle owns it from the
    // start, so the message can be read and the connection is still closed on the throw.
    auto handle = std::make_unique<Handle>();
    // One thread uses a pack, so SQLite need not lock around every column read.
    const int rc = sqlite3_open_v2(
        QFile::encodeName(path).constData(), &handle->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throw ContentPackError(QStringLiteral("Cannot open %1: %2").arg(path, sqliteMessage(handle->db)).toStdString());
    std::shared_ptr<PackDatabase> database(new PackDatabase(path, std::move(handle)));
    // SQLite reads the header lazily; touching the schema rejects a file that is not a database now.
    database->query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // Read through a mapping of the file rather than copied page by page.
    sqlite3_exec(database->_handle->db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    return database;
}

QList<QVariantMap> PackDatabase::query(const QString& sql, const QVariantList& arguments) const
{
    QList<QVariantMap> rows;
    forEachRow(sql, arguments, [&rows](const PackRow& row) {
        QVariantMap map;
        for (int c = 0; c < row.columnCount(); ++c)
            map.insert(QString::fromUtf8(row._names[size_t(c)]), row.value(c));
        rows.append(std::move(map));
    });
    return rows;
}

void PackDatabase::forEachRow(
    const QString& sql, const QVariantList& arguments, const std::function<void(const PackRow&)>& visit) const
{
    // Told before the statement is prepared, so the observer also sees queries that go on to fail.
    if (_observer)
        _observer(sql, arguments);
    Statement statement = _handle->take(sql);
    sqlite3_stmt* raw = statement.get();
    // SQLite treats an unbound placeholder as NULL, so a missing argument would change the result
    // without an error.
    if (arguments.size() != sqlite3_bind_parameter_count(raw))
        throw ContentPackError(QStringLiteral("%1 arguments for %2 placeholders (%3)")
                .arg(arguments.size()).arg(sqlite3_bind_parameter_count(raw)).arg(sql).toStdString());
    // SQLite counts placeholders from 1: arguments[0] goes to placeholder 1.
    for (int i = 0; i < arguments.size(); ++i)
        bind(raw, i + 1, arguments[i]);

    // Column names are read after the first step: a statement prepared again there names its columns anew.
    std::optional<PackRow> row;
    for (;;) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw ContentPackError(QStringLiteral("%1 (%2)").arg(sqliteMessage(_handle->db), sql).toStdString());
        if (!row)
            row.emplace(PackRow(raw));
        // The same PackRow is passed each time, so the visitor must copy out what it needs before
        // it returns.
        visit(*row);
    }
    // Reached only after the last row. When a step or the visitor throws, the statement is
    // finalized and not kept.
    _handle->keep(sql, std::move(statement));
}

bool PackDatabase::hasTable(const QString& table) const
{
    // A view of that name does not count, and the name must match in case.
    return !query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), { table }).isEmpty();
}

bool PackDatabase::hasColumn(const QString& table, const QString& column) const
{
    return !query(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), { table, column }).isEmpty();
}

// Zero stands for an unknown version: no _pack_meta table, no row or no whole number. It compares
// as older than any positive version, so such a pack gives way to a numbered one.
qint64 PackDatabase::packVersion() const
{
    try {
        const auto rows = query(QStringLiteral("SELECT value FROM _pack_meta WHERE key = ?"), { QStringLiteral("version") });
        if (rows.isEmpty())
            return 0;
        bool ok = false;
        // Read through text, so a stored 12 and "12" both give 12, while "1.2" gives 0.
        const qint64 version = rows.first().value(QStringLiteral("value")).toString().toLongLong(&ok);
        return ok ? version : 0;
    } catch (const ContentPackError&) {
        return 0;
    }
}

// An intact database answers with a single row "ok", a damaged one with rows naming the problems.
// When the check itself cannot run, query() throws instead of giving false.
bool PackDatabase::passesQuickCheck() const
{
    const auto rows = query(QStringLiteral("PRAGMA quick_check"));
    return rows.size() == 1 && rows.first().value(QStringLiteral("quick_check")).toString() == QStringLiteral("ok");
}

// ---- ContentPackDescriptor ----

ContentPackDescriptor ContentPackDescriptor::duas()
{
    return { QStringLiteral("duas"), QStringLiteral("assets/content_packs/duas.sqlite"), QStringLiteral("duas.sqlite"),
        { QStringLiteral("duas"), QStringLiteral("feelings_duas") }, {} };
}

ContentPackDescriptor ContentPackDescriptor::quran()
{
    // Required columns are written as table.column, the form that _installVerified splits at the
    // first dot.
    return { QStringLiteral("quran"), QStringLiteral("assets/content_packs/quran.sqlite"),
        QStringLiteral("quran.sqlite"),
        { QStringLiteral("quran_surahs"), QStringLiteral("quran_juzs"), QStringLiteral("quran_words"),
            QStringLiteral("quran_translations") },
        { QStringLiteral("quran_translations.verse_id"), QStringLiteral("quran_words.verse_id") } };
}

// ---- ContentPackService ----

ContentPackService::ContentPackService(ContentPackDescriptor descriptor, QNetworkAccessManager* network)
    : _descriptor(std::move(descriptor))
    , _downloader(std::make_unique<HttpDownloader>(network))
{
}

ContentPackService::~ContentPackService() = default;

std::shared_ptr<PackDatabase> ContentPackService::db() const
{
    if (!_db)
        throw ContentPackError(
            (QStringLiteral("ContentPackService(") + _descriptor.name + QStringLiteral(").ensureReady() must complete before use."))
                .toStdString());
    // Callers share ownership, so a query under way keeps its database open when an update
    // replaces _db.
    return _db;
}

QCoro::Task<QString> ContentPackService::_dbPath() const
{
    const QString folder = AppPaths::documents() + QStringLiteral("/content_packs");
    if (!QDir().mkpath(folder))
        throw ContentPackError(QStringLiteral("Cannot create %1").arg(folder).toStdString());
    co_return folder + QLatin1Char('/') + _descriptor.fileName;
}

QCoro::Task<> ContentPackService::ensureReady()
{
    const QString path = co_await _dbPath();
    // A damaged copy would fail every start: it is kept aside and the pack copied afresh.
    DamagedStores::setAsideIfDamaged(path, QStringLiteral("The %1 content pack").arg(_descriptor.name));
    // Tested after the damage check, because that may have moved the file away.
    if (!QFileInfo::exists(path)) {
        // Streamed, not held (the Quran pack is megabytes), and renamed into place
        // on success: a copy cut short never passes for the pack on the next start.
        AssetBundle::instance().copyTo(_descriptor.assetPath, path);
    } else {
        _replaceWithNewerShipped(path);
    }
    // Needed in both cases: the fresh copy has not been opened yet, and _replaceWithNewerShipped
    // sets _db only when it installs something.
    _db = PackDatabase::open(path);
}

void ContentPackService::_replaceWithNewerShipped(const QString& path)
{
    const QString tag = QStringLiteral("[ContentPack:") + _descriptor.name + QStringLiteral("] ");
    qint64 local = 0;
    qint64 shipped = 0;
    try {
        // Both databases are opened just for this reading and closed at the end of their
        // statements, before any file is replaced.
        local = PackDatabase::open(path)->packVersion();
        shipped = PackDatabase::open(AssetBundle::instance().filePath(_descriptor.assetPath))->packVersion();
    } catch (...) {
        // An unreadable shipped pack leaves the working copy alone.
        consolePrint(QStringLiteral("❌ ") + tag + QStringLiteral("shipped pack not readable, keeping the local copy: ")
            + GuardedZone::describe(std::current_exception()));
        return;
    }
    // A local v5 that came by download stays when the app ships v4 or v5, and is replaced when it
    // ships v6.
    if (shipped <= local)
        return;
    // Placed next to the working file so that the rename in _installVerified stays within one
    // filesystem.
    const QString candidate = path + QStringLiteral(".shipped");
    try {
        AssetBundle::instance().copyTo(_descriptor.assetPath, candidate);
        _installVerified(candidate, path);
        consolePrint(QStringLiteral("✅ ") + tag + QStringLiteral("replaced v") + QString::number(local)
            + QStringLiteral(" with the shipped v") + QString::number(shipped));
    } catch (...) {
        // The failure is logged but not passed on, so ensureReady goes on to open the file at
        // path.
        QFile::remove(candidate);
        consolePrint(QStringLiteral("❌ ") + tag + QStringLiteral("shipped v") + QString::number(shipped)
            + QStringLiteral(" not installed, keeping v") + QString::number(local) + QStringLiteral(": ")
            + GuardedZone::describe(std::current_exception()));
    }
}

QCoro::Task<qint64> ContentPackService::_localVersion() const
{
    try {
        // db() throws while no pack is open, which gives 0 here, so any positive published version
        // then counts as newer.
        co_return db()->packVersion();
    } catch (...) {
        co_return 0;
    }
}

// False covers nothing new, a checksum mismatch and a failure alike; the last two can be told
// apart only in the log.
QCoro::Task<bool> ContentPackService::checkForUpdate()
{
    try {
        co_return co_await _update();
    } catch (...) {
        consolePrint(QStringLiteral("❌ [ContentPack:") + _descriptor.name + QStringLiteral("] update check failed: ")
            + GuardedZone::describe(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> ContentPackService::_update()
{
    const qint64 local = co_await _localVersion();
    const nlohmann::json row = co_await BackendClient::instance()
                                   .from(QStringLiteral("content_pack_versions"))
                                   .select(QStringLiteral("*"))
                                   .eq(QStringLiteral("pack_name"), _descriptor.name)
                                   .maybeSingle()
                                   .execute();
    // No row for this pack means nothing has been published, which is not an error.
    if (row.is_null())
        co_return false;
    const auto version = row.find("version");
    // A JSON 7 passes, while "7" and 7.0 are refused.
    if (version == row.end() || !version->is_number_integer())
        throw ContentPackError("The published version is not an integer");
    const qint64 published = version->get<qint64>();
    if (published <= local)
        co_return false;

    // Looked at only once the version is known to be newer, so a row lacking these fields does no
    // harm while the pack is up to date.
    const auto storagePath = row.find("storage_path");
    const auto checksum = row.find("checksum_sha256");
    if (storagePath == row.end() || !storagePath->is_string() || checksum == row.end() || !checksum->is_string())
        throw ContentPackError("The published pack has no storage path or checksum");

    const QUrl url = BackendClient::instance()
                         .storage()
                         .from(QStringLiteral("content-packs"))
                         .getPublicUrl(QString::fromStdString(storagePath->get<std::string>()));
    const QString path = co_await _dbPath();
    const QString downloadPath = path + QStringLiteral(".download");
    try {
        co_await _downloader->download(url, downloadPath);
        // Compared before SQLite opens the file, so a cut or altered download gets no further than
        // this.
        if (sha256Hex(downloadPath) != QString::fromStdString(checksum->get<std::string>())) {
            QFile::remove(downloadPath);
            consolePrint(QStringLiteral("❌ [ContentPack:") + _descriptor.name
                + QStringLiteral("] checksum mismatch, aborting update"));
            co_return false;
        }
        _installVerified(downloadPath, path);
    } catch (...) {
        // Covers a failed download as well as a pack turned down by _installVerified. The
        // exception goes on to checkForUpdate, which logs it.
        QFile::remove(downloadPath);
        throw;
    }
    consolePrint(QStringLiteral("✅ [ContentPack:") + _descriptor.name + QStringLiteral("] updated to v")
        + QString::number(published));
    co_return true;
}

void ContentPackService::_installVerified(const QString& downloadPath, const QString& path)
{
    // A digest only proves the file is the published one; it must also be a pack
    // this app can read before it takes the place of the working copy.
    {
        // The enclosing block closes this connection before the file is renamed.
        const auto candidate = PackDatabase::open(downloadPath);
        if (!candidate->passesQuickCheck())
            throw ContentPackError("The downloaded pack is damaged");
        // An empty list asks for nothing: the duas pack names tables but no columns.
        for (const QString& table : _descriptor.requiredTables) {
            if (!candidate->hasTable(table))
                throw ContentPackError(QStringLiteral("The downloaded pack has no table %1").arg(table).toStdString());
        }
        for (const QString& column : _descriptor.requiredColumns) {
            // "quran_words.verse_id" gives the table "quran_words" and the column "verse_id".
            const QString table = column.section(QLatin1Char('.'), 0, 0);
            if (!candidate->hasColumn(table, column.section(QLatin1Char('.'), 1)))
                throw ContentPackError(QStringLiteral("The downloaded pack has no column %1").arg(column).toStdString());
        }
    }
    // The old database stays open until the new one is: renaming over its file
    // leaves the open connection on the old contents, so a failure here never
    // leaves the service without a database.
    if (std::rename(QFile::encodeName(downloadPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw ContentPackError(QStringLiteral("Cannot move the download into place at %1").arg(path).toStdString());
    // _db changes only when the open succeeds. The old connection closes once the last caller
    // holding it lets go.
    _db = PackDatabase::open(path);
}
