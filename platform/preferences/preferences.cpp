/*
 * Stores typed key-value settings in one SQLite table, with the type name beside each value.
 * Getters and setters are thin wrappers that pass a small callback to a shared read or write
 * routine, which locks, checks that the store is open and runs one statement. A writable store
 * checks its file for damage, then opens and prepares it during construction. A read-only store
 * whose file or table does not exist yet reads as empty and looks again on the next read. One
 * recursive mutex covers the connection and the transaction depth.
 */
#include "platform/preferences/preferences.h"

#include "platform/paths/app_paths.h"
#include "platform/paths/damaged_stores.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <mutex>

namespace {

// The type column names what a value was written as; reads check it.
constexpr const char* kString = "string";
constexpr const char* kInt = "int";
constexpr const char* kDouble = "double";
constexpr const char* kBool = "bool";
constexpr const char* kStringList = "string_list";

// A prepared statement that finalises itself.
class PreferenceStatement {
public:
    // When preparing fails, SQLite leaves the statement null, so nothing leaks although a throwing
    // constructor skips the destructor.
    PreferenceStatement(sqlite3* db, const char* sql, const QString& path)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
            throw PreferenceError(QStringLiteral("Preferences %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
    }
    ~PreferenceStatement() { sqlite3_finalize(_stmt); }
    PreferenceStatement(const PreferenceStatement&) = delete;
    PreferenceStatement& operator=(const PreferenceStatement&) = delete;

    // Parameter indexes start at 1. SQLITE_TRANSIENT makes SQLite take its own copy, which is
    // needed because the UTF-8 buffer dies when this method returns.
    void bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(_stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    }
    // The overload picks the storage class, integer here and floating point below. A plain int or
    // bool argument would be ambiguous between the two, so callers pass the exact type.
    void bind(int index, qint64 value) { sqlite3_bind_int64(_stmt, index, value); }
    void bind(int index, double value) { sqlite3_bind_double(_stmt, index, value); }
    sqlite3_stmt* get() const { return _stmt; }

private:
    sqlite3_stmt* _stmt = nullptr;
};

// The text is fetched before its length, since fetching may convert the value to UTF-8 and change
// the byte count. An SQL NULL comes back as an empty string.
QString columnText(sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

// Not owned: whoever installs it keeps it alive until it is replaced or reset to null.
Preferences* g_testPreferences = nullptr;

} // namespace

struct Preferences::Impl {
    QString path;
    // What the file holds, as the user knows it; named in the damage notice.
    QString what;
    bool readOnly = false;
    // Null means not open. A failed open sets it back to null, so a later call tries from the
    // beginning.
    sqlite3* db = nullptr;
    // 0 outside a transaction, 1 in the outermost body, one more for each nested call; read and
    // changed only under the mutex.
    int transactionDepth = 0;
    // One connection is shared by every caller; SQLite statements on it must not interleave.
    mutable std::recursive_mutex mutex;

    // The detail is the connection's latest error, so this has to be called right after the
    // failing step, before another statement runs.
    [[noreturn]] void fail(const QString& what) const
    {
        const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("not open");
        throw PreferenceError(QStringLiteral("Preferences %1: %2 (%3)").arg(path, what, detail).toStdString());
    }

    // For statements without parameters or wanted rows. SQLite allocates the message, so it is
    // copied and freed before the throw.
    void exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const QString text = QString::fromUtf8(message ? message : "unknown error");
            sqlite3_free(message);
            throw PreferenceError(QStringLiteral("Preferences %1: %2").arg(path, text).toStdString());
        }
    }

