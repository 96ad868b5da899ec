/*
 * Drives the auth client through sign-in, callback links, token refresh, sign-out and restore
 * against a local HTTP server, a secret store and a fake clock. The fixture wires these together,
 * and most tests begin with a complete sign-in and then count requests and events from zero. Time
 * moves when a test advances the clock, while network and store work finishes when the event loop
 * runs, so a typical step is to advance and then wait for a visible effect. Keyring doubles that
 * refuse or delay calls cover failing storage and operations that overlap.
 */
#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "platform/keyring/keyring_secret_store.h"

#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/http_server.h"

#include "auth_test_support.h"

#include <QTest>
#include <QUrlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Collects the console lines written while it lives.
class ConsoleCapture {
public:
    // The lines live in a static list because a message handler is a plain function pointer and
    // its lambda can capture nothing. Captures therefore share one list, and a new one empties it,
    // so two should not be alive together.
    ConsoleCapture()
    {
        _lines().clear();
        _previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            _lines() << line;
        });
    }
    // Restoring the earlier handler matters because handlers are process-wide, and later tests
    // would otherwise keep writing into this list.
    ~ConsoleCapture() { qInstallMessageHandler(_previous); }
    QString text() const { return _lines().join('\n'); }

private:
    static QStringList& _lines()
    {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler _previous;
};

} // namespace

class BackendAuthTest : public testing::Test {
protected:
    // Subscribing delivers the current state at once, so the log is emptied afterwards and a test
    // sees just the events it causes itself. The secret store is set before anything is signed in,
    // so every secret the fixture's client saves can be inspected.
    BackendAuthTest()
        : clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()))
        , client(server.url(), QStringLiteral("anon-key"))
        , store(std::make_shared<MemorySecretStore>())
    {
        playAuthEndpoints(server);
        auth().setSecretStore(store);
        auth().onAuthStateChange(&context, [this](const AuthState& state) { log(state); });
        log.events.clear();
    }

    BackendAuth& auth() { return client.auth(); }

    QUrl startSignIn()
    {
        return awaitTask(auth().startSignIn(QStringLiteral("google"), QUrl("https://velunor.example/signed-in")));
    }

    // The result tells whether the link was accepted as belonging to a waiting sign-in, not
    // whether the sign-in succeeded. An error link or a refused code also gives true.
    bool handle(const QString& link) { return awaitTask(auth().handleCallbackLink(QUrl(link))); }

    // Leaves the client holding "access-1" and "refresh-1", with no recorded requests or events. A
    // failed assertion here returns from this helper alone, and the calling test goes on.
    void signIn()
    {
        startSignIn();
        ASSERT_TRUE(handle(QStringLiteral("velunor://auth-callback?code=good-code")));
        ASSERT_TRUE(auth().currentSession());
        server.clearRequests();
        log.events.clear();
    }

    // Members are built in this order and destroyed in reverse. The clock comes first so that the
    // client works in fake time from the start, and the server precedes the client because the
    // client needs its address.
    FakeClock clock;
    HttpServer server;
    BackendClient client;
    std::shared_ptr<MemorySecretStore> store;
    QObject context;
    AuthEventLog log;
};


TEST_F(BackendAuthTest, AuthorizeAddressCarriesTheChallengeOfTheStoredVerifier)
{
    const QUrl address = startSignIn();
    EXPECT_EQ(address.path(), "/auth/v1/authorize");
    const QUrlQuery query(address);
    EXPECT_EQ(query.queryItemValue("provider"), "google");
    // The return address is itself percent-encoded inside the query, so it has to be fully decoded
    // before it can be compared.
    EXPECT_EQ(query.queryItemValue("redirect_to", QUrl::FullyDecoded), "https://velunor.example/signed-in");
    EXPECT_EQ(query.queryItemValue("flow_type"), "pkce");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "s256");

    const auto stored = store->peek(BackendAuth::verifierKey);
    ASSERT_TRUE(stored);
    const json pending = json::parse(stored->toStdString());
    const QString verifier = QString::fromStdString(pending["verifier"].get<std::string>());
    // PKCE allows a verifier of 43 to 128 characters, and a server may reject one outside that
    // range.
    EXPECT_GE(verifier.size(), 43);
    EXPECT_LE(verifier.size(), 128);
    EXPECT_EQ(query.queryItemValue("code_challenge"), PkcePair::challengeFor(verifier));
    // The expiry is stored as a point in time, not as a duration, so it still holds after a
    // restart. Exact equality works because the fake clock has not moved since the attempt began.
    EXPECT_EQ(pending["expires_at_ms"].get<qint64>(), clock.nowMs() + BackendAuth::signInAttemptMs);
    EXPECT_TRUE(auth().hasPendingSignIn());
    EXPECT_FALSE(auth().currentSession());
}

