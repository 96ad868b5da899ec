/*
 * Tests signing in, signing out and the stored profile flags against a local server. A sign-in
 * starts in AuthService, which opens the browser double; the link that comes back is handed over
 * on the menu-bar channel, its code is exchanged for a session, and the session is kept in the
 * keyring. The profile tests then check what UserProfileService reads from the preferences and
 * what it takes from the user's profile row. Time moves by the fixture's clock, so expiry and
 * renewal are reached without real waiting.
 */
#include "data/services/auth_service.h"
#include "data/services/user_profile_service.h"
#include "data/services/windows_account_service.h"
#include "engine/method_call_recorder.h"
#include "platform/backend/backend_exception.h"
#include "ui/features/desktop/services/desktop_window_events.h"
#include "ui/features/desktop/services/menubar_channel.h"

#include "lib/accounts/accounts_test_support.h"

#include <QDirIterator>
#include <QTest>
#include <QUrlQuery>

#include <gmock/gmock.h>

using nlohmann::json;


class SignInFlow : public AccountsFixture {
protected:
    // The listener state is shared by the whole process, so it is cleared on both sides of a test.
    // This destructor runs before the base fixture's, while the backend client is still in place.
    SignInFlow() { DesktopWindowEvents::resetForTesting(); }
    ~SignInFlow() override { DesktopWindowEvents::resetForTesting(); }

    // Every file of the preference store (the database and its journals), as bytes.
    QByteArray preferenceFiles() const
    {
        QByteArray all;
        // The pattern also matches SQLite's side files such as preferences.sqlite-wal, where a
        // value just written can sit before it reaches the database itself.
        QDirIterator files(dir.path(), {QStringLiteral("preferences.sqlite*")}, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used
            // in a function that returns one.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            all += file.readAll();
        }
        return all;
    }

    // The host hands a link over on the menu-bar channel.
    EncodableValue handOver(MethodCallRecorder& host, const QString& link)
    {
        // The answer is true when the app used the link to sign in and false when it turned the
        // link down.
        return awaitTask(host.invokeMethod(QString::fromLatin1(DesktopWindowEvents::openLinkMethod), link));
    }
};


