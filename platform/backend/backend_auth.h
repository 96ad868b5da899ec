#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class BackendClient;
class SecretStore;

// The signed-in user as the backend's auth service describes it.
struct AuthUser {
    QString id;
    std::optional<QString> email; // none when absent or empty
    nlohmann::json userMetadata = nlohmann::json::object();

    // Throws BackendException (invalid_response) without an id.
    static AuthUser fromJson(const nlohmann::json& user);
    nlohmann::json toJson() const;
};

struct AuthSession {
    // Not an aggregate: sessions are handed out of coroutines.
    AuthSession();

    QString accessToken;
    QString refreshToken;
    QString tokenType;
    qint64 expiresAtMs = 0; // app-clock instant
    AuthUser user;

    // From a token answer; `nowMs` anchors "expires_in".
    static AuthSession fromTokenAnswer(const nlohmann::json& answer, qint64 nowMs);
    // The stored form; none when it cannot be read back.
    static std::optional<AuthSession> fromStored(const QString& text);
    QString toStored() const;
};

enum class AuthChangeEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated, error };

struct AuthState {
    AuthChangeEvent event = AuthChangeEvent::initialSession;
    std::optional<AuthSession> session;
    QString error; // for `error`: the backend's message
};

// A link as it may be logged: its query and fragment can carry the sign-in code.
QString linkWithoutSecrets(const QUrl& link);

// PKCE (RFC 7636, S256): a verifier of 86 URL-safe characters and its challenge.
struct PkcePair {
    QString verifier;
    QString challenge;
    static PkcePair generate();
    static QString challengeFor(const QString& verifier);
};

// The backend client's authentication: browser sign-in with PKCE, the code
// exchange from the callback link, refresh before expiry, sign-out and user
// updates. The session and the verifier live in a SecretStore (the system
// keyring in the app), never in the preference store.
class BackendAuth final : public QObject {
    Q_OBJECT
public:
    // How long a started sign-in waits for its callback link.
    static constexpr qint64 signInAttemptMs = 10 * 60 * 1000;
    // Tokens are refreshed this long before they expire (half their life when shorter).
    static constexpr qint64 refreshMarginMs = 60 * 1000;
    // Never refreshed more often than this, whatever lifetime the backend gives.
    static constexpr qint64 minRefreshIntervalMs = 10 * 1000;
    // A longer lifetime from the backend is taken as this.
    static constexpr qint64 maxSessionLifetimeMs = 7LL * 24 * 3600 * 1000;
    // After a refresh that failed without refusing the token: the first wait,
    // doubled on each further failure up to the cap (or the backend's Retry-After).
    static constexpr qint64 refreshRetryMs = 30 * 1000;
    static constexpr qint64 maxRefreshRetryMs = 15 * 60 * 1000;
    static constexpr const char* sessionKey = "auth_session";
    static constexpr const char* verifierKey = "auth_code_verifier";

    explicit BackendAuth(BackendClient* client);
    ~BackendAuth() override;

    // Until set, secrets are held in memory.
    void setSecretStore(std::shared_ptr<SecretStore> store);
    SecretStore& secretStore() const { return *_store; }
    // The only links taken as sign-in callbacks: <scheme>://<host>...
    void setCallbackLink(const QString& scheme, const QString& host);

    // Reads the stored session and any sign-in still waiting for its link;
    // refreshes a session about to expire. Sends `initialSession`. A callback
    // link handed over meanwhile waits for it.
    QCoro::Task<> restoreSession();

    std::optional<AuthSession> currentSession() const { return _session; }
    std::optional<AuthUser> currentUser() const;
    QString accessToken() const;

    // Starts a sign-in: keeps a new verifier for signInAttemptMs and answers
    // the authorize address that carries its challenge. The verifier replaces
    // any earlier attempt's; an earlier call still storing its own throws
    // BackendException (superseded).
    QCoro::Task<QUrl> startSignIn(QString provider, QUrl redirectTo);
    bool hasPendingSignIn() const;

    // A link handed to the app. Only a callback link arriving while a sign-in
    // is waiting is taken, and only once; its code is exchanged for a session
    // (`signedIn`) or its error reported (`error`). Any other link is ignored
    // and logged without its query. Answers whether the link was taken.
    QCoro::Task<bool> handleCallbackLink(QUrl link);

    QCoro::Task<> refreshSession();

    // Drops the session and any verifier at once, sends `signedOut`, then asks
    // the backend to revoke this session only. 401, 403 and 404 mean it is
    // already invalid; any other failure of the revocation is thrown, the
    // user being signed out locally all the same.
    QCoro::Task<> signOut();

    // PUT /auth/v1/user {"data": data}; keeps and answers the updated user and
    // sends `userUpdated`.
    QCoro::Task<AuthUser> updateUser(nlohmann::json data);
    // GET /auth/v1/user for the current session.
    QCoro::Task<AuthUser> fetchUser();

    const AuthState& latestState() const { return _latest; }
    // Calls `listener` at once with the latest state, then with every change
    // until `context` is destroyed or the connection is broken.
    QMetaObject::Connection onAuthStateChange(QObject* context, std::function<void(const AuthState&)> listener);

signals:
    void authStateChanged(const AuthState& state);
    void restoreFinished();

private:
    struct PendingSignIn {
        QString verifier;
        qint64 expiresAtMs = 0;
    };

    void _emit(AuthChangeEvent event, const QString& error = QString());
    QCoro::Task<> _keepSession(AuthSession session);
    QCoro::Task<> _forgetSecrets();
    QCoro::Task<> _removeSession();
    QCoro::Task<> _restore();
    void _scheduleRefreshFor(const AuthSession& session);
    QCoro::Task<> _forgetPending();
    QCoro::Task<nlohmann::json> _tokenCall(QString grantType, nlohmann::json body);
    void _scheduleRefresh(qint64 delayMs);
    void _armAttemptExpiry();
    bool _isCallbackLink(const QUrl& link) const;

    BackendClient* _client;
    std::shared_ptr<SecretStore> _store;
    QString _callbackScheme = QStringLiteral("velunor");
    QString _callbackHost = QStringLiteral("auth-callback");
    std::optional<AuthSession> _session;
    std::optional<PendingSignIn> _pending;
    AuthState _latest;
    quint64 _refreshTimer = 0;
    quint64 _attemptTimer = 0;
    // A refresh in flight; a second request joins nothing and returns.
    bool _refreshing = false;
    bool _restoring = false;
    qint64 _retryMs = 0; // the wait after the last failed refresh; 0 after a success
    quint64 _attemptSerial = 0;
};