TEST(PkcePairTest, ChallengeIsTheUnpaddedBase64UrlOfTheSha256)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(PkcePair::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
        "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const PkcePair a = PkcePair::generate();
    const PkcePair b = PkcePair::generate();
    EXPECT_NE(a.verifier, b.verifier);
    // These three characters belong to ordinary Base64 and would need escaping in a URL. The
    // URL-safe form avoids them.
    EXPECT_FALSE(a.verifier.contains('=') || a.verifier.contains('+') || a.verifier.contains('/'));
}

TEST_F(BackendAuthTest, CallbackIsExchangedOnceWithTheVerifier)
{
    const QUrl address = startSignIn();
    // The verifier is read before the callback is handled, because a successful exchange removes
    // it from the store.
    const QString verifier = QString::fromStdString(
        json::parse(store->peek(BackendAuth::verifierKey)->toStdString())["verifier"].get<std::string>());

    EXPECT_TRUE(handle(QStringLiteral("velunor://auth-callback?code=good-code")));
    const auto exchanges = requestsTo(server, "/auth/v1/token");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(exchanges[0].queryValue("grant_type"), "pkce");
    EXPECT_EQ(exchanges[0].header("apikey"), "anon-key");
    const json body = json::parse(exchanges[0].body.toStdString());
    // Comparing the whole object also fails on an extra field, not just on a wrong value.
    EXPECT_EQ(body, (json {{"auth_code", "good-code"}, {"code_verifier", verifier.toStdString()}}));
    EXPECT_EQ(PkcePair::challengeFor(verifier), QUrlQuery(address).queryItemValue("code_challenge"));

    ASSERT_TRUE(auth().currentSession());
    EXPECT_EQ(auth().currentSession()->accessToken, "access-1");
    EXPECT_EQ(auth().currentUser()->id, "user-1");
    EXPECT_THAT(log.events, testing::ElementsAre(AuthChangeEvent::signedIn));
    // The session sits in the keyring; the verifier is gone.
    const auto stored = AuthSession::fromStored(store->peek(BackendAuth::sessionKey).value_or(QString()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->refreshToken, "refresh-1");
    EXPECT_FALSE(store->peek(BackendAuth::verifierKey));
    // Later requests carry the session's token.
    EXPECT_THAT(client.authHeaders(), testing::Contains(testing::Pair(QByteArray("Authorization"),
                                          QByteArray("Bearer access-1"))));

    // The same link again: ignored, nothing sent.
    EXPECT_FALSE(handle(QStringLiteral("velunor://auth-callback?code=good-code")));
    // The verifier was used up by the first exchange, so the repeated link finds no waiting
    // attempt. The count stays at one and the session is left alone.
    EXPECT_EQ(requestsTo(server, "/auth/v1/token").size(), 1);
    EXPECT_THAT(log.events, testing::ElementsAre(AuthChangeEvent::signedIn));
}

TEST_F(BackendAuthTest, LinksOutsideAWaitingSignInAreIgnoredAndLoggedWithoutTheirQuery)
{
    struct Case {
        const char* name;
        bool startFirst;
        QString link;
    };
    // The two cases without a started sign-in have to come first. Ignored links do not end an
    // attempt, so once a later case starts one it would still be waiting in the cases after it.
    const std::vector<Case> cases = {
        {"no sign-in started", false, "velunor://auth-callback?code=secret-code"},
        {"code in the fragment, no sign-in started", false, "velunor://auth-callback#code=secret-code"},
        {"another scheme", true, "evil://auth-callback?code=secret-code"},
        {"another host", true, "velunor://elsewhere?code=secret-code"},
        {"no code", true, "velunor://auth-callback?state=secret-code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.startFirst)
            startSignIn();
        // The capture begins after the sign-in has started, so the text checked below comes from
        // handling the link.
        ConsoleCapture console;
        EXPECT_FALSE(handle(c.link));
        EXPECT_TRUE(console.text().contains("ignored")) << console.text().toStdString();
        // The log line must tell that a link was ignored without repeating its code, which is a
        // credential. Each link carries the same marker text, even where it stands under another
        // name or in the fragment.
        EXPECT_FALSE(console.text().contains("secret-code")) << console.text().toStdString();
        EXPECT_EQ(requestsTo(server, "/auth/v1/token").size(), 0);
        EXPECT_FALSE(auth().currentSession());
    }
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(BackendAuthTest, AnAttemptExpiresWithItsVerifier)
{
    startSignIn();
    // One millisecond before the limit the attempt still counts, and at the limit it does not. The
    // removal from the store is waited for because it happens in a task of its own.
    clock.advanceMs(BackendAuth::signInAttemptMs - 1);
    EXPECT_TRUE(auth().hasPendingSignIn());
    clock.advanceMs(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->peek(BackendAuth::verifierKey); }));
    EXPECT_FALSE(auth().hasPendingSignIn());

    EXPECT_FALSE(handle(QStringLiteral("velunor://auth-callback?code=good-code")));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(auth().currentSession());
}

TEST_F(BackendAuthTest, AnErrorLinkEndsTheAttemptAndReportsTheError)
{
    startSignIn();
    // The error arrives in the fragment here, not in the query, and both forms must be understood.
    // The plus sign stands for a space, hence the text "User cancelled".
    EXPECT_TRUE(handle(QStringLiteral("velunor://auth-callback#error=access_denied&error_description=User+cancelled")));
    EXPECT_THAT(log.events, testing::ElementsAre(AuthChangeEvent::error));
    EXPECT_EQ(log.errors.value(0), "User cancelled");
    EXPECT_FALSE(auth().hasPendingSignIn());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(BackendAuthTest, ARefusedCodeIsReportedAndNotRetried)
{
    startSignIn();
    EXPECT_TRUE(handle(QStringLiteral("velunor://auth-callback?code=stale-code")));
    EXPECT_THAT(log.events, testing::ElementsAre(AuthChangeEvent::error));
    // The text comes from the error_description of the server's 400 answer, not from its error
    // code.
    EXPECT_EQ(log.errors.value(0), "bad code");
    EXPECT_FALSE(auth().currentSession());
    // The refused exchange has already ended the attempt, so even a valid code finds nothing to
    // match. The user has to start a new sign-in.
    EXPECT_FALSE(handle(QStringLiteral("velunor://auth-callback?code=good-code")));
}

TEST_F(BackendAuthTest, RefreshesAMinuteBeforeExpiry)
{
    signIn();
    // Stops one millisecond before the refresh is due. The lifetime is 3600 seconds, so the due
    // time is 3,600,000 ms less the margin, counted from the sign-in.
    clock.advanceMs(3600 * 1000 - BackendAuth::refreshMarginMs - 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), 0);

    clock.advanceMs(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.events.contains(AuthChangeEvent::tokenRefreshed); }));
    const auto refreshes = requestsTo(server, "/auth/v1/token");
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].queryValue("grant_type"), "refresh_token");
    EXPECT_EQ(json::parse(refreshes[0].body.toStdString()), (json {{"refresh_token", "refresh-1"}}));
    EXPECT_EQ(auth().currentSession()->accessToken, "access-2");
    // The refresh token changes as well, and the new one must reach the store. Keeping the old one
    // would make a later restore present a token that has already been used.
    EXPECT_EQ(AuthSession::fromStored(*store->peek(BackendAuth::sessionKey))->refreshToken, "refresh-2");
    // The next refresh is planned from the new expiry.
    clock.advanceMs(3600 * 1000 - BackendAuth::refreshMarginMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().currentSession()->accessToken == "access-3"; }));
}