    // A read-only store whose file does not exist yet reads as empty, so a
    // reader may start before the writer ever saved.
    bool ensureOpen()
    {
        if (db)
            return true;
        if (readOnly && !QFileInfo::exists(path))
            return false;
        // This runs before the open so that no connection of this store holds the file while it is
        // moved; the open below then creates a fresh one.
        if (!readOnly)
            setAsideIfDamaged();
        const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // SQLite can hand back a handle even when opening fails; it supplies the error text and
        // still has to be closed.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
            const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
            sqlite3_close(db);
            db = nullptr;
            throw PreferenceError(QStringLiteral("Preferences %1: %2").arg(path, detail).toStdString());
        }
        // Another process (host or reader) may hold the file briefly.
        sqlite3_busy_timeout(db, 5000);
        // Without this clean-up a half-prepared connection would stay in `db`, and the next call
        // would take it as ready.
        try {
            if (!readOnly) {
                exec("PRAGMA journal_mode=WAL");
                // With WAL, NORMAL keeps every committed write through a killed process;
                // only a power loss may drop the last commits, and writes stay ~100x cheaper than FULL.
                exec("PRAGMA synchronous=NORMAL");
                // The value column has no declared type, so SQLite keeps integers, doubles and
                // text as they were bound.
                exec("CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)");
            } else {
                // Touch the schema so a file that is not a database fails here, not on first read.
                exec("SELECT count(*) FROM sqlite_master");
            }
        } catch (...) {
            sqlite3_close(db);
            db = nullptr;
            throw;
        }
        return true;
    }

    // A file SQLite cannot read would fail every start; the writer keeps it aside and starts afresh.
    void setAsideIfDamaged()
    {
        try {
            DamagedStores::setAsideIfDamaged(path, what);
        } catch (const std::runtime_error& error) {
            throw PreferenceError(QStringLiteral("Preferences %1: %2").arg(path, QString::fromUtf8(error.what())).toStdString());
        }
    }

    void requireWritable() const
    {
        if (readOnly)
            throw PreferenceError(QStringLiteral("Preferences %1: opened read-only").arg(path).toStdString());
    }

    // A read-only connection cannot create the table, and the file may exist before its writer has
    // done so. Asking first lets readers report an empty store where preparing a query would fail.
    bool hasTable()
    {
        PreferenceStatement stmt(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='preferences'", path);
        return sqlite3_step(stmt.get()) == SQLITE_ROW;
    }

    // Calls `read` with the row of `key` after checking its type; returns false when absent.
    template <typename Read>
    bool readTyped(const QString& key, const char* wanted, Read&& read)
    {
        // The lock is held until the callback returns, so the row cannot change under it through
        // this connection.
        std::lock_guard lock(mutex);
        if (!ensureOpen() || (readOnly && !hasTable()))
            return false;
        PreferenceStatement stmt(db, "SELECT type, value FROM preferences WHERE key = ?1", path);
        stmt.bind(1, key);
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            fail(QStringLiteral("cannot read %1").arg(key));
        const QString type = columnText(stmt.get(), 0);
        // Values are not converted: a key written with setInt and read with getString throws, and
        // does not count as absent.
        if (type != QLatin1String(wanted))
            throw PreferenceTypeError(QStringLiteral("Preference %1 holds a %2, not a %3")
                                          .arg(key, type, QLatin1String(wanted))
                                          .toStdString());
        // The row lives only as long as the statement, so the callback must copy what it needs.
        read(stmt.get());
        return true;
    }

    // Replaces the whole row, so writing an existing key may also change its type. The callback
    // has to bind parameter 3; an unbound parameter would be stored as NULL.
    template <typename Bind>
    void write(const QString& key, const char* type, Bind&& bindValue)
    {
        std::lock_guard lock(mutex);
        requireWritable();
        // The result can be ignored: false is returned only for read-only stores, which the line
        // above has turned away.
        ensureOpen();
        PreferenceStatement stmt(db, "INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, ?2, ?3)", path);
        stmt.bind(1, key);
        stmt.bind(2, QString::fromLatin1(type));
        bindValue(stmt);
        if (sqlite3_step(stmt.get()) != SQLITE_DONE)
            fail(QStringLiteral("cannot write %1").arg(key));
    }
};

// The real store is opened by the first call that finds no test instance, so a test that installs
// its own beforehand leaves the user's file untouched.
Preferences& Preferences::instance()
{
    if (g_testPreferences)
        return *g_testPreferences;
    static Preferences app(AppPaths::support() + QStringLiteral("/preferences.sqlite"));
    return app;
}

void Preferences::setInstanceForTesting(Preferences* preferences) { g_testPreferences = preferences; }

// Opening here brings errors out at construction, and it gives later calls on a writable store an
// open connection to rely on. A read-only store with a missing file is still constructed, just not
// open.
Preferences::Preferences(const QString& filePath, bool readOnly, const QString& what)
    : _impl(std::make_unique<Impl>())
{
    _impl->path = filePath;
    _impl->what = what;
    _impl->readOnly = readOnly;
    std::lock_guard lock(_impl->mutex);
    _impl->ensureOpen();
}

// Statements are local to the methods that use them, so none is left to keep the connection from
// closing.
Preferences::~Preferences()
{
    if (_impl->db)
        sqlite3_close(_impl->db);
}

// The callback fills the result only when a row of the right type is found, so an absent key
// leaves it empty. The other typed getters work the same way.
std::optional<QString> Preferences::getString(const QString& key) const
{
    std::optional<QString> result;
    _impl->readTyped(key, kString, [&](sqlite3_stmt* stmt) { result = columnText(stmt, 1); });
    return result;
}

