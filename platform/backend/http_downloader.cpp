/*
 * Downloads a URL into a file through a QSaveFile, so the target changes only on success. Signal
 * handlers, the timer and the cancel callback run while download() is suspended; they write the
 * data, record in a shared TransferState why they stopped, and abort the reply. After the reply
 * finishes, download() cleans up and turns the recorded state, the HTTP status and the reply's
 * error, in that order, into one exception or a commit.
 */
#include "platform/backend/http_downloader.h"

#include "engine/app_clock.h"
#include "platform/backend/backend_exception.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <memory>

namespace {

// What happened to a transfer besides the reply's own error.
struct TransferState {
    // abort() leaves just a general error on the reply, so each handler sets its flag before
    // calling it. A timerId of 0 means that no timer is pending.
    bool cancelled = false;
    bool timedOut = false;
    bool headersArrived = false;
    bool tooLarge = false;
    QString fileError;
    quint64 timerId = 0;
};

bool isSuccess(int status) { return status >= 200 && status < 300; }

} // namespace

HttpDownloader::HttpDownloader(QNetworkAccessManager* network)
    : _network(network ? network : new QNetworkAccessManager())
    , _ownsNetwork(network == nullptr)
{
}

HttpDownloader::~HttpDownloader()
{
    if (_ownsNetwork)
        delete _network;
}