TEST_F(BackendAuthTest, ARefusedRefreshSignsOutAnUnreachableOneRetries)
{
    signIn();
    // Registering the same method, path and query again replaces the earlier answer, so the
    // refresh now fails while the code exchange is untouched.
    server.on("POST", "/auth/v1/token", HttpServerResponse::json(R"({"error":"server_error"})", 503),
        {{"grant_type", "refresh_token"}});
    {
        ConsoleCapture console;
        clock.advanceMs(3600 * 1000 - BackendAuth::refreshMarginMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return console.text().contains("refresh failed"); }));
    }
    // A 503 says nothing about whether the refresh token is valid, so the session stays and no
    // event is sent.
    EXPECT_TRUE(auth().currentSession());
    EXPECT_TRUE(log.events.isEmpty());

    // With status 400 and invalid_grant the server has rejected the token itself. Trying again
    // could not help, so this answer ends the session, both in memory and in the store.
    server.on("POST", "/auth/v1/token", HttpServerResponse::json(R"({"error":"invalid_grant"})", 400),
        {{"grant_type", "refresh_token"}});
    clock.advanceMs(BackendAuth::refreshRetryMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.events.contains(AuthChangeEvent::signedOut); }));
    EXPECT_FALSE(auth().currentSession());
    EXPECT_FALSE(store->peek(BackendAuth::sessionKey));
}

