/*
 * Keeps named boxes of key/value pairs in one SQLite file, one table per box, with each value held
 * as JSON text. A write runs the value through encode and dump and binds the text into a
 * statement; a read takes the text back through decodeText and decode. Registered adapters handle
 * the record types on both paths, and the type id stored beside a record picks the adapter that
 * reads it. The boxes share the store's single connection and its mutex, so their calls run one at
 * a time. Adapters have to be registered before the first openBox, and box() finds a box only
 * after openBox has run.
 */
#include "platform/box_store/box_store.h"

#include "platform/paths/app_paths.h"
#include "platform/paths/damaged_stores.h"

#include <QDateTime>
#include <QRegularExpression>

#include <sqlite3.h>

#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Tags inside the stored JSON. An object carrying kTypeKey is a wrapper around
// a record (type id >= 0) or one of the plain kinds JSON has no form for.
constexpr const char* kTypeKey = "@type";
constexpr const char* kValueKey = "@value";
// Negative ids cannot clash with a record, since registerAdapter refuses ids below 0. The numbers
// are written into the file, so changing one makes values already stored unreadable or read as
// something else.
constexpr int kWrappedMap = -1;  // a plain map that itself has a kTypeKey key
constexpr int kDateTime = -2;    // milliseconds since the epoch

// Not owned. While it is set, instance() returns it and leaves the app's own store alone.
BoxStore* g_testBoxStore = nullptr;

// sqlite3_errmsg describes the latest call on the connection, so this has to run right after the
// failing call, before another statement replaces the message.
[[noreturn]] void fail(sqlite3* db, const QString& path, const QString& what)
{
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("not open");
    throw BoxStoreError(QStringLiteral("Box store %1: %2 (%3)").arg(path, what, detail).toStdString());
}

// Owns one prepared statement for the length of a scope. A statement left unfinalized would make
// sqlite3_close refuse to close the connection, so the methods below keep theirs as locals.
class BoxStatement {
public:
    BoxStatement(sqlite3* db, const QString& sql, const QString& path)
        : _db(db), _path(path)
    {
        // When preparing fails, SQLite leaves _stmt null, so nothing leaks although a throwing
        // constructor skips the destructor.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &_stmt, nullptr) != SQLITE_OK)
            fail(db, path, QStringLiteral("cannot prepare"));
    }
    ~BoxStatement() { sqlite3_finalize(_stmt); }
    BoxStatement(const BoxStatement&) = delete;
    BoxStatement& operator=(const BoxStatement&) = delete;

    void bind(int index, const QByteArray& utf8)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The QString overload needs this,
        // because its temporary UTF-8 array is gone before step() runs. Parameter indexes start at
        // 1, column indexes at 0.
        sqlite3_bind_text(_stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    }
    void bind(int index, const QString& text) { bind(index, text.toUtf8()); }
    // Returns true when a row is ready and false when the statement has finished. Other results,
    // such as a lock still held after the busy timeout, throw.
    bool step()
    {
        const int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(_db, _path, QStringLiteral("statement failed"));
        return false;
    }
    QString text(int column) const
    {
        // The text is fetched before its length, because sqlite3_column_bytes then reports the
        // size of that same UTF-8 form. The pointer lasts only until the next step or reset, hence
        // the copy.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(_stmt, column));
    }
    // Hands the stored bytes to the JSON parser without a detour through UTF-16. A NULL column
    // gives an empty string.
    std::string utf8(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
        return std::string(data ? data : "", sqlite3_column_bytes(_stmt, column));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(_stmt, column); }
    // A statement that has been stepped rejects new bindings until it is reset, so loops call this
    // after each step.
    void reset()
    {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }

private:
    sqlite3* _db;
    QString _path;
    sqlite3_stmt* _stmt = nullptr;
};

// Builds the tagged form that decode recognises: wrap(-2, 1000) gives {"@type":-2,"@value":1000},
// the date-time one second after the epoch.
nlohmann::json wrap(int typeId, nlohmann::json value)
{
    return nlohmann::json{{kTypeKey, typeId}, {kValueKey, std::move(value)}};
}

} // namespace