std::optional<qint64> Preferences::getInt(const QString& key) const
{
    std::optional<qint64> result;
    _impl->readTyped(key, kInt, [&](sqlite3_stmt* stmt) { result = sqlite3_column_int64(stmt, 1); });
    return result;
}

std::optional<double> Preferences::getDouble(const QString& key) const
{
    std::optional<double> result;
    _impl->readTyped(key, kDouble, [&](sqlite3_stmt* stmt) { result = sqlite3_column_double(stmt, 1); });
    return result;
}

std::optional<bool> Preferences::getBool(const QString& key) const
{
    std::optional<bool> result;
    _impl->readTyped(key, kBool, [&](sqlite3_stmt* stmt) { result = sqlite3_column_int64(stmt, 1) != 0; });
    return result;
}

std::optional<QStringList> Preferences::getStringList(const QString& key) const
{
    std::optional<QStringList> result;
    // Text that does not parse as a JSON array gives an empty list, which differs from the empty
    // optional of an absent key. Items that are not strings become empty strings.
    _impl->readTyped(key, kStringList, [&](sqlite3_stmt* stmt) {
        QStringList list;
        const QJsonArray array = QJsonDocument::fromJson(columnText(stmt, 1).toUtf8()).array();
        list.reserve(array.size());
        for (const auto& item : array)
            list.append(item.toString());
        result = list;
    });
    return result;
}

// The fallback stands in for an absent key only; a value of another type still throws from the
// inner getter.
QString Preferences::getString(const QString& key, const QString& fallback) const { return getString(key).value_or(fallback); }
qint64 Preferences::getInt(const QString& key, qint64 fallback) const { return getInt(key).value_or(fallback); }
double Preferences::getDouble(const QString& key, double fallback) const { return getDouble(key).value_or(fallback); }
bool Preferences::getBool(const QString& key, bool fallback) const { return getBool(key).value_or(fallback); }
QStringList Preferences::getStringList(const QString& key, const QStringList& fallback) const
{
    return getStringList(key).value_or(fallback);
}

void Preferences::setString(const QString& key, const QString& value)
{
    _impl->write(key, kString, [&](PreferenceStatement& stmt) { stmt.bind(3, value); });
}

void Preferences::setInt(const QString& key, qint64 value)
{
    _impl->write(key, kInt, [&](PreferenceStatement& stmt) { stmt.bind(3, value); });
}

void Preferences::setDouble(const QString& key, double value)
{
    _impl->write(key, kDouble, [&](PreferenceStatement& stmt) { stmt.bind(3, value); });
}

void Preferences::setBool(const QString& key, bool value)
{
    // The cast selects the integer overload of bind; booleans are stored as 1 or 0.
    _impl->write(key, kBool, [&](PreferenceStatement& stmt) { stmt.bind(3, static_cast<qint64>(value ? 1 : 0)); });
}

void Preferences::setStringList(const QString& key, const QStringList& value)
{
    // JSON keeps item boundaries whatever the items contain: "a" and "b,c" are stored as
    // ["a","b,c"] and come back as two items.
    const QString json = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact));
    _impl->write(key, kStringList, [&](PreferenceStatement& stmt) { stmt.bind(3, json); });
}

// The type is not looked at, so this can be true for a key whose typed getter throws.
bool Preferences::containsKey(const QString& key) const
{
    std::lock_guard lock(_impl->mutex);
    if (!_impl->ensureOpen() || (_impl->readOnly && !_impl->hasTable()))
        return false;
    PreferenceStatement stmt(_impl->db, "SELECT 1 FROM preferences WHERE key = ?1", _impl->path);
    stmt.bind(1, key);
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        _impl->fail(QStringLiteral("cannot read %1").arg(key));
    return rc == SQLITE_ROW;
}

// Removing an absent key succeeds, as a DELETE that matches no row still ends with SQLITE_DONE.
// The connection is open already, because a writable store cannot be constructed without one.
void Preferences::remove(const QString& key)
{
    std::lock_guard lock(_impl->mutex);
    _impl->requireWritable();
    PreferenceStatement stmt(_impl->db, "DELETE FROM preferences WHERE key = ?1", _impl->path);
    stmt.bind(1, key);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
        _impl->fail(QStringLiteral("cannot remove %1").arg(key));
}