TEST_F(BackendAuthTest, SignOutWithAFailedRevocationStillSignsOutLocally)
{
    signIn();
    server.on("POST", "/auth/v1/logout", HttpServerResponse::json(R"({"message":"boom"})", 500));
    try {
        awaitTask(auth().signOut());
        // Reached when signOut returns without throwing. The caller has to learn that the server
        // may still accept the token, although the local session is gone.
        ADD_FAILURE() << "the revocation failure must reach the caller";
    } catch (const BackendException& error) {
        EXPECT_EQ(error.httpStatus(), 500);
    }
    EXPECT_FALSE(auth().currentSession());
    EXPECT_FALSE(store->peek(BackendAuth::sessionKey));
    EXPECT_THAT(log.events, testing::ElementsAre(AuthChangeEvent::signedOut));
    const auto logout = requestsTo(server, "/auth/v1/logout");
    ASSERT_EQ(logout.size(), 1);
    EXPECT_EQ(logout[0].queryValue("scope"), "local");
    // The revocation must carry the token of the session being ended, so that token has to be kept
    // until the request is built.
    EXPECT_EQ(logout[0].header("authorization"), "Bearer access-1");
}

TEST_F(BackendAuthTest, SignOutIgnoresAnAlreadyInvalidSession)
{
    // These answers mean that there is nothing left to revoke, so the sign-out counts as
    // successful, unlike the 500 in the test above.
    for (const int status : {401, 403, 404}) {
        SCOPED_TRACE(status);
        signIn();
        // A second attempt is started while signed in, so the store holds both a session and a
        // verifier. Signing out has to clear both, which the empty store at the end of the round
        // confirms.
        startSignIn();
        server.on("POST", "/auth/v1/logout", HttpServerResponse::json("{}", status));
        EXPECT_NO_THROW(awaitTask(auth().signOut()));
        EXPECT_FALSE(auth().currentSession());
        EXPECT_FALSE(auth().hasPendingSignIn());
        EXPECT_TRUE(store->entries().isEmpty());
    }
}

TEST_F(BackendAuthTest, UpdateUserKeepsTheNewMetadata)
{
    signIn();
    // The route sends the submitted data back as the user's metadata, so the values checked below
    // have made the full trip through the server.
    server.on("PUT", "/auth/v1/user", [](const HttpServerRequest& request) {
        const json body = json::parse(request.body.toStdString());
        json user = {{"id", "user-1"}, {"email", "amina@example.org"}, {"user_metadata", body["data"]}};
        return HttpServerResponse::json(QByteArray::fromStdString(user.dump()));
    });
    const AuthUser user = awaitTask(auth().updateUser({{"full_name", "Amina R."}}));
    EXPECT_EQ(user.userMetadata["full_name"], "Amina R.");
    const auto update = requestsTo(server, "/auth/v1/user");
    ASSERT_EQ(update.size(), 1);
    EXPECT_EQ(json::parse(update[0].body.toStdString()), (json {{"data", {{"full_name", "Amina R."}}}}));
    EXPECT_EQ(update[0].header("authorization"), "Bearer access-1");
    // The new metadata must reach three places: the returned user, the session in memory and the
    // stored session. If the last were missed, the old name would come back after a restart.
    EXPECT_EQ(auth().currentUser()->userMetadata["full_name"], "Amina R.");
    EXPECT_EQ(AuthSession::fromStored(*store->peek(BackendAuth::sessionKey))->user.userMetadata["full_name"],
        "Amina R.");
    EXPECT_THAT(log.events, testing::ElementsAre(AuthChangeEvent::userUpdated));
}