// Follows one sign-in from the opened browser to the first renewal. The verifier stays in the
// keyring while its challenge goes out in the browser's address, and the server gets the verifier
// itself with the code exchange.
TEST_F(SignInFlow, BrowserSignInThroughTheHostsLinkHandOver)
{
    // A marker for the search further down: finding "London" proves that the preference bytes were
    // really read, without which the missing tokens would prove nothing.
    prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
    DesktopWindowEvents::listen();
    MethodCallRecorder host(QString::fromLatin1(MenubarChannel::channelName));
    WindowsAccountService account;

    // The task ends with true once the browser has accepted the address, well before anyone is
    // signed in.
    ASSERT_TRUE(awaitTask(AuthService::signIn(SignInProvider::google)));
    ASSERT_EQ(browser.launched.size(), 1);
    const QUrl authorize = browser.launched[0];
    EXPECT_EQ(authorize.toString(QUrl::RemoveQuery), server.url("/auth/v1/authorize").toString());
    const QUrlQuery query(authorize);
    EXPECT_EQ(query.queryItemValue("provider"), "google");
    EXPECT_EQ(query.queryItemValue("redirect_to", QUrl::FullyDecoded), "https://velunor.example/signed-in");
    // The keyring entry is JSON with the verifier inside. Reading it here is how the test learns
    // the value that the challenge and the later exchange must agree with.
    const QString verifier = QString::fromStdString(
        json::parse(keyring->peek(BackendAuth::verifierKey).value().toStdString())["verifier"].get<std::string>());
    EXPECT_EQ(query.queryItemValue("code_challenge"), PkcePair::challengeFor(verifier));
    // The browser opened; nobody is signed in until the link comes back.
    EXPECT_EQ(account.currentUserId(), std::nullopt);

    EXPECT_EQ(handOver(host, "velunor://auth-callback?code=good-code"), EncodableValue(true));
    EXPECT_EQ(account.currentUserId(), "user-1");
    // The first hand-over used up the attempt, so the same link is refused the second time. The
    // single request counted below shows that its code was not sent again.
    EXPECT_EQ(handOver(host, "velunor://auth-callback?code=good-code"), EncodableValue(false));
    const auto exchanges = requestsTo(server, "/auth/v1/token");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(json::parse(exchanges[0].body.toStdString())["code_verifier"], verifier.toStdString());

    const auto stored = AuthSession::fromStored(keyring->peek(BackendAuth::sessionKey).value_or(QString()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->accessToken, "access-1");
    const QByteArray files = preferenceFiles();
    ASSERT_TRUE(files.contains("London")) << "the preference file was not found";
    // The verifier is searched for as well as both tokens, since it is also a secret that belongs
    // in the keyring.
    for (const QByteArray secret : {QByteArray("access-1"), QByteArray("refresh-1"), verifier.toUtf8()})
        EXPECT_FALSE(files.contains(secret)) << secret.constData();

    // A minute before the hour runs out the session is renewed, again only in the keyring.
    clock.advanceMs(3600 * 1000 - BackendAuth::refreshMarginMs);
    // The renewal is a request to the server and finishes later, so the new token is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().accessToken() == "access-2"; }));
    EXPECT_EQ(AuthSession::fromStored(*keyring->peek(BackendAuth::sessionKey))->refreshToken, "refresh-2");
    EXPECT_FALSE(preferenceFiles().contains("refresh-2"));
}

// Covers two ways a link can arrive unasked: with no sign-in started, and after the started one
// has run out.
TEST_F(SignInFlow, LinksTheAppDidNotAskForAreIgnored)
{
    DesktopWindowEvents::listen();
    MethodCallRecorder host(QString::fromLatin1(MenubarChannel::channelName));
    EXPECT_EQ(handOver(host, "velunor://auth-callback?code=good-code"), EncodableValue(false));

    ASSERT_TRUE(awaitTask(AuthService::signIn(SignInProvider::apple)));
    EXPECT_EQ(QUrlQuery(browser.launched.value(0)).queryItemValue("provider"), "apple");
    // Advances by exactly the allowed time, so an attempt already counts as expired at the limit
    // itself.
    clock.advanceMs(BackendAuth::signInAttemptMs);
    EXPECT_EQ(handOver(host, "velunor://auth-callback?code=good-code"), EncodableValue(false));
    // Starting a sign-in sends nothing to the server either, so zero means that neither refused
    // code was tried.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(WindowsAccountService().currentUserId(), std::nullopt);
}

TEST_F(SignInFlow, OfflineSignInRefusesWithTheSentenceAndOpensNothing)
{
    connectivity.kinds = {ConnectionKind::none};
    try {
        awaitTask(AuthService::signIn(SignInProvider::google));
        ADD_FAILURE() << "an offline sign-in must fail";
    } catch (const AccountError& error) {
        EXPECT_STREQ(error.what(), "No internet connection. Please check your network.");
    }
    EXPECT_TRUE(browser.launched.isEmpty());
    // No verifier is left behind, so a refused start does not leave an attempt that a later link
    // could complete.
    EXPECT_FALSE(keyring->peek(BackendAuth::verifierKey));

    // Now there is a connection but the browser refuses. That is reported as false instead of an
    // exception, and the double still records the address it was given, hence one launch.
    connectivity.kinds = {ConnectionKind::other};
    browser.accepts = false;
    EXPECT_FALSE(awaitTask(AuthService::signIn(SignInProvider::google)));
    EXPECT_EQ(browser.launched.size(), 1);
}

// Each row lacks one requirement while the connection is down as well. Expecting NotConfigured
// fixes the order of the checks: configuration comes first, so the user is not told to look at the
// network for a fault that it did not cause.
TEST_F(SignInFlow, WithoutItsConfigurationSignInIsNotSetUpWhateverTheConnection)
{
    // What a sign-in needs: the web site's https address and the backend's keys.
    const struct {
        const char* what;
        const char* env;
        bool backend;
    } cases[] = {
        {"a plain http site", "SITE_URL=http://velunor.example\n", true},
        {"no site at all", "", true},
        {"no backend keys", "SITE_URL=https://velunor.example\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DotEnv::setCurrent(DotEnv::parse(QString::fromLatin1(c.env)));
        // Just the last row removes the backend client. It is initialized again at the end of the
        // loop, because the closing isSetUp() check needs it.
        if (!c.backend)
            BackendClient::reset();
        connectivity.kinds = {ConnectionKind::none};
        EXPECT_FALSE(AuthService::isSetUp());
        try {
            awaitTask(AuthService::signIn(SignInProvider::google));
            ADD_FAILURE() << "a sign-in without its configuration must fail";
        } catch (const BackendException& error) {
            EXPECT_EQ(error.kind(), BackendException::Kind::NotConfigured) << "the cause, not the connection";
        }
        EXPECT_TRUE(browser.launched.isEmpty());
        if (!c.backend)
            BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
    }
    DotEnv::setCurrent(DotEnv::parse(QStringLiteral("SITE_URL=https://velunor.example\n")));
    // The connection is still set to none here, which shows that isSetUp() looks at the
    // configuration alone.
    EXPECT_TRUE(AuthService::isSetUp());
}

TEST_F(SignInFlow, SignOutWithAFailingBackendLeavesTheUserSignedOutAndReportsIt)
{
    signIn();
    // The server refuses the sign-out with a 500. The session has to go all the same, and the
    // error must still reach the caller.
    server.on("POST", "/auth/v1/logout", HttpServerResponse::json(R"({"message":"internal"})", 500));
    QList<AuthChangeEvent> events;
    // Declared after the event list, so it is destroyed first and the subscription bound to it
    // ends while the list still exists.
    QObject context;
    auth().onAuthStateChange(&context, [&events](const AuthState& state) { events << state.event; });

    WindowsAccountService account;
    EXPECT_THROW(awaitTask(account.signOut()), BackendException);
    EXPECT_EQ(account.currentUserId(), std::nullopt);
    // The listener was added after signIn() had finished, so the first event is the current state
    // told to a new listener. The second comes from the sign-out, despite the failed request.
    EXPECT_THAT(events, testing::ElementsAre(AuthChangeEvent::signedIn, AuthChangeEvent::signedOut));
    EXPECT_FALSE(keyring->peek(BackendAuth::sessionKey));
    // value(0) gives an empty request if none was made, so a missing call fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(requestsTo(server, "/auth/v1/logout").value(0).queryValue("scope"), "local");
}

TEST_F(SignInFlow, AccountServiceUsesTheOperationsItWasBuiltWith)
{
    QStringList calls;
    // Both operations are passed in, so neither the backend's user nor its sign-out is involved.
    // The second is a coroutine that writes to the list by reference and is awaited before the
    // list goes away.
    WindowsAccountService account([] { return std::optional<QString>("someone"); },
        [&calls]() -> QCoro::Task<> {
            calls << "signOut";
            co_return;
        });
    EXPECT_EQ(account.currentUserId(), "someone");
    awaitTask(account.signOut());
    EXPECT_EQ(calls, QStringList {"signOut"});
}

using ProfileFlags = AccountsFixture;

TEST_F(ProfileFlags, FreshInstallDefaults)
{
    EXPECT_FALSE(awaitTask(UserProfileService::isFemale()));
    EXPECT_FALSE(awaitTask(UserProfileService::isCycleTrackingEnabled()));
    // Streak tracking is the one flag that is on when nothing has been stored.
    EXPECT_TRUE(awaitTask(UserProfileService::isStreakTrackingEnabled()));
    EXPECT_EQ(awaitTask(UserProfileService::getOnboardingStep()), 0);
    EXPECT_FALSE(awaitTask(UserProfileService::isFoundingMember()));
    EXPECT_EQ(awaitTask(UserProfileService::getGender()), std::nullopt);
}

TEST_F(ProfileFlags, OnlyExactlyFemaleCountsAsFemale)
{
    // The comparison is case-sensitive: "Female" is stored unchanged but does not count as female.
    for (const auto& [stored, female] : {std::pair {"female", true}, {"Female", false}, {"male", false}}) {
        awaitTask(UserProfileService::setGender(stored));
        EXPECT_EQ(awaitTask(UserProfileService::isFemale()), female) << stored;
        EXPECT_EQ(prefs->getString("user_gender"), stored);
    }
    awaitTask(UserProfileService::setOnboardingStep(4));
    awaitTask(UserProfileService::setStreakTrackingEnabled(false));
    EXPECT_EQ(prefs->getInt("onboarding_step"), 4);
    EXPECT_EQ(prefs->getBool("streak_tracking_enabled"), false);
}

TEST_F(ProfileFlags, FoundingMemberStatusFollowsTheProfileRow)
{
    struct Case {
        const char* name;
        HttpServerResponse answer;
        bool expected;
    };
    // Just the JSON value true makes a founding member. Null, the text "true" and a missing row
    // all give false without an error.
    const std::vector<Case> cases = {
        {"true", HttpServerResponse::json(R"([{"is_founding_member":true}])"), true},
        {"null", HttpServerResponse::json(R"([{"is_founding_member":null}])"), false},
        {"text", HttpServerResponse::json(R"([{"is_founding_member":"true"}])"), false},
        {"no row", HttpServerResponse::json("[]"), false},
    };
    signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the opposite of the expected value, so the later check proves that the fetch
        // wrote the flag. In the "true" row it goes from false to true.
        prefs->setBool("is_founding_member", !c.expected);
        server.on("GET", "/rest/v1/profiles", c.answer);
        server.clearRequests();
        EXPECT_EQ(awaitTask(UserProfileService::fetchFoundingMemberStatus()), c.expected);
        EXPECT_EQ(prefs->getBool("is_founding_member"), c.expected);
        ASSERT_EQ(server.requestCount(), 1);
        // The "eq." prefix is PostgREST's equality filter, so the request asks for the signed-in
        // user's own row.
        EXPECT_EQ(server.lastRequest().queryValue("id"), "eq.user-1");
        EXPECT_EQ(server.lastRequest().queryValue("select"), "is_founding_member");
    }
}

TEST_F(ProfileFlags, FoundingMemberFallsBackToTheStoredFlag)
{
    prefs->setBool("is_founding_member", true);
    // Signed out: false, and the stored flag stays.
    EXPECT_FALSE(awaitTask(UserProfileService::fetchFoundingMemberStatus()));
    EXPECT_EQ(prefs->getBool("is_founding_member"), true);
    // With nobody signed in there is no row to ask for, so the server is not contacted.
    EXPECT_EQ(server.requestCount(), 0);

    signIn();
    server.on("GET", "/rest/v1/profiles", HttpServerResponse::json(R"({"message":"down"})", 503));
    // The 503 does not reach the caller as an exception. The stored true is returned, and the
    // server's message "down" goes to the log.
    EXPECT_TRUE(awaitTask(UserProfileService::fetchFoundingMemberStatus()));
    EXPECT_THAT(console.join('\n').toStdString(), testing::HasSubstr("Error fetching founding member status: down"));
    EXPECT_TRUE(awaitTask(UserProfileService::isFoundingMember()));
}
