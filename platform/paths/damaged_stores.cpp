/*
 * Decides whether a SQLite file is damaged, moves damaged content to a free name and passes a
 * notice to whoever listens. A check reads the raw header first and asks SQLite only when the
 * header shows nothing wrong. Notices go through one process-wide queue under a lock: each is
 * appended, then the whole queue is handed to the receiver, or waits there until one is set.
 */
#include "platform/paths/damaged_stores.h"

#include "engine/app_clock.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <mutex>
#include <stdexcept>
#include <utility>

namespace {

// The fixed start of every SQLite database file and the header fields read
// here (sqlite.org/fileformat.html, section 1.3).
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its terminating NUL: 16 bytes
constexpr int kSqliteHeaderBytes = 100;

// The most significant byte comes first: 0x10 0x00 with width 2 gives 4096. The cast to an
// unsigned byte stops values from 0x80 up from being sign-extended over the bits already gathered.
// The caller makes sure the bytes exist, and a width above 4 would overflow the result.
quint32 bigEndianAt(const QByteArray& bytes, int offset, int width)
{
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

// What the header alone tells: not a database, or shorter than it says it is.
std::optional<QString> damageInHeader(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;  // no access says nothing about the contents
    const QByteArray header = file.read(kSqliteHeaderBytes);
    // The comparison includes the NUL, so a file shorter than 16 bytes is reported here as well.
    if (!header.startsWith(QByteArray(kSqliteMagic, sizeof kSqliteMagic)))
        return QStringLiteral("the file is not a database");
    if (header.size() < kSqliteHeaderBytes)
        return QStringLiteral("the file is cut short (%1 bytes)").arg(size);
    const quint32 pageSizeField = bigEndianAt(header, 16, 2);
    // 65536 does not fit the two-byte field, so the format stores it as 1.
    const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const quint32 changeCounter = bigEndianAt(header, 24, 4);
    const quint32 pageCount = bigEndianAt(header, 28, 4);
    const quint32 validFor = bigEndianAt(header, 92, 4);
    // The page count is only trusted when the header says it is current, and
    // only without a journal: pages a checkpoint cut short still wait in the WAL.
    const qint64 expected = pageSize * pageCount;
    // A missing journal has size 0, just like an empty one.
    const bool journalled = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    // With 4096-byte pages and a count of 10, a file of 20480 bytes is reported against the
    // expected 40960. A file longer than expected passes.
    if (pageCount > 0 && changeCounter == validFor && !journalled && size < expected)
        return QStringLiteral("the file is cut short (%1 of %2 bytes)").arg(size).arg(expected);
    return std::nullopt;
}

// What SQLite says when it reads the schema; only answers that describe the contents count.
std::optional<QString> damageSqliteReports(const QString& path)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::optional<QString> damage;
    int rc = opened;
    // Opening alone may not read the file; the query makes SQLite parse the header and schema.
    if (opened == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // The low byte of an extended result code is its primary code: 267 & 0xff is 11,
    // SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    // The message belongs to the connection, so it is copied before the close below.
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        damage = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return damage;
}

// The receiver runs while the mutex is held. The mutex is recursive so that a receiver which sets
// another file aside can come back in on the same thread without deadlock.
struct DamagedStoreNotices {
    std::recursive_mutex mutex;
    QList<DamagedStore> untold;
    DamagedStores::Receiver receiver;
};

// Built on first use, so the queue is ready however early in start-up a store is checked.
DamagedStoreNotices& damagedStoreNotices()
{
    static DamagedStoreNotices notices;
    return notices;
}

void deliverUntoldDamagedStores()
{
    DamagedStoreNotices& notices = damagedStoreNotices();
    std::lock_guard lock(notices.mutex);
    if (!notices.receiver || notices.untold.isEmpty())
        return;
    // The queue is emptied before the call, so a nested delivery from inside the receiver does not
    // send the same batch again.
    const QList<DamagedStore> batch = std::exchange(notices.untold, {});
    notices.receiver(batch);
}

// The companion names must be free too, because the journal files are later renamed to this name
// plus their suffix. Two files of the same name set aside within one second get the plain name and
// then "-2".
QString freeDamagedName(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged-") + AppClock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo::exists(candidate + QStringLiteral("-wal"))
                    || QFileInfo::exists(candidate + QStringLiteral("-shm"));
         ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

DamagedStore tell(const DamagedStore& notice)
{
    {
        DamagedStoreNotices& notices = damagedStoreNotices();
        std::lock_guard lock(notices.mutex);
        notices.untold.append(notice);
    }
    deliverUntoldDamagedStores();
    return notice;
}

}  // namespace

namespace DamagedStores {

std::optional<QString> damageOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // SQLite would accept a zero-byte file as a new, empty database, so this case has to be caught
    // before it is asked.
    if (info.size() == 0)
        return QStringLiteral("the file is empty");
    if (auto damage = damageInHeader(path, info.size()))
        return damage;
    return damageSqliteReports(path);
}

DamagedStore setAside(const QString& path, const QString& what, const QString& reason)
{
    const QString keptAt = freeDamagedName(path);
    // The main file goes first: if it cannot be moved, its companions are still in place beside it
    // and no notice is queued.
    if (!QFile::rename(path, keptAt))
        throw std::runtime_error(QStringLiteral("Cannot move the damaged file %1 aside").arg(path).toStdString());
    // A journal left beside the old file belongs to it; a fresh store must not replay it.
    for (const char* companion : {"-wal", "-shm"}) {
        const QString from = path + QLatin1String(companion);
        if (QFileInfo::exists(from) && !QFile::rename(from, keptAt + QLatin1String(companion)))
            throw std::runtime_error(QStringLiteral("Cannot move %1 aside").arg(from).toStdString());
    }
    return tell({what, path, keptAt, reason});
}

DamagedStore keepDamagedValue(const QString& keptAtBase, const QByteArray& contents, const QString& storedAt,
                              const QString& what, const QString& reason)
{
    const QString keptAt = freeDamagedName(keptAtBase);
    QFile file(keptAt);
    // NewOnly refuses to overwrite a file that appeared since the name was chosen. The flush
    // brings write errors out here, before a caller goes on to delete the original value.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(contents) != contents.size() || !file.flush())
        throw std::runtime_error(QStringLiteral("Cannot keep the damaged value in %1").arg(keptAt).toStdString());
    return tell({what, storedAt, keptAt, reason, true});
}

std::optional<DamagedStore> setAsideIfDamaged(const QString& path, const QString& what)
{
    const std::optional<QString> damage = damageOf(path);
    if (!damage)
        return std::nullopt;
    return setAside(path, what, *damage);
}

void setReceiver(Receiver receiver)
{
    {
        DamagedStoreNotices& notices = damagedStoreNotices();
        std::lock_guard lock(notices.mutex);
        notices.receiver = std::move(receiver);
    }
    deliverUntoldDamagedStores();
}

void resetForTesting()
{
    DamagedStoreNotices& notices = damagedStoreNotices();
    std::lock_guard lock(notices.mutex);
    notices.untold.clear();
    notices.receiver = nullptr;
}

}  // namespace DamagedStores