TEST_F(BackendAuthTest, RestoresAStoredSessionAndRefreshesOneAboutToExpire)
{
    AuthSession session = AuthSession::fromTokenAnswer(
        json::parse(authTokenAnswer("access-4", "refresh-4").toStdString()), clock.nowMs());
    // The session is written straight into the store, so the new client below meets it as it would
    // after a restart.
    awaitTask(store->write(BackendAuth::sessionKey, session.toStored()));

    BackendClient fresh(server.url(), QStringLiteral("anon-key"));
    fresh.auth().setSecretStore(store);
    awaitTask(fresh.auth().restoreSession());
    EXPECT_EQ(fresh.auth().currentSession()->accessToken, "access-4");
    EXPECT_EQ(fresh.auth().latestState().event, AuthChangeEvent::initialSession);
    // A full hour is left on this token, so restoring it needs no request.
    EXPECT_EQ(server.requestCount(), 0);

    // Ten seconds of life fall within the refresh margin, so the restore refreshes before it
    // finishes. "refresh-4" is answered with "access-5", which is already in place when the
    // awaited call returns.
    session.expiresAtMs = clock.nowMs() + 10'000;
    awaitTask(store->write(BackendAuth::sessionKey, session.toStored()));
    BackendClient expiring(server.url(), QStringLiteral("anon-key"));
    expiring.auth().setSecretStore(store);
    awaitTask(expiring.auth().restoreSession());
    EXPECT_EQ(expiring.auth().currentSession()->accessToken, "access-5");
    EXPECT_EQ(requestsTo(server, "/auth/v1/token").size(), 1);
}

TEST_F(BackendAuthTest, ANewSubscriberHearsTheLatestStateFirst)
{
    signIn();
    AuthEventLog late;
    QObject lateContext;
    auth().onAuthStateChange(&lateContext, [&late](const AuthState& state) { late(state); });
    // A late subscriber gets one event with the latest state, not the history that led to it.
    EXPECT_THAT(late.events, testing::ElementsAre(AuthChangeEvent::signedIn));
}

namespace {

// A keyring that refuses every call, as when no Secret Service runs.
class RefusingKeyring final : public SecretStore {
public:
    // These methods contain no co_await or co_return, so they are plain functions and throw at the
    // call itself, before a task exists. The wrapper must therefore make the call inside its error
    // handling, not just the await.
    QCoro::Task<std::optional<QString>> read(QString) override { throw SecretStoreError("no service"); }
    QCoro::Task<> write(QString, QString) override { throw SecretStoreError("no service"); }
    QCoro::Task<> remove(QString) override { throw SecretStoreError("no service"); }
};

} // namespace

TEST(KeyringSecretStoreTest, WithoutAKeyringServiceSecretsStayInMemoryAndTheConsoleSaysSo)
{
    ConsoleCapture console;
    KeyringSecretStore store(std::make_unique<RefusingKeyring>());
    // The write succeeds for the caller although the keyring refused it: the value goes to memory
    // instead, and the reads and the removal below work on that copy.
    awaitTask(store.write("auth_session", "token"));
    EXPECT_TRUE(store.isInMemory());
    EXPECT_TRUE(console.text().contains("kept in memory for this run only"));
    EXPECT_EQ(awaitTask(store.read("auth_session")), "token");
    awaitTask(store.remove("auth_session"));
    EXPECT_EQ(awaitTask(store.read("auth_session")), std::nullopt);
}

TEST(KeyringSecretStoreTest, AWorkingKeyringReceivesEveryOperation)
{
    auto keyring = std::make_unique<MemorySecretStore>();
    // Ownership moves into the store on the next line, so this plain pointer is kept for looking
    // at the recorded operations. It is valid for as long as the store lives.
    MemorySecretStore* inner = keyring.get();
    KeyringSecretStore store(std::move(keyring));
    awaitTask(store.write("auth_session", "token"));
    EXPECT_EQ(awaitTask(store.read("auth_session")), "token");
    awaitTask(store.remove("auth_session"));
    EXPECT_FALSE(store.isInMemory());
    using Op = MemorySecretStore::Operation;
    // The list is compared exactly and in order, so an extra probe or a repeated call would fail
    // as well. Reads and removals are recorded with an empty value.
    EXPECT_THAT(inner->operations(), testing::ElementsAre(Op {"write", "auth_session", "token"},
                                         Op {"read", "auth_session", ""}, Op {"remove", "auth_session", ""}));
}

namespace {

// A keyring that holds its values in memory, answers each read or write after
// the clock time set for it, and may refuse removals.
class SlowKeyring final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (readDelayMs > 0)
            co_await AppClock::delay(readDelayMs);
        // The value is looked up after the delay, so a slow read returns what is stored when it
        // ends, not what was there when it began.
        co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        // Each write takes its delay from the front of the list before it suspends, so delays are
        // given out in the order of the calls. Once the list is empty, writes finish without
        // waiting.
        const qint64 delay = writeDelaysMs.isEmpty() ? 0 : writeDelaysMs.takeFirst();
        if (delay > 0)
            co_await AppClock::delay(delay);
        // The value is inserted after the delay, so of two overlapping writes the one that ends
        // last wins, even if it was started first.
        values.insert(key, value);
        writes << key + '=' + value;
    }
    QCoro::Task<> remove(QString key) override
    {
        // The co_return below makes this a coroutine, so the error is raised when the task is
        // awaited, not at the call.
        if (refuseRemove)
            throw SecretStoreError("removal refused");
        values.remove(key);
        co_return;
    }

    QMap<QString, QString> values;
    QStringList writes;
    qint64 readDelayMs = 0;
    QList<qint64> writeDelaysMs;
    bool refuseRemove = false;
};

} // namespace

