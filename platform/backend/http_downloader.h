#pragma once

#include "platform/backend/cancellation_token.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>

class QNetworkAccessManager;

// Has a constructor, not an aggregate: GCC 12 destroys an aggregate temporary
// inside a co_await expression twice.
struct DownloadOptions {
    DownloadOptions() = default;

    // Bytes received so far and the total (-1 when the server did not say).
    std::function<void(qint64 received, qint64 total)> onProgress;
    CancellationToken cancel;
    // The download fails when no data arrives for this long (app clock time).
    qint64 inactivityTimeoutMs = 60'000;
    // When above 0: the download fails with the code "connect_timeout" unless the
    // response headers arrive within this time (app clock time).
    qint64 headersTimeoutMs = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    // When >= 0: a body announced or received beyond this many bytes ends the
    // download at once with the code "too_large".
    qint64 maxBytes = -1;
};

// Streams a URL into a file. The file appears only when the whole body arrived
// with a 2xx status; on any failure or cancel nothing is written at `filePath`
// and a BackendException (kind Network, Timeout, Cancelled or Backend) is thrown.
class HttpDownloader {
public:
    // Uses `network` when given (it must outlive the downloader), else its own.
    explicit HttpDownloader(QNetworkAccessManager* network = nullptr);
    ~HttpDownloader();
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    // Answers the number of bytes written.
    QCoro::Task<qint64> download(QUrl url, QString filePath, DownloadOptions options);
    // An overload, not a default argument: with GCC 12 a defaulted options
    // argument was released twice once the awaiting caller resumed (valgrind
    // showed the cancel token's state read after it was freed).
    QCoro::Task<qint64> download(QUrl url, QString filePath)
    {
        return download(std::move(url), std::move(filePath), DownloadOptions {});
    }

private:
    QNetworkAccessManager* _network;
    bool _ownsNetwork;
};