// State shared by the store and its boxes. Both adapter maps hold the same adapters: writing looks
// them up by the value's Qt type, reading by the type id in the JSON.
struct BoxStore::Impl {
    QString path;
    sqlite3* db = nullptr;
    // Guards the maps and keeps one thread's statements out of another thread's transaction, which
    // SQLite's own locking of single calls does not do. It is recursive, so an adapter may use the
    // store on the same thread while a value is being encoded or decoded.
    mutable std::recursive_mutex mutex;
    std::map<int, std::shared_ptr<BoxAdapterBase>> adaptersById;
    std::map<int, std::shared_ptr<BoxAdapterBase>> adaptersByMetaType;
    // Keyed by lower-cased name. Each Box sits behind a pointer, so the references given out stay
    // valid as more boxes open, until the store is destroyed.
    std::map<QString, std::unique_ptr<Box>> boxes;

    void exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before it is freed; freeing a null
            // message does nothing.
            const QString text = QString::fromUtf8(message ? message : "unknown error");
            sqlite3_free(message);
            throw BoxStoreError(QStringLiteral("Box store %1: %2").arg(path, text).toStdString());
        }
    }

    // Turns a value into JSON, calling itself for list items and map values, so records and
    // date-times may sit at any depth. A type with neither an adapter nor a case here throws.
    nlohmann::json encode(const QVariant& value) const
    {
        if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr)
            return nullptr;
        const QMetaType type = value.metaType();
        // Adapters come before the built-in kinds, so one registered for a built-in type takes
        // precedence over the switch.
        if (auto adapter = adaptersByMetaType.find(type.id()); adapter != adaptersByMetaType.end())
            return wrap(adapter->second->typeId(), adapter->second->writeVariant(value));
        switch (type.id()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
            return value.toLongLong();
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar:
            return value.toULongLong();
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QString:
            return value.toString().toStdString();
        case QMetaType::QDateTime:
            // Only the instant is kept, not the time zone: a UTC date-time reads back as the same
            // instant in local time.
            return wrap(kDateTime, value.toDateTime().toMSecsSinceEpoch());
        case QMetaType::QStringList:
        // Both list types become a plain array, so a QStringList reads back as a QVariantList;
        // likewise a QVariantHash reads back as a QVariantMap.
        case QMetaType::QVariantList: {
            nlohmann::json array = nlohmann::json::array();
            for (const QVariant& item : value.toList())
                array.push_back(encode(item));
            return array;
        }
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            nlohmann::json object = nlohmann::json::object();
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                object[it.key().toStdString()] = encode(it.value());
            // Without this wrapper a user's map with an "@type" key would be taken for a record on
            // reading. {"@type":5} is stored as {"@type":-1,"@value":{"@type":5}}.
            if (object.contains(kTypeKey))
                return wrap(kWrappedMap, std::move(object));
            return object;
        }
        default:
            throw BoxStoreError(QStringLiteral("Cannot store a value of type %1: no adapter is registered for it")
                                    .arg(QString::fromLatin1(type.name()))
                                    .toStdString());
        }
    }

    // Mirrors encode. Malformed wrappers raise JSON exceptions here, which decodeText turns into
    // store errors.
    QVariant decode(const nlohmann::json& json) const
    {
        switch (json.type()) {
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded:
            return {};
        case nlohmann::json::value_t::boolean:
            return json.get<bool>();
        case nlohmann::json::value_t::number_integer:
            return QVariant::fromValue(json.get<qint64>());
        // The parser reports integers without a minus sign as unsigned, so a stored 5 arrives here
        // and is turned back into qint64. Only numbers above 9223372036854775807 stay quint64.
        case nlohmann::json::value_t::number_unsigned: {
            const auto number = json.get<quint64>();
            if (number <= quint64(std::numeric_limits<qint64>::max()))
                return QVariant::fromValue(qint64(number));
            return QVariant::fromValue(number);
        }
        case nlohmann::json::value_t::number_float:
            return json.get<double>();
        case nlohmann::json::value_t::string:
            return QString::fromStdString(json.get<std::string>());
        case nlohmann::json::value_t::array: {
            QVariantList list;
            list.reserve(int(json.size()));
            for (const auto& item : json)
                list.append(decode(item));
            return list;
        }
        case nlohmann::json::value_t::binary:
            throw BoxStoreError("Unexpected binary value in box store");
        case nlohmann::json::value_t::object:
            break;
        }
        if (json.contains(kTypeKey)) {
            const int typeId = json.at(kTypeKey).get<int>();
            const nlohmann::json& inner = json.at(kValueKey);
            if (typeId == kDateTime)
                return QDateTime::fromMSecsSinceEpoch(inner.get<qint64>());
            // The inner map goes straight to decodeMap; passing it to decode would take its own
            // "@type" key for a wrapper again.
            if (typeId == kWrappedMap)
                return decodeMap(inner);
            const auto adapter = adaptersById.find(typeId);
            if (adapter == adaptersById.end())
                throw BoxStoreError(QStringLiteral("Cannot read a record of type id %1: no adapter is registered for it")
                                        .arg(typeId)
                                        .toStdString());
            return adapter->second->readVariant(inner);
        }
        return decodeMap(json);
    }

    QVariant decodeMap(const nlohmann::json& object) const
    {
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(QString::fromStdString(it.key()), decode(it.value()));
        return map;
    }

    QByteArray encodeText(const QVariant& value) const
    {
        return QByteArray::fromStdString(encode(value).dump());
    }

    // The box and key serve only the error text. Parsing and decoding are caught apart, so the
    // message tells broken JSON from valid JSON of the wrong shape. A missing adapter already
    // throws BoxStoreError and passes through unchanged.
    QVariant decodeText(const std::string& text, const QString& box, const QString& key) const
    {
        nlohmann::json json;
        try {
            json = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& error) {
            throw BoxStoreError(QStringLiteral("Box %1: value of %2 is unreadable: %3")
                                    .arg(box, key, QString::fromUtf8(error.what()))
                                    .toStdString());
        }
        try {
            return decode(json);
        } catch (const nlohmann::json::exception& error) {
            throw BoxStoreError(QStringLiteral("Box %1: value of %2 is malformed: %3")
                                    .arg(box, key, QString::fromUtf8(error.what()))
                                    .toStdString());
        }
    }

    // Writes inside one transaction; rolls back when `body` throws.
    template <typename Body>
    void inTransaction(Body&& body)
    {
        // IMMEDIATE takes the write lock up front, so waiting for another connection happens
        // before the body does any work. It stands outside the try because a failed BEGIN leaves
        // nothing to roll back. Transactions do not nest: a second BEGIN on this connection fails.
        exec("BEGIN IMMEDIATE");
        try {
            body();
            exec("COMMIT");
        } catch (...) {
            // Called directly, with its result ignored: SQLite may have rolled back by itself
            // already, and an exception from exec would hide the original one.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

BoxStore& BoxStore::instance()
{
    if (g_testBoxStore)
        return *g_testBoxStore;
    // Built on the first call without a test store. If the constructor throws, the next call tries
    // again.
    static BoxStore app(AppPaths::documents() + QStringLiteral("/boxes.sqlite"));
    return app;
}

// Keeps only the pointer, so the caller owns the store and must reset this before destroying it.
void BoxStore::setInstanceForTesting(BoxStore* store) { g_testBoxStore = store; }

BoxStore::BoxStore(const QString& filePath)
    : _impl(std::make_unique<Impl>())
{
    _impl->path = filePath;
    // A file SQLite cannot read would fail every start: it is kept aside, never
    // overwritten (it may hold prayer history worth recovering), and a fresh store starts.
    try {
        DamagedStores::setAsideIfDamaged(filePath, QStringLiteral("Your saved data"));
    } catch (const std::runtime_error& error) {
        throw BoxStoreError(QStringLiteral("Box store %1: %2").arg(filePath, QString::fromUtf8(error.what())).toStdString());
    }
    if (sqlite3_open_v2(filePath.toUtf8().constData(), &_impl->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It holds the error text
        // and still has to be closed, in that order.
        const QString detail = _impl->db ? QString::fromUtf8(sqlite3_errmsg(_impl->db)) : QStringLiteral("cannot open");
        sqlite3_close(_impl->db);
        _impl->db = nullptr;
        throw BoxStoreError(QStringLiteral("Box store %1: %2").arg(filePath, detail).toStdString());
    }
    sqlite3_busy_timeout(_impl->db, 5000);
    try {
        _impl->exec("PRAGMA journal_mode=WAL");
        // With WAL, NORMAL keeps every committed write through a killed process;
        // only a power loss may drop the last commits, and writes stay ~100x cheaper than FULL.
        _impl->exec("PRAGMA synchronous=NORMAL");
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the connection is closed
        // here.
        sqlite3_close(_impl->db);
        _impl->db = nullptr;
        throw;
    }
}

BoxStore::~BoxStore()
{
    _impl->boxes.clear();
    if (_impl->db)
        sqlite3_close(_impl->db);
}

// Every check comes before the two inserts, so a refused adapter leaves both maps as they were.
// Refusing late registration means the adapter set stays fixed once a box is open.
void BoxStore::registerAdapter(std::shared_ptr<BoxAdapterBase> adapter)
{
    std::lock_guard lock(_impl->mutex);
    if (!adapter)
        throw BoxStoreError("Cannot register an empty adapter");
    const int typeId = adapter->typeId();
    if (!_impl->boxes.empty())
        throw BoxStoreError(QStringLiteral("Adapter %1 registered after a box was opened; register every adapter first")
                                .arg(typeId)
                                .toStdString());
    if (typeId < 0)
        throw BoxStoreError(QStringLiteral("Adapter type ids start at 0, got %1").arg(typeId).toStdString());
    if (_impl->adaptersById.count(typeId))
        throw BoxStoreError(QStringLiteral("An adapter for type id %1 is already registered").arg(typeId).toStdString());
    const int metaTypeId = adapter->metaType().id();
    // With two adapters for one record type, encode could not tell which type id to write.
    if (_impl->adaptersByMetaType.count(metaTypeId))
        throw BoxStoreError(QStringLiteral("An adapter for %1 is already registered")
                                .arg(QString::fromLatin1(adapter->metaType().name()))
                                .toStdString());
    _impl->adaptersById.emplace(typeId, adapter);
    _impl->adaptersByMetaType.emplace(metaTypeId, std::move(adapter));
}

bool BoxStore::isAdapterRegistered(int typeId) const
{
    std::lock_guard lock(_impl->mutex);
    return _impl->adaptersById.count(typeId) > 0;
}

// "Settings" and "settings" give the same box, stored in table box_settings. The box is recorded
// only after its table exists, so a failed CREATE leaves it unopened and a later call can try
// again.
Box& BoxStore::openBox(const QString& name)
{
    std::lock_guard lock(_impl->mutex);
    const QString normalized = name.toLower();
    if (auto open = _impl->boxes.find(normalized); open != _impl->boxes.end())
        return *open->second;
    // The name becomes part of a table name, so only a plain identifier is accepted.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9_]{1,64}$"));
    if (!valid.match(normalized).hasMatch())
        throw BoxStoreError(QStringLiteral("Invalid box name \"%1\"").arg(name).toStdString());
    const QString table = QStringLiteral("box_") + normalized;
    const QByteArray sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID")
                               .arg(table)
                               .toUtf8();
    _impl->exec(sql.constData());
    // Box's constructor is private and open to BoxStore as a friend, which std::make_unique could
    // not use.
    auto box = std::unique_ptr<Box>(new Box(this, normalized, table));
    Box& result = *box;
    _impl->boxes.emplace(normalized, std::move(box));
    return result;
}

Box& BoxStore::box(const QString& name)
{
    std::lock_guard lock(_impl->mutex);
    const auto open = _impl->boxes.find(name.toLower());
    if (open == _impl->boxes.end())
        throw BoxStoreError(QStringLiteral("Box \"%1\" is not open; open it at start-up first").arg(name).toStdString());
    return *open->second;
}

bool BoxStore::isBoxOpen(const QString& name) const
{
    std::lock_guard lock(_impl->mutex);
    return _impl->boxes.count(name.toLower()) > 0;
}

QString BoxStore::filePath() const { return _impl->path; }

Box::Box(BoxStore* store, QString name, QString table)
    : _store(store), _name(std::move(name)), _table(std::move(table))
{
}

// The default stands in only for a missing row. A stored null is the text "null", so get returns
// an empty QVariant for it, not the default; an unreadable value throws.
QVariant Box::get(const QString& key, const QVariant& defaultValue) const
{
    auto& impl = *_store->_impl;
    std::lock_guard lock(impl.mutex);
    BoxStatement stmt(impl.db, QStringLiteral("SELECT value FROM \"%1\" WHERE key = ?1").arg(_table), impl.path);
    stmt.bind(1, key);
    if (!stmt.step())
        return defaultValue;
    return impl.decodeText(stmt.utf8(0), _name, key);
}

// Does not decode the value, so a key holding null or unreadable text still counts as present.
bool Box::containsKey(const QString& key) const
{
    auto& impl = *_store->_impl;
    std::lock_guard lock(impl.mutex);
    BoxStatement stmt(impl.db, QStringLiteral("SELECT 1 FROM \"%1\" WHERE key = ?1").arg(_table), impl.path);
    stmt.bind(1, key);
    return stmt.step();
}

void Box::put(const QString& key, const QVariant& value)
{
    auto& impl = *_store->_impl;
    std::lock_guard lock(impl.mutex);
    // Encoding comes first, so a value that cannot be stored throws before the old one is touched.
    // The single INSERT OR REPLACE then commits by itself.
    const QByteArray encoded = impl.encodeText(value);
    BoxStatement stmt(impl.db, QStringLiteral("INSERT OR REPLACE INTO \"%1\" (key, value) VALUES (?1, ?2)").arg(_table), impl.path);
    stmt.bind(1, key);
    stmt.bind(2, encoded);
    stmt.step();
}

void Box::putAll(const QVariantMap& entries)
{
    auto& impl = *_store->_impl;
    std::lock_guard lock(impl.mutex);
    // Encode everything first so a value without an adapter writes nothing.
    std::vector<std::pair<QString, QByteArray>> encoded;
    encoded.reserve(entries.size());
    for (auto it = entries.begin(); it != entries.end(); ++it)
        encoded.emplace_back(it.key(), impl.encodeText(it.value()));
    // The statement is a local of the body, so it is finalized before COMMIT runs. One failing row
    // undoes the whole batch.
    impl.inTransaction([&] {
        BoxStatement stmt(impl.db, QStringLiteral("INSERT OR REPLACE INTO \"%1\" (key, value) VALUES (?1, ?2)").arg(_table), impl.path);
        for (const auto& [key, value] : encoded) {
            stmt.bind(1, key);
            stmt.bind(2, value);
            stmt.step();
            stmt.reset();
        }
    });
}

void Box::remove(const QString& key)
{
    removeAll({key});
}

// Keys that are absent are skipped without an error, and an empty list commits an empty
// transaction.
void Box::removeAll(const QStringList& keys)
{
    auto& impl = *_store->_impl;
    std::lock_guard lock(impl.mutex);
    impl.inTransaction([&] {
        BoxStatement stmt(impl.db, QStringLiteral("DELETE FROM \"%1\" WHERE key = ?1").arg(_table), impl.path);
        for (const QString& key : keys) {
            stmt.bind(1, key);
            stmt.step();
            stmt.reset();
        }
    });
}

QStringList Box::keys() const
{
    auto& impl = *_store->_impl;
    std::lock_guard lock(impl.mutex);
    // Binary order compares bytes, so "B" comes before "a". values() sorts the same way, so the
    // two lists line up when nothing is written in between.
    BoxStatement stmt(impl.db, QStringLiteral("SELECT key FROM \"%1\" ORDER BY key COLLATE BINARY").arg(_table), impl.path);
    QStringList result;
    while (stmt.step())
        result.append(stmt.text(0));
    return result;
}

// The key is read only to name the entry in an error. One value that cannot be decoded makes the
// whole call throw, and toMap() behaves the same.
QVariantList Box::values() const
{
    auto& impl = *_store->_impl;
    std::lock_guard lock(impl.mutex);
    BoxStatement stmt(impl.db, QStringLiteral("SELECT key, value FROM \"%1\" ORDER BY key COLLATE BINARY").arg(_table), impl.path);
    QVariantList result;
    while (stmt.step())
        result.append(impl.decodeText(stmt.utf8(1), _name, stmt.text(0)));
    return result;
}

QVariantMap Box::toMap() const
{
    auto& impl = *_store->_impl;
    std::lock_guard lock(impl.mutex);
    // No ORDER BY is needed, because QVariantMap sorts its keys itself.
    BoxStatement stmt(impl.db, QStringLiteral("SELECT key, value FROM \"%1\"").arg(_table), impl.path);
    QVariantMap result;
    while (stmt.step()) {
        const QString key = stmt.text(0);
        result.insert(key, impl.decodeText(stmt.utf8(1), _name, key));
    }
    return result;
}

int Box::length() const
{
    auto& impl = *_store->_impl;
    std::lock_guard lock(impl.mutex);
    BoxStatement stmt(impl.db, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(_table), impl.path);
    // count(*) yields one row even for an empty table, so the result of step() needs no check.
    stmt.step();
    return int(stmt.integer(0));
}

// Empties the table but keeps it, so the box stays open and usable. A single DELETE is its own
// transaction.
void Box::clear()
{
    auto& impl = *_store->_impl;
    std::lock_guard lock(impl.mutex);
    impl.exec(QStringLiteral("DELETE FROM \"%1\"").arg(_table).toUtf8().constData());
}