TEST_F(BackendAuthTest, TransientRefreshFailuresKeepTheSessionAndBackOff)
{
    struct Case {
        const char* name;
        int status; // 0: the backend cannot be reached
        QByteArray retryAfter;
        qint64 firstRetryMs;
    };
    // The last column is the wait before the first retry. A Retry-After of 120 seconds lengthens
    // it to 120,000 ms, while one of 5 seconds leaves it at the normal interval: the server can
    // ask for more patience but not for less.
    const Case cases[] = {
        {"request time-out", 408, {}, BackendAuth::refreshRetryMs},
        {"rate limited", 429, {}, BackendAuth::refreshRetryMs},
        {"rate limited with Retry-After", 429, "120", 120'000},
        {"server fault", 500, {}, BackendAuth::refreshRetryMs},
        {"unavailable", 503, "5", BackendAuth::refreshRetryMs},
        {"redirect", 307, {}, BackendAuth::refreshRetryMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the failing refresh route of the previous case, so each case starts with working
        // endpoints and its own sign-in.
        server.clearRoutes();
        playAuthEndpoints(server);
        signIn();
        const QString stored = *store->peek(BackendAuth::sessionKey);
        HttpServerResponse failing = HttpServerResponse::json(R"({"error":"try later"})", c.status);
        if (!c.retryAfter.isEmpty())
            failing.withHeader("Retry-After", c.retryAfter);
        if (c.status == 307)
            failing.withHeader("Location", "http://127.0.0.1:1/elsewhere");
        server.on("POST", "/auth/v1/token", failing, {{"grant_type", "refresh_token"}});

        ConsoleCapture console;
        // Each failure is complete once the client has said so.
        const auto failures = [&] { return console.text().count("refresh failed"); };
        clock.advanceMs(3600 * 1000 - BackendAuth::refreshMarginMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return failures() == 1; }));
        EXPECT_TRUE(auth().currentSession());
        // The stored text must be identical to what it was before the failure, so a failed refresh
        // leaves the saved session as it is.
        EXPECT_EQ(store->peek(BackendAuth::sessionKey), stored);
        EXPECT_FALSE(log.events.contains(AuthChangeEvent::signedOut));

        // Not before the wait; then again, each time waiting longer.
        clock.advanceMs(c.firstRetryMs - 1);
        QCoreApplication::processEvents();
        // One request has been made so far, the one that failed. The events were processed first,
        // so a retry sent a millisecond early would have been counted.
        EXPECT_EQ(requestsTo(server, "/auth/v1/token").size(), 1);
        clock.advanceMs(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return failures() == 2; }));
        EXPECT_EQ(requestsTo(server, "/auth/v1/token").size(), 2);
        // The second wait is twice the normal interval, unless the server's Retry-After asks for
        // longer. The larger of the two applies, so backing off cannot undercut the server's
        // request.
        clock.advanceMs(std::max(c.firstRetryMs, 2 * BackendAuth::refreshRetryMs) - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(requestsTo(server, "/auth/v1/token").size(), 2);
        clock.advanceMs(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return failures() == 3; }));
        EXPECT_EQ(requestsTo(server, "/auth/v1/token").size(), 3);
        EXPECT_TRUE(auth().currentSession());
        // Signing out ends the session with its pending retry, so the next case starts with a
        // fresh sign-in.
        awaitTask(auth().signOut());
    }
}

