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
    ConsoleCapture()
    {
        _lines().clear();
        _previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            _lines() << line;
        });
    }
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

    bool handle(const QString& link) { return awaitTask(auth().handleCallbackLink(QUrl(link))); }

    void signIn()
    {
        startSignIn();
        ASSERT_TRUE(handle(QStringLiteral("velunor://auth-callback?code=good-code")));
        ASSERT_TRUE(auth().currentSession());
        server.clearRequests();
        log.events.clear();
    }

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
    EXPECT_EQ(query.queryItemValue("redirect_to", QUrl::FullyDecoded), "https://velunor.example/signed-in");
    EXPECT_EQ(query.queryItemValue("flow_type"), "pkce");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "s256");

    const auto stored = store->peek(BackendAuth::verifierKey);
    ASSERT_TRUE(stored);
    const json pending = json::parse(stored->toStdString());
    const QString verifier = QString::fromStdString(pending["verifier"].get<std::string>());
    EXPECT_GE(verifier.size(), 43);
    EXPECT_LE(verifier.size(), 128);
    EXPECT_EQ(query.queryItemValue("code_challenge"), PkcePair::challengeFor(verifier));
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
    EXPECT_FALSE(a.verifier.contains('=') || a.verifier.contains('+') || a.verifier.contains('/'));
}

TEST_F(BackendAuthTest, CallbackIsExchangedOnceWithTheVerifier)
{
    const QUrl address = startSignIn();
    const QString verifier = QString::fromStdString(
        json::parse(store->peek(BackendAuth::verifierKey)->toStdString())["verifier"].get<std::string>());

    EXPECT_TRUE(handle(QStringLiteral("velunor://auth-callback?code=good-code")));
    const auto exchanges = requestsTo(server, "/auth/v1/token");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(exchanges[0].queryValue("grant_type"), "pkce");
    EXPECT_EQ(exchanges[0].header("apikey"), "anon-key");
    const json body = json::parse(exchanges[0].body.toStdString());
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
        ConsoleCapture console;
        EXPECT_FALSE(handle(c.link));
        EXPECT_TRUE(console.text().contains("ignored")) << console.text().toStdString();
        EXPECT_FALSE(console.text().contains("secret-code")) << console.text().toStdString();
        EXPECT_EQ(requestsTo(server, "/auth/v1/token").size(), 0);
        EXPECT_FALSE(auth().currentSession());
    }
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(BackendAuthTest, AnAttemptExpiresWithItsVerifier)
{
    startSignIn();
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
    EXPECT_EQ(log.errors.value(0), "bad code");
    EXPECT_FALSE(auth().currentSession());
    EXPECT_FALSE(handle(QStringLiteral("velunor://auth-callback?code=good-code")));
}

TEST_F(BackendAuthTest, RefreshesAMinuteBeforeExpiry)
{
    signIn();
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
    EXPECT_EQ(AuthSession::fromStored(*store->peek(BackendAuth::sessionKey))->refreshToken, "refresh-2");
    // The next refresh is planned from the new expiry.
    clock.advanceMs(3600 * 1000 - BackendAuth::refreshMarginMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().currentSession()->accessToken == "access-3"; }));
}

TEST_F(BackendAuthTest, ARefusedRefreshSignsOutAnUnreachableOneRetries)
{
    signIn();
    server.on("POST", "/auth/v1/token", HttpServerResponse::json(R"({"error":"server_error"})", 503),
        {{"grant_type", "refresh_token"}});
    {
        ConsoleCapture console;
        clock.advanceMs(3600 * 1000 - BackendAuth::refreshMarginMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return console.text().contains("refresh failed"); }));
    }
    EXPECT_TRUE(auth().currentSession());
    EXPECT_TRUE(log.events.isEmpty());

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
    EXPECT_EQ(logout[0].header("authorization"), "Bearer access-1");
}

TEST_F(BackendAuthTest, SignOutIgnoresAnAlreadyInvalidSession)
{
    for (const int status : {401, 403, 404}) {
        SCOPED_TRACE(status);
        signIn();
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
    EXPECT_EQ(auth().currentUser()->userMetadata["full_name"], "Amina R.");
    EXPECT_EQ(AuthSession::fromStored(*store->peek(BackendAuth::sessionKey))->user.userMetadata["full_name"],
        "Amina R.");
    EXPECT_THAT(log.events, testing::ElementsAre(AuthChangeEvent::userUpdated));
}

TEST_F(BackendAuthTest, RestoresAStoredSessionAndRefreshesOneAboutToExpire)
{
    AuthSession session = AuthSession::fromTokenAnswer(
        json::parse(authTokenAnswer("access-4", "refresh-4").toStdString()), clock.nowMs());
    awaitTask(store->write(BackendAuth::sessionKey, session.toStored()));

    BackendClient fresh(server.url(), QStringLiteral("anon-key"));
    fresh.auth().setSecretStore(store);
    awaitTask(fresh.auth().restoreSession());
    EXPECT_EQ(fresh.auth().currentSession()->accessToken, "access-4");
    EXPECT_EQ(fresh.auth().latestState().event, AuthChangeEvent::initialSession);
    EXPECT_EQ(server.requestCount(), 0);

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
    EXPECT_THAT(late.events, testing::ElementsAre(AuthChangeEvent::signedIn));
}

namespace {

// A keyring that refuses every call, as when no Secret Service runs.
class RefusingKeyring final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { throw SecretStoreError("no service"); }
    QCoro::Task<> write(QString, QString) override { throw SecretStoreError("no service"); }
    QCoro::Task<> remove(QString) override { throw SecretStoreError("no service"); }
};

} // namespace

TEST(KeyringSecretStoreTest, WithoutAKeyringServiceSecretsStayInMemoryAndTheConsoleSaysSo)
{
    ConsoleCapture console;
    KeyringSecretStore store(std::make_unique<RefusingKeyring>());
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
    MemorySecretStore* inner = keyring.get();
    KeyringSecretStore store(std::move(keyring));
    awaitTask(store.write("auth_session", "token"));
    EXPECT_EQ(awaitTask(store.read("auth_session")), "token");
    awaitTask(store.remove("auth_session"));
    EXPECT_FALSE(store.isInMemory());
    using Op = MemorySecretStore::Operation;
    EXPECT_THAT(inner->operations(), testing::ElementsAre(Op {"write", "auth_session", "token"},
                                         Op {"read", "auth_session", ""}, Op {"remove", "auth_session", ""}));
}
