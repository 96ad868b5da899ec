#pragma once

#include "platform/backend/backend_exception.h"
#include "platform/backend/backend_query.h"
#include "platform/backend/http_downloader.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class BackendAuth;
class BackendClient;

// Edge functions: POST /functions/v1/<name>.
class BackendFunctions {
public:
    explicit BackendFunctions(BackendClient* client)
        : _client(client)
    {
    }
    // Answers the parsed JSON reply, or the reply text as a JSON string.
    QCoro::Task<nlohmann::json> invoke(const QString& name, nlohmann::json body = nlohmann::json::object()) const;

private:
    BackendClient* _client;
};

// One storage bucket.
class BackendBucket {
public:
    BackendBucket(BackendClient* client, QString bucket)
        : _client(client)
        , _bucket(std::move(bucket))
    {
    }
    // <base>/storage/v1/object/public/<bucket>/<path>, each segment percent-encoded.
    // A path with empty, "." or ".." segments throws BackendException (InvalidRequest).
    QUrl getPublicUrl(const QString& path) const;
    // Streams the object into `filePath` with the client's credentials; see HttpDownloader.
    QCoro::Task<qint64> download(const QString& path, QString filePath, DownloadOptions options) const;
    // An overload, not a default argument, as for HttpDownloader::download.
    QCoro::Task<qint64> download(const QString& path, QString filePath) const
    {
        return download(path, std::move(filePath), DownloadOptions {});
    }

private:
    BackendClient* _client;
    QString _bucket;
};

class BackendStorage {
public:
    explicit BackendStorage(BackendClient* client)
        : _client(client)
    {
    }
    BackendBucket from(const QString& bucket) const { return BackendBucket(_client, bucket); }

private:
    BackendClient* _client;
};

// The client of the hosted backend's REST dialect: tables, procedures, functions
// and storage, with `apikey` and `Authorization: Bearer` on every call.
class BackendClient {
public:
    struct Request {
        QByteArray method;
        QString path; // encoded path below the base URL, e.g. "/rest/v1/profiles"
        QList<QPair<QString, QString>> query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };
    struct Reply {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };

    // Throws std::invalid_argument unless baseUrl is an http(s) URL with a host and anonKey is set.
    BackendClient(const QUrl& baseUrl, const QString& anonKey);
    ~BackendClient();
    BackendClient(const BackendClient&) = delete;
    BackendClient& operator=(const BackendClient&) = delete;

    // The signed-in session's access token; the anonymous key is sent while it
    // answers empty. By default the token of auth()'s session.
    void setAccessTokenProvider(std::function<QString()> provider);
    // Sign-in, session and user of this backend.
    BackendAuth& auth() const { return *_auth; }
    void setRequestTimeoutMs(qint64 ms) { _timeoutMs = ms; }
    qint64 requestTimeoutMs() const { return _timeoutMs; }

    const QUrl& baseUrl() const { return _baseUrl; }
    const QString& anonKey() const { return _anonKey; }

    BackendQuery from(const QString& table) { return BackendQuery(this, table); }
    // POST /rest/v1/rpc/<fn>; answers the procedure's JSON result (null when it returns nothing).
    QCoro::Task<nlohmann::json> rpc(const QString& function, nlohmann::json params = nlohmann::json::object());
    BackendFunctions functions() { return BackendFunctions(this); }
    BackendStorage storage() { return BackendStorage(this); }

    // Sends one request with the credentials and the time-out; a non-2xx answer,
    // a network failure or the time-out throws BackendException.
    QCoro::Task<Reply> send(Request request);
    QList<QPair<QByteArray, QByteArray>> authHeaders() const;
    QUrl urlFor(const QString& encodedPath, const QList<QPair<QString, QString>>& query = {}) const;
    QNetworkAccessManager* network() const { return _network.get(); }

    // The process-wide client, set up once at start-up. instance() throws
    // BackendException (NotConfigured) while none is set up.
    static void initialize(const QUrl& baseUrl, const QString& anonKey);
    static bool isInitialized();
    static BackendClient& instance();
    // Drops the process-wide client (tests start each case without one).
    static void reset();

private:
    QUrl _baseUrl;
    QString _anonKey;
    std::function<QString()> _accessToken;
    qint64 _timeoutMs = 30'000;
    std::unique_ptr<QNetworkAccessManager> _network;
    std::unique_ptr<BackendAuth> _auth;
};