TEST_F(BackendAuthTest, ShortAndHugeLifetimesNeitherLoopNorOverflow)
{
    server.clearRoutes();
    playAuthEndpoints(server, 30);
    server.on("POST", "/auth/v1/logout", HttpServerResponse::text("", 204));
    signIn();
    // A 30-second token is refreshed at half its life, not at once and again and again.
    EXPECT_FALSE(QTest::qWaitFor([&] { return requestsTo(server, "/auth/v1/token").size() > 0; }, 300));
    // Half of 30 seconds is 15,000 ms. Taking off the usual margin would put the refresh before
    // the token was even issued, hence the different rule for short lives.
    clock.advanceMs(15'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo(server, "/auth/v1/token").size() == 1; }));
    EXPECT_FALSE(QTest::qWaitFor([&] { return requestsTo(server, "/auth/v1/token").size() > 1; }, 300));

    // A token that is already expired on arrival waits the shortest interval.
    server.clearRoutes();
    // The token held now still has its 30-second life, so its refresh comes 15 seconds on as
    // before. That refresh brings back a token with a lifetime of 0, which is the case under test.
    playAuthEndpoints(server, 0);
    clock.advanceMs(15'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo(server, "/auth/v1/token").size() == 2; }));
    EXPECT_FALSE(QTest::qWaitFor([&] { return requestsTo(server, "/auth/v1/token").size() > 2; }, 300));
    clock.advanceMs(BackendAuth::minRefreshIntervalMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo(server, "/auth/v1/token").size() == 3; }));

    const qint64 now = clock.nowMs();
    // As seconds, 1e300 and 1e19 do not fit a 64-bit integer at all. 9.3e15 fits, but becomes
    // 9.3e18 in milliseconds, past the maximum of about 9.22e18. The value -5 would put the expiry
    // in the past. All four must end between now and the longest permitted lifetime, so the limit
    // has to be applied before the conversion.
    for (const double expiresIn : {1e300, 1e19, 9.3e15, -5.0}) {
        SCOPED_TRACE(expiresIn);
        json answer = json::parse(authTokenAnswer("a", "r").toStdString());
        answer["expires_in"] = expiresIn;
        const AuthSession session = AuthSession::fromTokenAnswer(answer, now);
        EXPECT_GE(session.expiresAtMs, now);
        EXPECT_LE(session.expiresAtMs, now + BackendAuth::maxSessionLifetimeMs);
    }
}

TEST_F(BackendAuthTest, ASignOutTheKeyringCouldNotRemoveStaysSignedOut)
{
    auto keyring = std::make_shared<SlowKeyring>();
    auth().setSecretStore(keyring);
    signIn();
    ASSERT_TRUE(AuthSession::fromStored(keyring->values.value(BackendAuth::sessionKey)));
    // Removal is refused from here on, after the sign-in, which needed it to drop its verifier.
    // Writes still work.
    keyring->refuseRemove = true;
    server.on("POST", "/auth/v1/logout", HttpServerResponse::text("", 204));
    awaitTask(auth().signOut());

    // A second client on the same keyring plays the next run of the program. The entry could not
    // be deleted, so whatever is under its key by now must no longer restore a session.
    BackendClient next(server.url(), QStringLiteral("anon-key"));
    next.auth().setSecretStore(keyring);
    awaitTask(next.auth().restoreSession());
    EXPECT_FALSE(next.auth().currentSession());
}

TEST_F(BackendAuthTest, ALinkThatArrivesDuringTheRestoreWaitsForTheStoredAttempt)
{
    startSignIn();
    const QString pending = *store->peek(BackendAuth::verifierKey);
    const QString verifier
        = QString::fromStdString(json::parse(pending.toStdString())["verifier"].get<std::string>());

    auto keyring = std::make_shared<SlowKeyring>();
    // The attempt is copied into a second keyring, so the new client can know of it by reading and
    // in no other way.
    keyring->values.insert(BackendAuth::verifierKey, pending);
    keyring->readDelayMs = 500;
    BackendClient next(server.url(), QStringLiteral("anon-key"));
    next.auth().setSecretStore(keyring);
    // Neither task is awaited yet. The link is handed over while the restore is still held up in
    // its first read, when the client does not yet know that a sign-in is waiting. Ignoring the
    // link at that moment would lose the sign-in.
    auto restoring = next.auth().restoreSession();
    auto handling = next.auth().handleCallbackLink(QUrl("velunor://auth-callback?code=good-code"));
    // The session and the attempt are read one after the other.
    for (int read = 0; read < 2; ++read) {
        // Events are processed first so that the next read can reach its delay before the clock
        // moves. Advancing 1000 ms in one step would release the first read, but the second would
        // then begin its 500 ms afterwards and keep waiting.
        QCoreApplication::processEvents();
        clock.advanceMs(keyring->readDelayMs);
    }
    awaitTask(std::move(restoring));
    EXPECT_TRUE(awaitTask(std::move(handling)));
    ASSERT_TRUE(next.auth().currentSession());
    const auto exchanges = requestsTo(server, "/auth/v1/token");
    ASSERT_EQ(exchanges.size(), 1);
    // The exchange must use the verifier from the keyring, since the server compares it with the
    // challenge sent when the sign-in began.
    EXPECT_EQ(json::parse(exchanges[0].body.toStdString())["code_verifier"], verifier.toStdString());
}

