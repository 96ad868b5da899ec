#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class HttpDownloader;
class QNetworkAccessManager;

// A pack used before it is ready, or a pack file that cannot be used.
class ContentPackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row of a query in progress, read by column without a map per row; it
// is valid only inside the visitor it is handed to.
class PackRow {
public:
    int columnCount() const;
    // The value of column `index` (0-based), converted as PackDatabase::query does.
    QVariant value(int index) const;
    // The value of the column named `name`; an invalid QVariant when there is none.
    QVariant value(const char* name) const;

private:
    friend class PackDatabase;
    explicit PackRow(void* statement);
    int _indexOf(const char* name) const;

    void* _statement;
    std::vector<const char*> _names;
    // Names asked for before, by address: callers ask with the same literals row after row.
    mutable std::vector<std::pair<const char*, int>> _asked;
};

// A read-only SQLite database. Values come back as qint64, double, QString,
// QByteArray or a null QVariant; every value reaches SQL only as a bound parameter.
// Used from one thread.
class PackDatabase {
public:
    // Opens the file read-only and reads its schema once, so a file that is not
    // a database fails here rather than at the first query.
    static std::shared_ptr<PackDatabase> open(const QString& path);
    ~PackDatabase();
    PackDatabase(const PackDatabase&) = delete;
    PackDatabase& operator=(const PackDatabase&) = delete;

    // All rows of `sql` with `arguments` bound to its placeholders, in order.
    QList<QVariantMap> query(const QString& sql, const QVariantList& arguments = {}) const;
    // The same rows handed to `visit` one at a time; the compiled statement is
    // kept for the next call with the same text.
    void forEachRow(const QString& sql, const QVariantList& arguments, const std::function<void(const PackRow&)>& visit) const;
    bool hasTable(const QString& table) const;
    bool hasColumn(const QString& table, const QString& column) const;
    // The version in _pack_meta; 0 when it is missing or not an integer.
    qint64 packVersion() const;
    // SQLite's own quick structural check of every page.
    bool passesQuickCheck() const;
    QString path() const { return _path; }

    // Sees every query before it runs (tests assert what the pack was asked).
    using QueryObserver = std::function<void(const QString& sql, const QVariantList& arguments)>;
    void setQueryObserver(QueryObserver observer) { _observer = std::move(observer); }

private:
    struct Handle;
    PackDatabase(QString path, std::unique_ptr<Handle> handle);
    QString _path;
    std::unique_ptr<Handle> _handle;
    QueryObserver _observer;
};

// Where a pack comes from and where its local copy lives.
struct ContentPackDescriptor {
    QString name;      // the pack's name on the backend and in log lines
    QString assetPath; // the shipped database among the assets
    QString fileName;  // the local copy in <documents>/content_packs/
    // Tables a replacement must hold before it may take the shipped pack's place.
    QStringList requiredTables;
    // Columns ("table.column") a replacement must hold as well.
    QStringList requiredColumns;

    static ContentPackDescriptor duas();
    static ContentPackDescriptor quran();
};

// One read-only content pack: copied from the assets on first use, replaced
// whole by a newer published version whose SHA-256 digest matches.
class ContentPackService {
public:
    static inline const QString duasPackName = QStringLiteral("duasPack");
    static inline const QString quranPackName = QStringLiteral("quranPack");

    // Downloads go through `network` when given (it must outlive the service).
    explicit ContentPackService(ContentPackDescriptor descriptor, QNetworkAccessManager* network = nullptr);
    ~ContentPackService();
    ContentPackService(const ContentPackService&) = delete;
    ContentPackService& operator=(const ContentPackService&) = delete;

    const ContentPackDescriptor& descriptor() const { return _descriptor; }

    // Copies the shipped pack when there is no local copy yet, or when the local
    // copy is older than the shipped one (and the shipped one passes the same
    // checks as a download); then opens it.
    QCoro::Task<> ensureReady();
    // The open database; throws ContentPackError before ensureReady completed.
    // Borrowers keep a replaced database alive until they let go of it.
    std::shared_ptr<PackDatabase> db() const;
    bool isReady() const { return _db != nullptr; }

    // True when a newer pack was installed; never throws.
    QCoro::Task<bool> checkForUpdate();

    // <documents>/content_packs/<fileName>, creating the folder when needed.
    QCoro::Task<QString> _dbPath() const;
    // The installed version from _pack_meta; 0 when unknown. Never throws.
    QCoro::Task<qint64> _localVersion() const;

private:
    QCoro::Task<bool> _update();
    void _installVerified(const QString& downloadPath, const QString& path);
    void _replaceWithNewerShipped(const QString& path);

    ContentPackDescriptor _descriptor;
    std::unique_ptr<HttpDownloader> _downloader;
    std::shared_ptr<PackDatabase> _db;
};
