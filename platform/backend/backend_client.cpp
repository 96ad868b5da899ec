/*
 * Builds HTTP requests to the backend, sends them and sorts the outcomes. rpc() and invoke() fill
 * a Request and pass it to send(), which adds the URL, credentials and time-out, and returns a 2xx
 * answer or throws BackendException. Downloads do not pass through send(): they take urlFor() and
 * authHeaders() and hand both to an HttpDownloader. At the end stands the process-wide client,
 * which initialize() replaces and reset() drops.
 */
#include "platform/backend/backend_client.h"

#include "engine/app_clock.h"
#include "platform/backend/backend_auth.h"
#include "platform/network/remote_address.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QDateTime>

#include <algorithm>
#include <stdexcept>

namespace {

// Owned here: initialize() and reset() delete the client held before, so references obtained from
// instance() end with it.
BackendClient* gInstance = nullptr;

// Keeps the order of the items and repeated keys. For example, the pair ("name", "a&b") becomes
// name=a%26b.
QByteArray encodeQuery(const QList<QPair<QString, QString>>& items)
{
    // Every character outside the unreserved set is escaped: '&', '=', '+' and '#'
    // in a value must reach the server as data, never as query syntax.
    QByteArray out;
    for (const auto& [key, value] : items) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

QByteArray encodeSegment(const QString& segment) { return QUrl::toPercentEncoding(segment); }

// Object paths come from backend rows; only plain segments are accepted so a
// path can never climb out of its bucket.
QByteArray encodeObjectPath(const QString& path)
{
    // split() keeps empty parts, so an empty path, a leading or trailing slash and "a//b" all
    // produce an empty segment and are refused below.
    const QStringList segments = path.split(QLatin1Char('/'));
    QByteArrayList encoded;
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw BackendException(BackendException::Kind::InvalidRequest, 0, QStringLiteral("invalid_path"),
                QStringLiteral("Invalid storage path: %1").arg(path));
        // Encoding follows the split, so the separators stay literal: "a b/c.png" becomes
        // "a%20b/c.png".
        encoded << encodeSegment(segment);
    }
    return encoded.join('/');
}

// An empty body gives JSON null. A body labelled as JSON that does not parse falls through to the
// last line and is answered as text, so a malformed reply does not throw here.
nlohmann::json parseFunctionReply(const BackendClient::Reply& reply)
{
    if (reply.body.isEmpty())
        return nullptr;
    if (reply.contentType.contains("json")) {
        nlohmann::json parsed = nlohmann::json::parse(reply.body.constBegin(), reply.body.constEnd(), nullptr, false);
        if (!parsed.is_discarded())
            return parsed;
    }
    return reply.body.toStdString();
}

// Retry-After in seconds or as an HTTP date; -1 when absent or unreadable.
qint64 retryAfterMs(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return -1;
    bool isNumber = false;
    const qint64 seconds = text.toLongLong(&isNumber);
    // The cap of one day is applied before the multiplication, so a huge number cannot overflow.
    // "120" gives 120000, and a negative number counts as unreadable.
    if (isNumber)
        return seconds < 0 ? -1 : std::min<qint64>(seconds, 24 * 3600) * 1000;
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
    if (!at.isValid())
        return -1;
    // A date already past gives 0, a wait of no length, which differs from -1 for no usable
    // header.
    return std::clamp<qint64>(at.toMSecsSinceEpoch() - AppClock::nowMs(), 0, 24 * 3600 * 1000);
}

} // namespace

BackendClient::BackendClient(const QUrl& baseUrl, const QString& anonKey)
    : _baseUrl(baseUrl.adjusted(QUrl::StripTrailingSlash))
    , _anonKey(anonKey)
{
    if (!isAllowedRemoteAddress(_baseUrl))
        throw std::invalid_argument("the backend address must be an https URL with a host (plain http only to this machine)");
    if (_anonKey.isEmpty())
        throw std::invalid_argument("the backend key is empty");
    // The network manager exists before BackendAuth receives this client, and as the members are
    // declared in that order, the auth object is also destroyed first.
    _network = std::make_unique<QNetworkAccessManager>();
    _auth = std::make_unique<BackendAuth>(this);
}

// Defined here because the header only forward-declares the types held by unique_ptr, and their
// deletion needs the complete types.
BackendClient::~BackendClient() = default;

void BackendClient::setAccessTokenProvider(std::function<QString()> provider)
{
    _accessToken = std::move(provider);
}

QList<QPair<QByteArray, QByteArray>> BackendClient::authHeaders() const
{
    // Asked anew for each request, so a refreshed token is used from the next call on. A provider
    // that is set replaces auth() entirely: when it answers empty, the anonymous key is sent, not
    // the session's token.
    QString bearer = _accessToken ? _accessToken() : _auth->accessToken();
    if (bearer.isEmpty())
        bearer = _anonKey;
    return {
        qMakePair(QByteArray("apikey"), _anonKey.toUtf8()),
        qMakePair(QByteArray("Authorization"), "Bearer " + bearer.toUtf8()),
    };
}