TEST_F(BackendAuthTest, AStoredAttemptOfTheWrongShapeIsDiscardedAndTheSessionStillRestored)
{
    const AuthSession session = AuthSession::fromTokenAnswer(
        json::parse(authTokenAnswer("access-4", "refresh-4").toStdString()), clock.nowMs());
    // The shapes cover an expiry that is text, a verifier that is a number, a missing verifier, an
    // array in place of an object and text that is not JSON. The numeric expiry lies far in the
    // future, so those entries are dropped for their shape and not for their age.
    const QString shapes[] = {
        R"({"verifier":"v","expires_at_ms":"tomorrow"})",
        R"({"verifier":5,"expires_at_ms":99999999999999})",
        R"({"expires_at_ms":99999999999999})",
        R"(["v", 1])",
        "not json",
    };
    for (const QString& shape : shapes) {
        SCOPED_TRACE(shape.toStdString());
        // Both entries are written anew in each round, because the restore deletes the damaged
        // attempt.
        awaitTask(store->write(BackendAuth::sessionKey, session.toStored()));
        awaitTask(store->write(BackendAuth::verifierKey, shape));
        BackendClient fresh(server.url(), QStringLiteral("anon-key"));
        fresh.auth().setSecretStore(store);
        EXPECT_NO_THROW(awaitTask(fresh.auth().restoreSession()));
        ASSERT_TRUE(fresh.auth().currentSession());
        EXPECT_EQ(fresh.auth().currentSession()->accessToken, "access-4");
        EXPECT_FALSE(fresh.auth().hasPendingSignIn());
        // Deleting the damaged entry keeps it from being read again at the next start.
        EXPECT_FALSE(store->peek(BackendAuth::verifierKey));
    }
}

TEST_F(BackendAuthTest, ASecondSignInInvalidatesTheFirstAttemptsVerifier)
{
    auto keyring = std::make_shared<SlowKeyring>();
    auth().setSecretStore(keyring);
    // The first attempt's keyring write ends after the second's.
    keyring->writeDelaysMs = {1000, 0};
    auto first = auth().startSignIn(QStringLiteral("google"), QUrl("https://velunor.example/signed-in"));
    // By now the first attempt has taken the 1000 ms delay and is suspended in its write. The
    // second takes the delay of 0 and completes while the first is still waiting.
    QCoreApplication::processEvents();
    const QUrl second = startSignIn();
    // Releases the first write, which lands after the second and puts the older verifier into the
    // keyring. The first call must then fail, because its address belongs to an attempt that no
    // longer counts.
    clock.advanceMs(1000);
    EXPECT_THROW(awaitTask(std::move(first)), BackendException);

    const QString stored = keyring->values.value(BackendAuth::verifierKey);
    const QString verifier = QString::fromStdString(json::parse(stored.toStdString())["verifier"].get<std::string>());
    // The stored verifier has to match the second address in spite of the late write. Otherwise a
    // restart before the callback would pick up a verifier that the server rejects.
    EXPECT_EQ(PkcePair::challengeFor(verifier), QUrlQuery(second).queryItemValue("code_challenge"));
    EXPECT_TRUE(handle(QStringLiteral("velunor://auth-callback?code=good-code")));
    const auto exchanges = requestsTo(server, "/auth/v1/token");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(json::parse(exchanges[0].body.toStdString())["code_verifier"], verifier.toStdString());
}

TEST_F(BackendAuthTest, TheTokenCallNeverFollowsARedirect)
{
    // A second server serves as the redirect target, so a followed redirect would show up as a
    // request there. Status 307 keeps the method and body, which means following it would pass the
    // refresh token to another address.
    HttpServer elsewhere;
    signIn();
    server.on("POST", "/auth/v1/token",
        HttpServerResponse::json("{}", 307).withHeader("Location", elsewhere.url("/auth/v1/token").toEncoded()),
        {{"grant_type", "refresh_token"}});
    // The call returns without throwing, and the redirect is treated as a passing failure: the
    // session remains for a later try.
    awaitTask(auth().refreshSession());
    EXPECT_EQ(elsewhere.requestCount(), 0);
    EXPECT_TRUE(auth().currentSession());
}
