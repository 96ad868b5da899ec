/*
 * Exercises the push message service with a recording messaging backend, a navigator whose routes
 * only note that they were opened, and a recording URL launcher. A tap carries a map of strings,
 * which ends in an opened route, a launched address or nothing; a token goes to a registrar that
 * stands in for the server call. Problems are expected to show up as console lines, not as
 * exceptions. The service, launcher and navigator key hold shared state, so the fixture installs
 * its doubles before each test and removes them after.
 */
#include "data/services/app_log.h"
#include "data/services/fcm_notification_service.h"
#include "data/services/navigation_service.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/url_launcher/url_launcher.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

class PushMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        FcmNotificationService::resetForTesting();
        // Records the parameters before it may throw, so a refused attempt is listed too. As this
        // is a coroutine, the exception travels in the task and surfaces where the service awaits
        // it.
        FcmNotificationService::setTokenRegistrarForTesting([this](nlohmann::json params) -> QCoro::Task<> {
            registered.push_back(params);
            if (refuseRegistration)
                throw std::runtime_error("permission denied for function save_fcm_token");
            co_return;
        });
        setConsoleSinkForTesting([this](const QString& line) { console << line; });
        UrlLauncher::setInstance(&launcher);
        QHash<QString, Navigator::RouteFactory> routes;
        for (const QString& name : {FcmNotificationService::communityRoute, FcmNotificationService::buddyRoute,
                                    FcmNotificationService::familyRoute, QStringLiteral("HadithScreen")}) {
            // Notes the name and arguments instead of building the real screen. Arguments that are
            // not a map come out as an empty one, which is what the cases without arguments
            // expect.
            routes.insert(name, [this](const RouteSettings& settings) {
                opened.append({settings.name, settings.arguments.toMap()});
                return Route::page(new QLabel(settings.name), settings);
            });
        }
        navigator.setRoutes(routes);
        globalAppNavigatorKey().attach(&navigator);
    }
    // The navigator key and the launcher hold plain pointers to members of this fixture, so both
    // are cleared before those members are destroyed.
    void TearDown() override
    {
        globalAppNavigatorKey().detach();
        UrlLauncher::setInstance(nullptr);
        setConsoleSinkForTesting({});
        FcmNotificationService::resetForTesting();
    }
    // Goes straight to the tap handler without init, so no listeners are added and no token is
    // requested. run() rethrows, so an exception from the handler would fail the test.
    void tap(QMap<QString, QString> data)
    {
        FcmNotificationService service(messaging);
        run(service._handleMessageTap(PushMessage{std::nullopt, std::move(data)}));
    }

    ScopedPreferences prefs;
    Navigator navigator;
    RecordingUrlLauncher launcher;
    std::shared_ptr<RecordingPushMessaging> messaging = std::make_shared<RecordingPushMessaging>();
    // One entry for each call of the registrar, refused or not.
    std::vector<nlohmann::json> registered;
    bool refuseRegistration = false;
    QList<QPair<QString, QVariantMap>> opened;
    QStringList console;
};

TEST_F(PushMessages, RoutingTable)
{
    using Data = QMap<QString, QString>;
    struct Case {
        const char* what;
        Data data;
        QString route; // empty: no screen
        QVariantMap arguments;
        QUrl launched; // empty: nothing launched
    };
    // The screen is looked at first and the link is used when the screen is unknown, as with
    // "unknown" and "/HadithScreen". Buddy opens even without its keys, family needs family_id.
    // Links are trimmed, and only https addresses without credentials or a slash followed by a
    // known route name lead anywhere.
    const Case cases[] = {
        {"community, feedback tab", {{"screen", "community"}, {"tab", "feedback"}}, "CommunityScreen", {{"initialTab", 1}}, {}},
        {"community, any other tab", {{"screen", "community"}, {"tab", "requests"}}, "CommunityScreen", {{"initialTab", 0}}, {}},
        {"buddy with both keys", {{"screen", "buddy"}, {"buddy_link_id", "b-7"}, {"prayer_name", "Asr"}}, "BuddyScreen",
         {{"buddyLinkId", "b-7"}, {"prayerName", "Asr"}}, {}},
        {"buddy without keys", {{"screen", "buddy"}}, "BuddyScreen", {}, {}},
        {"family", {{"screen", "family"}, {"family_id", "f-1"}, {"member_user_id", "u-2"}, {"prayer_name", "Isha"}},
         "FamilyDashboardScreen", {{"familyId", "f-1"}, {"memberUserId", "u-2"}, {"prayerName", "Isha"}}, {}},
        {"family without its id", {{"screen", "family"}, {"member_user_id", "u-2"}}, "", {}, {}},
        {"https link", {{"link", "  https://velunor.example/news?id=4  "}}, "", {}, QUrl("https://velunor.example/news?id=4")},
        {"the app's own route", {{"screen", "unknown"}, {"link", "/HadithScreen"}}, "HadithScreen", {}, {}},
        {"http link", {{"link", "http://velunor.example/news"}}, "", {}, {}},
        {"file link", {{"link", "file:///home/user/.ssh/id_rsa"}}, "", {}, {}},
        {"javascript link", {{"link", "javascript:alert(1)"}}, "", {}, {}},
        {"https with credentials", {{"link", "https://user:pw@velunor.example/"}}, "", {}, {}},
        {"a path that is no route name", {{"link", "/../../etc/passwd"}}, "", {}, {}},
        {"spaces only", {{"link", "   "}}, "", {}, {}},
        {"nothing", {}, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both recorders are emptied for each case, since most rows check that something did not
        // happen.
        opened.clear();
        launcher.launched.clear();
        tap(c.data);
        if (c.route.isEmpty()) {
            EXPECT_TRUE(opened.isEmpty());
        } else {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0].first, c.route);
            EXPECT_EQ(opened[0].second, c.arguments);
        }
        if (c.launched.isEmpty())
            EXPECT_TRUE(launcher.launched.isEmpty());
        else
            EXPECT_EQ(launcher.launched, QList<QUrl>{c.launched});
    }
    // The refused link is printed as it came, together with the rule it failed.
    EXPECT_TRUE(console.contains("FCM tap link refused (only https pages and the app's own screens open): javascript:alert(1)"));
}

