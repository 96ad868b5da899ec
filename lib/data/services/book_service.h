#pragma once

#include "platform/backend/cancellation_token.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

class HttpDownloader;
class QNetworkAccessManager;

// A book download that failed; the message is what the shelf shows.
class BookDownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Downloads the library's PDF books into the documents folder, one file per
// book key, with progress and cancel. A failed or cancelled download leaves no file.
class BookService {
public:
    static constexpr qint64 headersTimeoutMs = 30'000;
    static constexpr qint64 inactivityTimeoutMs = 3'600'000;
    // Far above any real book; an answer beyond it is no book and must not fill the disk.
    static constexpr qint64 maxBookBytes = 200LL * 1024 * 1024;
    // The longest file name the file systems in use accept, in bytes.
    static constexpr qsizetype maxFileNameBytes = 255;
    static inline const QString notDownloadableMessage = QStringLiteral("This book can't be downloaded.");

    // `folder` defaults to the app's documents folder; `network` to a private one.
    explicit BookService(QString folder = {}, QNetworkAccessManager* network = nullptr);
    ~BookService();

    // The key percent-encoded outside [A-Za-z0-9_-], then ".pdf": a key can
    // never name a file outside the folder. A key whose name would pass
    // maxFileNameBytes gets "book.<sha-256 of the key>.pdf" instead; the "."
    // never survives the encoding, so the two forms never meet.
    static QString getFileName(const QString& bookKey);
    // Throws BookDownloadError when the path would leave the folder.
    QString getBookPath(const QString& bookKey) const;
    bool isBookDownloaded(const QString& bookKey) const;
    // `onProgress` gets the fraction received when the server gives the size.
    // Throws BookDownloadError, or BackendException (Cancelled) after cancelDownload.
    QCoro::Task<> downloadBook(QString bookKey, std::function<void(double)> onProgress, QUrl url);
    void cancelDownload(const QString& bookKey);
    bool isDownloading(const QString& bookKey) const { return _cancelTokens.contains(bookKey); }
    QCoro::Task<> deleteBook(QString bookKey);

    // Only https addresses (http to this machine for tests) are fetched.
    static bool isUsableFileUrl(const QUrl& url);

private:
    void _deleteLocalFileOnly(const QString& bookKey) const;
    QString _partialPath(const QString& bookKey) const;

    QString _folder;
    std::unique_ptr<HttpDownloader> _downloader;
    QHash<QString, CancellationToken> _cancelTokens;
};