// The parameters are taken by value so that they stay alive in the coroutine frame across the
// suspension.
QCoro::Task<qint64> HttpDownloader::download(QUrl url, QString filePath, DownloadOptions options)
{
    // Checked first, so a token that is already cancelled opens no file and starts no request.
    if (options.cancel.isCancelled())
        throw BackendException(BackendException::Kind::Cancelled, 0, QStringLiteral("cancelled"),
            QStringLiteral("Download cancelled"));

    // QSaveFile writes to a temporary file and replaces the target on commit(), so an existing
    // file survives a failed download.
    auto file = std::make_unique<QSaveFile>(filePath);
    if (!file->open(QIODevice::WriteOnly))
        throw BackendException(BackendException::Kind::Network, 0, QStringLiteral("file_error"),
            QStringLiteral("Cannot write %1: %2").arg(filePath, file->errorString()));

    QNetworkRequest request(url);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);
    // Credentials stay with the origin they were meant for.
    if (!options.headers.isEmpty())
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = _network->get(request);

    auto state = std::make_shared<TransferState>();
    QByteArray errorBody;
    qint64 written = 0;

    // Replaces the pending timer with a fresh one. With a headers limit of 5000 and an inactivity
    // limit of 60000, the first wait is 5 seconds; once headers arrive, each piece of data
    // restarts a 60-second wait. Without a headers limit, inactivity applies from the start, and a
    // limit of 0 or less arms nothing.
    auto armTimer = [reply, state, inactivity = options.inactivityTimeoutMs, headers = options.headersTimeoutMs] {
        if (state->timerId)
            AppClock::cancel(state->timerId);
        const qint64 timeout = !state->headersArrived && headers > 0 ? headers : inactivity;
        if (timeout <= 0)
            return;
        state->timerId = AppClock::singleShot(timeout, reply, [reply, state] {
            // This timer has fired, so its id must not be cancelled later.
            state->timerId = 0;
            state->timedOut = true;
            reply->abort();
        });
    };
    armTimer();
    const qint64 maxBytes = options.maxBytes;
    // The signal can come more than once; only the first one switches the timer from the headers
    // limit to the inactivity limit.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, armTimer, maxBytes] {
        if (state->headersArrived)
            return;
        state->headersArrived = true;
        // A body announced too large is refused before any of it is read.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (maxBytes >= 0 && length.isValid() && length.toLongLong() > maxBytes) {
            state->tooLarge = true;
            reply->abort();
            return;
        }
        armTimer();
    });

    // The callback holds a plain pointer to the reply, so it must be unsubscribed before the reply
    // is deleted.
    const int cancelId = options.cancel.subscribe([reply, state] {
        state->cancelled = true;
        reply->abort();
    });

    QSaveFile* out = file.get();
    // Progress is reported per piece written: the reply's own progress signal is
    // rate-limited by wall time and stays silent when a transfer stalls.
    auto onReadyRead = [reply, out, state, &errorBody, &written, armTimer, maxBytes, progress = options.onProgress] {
        if (state->tooLarge)
            return;
        armTimer();
        const QByteArray data = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An error page must never end up in the target file.
        if (!isSuccess(status)) {
            // Keeps at most 64 KiB of the error page: with 60 KiB stored, only 4 KiB more are
            // taken.
            errorBody += data.left(64 * 1024 - errorBody.size());
            return;
        }
        // Catches bodies with no announced length or more data than announced. With a limit of
        // 1000 and 900 written, a piece of 200 stops the download before it is written; reaching
        // exactly 1000 is allowed.
        if (maxBytes >= 0 && written + data.size() > maxBytes) {
            state->tooLarge = true;
            reply->abort();
            return;
        }
        if (out->write(data) != data.size()) {
            state->fileError = out->errorString();
            reply->abort();
            return;
        }
        written += data.size();
        if (progress) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            progress(written, length.isValid() ? length.toLongLong() : -1);
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, onReadyRead);

    // Resumes when the reply finishes, whether normally or through abort().
    co_await reply;
    // Handles data that is still buffered. This call can arm the timer again, so the timer is
    // cancelled after it.
    if (reply->isOpen() && reply->bytesAvailable() > 0)
        onReadyRead();

    options.cancel.unsubscribe(cancelId);
    if (state->timerId)
        AppClock::cancel(state->timerId);
    // Everything needed from the reply is copied out before deleteLater().
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorString = reply->errorString();
    // A connection closed early can end without an error; the announced length tells.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // Qt may decompress an encoded body, and then written counts different bytes than the
    // announced length, so only unencoded bodies are compared. For example, 600 bytes written of
    // 1000 announced counts as truncated.
    const bool truncated = announced.isValid() && (encoding.isEmpty() || encoding == "identity")
        && written < announced.toLongLong();
    if (reply->isOpen())
        errorBody += reply->readAll();
    reply->deleteLater();

    // The recorded reasons come before the reply's own error, because abort() sets that too.
    // Cancellation wins if several apply.
    if (state->cancelled) {
        file->cancelWriting();
        throw BackendException(BackendException::Kind::Cancelled, 0, QStringLiteral("cancelled"),
            QStringLiteral("Download cancelled"));
    }
    if (state->timedOut && !state->headersArrived && options.headersTimeoutMs > 0) {
        file->cancelWriting();
        throw BackendException(BackendException::Kind::Timeout, 0, QStringLiteral("connect_timeout"),
            QStringLiteral("No answer from %1").arg(url.toDisplayString()));
    }
    if (state->timedOut) {
        file->cancelWriting();
        throw BackendException(BackendException::Kind::Timeout, 0, QStringLiteral("timeout"),
            QStringLiteral("Download timed out: %1").arg(url.toDisplayString()));
    }
    if (state->tooLarge) {
        file->cancelWriting();
        throw BackendException(BackendException::Kind::Network, status, QStringLiteral("too_large"),
            QStringLiteral("The download is larger than %1 bytes").arg(options.maxBytes));
    }
    if (!state->fileError.isEmpty()) {
        file->cancelWriting();
        throw BackendException(BackendException::Kind::Network, 0, QStringLiteral("file_error"),
            QStringLiteral("Cannot write %1: %2").arg(filePath, state->fileError));
    }
    // Qt also reports HTTP errors through reply->error(), so the status is tested first to keep
    // the backend's own message from the body.
    if (status != 0 && !isSuccess(status)) {
        file->cancelWriting();
        throw BackendException::fromResponse(status, errorBody);
    }
    if (error != QNetworkReply::NoError) {
        file->cancelWriting();
        throw BackendException(BackendException::Kind::Network, status, QStringLiteral("network_error"),
            errorString);
    }
    if (truncated) {
        file->cancelWriting();
        throw BackendException(BackendException::Kind::Network, status, QStringLiteral("network_error"),
            QStringLiteral("Download ended after %1 of %2 bytes").arg(written).arg(announced.toLongLong()));
    }
    // Only this step puts the file at filePath, and it can still fail.
    if (!file->commit())
        throw BackendException(BackendException::Kind::Network, 0, QStringLiteral("file_error"),
            QStringLiteral("Cannot write %1: %2").arg(filePath, file->errorString()));
    co_return written;
}