TEST_F(PushMessages, WithoutANavigatorATapOpensNothing)
{
    globalAppNavigatorKey().detach();
    tap({{"screen", "community"}});
    EXPECT_TRUE(opened.isEmpty());
}

// Two service objects share one backend: the listeners are added once for both, so the guard lies
// outside the single object. The token and the launching message, however, are handled on every
// init, hence two registrations and two opened screens.
TEST_F(PushMessages, InitRegistersTheTokenAndAddsItsListenersOnce)
{
    messaging->token = "tok-1";
    messaging->initialMessage = PushMessage{QString("Salam"), {{"screen", "buddy"}, {"buddy_link_id", "b-1"}}};
    FcmNotificationService first(messaging);
    run(first.init());
    FcmNotificationService second(messaging);
    run(second.init());

    EXPECT_EQ(messaging->tokenListeners.size(), 1);
    EXPECT_EQ(messaging->foregroundListeners.size(), 1);
    EXPECT_EQ(messaging->openedListeners.size(), 1);
    ASSERT_EQ(registered.size(), 2u);
    for (const auto& params : registered)
        EXPECT_EQ(params, (nlohmann::json{{"p_token", "tok-1"}, {"p_country", "Sri Lanka"}, {"p_platform", "android"}}));
    // The launching message is handled on each start.
    EXPECT_EQ(opened.size(), 2) << console.join("\n").toStdString();

    // No country was stored until now, so the first registrations carried the default, Sri Lanka.
    // The next one must carry the new value, which means the country is read at registration time
    // and not remembered.
    prefs->setString("user_country", "United Kingdom");
    messaging->refreshToken("tok-2");
    // The listener starts work that the test holds no task for, so the event loop gets a turn to
    // finish it before the result is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(registered.size(), 3u);
    EXPECT_EQ(registered[2], (nlohmann::json{{"p_token", "tok-2"}, {"p_country", "United Kingdom"}, {"p_platform", "android"}}));

    opened.clear();
    messaging->tapInBackground(PushMessage{std::nullopt, {{"screen", "community"}, {"tab", "feedback"}}});
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, "CommunityScreen");

    // A message without a title must not fail; it is logged as null.
    messaging->deliverInForeground(PushMessage{std::nullopt, {}});
    messaging->failTokenRefresh("network down");
    EXPECT_TRUE(console.contains("FCM foreground message: null"));
    EXPECT_TRUE(console.contains("FCM token refresh error: network down"));
}

// Without permission init stops early: no token is requested and no listener is added. The service
// built without arguments behaves the same on this desktop, with its own message.
TEST_F(PushMessages, RefusedPermissionOrNoPushServiceSetsNothingUp)
{
    messaging->answer = PushAuthorization::denied;
    run(FcmNotificationService(messaging).init());
    EXPECT_EQ(messaging->tokenRequests, 0);
    EXPECT_TRUE(messaging->tokenListeners.isEmpty() && messaging->openedListeners.isEmpty());
    EXPECT_TRUE(console.contains("FCM permission not granted: AuthorizationStatus.denied"));

    // This desktop's own push service.
    run(FcmNotificationService().init());
    EXPECT_TRUE(console.contains("FCM permission not granted: unavailable (no push service on this platform)"));
    EXPECT_TRUE(registered.empty());
}

// Neither a missing token nor a refused registration may escape as an exception, because run()
// would rethrow it here. After the token error init carries on and still adds the listener for
// opened messages, so taps keep working.
TEST_F(PushMessages, FailuresArePrintedAndSwallowed)
{
    messaging->tokenError = "no token";
    run(FcmNotificationService(messaging).init());
    EXPECT_TRUE(console.contains("Error getting FCM token: no token"));
    EXPECT_EQ(messaging->openedListeners.size(), 1);

    refuseRegistration = true;
    run(FcmNotificationService(messaging)._saveTokenToSupabase("tok"));
    EXPECT_TRUE(console.contains("Failed to save FCM token to Supabase: permission denied for function save_fcm_token"));
}

} // namespace
