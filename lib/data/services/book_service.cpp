#include "data/services/book_service.h"

#include "platform/backend/backend_exception.h"
#include "platform/backend/http_downloader.h"
#include "platform/network/remote_address.h"
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

BookService::BookService(QString folder, QNetworkAccessManager* network)
    : _folder(folder.isEmpty() ? AppPaths::documents() : std::move(folder))
    , _downloader(std::make_unique<HttpDownloader>(network))
{
}

BookService::~BookService()
{
    for (const CancellationToken& token : std::as_const(_cancelTokens))
        token.cancel();
}

QString BookService::getFileName(const QString& bookKey)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(bookKey, "_-", ".~")) + QStringLiteral(".pdf");
}

QString BookService::getBookPath(const QString& bookKey) const
{
    const QString folder = QDir(_folder).absolutePath();
    const QString path = QDir(folder).absoluteFilePath(getFileName(bookKey));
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
    const CancellationToken token = *found;
    _cancelTokens.remove(bookKey);
    token.cancel();
}

QCoro::Task<> BookService::deleteBook(QString bookKey)
{
    cancelDownload(bookKey);
    _deleteLocalFileOnly(bookKey);
    co_return;
}

void BookService::_deleteLocalFileOnly(const QString& bookKey) const
{
    try {
        QFile::remove(getBookPath(bookKey));
    } catch (const std::exception&) {
        // nothing to delete outside the folder
    }
}

QCoro::Task<> BookService::downloadBook(QString bookKey, std::function<void(double)> onProgress, QUrl url)
{
    if (!isUsableFileUrl(url))
        throw BookDownloadError(notDownloadableMessage.toStdString());
    const QString path = getBookPath(bookKey);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The body lands beside the book and becomes the book only once it is a whole PDF.
    const QString partial = path + QStringLiteral(".download");
    CancellationToken token;
    _cancelTokens.insert(bookKey, token);
    DownloadOptions options;
    options.cancel = token;
    options.headersTimeoutMs = headersTimeoutMs;
    options.inactivityTimeoutMs = inactivityTimeoutMs;
    options.onProgress = [onProgress](qint64 received, qint64 total) {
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
    _cancelTokens.remove(bookKey);
    if (failure) {
        QFile::remove(partial);
        if (failure->kind() == BackendException::Kind::Cancelled)
            throw *failure;
        _deleteLocalFileOnly(bookKey);
        if (failure->kind() == BackendException::Kind::Timeout && failure->code() == QLatin1String("connect_timeout"))
            throw BookDownloadError("Connection timed out. Check internet.");
        if (failure->kind() == BackendException::Kind::Network && failure->code() == QLatin1String("network_error")
            && failure->httpStatus() == 0)
            throw BookDownloadError("No internet connection.");
        throw BookDownloadError("Download failed.");
    }
    QFile body(partial);
    const bool isPdf = body.open(QIODevice::ReadOnly) && body.read(5) == QByteArrayLiteral("%PDF-");
    body.close();
    if (!isPdf) {
        QFile::remove(partial);
        throw BookDownloadError("Download failed.");
    }
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw BookDownloadError("Unexpected error: the book could not be stored");
    }
}