QStringList Preferences::keys() const
{
    std::lock_guard lock(_impl->mutex);
    QStringList result;
    if (!_impl->ensureOpen() || (_impl->readOnly && !_impl->hasTable()))
        return result;
    // BINARY collation keeps the order independent of the locale.
    PreferenceStatement stmt(_impl->db, "SELECT key FROM preferences ORDER BY key COLLATE BINARY", _impl->path);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        result.append(columnText(stmt.get(), 0));
    // The loop also ends on an error, for example a busy file; throwing then keeps a partial list
    // from passing as complete.
    if (rc != SQLITE_DONE)
        _impl->fail(QStringLiteral("cannot list keys"));
    return result;
}

// The filter on the type column replaces the per-key type check, so values of other types are left
// out and do not throw.
QHash<QString, QString> Preferences::stringValues() const
{
    std::lock_guard lock(_impl->mutex);
    QHash<QString, QString> result;
    if (!_impl->ensureOpen() || (_impl->readOnly && !_impl->hasTable()))
        return result;
    // One statement is one read transaction: a whole commit of another process or none of it.
    PreferenceStatement stmt(_impl->db, "SELECT key, value FROM preferences WHERE type = 'string'", _impl->path);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        result.insert(columnText(stmt.get(), 0), columnText(stmt.get(), 1));
    if (rc != SQLITE_DONE)
        _impl->fail(QStringLiteral("cannot read values"));
    return result;
}

// Deletes the rows but keeps the table. Inside a transaction it is rolled back with the rest.
void Preferences::clear()
{
    std::lock_guard lock(_impl->mutex);
    _impl->requireWritable();
    _impl->exec("DELETE FROM preferences");
}

// The lock is held for the whole body, so other threads using this object wait until it ends. The
// body can still call setters and getters, since the mutex is recursive, and their statements
// become part of the transaction.
void Preferences::transaction(const std::function<void()>& body)
{
    std::lock_guard lock(_impl->mutex);
    _impl->requireWritable();
    // A nested call joins the transaction already open.
    if (_impl->transactionDepth > 0) {
        // There is no savepoint: a nested body that throws undoes nothing by itself. If the outer
        // body catches the exception, the nested writes made so far are committed with its own.
        ++_impl->transactionDepth;
        try {
            body();
        } catch (...) {
            --_impl->transactionDepth;
            throw;
        }
        --_impl->transactionDepth;
        return;
    }
    // Takes the write lock at the start, so waiting for another process happens here and not
    // halfway through the body. If this throws, the depth is still 0 and there is nothing to roll
    // back.
    _impl->exec("BEGIN IMMEDIATE");
    _impl->transactionDepth = 1;
    try {
        body();
        _impl->exec("COMMIT");
    } catch (...) {
        _impl->transactionDepth = 0;
        // Called directly, not through exec, so that a failing rollback does not replace the
        // exception being passed on. A failed COMMIT comes through here too.
        sqlite3_exec(_impl->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    _impl->transactionDepth = 0;
}

QString Preferences::filePath() const { return _impl->path; }
bool Preferences::isReadOnly() const { return _impl->readOnly; }

// Copies the stored value to a file next to the store, then removes the key, so the next read
// finds it absent.
DamagedStore setAsideDamagedPreference(Preferences& store, const QString& key, const QString& what, const QString& reason)
{
    // Kept as text whatever type it was stored with: a value of the wrong type is unreadable too.
    const auto asText = [&]() -> QString {
        // The getters are tried in turn, and a type mismatch simply leads to the next. The string
        // list comes last and has no handler, so a type name that none of them knows makes its
        // error reach the caller.
        try {
            return store.getString(key).value_or(QString());
        } catch (const PreferenceTypeError&) {
        }
        try {
            const std::optional<qint64> number = store.getInt(key);
            return number ? QString::number(*number) : QString();
        } catch (const PreferenceTypeError&) {
        }
        try {
            const std::optional<double> number = store.getDouble(key);
            return number ? QString::number(*number) : QString();
        } catch (const PreferenceTypeError&) {
        }
        try {
            const std::optional<bool> flag = store.getBool(key);
            return flag ? QString::fromLatin1(*flag ? "true" : "false") : QString();
        } catch (const PreferenceTypeError&) {
        }
        return store.getStringList(key).value_or(QStringList()).join(QLatin1Char('\n'));
    };
    const QString text = asText();
    // For a store at "/a/preferences.sqlite" and the key "box", the copy is named
    // "/a/box.damaged-" plus the time.
    const QString keptAtBase = QFileInfo(store.filePath()).absolutePath() + QLatin1Char('/') + key;
    const DamagedStore notice = DamagedStores::keepDamagedValue(
        keptAtBase, text.toUtf8(), QStringLiteral("%1 (%2)").arg(store.filePath(), key), what, reason);
    // Removal comes after the copy is written: if keeping it throws, the preference is still in
    // the store.
    store.remove(key);
    return notice;
}
