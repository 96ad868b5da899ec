/*
 * Keeps one user signed in with an auth service: PKCE sign-in, token refresh, stored session and
 * sign-out. startSignIn stores a verifier and returns the address to open; handleCallbackLink
 * later trades the returned code and that verifier for a session. _keepSession puts a session into
 * memory, the refresh timer and the secret store, and _emit then tells the listeners.
 * restoreSession brings back both the session and a waiting sign-in after a restart. Other calls
 * can run while a coroutine waits, so _session, _pending and _attemptSerial may have changed when
 * it resumes.
 */
#include "platform/backend/backend_auth.h"

#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "platform/keyring/memory_secret_store.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDebug>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <exception>

AuthSession::AuthSession() = default;

namespace {

// A missing key, a null and a value of another type all give an empty string, so callers need only
// test for emptiness.
QString authJsonText(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// Carries 0 as its HTTP status, which isRefusedRefresh does not match: a malformed answer to a
// refresh is retried and does not sign the user out.
BackendException invalidAuthAnswer(const QString& what)
{
    return BackendException(BackendException::Kind::Backend, 0, QStringLiteral("invalid_response"), what);
}

nlohmann::json parseAuthReply(const BackendClient::Reply& reply)
{
    // Parsing without exceptions yields a discarded value on bad input, so callers that catch
    // BackendException also cover a malformed body.
    nlohmann::json parsed = nlohmann::json::parse(reply.body.constBegin(), reply.body.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        throw invalidAuthAnswer(QStringLiteral("The auth service answered with a body that is not a JSON object"));
    return parsed;
}

// The URL alphabet without padding, as PKCE prescribes: 64 bytes become 86 characters and a
// 32-byte hash becomes 43.
QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The parameters of a callback link, from its query and its fragment.
QUrlQuery callbackParameters(const QUrl& link)
{
    // The query wins over the fragment: with code=a in the query and code=b in the fragment, the
    // code is a. Values stay percent-encoded here, and callbackValue decodes them.
    QUrlQuery parameters(link.query(QUrl::FullyEncoded));
    const QUrlQuery fragment(link.fragment(QUrl::FullyEncoded));
    for (const auto& [key, value] : fragment.queryItems(QUrl::FullyEncoded)) {
        if (!parameters.hasQueryItem(key))
            parameters.addQueryItem(key, value);
    }
    return parameters;
}

// Form-style decoding: the web page may write a space as '+'.
QString callbackValue(const QUrlQuery& parameters, const QString& key)
{
    QString encoded = parameters.queryItemValue(key, QUrl::FullyEncoded);
    // Must come before the percent-decoding, so that an encoded plus survives: a+b%2Bc becomes "a
    // b+c".
    encoded.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

// Answers that signOut accepts as success, since the token it wanted to revoke is no longer
// accepted or its session no longer exists.
bool isRevokedAnswer(const BackendException& error)
{
    const int status = error.httpStatus();
    return error.kind() == BackendException::Kind::Backend && (status == 401 || status == 403 || status == 404);
}

// Only these answers say the refresh token itself is no good; time-outs (408),
// rate limits (429), server faults and the network leave the session alone.
bool isRefusedRefresh(const BackendException& error)
{
    const int status = error.httpStatus();
    return error.kind() == BackendException::Kind::Backend && (status == 400 || status == 401 || status == 403);
}

// The key names must match those that _restore reads back.
QString storedPendingText(const QString& verifier, qint64 expiresAtMs)
{
    nlohmann::json stored = nlohmann::json::object();
    stored["verifier"] = verifier.toStdString();
    stored["expires_at_ms"] = expiresAtMs;
    return QString::fromStdString(stored.dump());
}

} // namespace

// For log lines: a callback link can carry the code in its query or its fragment, so both are cut
// along with the user info.
QString linkWithoutSecrets(const QUrl& link)
{
    return link.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Only the id is required. An empty or missing email leaves the field unset, and metadata that is
// not an object is ignored.
AuthUser AuthUser::fromJson(const nlohmann::json& user)
{
    if (!user.is_object())
        throw invalidAuthAnswer(QStringLiteral("The auth service sent no user"));
    AuthUser out;
    out.id = authJsonText(user, "id");
    if (out.id.isEmpty())
        throw invalidAuthAnswer(QStringLiteral("The auth service sent a user without an id"));
    const QString email = authJsonText(user, "email");
    if (!email.isEmpty())
        out.email = email;
    const auto metadata = user.find("user_metadata");
    if (metadata != user.end() && metadata->is_object())
        out.userMetadata = *metadata;
    return out;
}

// Writes the same keys that AuthUser::fromJson reads, so a stored user can be read back.
nlohmann::json AuthUser::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["id"] = id.toStdString();
    if (email)
        out["email"] = email->toStdString();
    out["user_metadata"] = userMetadata;
    return out;
}

// Builds a session from a token answer or throws. Both tokens and a user with an id are required;
// the token type may be empty.
AuthSession AuthSession::fromTokenAnswer(const nlohmann::json& answer, qint64 nowMs)
{
    AuthSession session;
    session.accessToken = authJsonText(answer, "access_token");
    session.refreshToken = authJsonText(answer, "refresh_token");
    session.tokenType = authJsonText(answer, "token_type");
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty())
        throw invalidAuthAnswer(QStringLiteral("The auth service sent no tokens"));
    // Relative to our clock first: the computer's clock may be off. Clamped, so
    // that no answer overflows the instant or keeps a token for ever.
    const double maxSeconds = static_cast<double>(BackendAuth::maxSessionLifetimeMs / 1000);
    if (const auto in = answer.find("expires_in"); in != answer.end() && in->is_number()) {
        // A lifetime of 3600 gives nowMs + 3600000, and a negative one gives nowMs, so the token
        // counts as expired at once.
        session.expiresAtMs = nowMs + static_cast<qint64>(std::clamp(in->get<double>(), 0.0, maxSeconds) * 1000);
    } else if (const auto at = answer.find("expires_at"); at != answer.end() && at->is_number()) {
        // The absolute expiry is in seconds, so the clock is brought to seconds for the clamp and
        // the result goes back to milliseconds.
        const double nowSeconds = static_cast<double>(nowMs) / 1000;
        session.expiresAtMs
            = static_cast<qint64>(std::clamp(at->get<double>(), nowSeconds, nowSeconds + maxSeconds) * 1000);
    } else
        session.expiresAtMs = nowMs + 3600 * 1000;
    // A missing user becomes a JSON null here, which AuthUser::fromJson rejects.
    session.user = AuthUser::fromJson(answer.value("user", nlohmann::json()));
    return session;
}

// Gives none for text that is not a complete session, and does not throw for bad JSON or a bad
// user. An expired session is still returned, because its refresh token may work; _restore decides
// what to do with it.
std::optional<AuthSession> AuthSession::fromStored(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const nlohmann::json stored = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    // Text that failed to parse is not an object either, so this check covers it too.
    if (!stored.is_object() || !stored.contains("expires_at_ms") || !stored["expires_at_ms"].is_number_integer())
        return std::nullopt;
    try {
        AuthSession session;
        session.accessToken = authJsonText(stored, "access_token");
        session.refreshToken = authJsonText(stored, "refresh_token");
        session.tokenType = authJsonText(stored, "token_type");
        session.expiresAtMs = stored["expires_at_ms"].get<qint64>();
        session.user = AuthUser::fromJson(stored.value("user", nlohmann::json()));
        if (session.accessToken.isEmpty() || session.refreshToken.isEmpty())
            return std::nullopt;
        return session;
    } catch (const BackendException&) {
        return std::nullopt;
    }
}

// The keys must stay in step with fromStored, or sessions already stored would be dropped at the
// next start.
QString AuthSession::toStored() const
{
    nlohmann::json out = nlohmann::json::object();
    out["access_token"] = accessToken.toStdString();
    out["refresh_token"] = refreshToken.toStdString();
    out["token_type"] = tokenType.toStdString();
    out["expires_at_ms"] = expiresAtMs;
    out["user"] = user.toJson();
    return QString::fromStdString(out.dump());
}

// 16 words of 4 bytes make 64 random bytes, hence a verifier of 86 characters, within the 43 to
// 128 that PKCE allows.
PkcePair PkcePair::generate()
{
    std::array<quint32, 16> words {};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray random(reinterpret_cast<const char*>(words.data()), int(words.size() * sizeof(quint32)));
    PkcePair pair;
    pair.verifier = QString::fromLatin1(base64Url(random));
    pair.challenge = challengeFor(pair.verifier);
    return pair;
}

// Hashes the verifier's text, not the random bytes behind it, because the text is what the service
// receives and hashes for comparison.
QString PkcePair::challengeFor(const QString& verifier)
{
    return QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
}

// _store is never null: it starts with a store of its own, and setSecretStore ignores a null one.
// The coroutines therefore use it without a check.
BackendAuth::BackendAuth(BackendClient* client)
    : _client(client)
    , _store(std::make_shared<MemorySecretStore>())
{
}

// A timer id of 0 means that no timer is set.
BackendAuth::~BackendAuth()
{
    if (_refreshTimer)
        AppClock::cancel(_refreshTimer);
    if (_attemptTimer)
        AppClock::cancel(_attemptTimer);
}

// Belongs before restoreSession, which reads from whichever store is set at that time.
void BackendAuth::setSecretStore(std::shared_ptr<SecretStore> store)
{
    if (store)
        _store = std::move(store);
}

void BackendAuth::setCallbackLink(const QString& scheme, const QString& host)
{
    // Lower-cased here and again on the link in _isCallbackLink, so the comparison ignores case.
    _callbackScheme = scheme.toLower();
    _callbackHost = host.toLower();
}

std::optional<AuthUser> BackendAuth::currentUser() const
{
    if (!_session)
        return std::nullopt;
    return _session->user;
}

QString BackendAuth::accessToken() const { return _session ? _session->accessToken : QString(); }

// Compares the expiry with the clock itself, so an attempt counts as over even if its timer has
// not fired yet.
bool BackendAuth::hasPendingSignIn() const
{
    return _pending && _pending->expiresAtMs > AppClock::nowMs();
}

// Takes the session as it is now, so callers change _session before calling. The local copy keeps
// the emitted state steady if a listener causes another _emit, which overwrites _latest.
void BackendAuth::_emit(AuthChangeEvent event, const QString& error)
{
    _latest = AuthState {event, _session, error};
    const AuthState state = _latest;
    emit authStateChanged(state);
}

QMetaObject::Connection BackendAuth::onAuthStateChange(QObject* context,
    std::function<void(const AuthState&)> listener)
{
    // Called once at once with the latest state, so a listener that registers late does not miss
    // it. The connection ends with the context object.
    listener(_latest);
    return connect(this, &BackendAuth::authStateChanged, context, std::move(listener));
}

// The failure is held back until restoreFinished has been emitted, because handleCallbackLink may
// be waiting for that signal and would otherwise never go on.
QCoro::Task<> BackendAuth::restoreSession()
{
    _restoring = true;
    std::exception_ptr failure;
    try {
        co_await _restore();
    } catch (...) {
        failure = std::current_exception();
    }
    _restoring = false;
    emit restoreFinished();
    if (failure)
        std::rethrow_exception(failure);
}

// Brings back the waiting sign-in, then the session, and announces initialSession last. A refresh
// made on the way emits its own event first, so listeners may see tokenRefreshed or signedOut
// before initialSession.
QCoro::Task<> BackendAuth::_restore()
{
    std::optional<QString> storedSession;
    std::optional<QString> storedPending;
    try {
        // A store that cannot be read costs only what was not read yet: if the second read fails,
        // the session from the first is still used.
        storedSession = co_await _store->read(QString::fromLatin1(sessionKey));
        storedPending = co_await _store->read(QString::fromLatin1(verifierKey));
    } catch (const std::exception& error) {
        qWarning().noquote() << "⚠️ [Auth] stored session unreadable:" << error.what();
    }
    if (storedPending) {
        // Anything but a verifier with a future integer expiry is discarded.
        const QByteArray bytes = storedPending->toUtf8();
        const nlohmann::json pending = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        std::optional<PendingSignIn> read;
        if (pending.is_object()) {
            const auto at = pending.find("expires_at_ms");
            const QString verifier = authJsonText(pending, "verifier");
            if (at != pending.end() && at->is_number_integer() && !verifier.isEmpty()
                && at->get<qint64>() > AppClock::nowMs())
                read = PendingSignIn {verifier, at->get<qint64>()};
        }
        // A sign-in started while the keyring was read is the newer one.
        if (read && !_pending) {
            _pending = read;
            _armAttemptExpiry();
        } else if (!read && !_pending) {
            co_await _forgetPending();
        }
    }
    if (storedSession) {
        // handleCallbackLink waits until restoring has ended, so this cannot overwrite a session
        // from a newer sign-in.
        _session = AuthSession::fromStored(*storedSession);
        if (!_session) {
            try {
                co_await _store->remove(QString::fromLatin1(sessionKey));
            } catch (const std::exception& error) {
                qWarning().noquote() << "⚠️ [Auth] unreadable session not removed:" << error.what();
            }
        }
    }
    // A token that has expired, or will within the margin, is refreshed before initialSession is
    // announced; otherwise a timer does it later.
    if (_session && _session->expiresAtMs - refreshMarginMs <= AppClock::nowMs())
        co_await refreshSession();
    else if (_session)
        _scheduleRefreshFor(*_session);
    _emit(AuthChangeEvent::initialSession);
}

QCoro::Task<QUrl> BackendAuth::startSignIn(QString provider, QUrl redirectTo)
{
    // Tells this attempt from later ones. If a second call starts while the first is writing, the
    // first resumes with 1 against 2 and gives way.
    const quint64 attempt = ++_attemptSerial;
    const PkcePair pkce = PkcePair::generate();
    _pending = PendingSignIn {pkce.verifier, AppClock::nowMs() + signInAttemptMs};
    // Stored before the address is handed out, so that a callback arriving after a restart still
    // finds its verifier.
    co_await _store->write(QString::fromLatin1(verifierKey), storedPendingText(pkce.verifier, _pending->expiresAtMs));
    if (attempt != _attemptSerial) {
        // A later sign-in began while this one was stored: only its verifier may
        // stay, in memory and in the keyring, whichever write ended last.
        if (_pending)
            co_await _store->write(QString::fromLatin1(verifierKey),
                storedPendingText(_pending->verifier, _pending->expiresAtMs));
        throw BackendException(BackendException::Kind::InvalidRequest, 0, QStringLiteral("superseded"),
            QStringLiteral("A newer sign-in was started"));
    }
    _armAttemptExpiry();
    // Only the challenge travels in the address; the verifier stays here until the code exchange.
    co_return _client->urlFor(QStringLiteral("/auth/v1/authorize"),
        {
            {QStringLiteral("provider"), provider},
            {QStringLiteral("redirect_to"), redirectTo.toString(QUrl::FullyEncoded)},
            {QStringLiteral("flow_type"), QStringLiteral("pkce")},
            {QStringLiteral("code_challenge"), pkce.challenge},
            {QStringLiteral("code_challenge_method"), QStringLiteral("s256")},
        });
}

// Replaces any earlier timer, so at most one runs, for the current attempt. An expiry already past
// gives a delay of 0.
void BackendAuth::_armAttemptExpiry()
{
    if (_attemptTimer)
        AppClock::cancel(_attemptTimer);
    _attemptTimer = 0;
    if (!_pending)
        return;
    const qint64 delay = std::max<qint64>(0, _pending->expiresAtMs - AppClock::nowMs());
    _attemptTimer = AppClock::singleShot(delay, this, [this] {
        // The timer has fired, so its id is dropped before _forgetPending would try to cancel it.
        _attemptTimer = 0;
        detached(_forgetPending(), QStringLiteral("sign-in attempt expiry"));
    });
}

QCoro::Task<> BackendAuth::_forgetPending()
{
    // Cleared before the first wait, so a second callback link arriving during the removal finds
    // no attempt to use.
    _pending.reset();
    if (_attemptTimer)
        AppClock::cancel(_attemptTimer);
    _attemptTimer = 0;
    try {
        co_await _store->remove(QString::fromLatin1(verifierKey));
    } catch (const std::exception& error) {
        // Not fatal: the stored entry carries its expiry, and _restore discards it once that has
        // passed.
        qWarning().noquote() << "⚠️ [Auth] sign-in verifier not removed:" << error.what();
    }
}

bool BackendAuth::_isCallbackLink(const QUrl& link) const
{
    return link.isValid() && link.scheme().toLower() == _callbackScheme && link.host().toLower() == _callbackHost;
}

// Returns true when the link answered the waiting sign-in, even if that sign-in failed, and false
// when the link was ignored. Failures from the service are reported through the error event and
// leave an existing session as it was.
QCoro::Task<bool> BackendAuth::handleCallbackLink(QUrl link)
{
    if (!_isCallbackLink(link)) {
        qInfo().noquote() << "[Auth] ignored a link that is not a sign-in callback:" << linkWithoutSecrets(link);
        co_return false;
    }
    // The attempt it answers may still be on its way out of the keyring.
    if (_restoring)
        co_await qCoro(this, &BackendAuth::restoreFinished);
    const QUrlQuery parameters = callbackParameters(link);
    const QString code = callbackValue(parameters, QStringLiteral("code"));
    const bool carriesError = parameters.hasQueryItem(QStringLiteral("error"))
        || parameters.hasQueryItem(QStringLiteral("error_code"))
        || parameters.hasQueryItem(QStringLiteral("error_description"));
    if (code.isEmpty() && !carriesError) {
        qInfo().noquote() << "[Auth] ignored a sign-in link without a code:" << linkWithoutSecrets(link);
        co_return false;
    }
    // A link that answers no sign-in started here must not change the session, whether it carries
    // a code or an error.
    if (!hasPendingSignIn()) {
        qInfo().noquote() << "[Auth] ignored a sign-in link: no sign-in is waiting for one:"
                          << linkWithoutSecrets(link);
        co_return false;
    }
    // Taken once: the verifier is gone before the exchange starts.
    const QString verifier = _pending->verifier;
    co_await _forgetPending();

    if (carriesError) {
        // The most readable text is preferred: the description, then the error code, then the bare
        // error name.
        QString message = callbackValue(parameters, QStringLiteral("error_description"));
        if (message.isEmpty())
            message = callbackValue(parameters, QStringLiteral("error_code"));
        if (message.isEmpty())
            message = callbackValue(parameters, QStringLiteral("error"));
        qWarning().noquote() << "⚠️ [Auth] sign-in refused:" << message;
        _emit(AuthChangeEvent::error, message);
        co_return true;
    }

    nlohmann::json body = nlohmann::json::object();
    body["auth_code"] = code.toStdString();
    body["code_verifier"] = verifier.toStdString();
    try {
        const nlohmann::json answer = co_await _tokenCall(QStringLiteral("pkce"), std::move(body));
        // The session is in place before signedIn is emitted, because _emit copies _session into
        // the state that listeners get.
        co_await _keepSession(AuthSession::fromTokenAnswer(answer, AppClock::nowMs()));
    } catch (const BackendException& error) {
        qWarning().noquote() << "⚠️ [Auth] code exchange failed:" << error.message();
        _emit(AuthChangeEvent::error, error.message());
        co_return true;
    }
    _emit(AuthChangeEvent::signedIn);
    co_return true;
}

// Shared by the code exchange and the refresh, which differ only in the grant type and the body.
QCoro::Task<nlohmann::json> BackendAuth::_tokenCall(QString grantType, nlohmann::json body)
{
    BackendClient::Request request;
    request.method = "POST";
    request.path = QStringLiteral("/auth/v1/token");
    request.query = {{QStringLiteral("grant_type"), grantType}};
    // Token calls carry the anonymous key: the session's token may be the expired one.
    request.headers = {
        qMakePair(QByteArray("Content-Type"), QByteArray("application/json")),
        qMakePair(QByteArray("Authorization"), "Bearer " + _client->anonKey().toUtf8()),
    };
    request.body = QByteArray::fromStdString(body.dump());
    const BackendClient::Reply reply = co_await _client->send(std::move(request));
    co_return parseAuthReply(reply);
}

// Memory and timer come first, so the session works even when the store refuses it. A failed write
// means only that the next start will not find this session.
QCoro::Task<> BackendAuth::_keepSession(AuthSession session)
{
    _session = std::move(session);
    _scheduleRefreshFor(*_session);
    try {
        co_await _store->write(QString::fromLatin1(sessionKey), _session->toStored());
    } catch (const std::exception& error) {
        qWarning().noquote() << "⚠️ [Auth] session kept for this run only:" << error.what();
    }
}

void BackendAuth::_scheduleRefreshFor(const AuthSession& session)
{
    // A minute ahead, or half the life of a token that lives less; never in a tight loop.
    const qint64 remaining = session.expiresAtMs - AppClock::nowMs();
    // With a margin of 60000 ms, a token with an hour left is due after 3540000 ms, and one with
    // 40000 ms left after 20000. For an expired token the margin is 0 and minRefreshIntervalMs
    // sets the delay.
    const qint64 margin = std::min(refreshMarginMs, std::max<qint64>(0, remaining / 2));
    _scheduleRefresh(std::max(minRefreshIntervalMs, remaining - margin));
}

// Replaces any refresh already planned, so at most one timer is running.
void BackendAuth::_scheduleRefresh(qint64 delayMs)
{
    if (_refreshTimer)
        AppClock::cancel(_refreshTimer);
    _refreshTimer = AppClock::singleShot(std::max<qint64>(0, delayMs), this, [this] {
        // Dropped before the refresh starts, since the refresh may set a new timer and store its
        // id here.
        _refreshTimer = 0;
        detached(refreshSession(), QStringLiteral("session refresh"));
    });
}

// Swaps the refresh token for a new session. A success keeps it, a refusal signs the user out, and
// other failures keep the session and plan a retry. A call made while another is running returns
// at once, without waiting for its result.
QCoro::Task<> BackendAuth::refreshSession()
{
    if (!_session || _refreshing)
        co_return;
    _refreshing = true;
    // Kept to recognise the session after the wait; a different token then means that this answer
    // belongs to a session already replaced.
    const QString refreshToken = _session->refreshToken;
    nlohmann::json body = nlohmann::json::object();
    body["refresh_token"] = refreshToken.toStdString();
    std::optional<AuthSession> refreshed;
    bool refused = false;
    // Negative means that the service asked for no wait, so the retry delay below wins the
    // comparison.
    qint64 askedWaitMs = -1;
    try {
        const nlohmann::json answer = co_await _tokenCall(QStringLiteral("refresh_token"), std::move(body));
        refreshed = AuthSession::fromTokenAnswer(answer, AppClock::nowMs());
    } catch (const BackendException& error) {
        refused = isRefusedRefresh(error);
        askedWaitMs = error.retryAfterMs();
        qWarning().noquote() << "⚠️ [Auth] session refresh failed:" << error.message();
    }
    // Reset before the early return below, or no later refresh could run.
    _refreshing = false;
    // A sign-out or another sign-in while the call ran wins.
    if (!_session || _session->refreshToken != refreshToken)
        co_return;
    if (refreshed) {
        _retryMs = 0;
        co_await _keepSession(std::move(*refreshed));
        _emit(AuthChangeEvent::tokenRefreshed);
    } else if (refused) {
        _retryMs = 0;
        _session.reset();
        co_await _forgetSecrets();
        _emit(AuthChangeEvent::signedOut);
    } else {
        // The first failure waits refreshRetryMs, and each further one doubles that up to
        // maxRefreshRetryMs. A longer wait asked for by the service wins, even above that limit.
        _retryMs = _retryMs == 0 ? refreshRetryMs : std::min(_retryMs * 2, maxRefreshRetryMs);
        _scheduleRefresh(std::max(_retryMs, askedWaitMs));
    }
}

// Leaves _session alone: callers reset it first, so nothing can use it while the store is being
// cleared. The timer is cancelled before the first wait, so no planned refresh starts in between.
QCoro::Task<> BackendAuth::_forgetSecrets()
{
    if (_refreshTimer)
        AppClock::cancel(_refreshTimer);
    _refreshTimer = 0;
    _retryMs = 0;
    co_await _removeSession();
    co_await _forgetPending();
}

QCoro::Task<> BackendAuth::_removeSession()
{
    // Carries the outcome out of the handler, because C++ does not allow co_await inside a catch
    // block.
    bool removed = false;
    try {
        co_await _store->remove(QString::fromLatin1(sessionKey));
        removed = true;
    } catch (const std::exception& error) {
        qWarning().noquote() << "⚠️ [Auth] stored session not removed:" << error.what();
    }
    if (removed)
        co_return;
    // Overwritten with nothing instead, so the next start does not sign the user back in.
    try {
        co_await _store->write(QString::fromLatin1(sessionKey), QString());
    } catch (const std::exception& error) {
        qWarning().noquote() << "⚠️ [Auth] stored session not cleared:" << error.what();
    }
}

// Signs out locally first and tells the service afterwards, so the user is signed out here even
// when the network fails. Such a failure is still thrown to the caller.
QCoro::Task<> BackendAuth::signOut()
{
    // Read before the reset, which would leave nothing to revoke.
    const QString revokedToken = accessToken();
    _session.reset();
    co_await _forgetSecrets();
    _emit(AuthChangeEvent::signedOut);
    if (revokedToken.isEmpty())
        co_return;

    BackendClient::Request request;
    request.method = "POST";
    request.path = QStringLiteral("/auth/v1/logout");
    request.query = {{QStringLiteral("scope"), QStringLiteral("local")}};
    // Set by hand, since the session that held this token is already gone.
    request.headers = {qMakePair(QByteArray("Authorization"), "Bearer " + revokedToken.toUtf8())};
    try {
        co_await _client->send(std::move(request));
    } catch (const BackendException& error) {
        if (!isRevokedAnswer(error))
            throw;
    }
}

// Sends the new data and takes over the user that the service returns. Throws when nobody is
// signed in.
QCoro::Task<AuthUser> BackendAuth::updateUser(nlohmann::json data)
{
    if (!_session)
        throw BackendException(BackendException::Kind::InvalidRequest, 0, QStringLiteral("not_signed_in"),
            QStringLiteral("Nobody is signed in"));
    nlohmann::json body = nlohmann::json::object();
    body["data"] = std::move(data);
    BackendClient::Request request;
    request.method = "PUT";
    request.path = QStringLiteral("/auth/v1/user");
    request.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
    request.body = QByteArray::fromStdString(body.dump());
    const BackendClient::Reply reply = co_await _client->send(std::move(request));
    AuthUser user = AuthUser::fromJson(parseAuthReply(reply));
    // Checked again after the wait: after a sign-out or a change of account, the answer is
    // returned but not kept.
    if (_session && _session->user.id == user.id) {
        // Copied from the session as it is now, so tokens refreshed during the call are not
        // replaced by older ones.
        AuthSession updated = *_session;
        updated.user = user;
        co_await _keepSession(std::move(updated));
        _emit(AuthChangeEvent::userUpdated);
    }
    co_return user;
}

// Returns the service's current view of the user without changing _session or emitting an event.
QCoro::Task<AuthUser> BackendAuth::fetchUser()
{
    if (!_session)
        throw BackendException(BackendException::Kind::InvalidRequest, 0, QStringLiteral("not_signed_in"),
            QStringLiteral("Nobody is signed in"));
    BackendClient::Request request;
    request.method = "GET";
    request.path = QStringLiteral("/auth/v1/user");
    const BackendClient::Reply reply = co_await _client->send(std::move(request));
    co_return AuthUser::fromJson(parseAuthReply(reply));
}
