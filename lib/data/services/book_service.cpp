/*
 * Downloads PDF books into one folder and finds, cancels and deletes them by key. downloadBook
 * writes to a partial file, checks that it starts like a PDF and only then renames it to the path
 * isBookDownloaded looks for. _cancelTokens links the methods: a key is in it while its transfer
 * runs, which is how cancelDownload and deleteBook reach that transfer.
 */
#include "data/services/book_service.h"

#include "data/services/app_log.h"
#include "platform/backend/backend_exception.h"
#include "platform/backend/http_downloader.h"
#include "platform/network/remote_address.h"
#include "platform/paths/app_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// 64 hexadecimal characters whatever the key's length, so names built from it have a fixed size.
QByteArray keyDigest(const QString& bookKey)
{
    return QCryptographicHash::hash(bookKey.toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace

BookService::BookService(QString folder, QNetworkAccessManager* network)
    : _folder(folder.isEmpty() ? AppPaths::documents() : std::move(folder))
    , _downloader(std::make_unique<HttpDownloader>(network))
{
}

// Tells transfers still running to stop when the service goes away.
BookService::~BookService()
{
    for (const CancellationToken& token : std::as_const(_cancelTokens))
        token.cancel();
}

QString BookService::getFileName(const QString& bookKey)
{
    // "." and "~" are listed because the encoder would otherwise leave them alone: "a.b/c" becomes
    // "a%2Eb%2Fc.pdf". The result is plain ASCII, so its size in characters is also its size in
    // bytes.
    const QString readable = QString::fromLatin1(QUrl::toPercentEncoding(bookKey, "_-", ".~")) + QStringLiteral(".pdf");
    if (readable.size() <= maxFileNameBytes)
        return readable;
    return QStringLiteral("book.") + QString::fromLatin1(keyDigest(bookKey)) + QStringLiteral(".pdf");
}

QString BookService::getBookPath(const QString& bookKey) const
{
    const QString folder = QDir(_folder).absolutePath();
    const QString path = QDir(folder).absoluteFilePath(getFileName(bookKey));
    // A second barrier behind the encoding: the file's parent must be exactly the book folder.
    if (QFileInfo(path).absolutePath() != folder)
        throw BookDownloadError("Unexpected error: invalid book file name");
    return path;
}

bool BookService::isBookDownloaded(const QString& bookKey) const
{
    try {
        return QFileInfo::exists(getBookPath(bookKey));
    } catch (const BookDownloadError&) {
        return false;
    }
}

bool BookService::isUsableFileUrl(const QUrl& url)
{
    return url.isValid() && !url.isEmpty() && isAllowedRemoteAddress(url);
}

void BookService::cancelDownload(const QString& bookKey)
{
    const auto found = _cancelTokens.constFind(bookKey);
    if (found == _cancelTokens.cend())
        return;
    // Copied before the removal, which invalidates `found`. Cancelling the copy relies on copies
    // of a token sharing one state. The entry goes first, so isDownloading is already false when
    // the cancellation takes effect.
    const CancellationToken token = *found;
    _cancelTokens.remove(bookKey);
    token.cancel();
}

QCoro::Task<> BookService::deleteBook(QString bookKey)
{
    // Deleting the file alone is not enough: a transfer left running would later rename its result
    // into place and bring the book back.
    cancelDownload(bookKey);
    _deleteLocalFileOnly(bookKey);
    co_return;
}

// The body lands beside the books under a short name of its own, whatever the
// length of the book's name, and becomes the book only once it is a whole PDF.
QString BookService::_partialPath(const QString& bookKey) const
{
    return QDir(_folder).absoluteFilePath(QStringLiteral("book.") + QString::fromLatin1(keyDigest(bookKey)) + QStringLiteral(".download"));
}

void BookService::_deleteLocalFileOnly(const QString& bookKey) const
{
    try {
        QFile::remove(getBookPath(bookKey));
    } catch (const std::exception&) {
        // nothing to delete outside the folder
    }
}

// Refuses a bad address or path before a token is registered, so a refused call never shows as
// downloading. Failures of the transfer are sorted into messages for the shelf, and the partial
// file is removed on each of those paths.
QCoro::Task<> BookService::downloadBook(QString bookKey, std::function<void(double)> onProgress, QUrl url)
{
    if (!isUsableFileUrl(url))
        throw BookDownloadError(notDownloadableMessage.toStdString());
    const QString path = getBookPath(bookKey);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString partial = _partialPath(bookKey);
    CancellationToken token;
    _cancelTokens.insert(bookKey, token);
    DownloadOptions options;
    options.cancel = token;
    options.headersTimeoutMs = headersTimeoutMs;
    options.inactivityTimeoutMs = inactivityTimeoutMs;
    options.maxBytes = maxBookBytes;
    options.onProgress = [onProgress](qint64 received, qint64 total) {
        // An unknown size reports no progress, which also avoids dividing by zero. 512 of 2048
        // bytes reports 0.25.
        if (onProgress && total > 0)
            onProgress(static_cast<double>(received) / static_cast<double>(total));
    };
    std::optional<BackendException> failure;
    try {
        auto transfer = _downloader->download(url, partial, options);
        co_await transfer;
    } catch (const BackendException& error) {
        failure = error;
    }
    // Removed after success and failure alike, before the file is checked, so the key no longer
    // counts as downloading.
    _cancelTokens.remove(bookKey);
    if (failure) {
        QFile::remove(partial);
        // Passed on unchanged and unlogged, so the caller can tell a cancelled download from a
        // failed one.
        if (failure->kind() == BackendException::Kind::Cancelled)
            throw *failure;
        consolePrint(QStringLiteral("Book download of %1 failed: %2").arg(bookKey, failure->message()));
        // Only a timeout while connecting gets this message; other timeouts end as "Download
        // failed." Likewise, "No internet connection." needs a network error without any HTTP
        // status.
        if (failure->kind() == BackendException::Kind::Timeout && failure->code() == QLatin1String("connect_timeout"))
            throw BookDownloadError("Connection timed out. Check internet.");
        if (failure->kind() == BackendException::Kind::Network && failure->code() == QLatin1String("network_error")
            && failure->httpStatus() == 0)
            throw BookDownloadError("No internet connection.");
        throw BookDownloadError("Download failed.");
    }
    QFile body(partial);
    // Catches an answer such as an HTML page sent in place of the book. A body shorter than five
    // bytes fails too.
    const bool isPdf = body.open(QIODevice::ReadOnly) && body.read(5) == QByteArrayLiteral("%PDF-");
    body.close();
    if (!isPdf) {
        QFile::remove(partial);
        consolePrint(QStringLiteral("Book download of %1 failed: the answer is not a PDF").arg(bookKey));
        throw BookDownloadError("Download failed.");
    }
    // Renamed over the old copy in one step: a failure keeps the book that was there.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        // The reason is read from errno before the partial file is removed, since that call could
        // overwrite it.
        consolePrint(QStringLiteral("Book download of %1 could not be stored at %2: %3")
                         .arg(bookKey, path, QString::fromLocal8Bit(std::strerror(errno))));
        QFile::remove(partial);
        throw BookDownloadError("Unexpected error: the book could not be stored");
    }
}