// encodedPath must already be percent-encoded and start with a slash. The URL is joined as bytes,
// so an escape such as %2F inside a segment is not decoded into a separator on the way.
QUrl BackendClient::urlFor(const QString& encodedPath, const QList<QPair<QString, QString>>& query) const
{
    QByteArray encoded = _baseUrl.toEncoded();
    while (encoded.endsWith('/'))
        encoded.chop(1);
    encoded += encodedPath.toLatin1();
    if (!query.isEmpty())
        encoded += '?' + encodeQuery(query);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QCoro::Task<BackendClient::Reply> BackendClient::send(Request request)
{
    QNetworkRequest networkRequest(urlFor(request.path, request.query));
    for (const auto& [name, value] : authHeaders())
        networkRequest.setRawHeader(name, value);
    // Set after the credentials: setRawHeader() replaces an earlier value, so a request header of
    // the same name wins.
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // Every call carries the key and a token (a 307/308 would even replay a refresh
    // token in the body): a redirect is never followed; it fails as an unexpected answer.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* reply = _network->sendCustomRequest(networkRequest, request.method, request.body);
    // Shared by the timer callback and this coroutine. abort() also finishes the reply with an
    // error, and only this flag tells a time-out from another failure. A time-out of zero or less
    // starts no timer.
    auto timedOut = std::make_shared<bool>(false);
    quint64 timer = 0;
    if (_timeoutMs > 0) {
        timer = AppClock::singleShot(_timeoutMs, reply, [reply, timedOut] {
            *timedOut = true;
            reply->abort();
        });
    }

    co_await reply;

    if (timer)
        AppClock::cancel(timer);
    Reply out;
    // Stays 0 when no HTTP answer arrived, which the checks below use to tell a network failure
    // from a refusal.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QByteArray retryAfter = reply->rawHeader("Retry-After");
    // An aborted reply is closed and has nothing to read. Everything needed is copied out before
    // deleteLater().
    if (reply->isOpen())
        out.body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorString = reply->errorString();
    reply->deleteLater();

    // Tested before the status: headers with 200 may have arrived before the body stalled, and the
    // partial body would otherwise pass as a success.
    if (*timedOut)
        throw BackendException(BackendException::Kind::Timeout, 0, QStringLiteral("timeout"),
            QStringLiteral("The backend did not answer within %1 ms").arg(_timeoutMs));
    if (out.status >= 200 && out.status < 300)
        co_return out;
    // Redirects end here too, as they are not followed: a 302 with an empty body throws with the
    // message "HTTP 302".
    if (out.status != 0) {
        BackendException refusal = BackendException::fromResponse(out.status, out.body);
        refusal.setRetryAfterMs(retryAfterMs(retryAfter));
        throw refusal;
    }
    throw BackendException(BackendException::Kind::Network, 0, QStringLiteral("network_error"),
        error == QNetworkReply::NoError ? QStringLiteral("No answer from the backend") : errorString);
}

// The name is held by reference and read only before the co_await, so the caller's string need not
// outlive the first suspension. Keep later uses of it out of the code after that point.
QCoro::Task<nlohmann::json> BackendClient::rpc(const QString& function, nlohmann::json params)
{
    Request request;
    request.method = "POST";
    request.path = QStringLiteral("/rest/v1/rpc/") + QString::fromLatin1(encodeSegment(function));
    request.headers = {
        qMakePair(QByteArray("Content-Type"), QByteArray("application/json")),
        qMakePair(QByteArray("Accept"), QByteArray("application/json")),
    };
    request.body = QByteArray::fromStdString(params.dump());
    const Reply reply = co_await send(std::move(request));
    if (reply.body.trimmed().isEmpty())
        co_return nlohmann::json();
    nlohmann::json parsed = nlohmann::json::parse(reply.body.constBegin(), reply.body.constEnd(), nullptr, false);
    // Unlike invoke(), which answers such text as a string, a procedure's unreadable answer is an
    // error, even though its status is 2xx.
    if (parsed.is_discarded())
        throw BackendException(BackendException::Kind::Backend, reply.status, QStringLiteral("invalid_response"),
            QStringLiteral("The backend answered with a body that is not JSON"));
    co_return parsed;
}

// functions() returns a temporary, so neither this object nor the name is touched once the call is
// suspended; the client itself must live until send() finishes.
QCoro::Task<nlohmann::json> BackendFunctions::invoke(const QString& name, nlohmann::json body) const
{
    BackendClient::Request request;
    request.method = "POST";
    request.path = QStringLiteral("/functions/v1/") + QString::fromLatin1(encodeSegment(name));
    request.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
    request.body = QByteArray::fromStdString(body.dump());
    const BackendClient::Reply reply = co_await _client->send(std::move(request));
    co_return parseFunctionReply(reply);
}

// Only builds the address, without sending anything. The bucket counts as one segment, so a slash
// in its name is escaped, while slashes in the path separate segments.
QUrl BackendBucket::getPublicUrl(const QString& path) const
{
    return _client->urlFor(QStringLiteral("/storage/v1/object/public/")
        + QString::fromLatin1(encodeSegment(_bucket) + '/' + encodeObjectPath(path)));
}

QCoro::Task<qint64> BackendBucket::download(const QString& path, QString filePath, DownloadOptions options) const
{
    const QUrl url = _client->urlFor(QStringLiteral("/storage/v1/object/")
        + QString::fromLatin1(encodeSegment(_bucket) + '/' + encodeObjectPath(path)));
    // options is this coroutine's own copy, so the credentials do not end up in the caller's
    // object. They are taken once, when the download starts.
    options.headers += _client->authHeaders();
    HttpDownloader downloader(_client->network());
    co_return co_await downloader.download(url, std::move(filePath), std::move(options));
}

void BackendClient::initialize(const QUrl& baseUrl, const QString& anonKey)
{
    // Built before the old client is deleted: if the constructor throws on a bad address or key,
    // the previous client stays in place.
    auto* client = new BackendClient(baseUrl, anonKey);
    delete gInstance;
    gInstance = client;
}

bool BackendClient::isInitialized() { return gInstance != nullptr; }

BackendClient& BackendClient::instance()
{
    if (!gInstance)
        throw BackendException::notConfigured();
    return *gInstance;
}

void BackendClient::reset()
{
    // Deleting null does nothing, so a reset without a client, or a second one, has no effect.
    delete gInstance;
    gInstance = nullptr;
}
