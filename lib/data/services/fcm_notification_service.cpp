/*
 * Registers the device's push token with the backend and turns tapped push messages into
 * navigation. Initialisation asks for permission, saves the current token, attaches the listeners
 * once per messaging object and finally handles the message that launched the app. Taps from a
 * running app and from a launch take the same path: the message data is first reduced to an action
 * without side effects, then the action opens a link or a screen. The registrar and the record of
 * attached listeners are shared by all service objects.
 */
#include "data/services/fcm_notification_service.h"

#include "data/services/app_log.h"
#include "data/services/navigation_service.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"
#include "platform/url_launcher/url_launcher.h"
#include "platform/network/remote_address.h"

#include <QRegularExpression>

#include <exception>
#include <set>

namespace {

// Kept for the whole process rather than in the service, because the callbacks create service
// objects of their own for a single call.
struct FcmState {
    FcmNotificationService::TokenRegistrar registrar;
    // Push services that already carry this service's listeners.
    std::set<const PushMessaging*> listening;
};

FcmState& fcmState()
{
    static FcmState s;
    return s;
}

QCoro::Task<> registerTokenWithBackend(nlohmann::json params)
{
    // A registrar that has been set replaces the backend call entirely and receives the same
    // parameters.
    const auto& registrar = fcmState().registrar;
    if (registrar) {
        auto task = registrar(std::move(params));
        co_await task;
        co_return;
    }
    auto task = BackendClient::instance().rpc(QStringLiteral("save_fcm_token"), std::move(params));
    co_await task;
}

// "/CommunityScreen": one of the app's own named routes.
std::optional<QString> ownRouteOf(const QString& link)
{
    // Exactly one slash and one identifier are accepted, so "//host", "/a/b" and "/a?x=1" do not
    // count as routes. The captured name leaves out the slash.
    static const QRegularExpression routePath(QStringLiteral("^/([A-Za-z][A-Za-z0-9_]*)$"));
    const auto match = routePath.match(link);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Leaves the argument out when the key is absent, so a screen can tell a missing value from an
// empty one.
void putIfPresent(QVariantMap& arguments, const QString& name, const QMap<QString, QString>& data, const QString& key)
{
    if (data.contains(key))
        arguments.insert(name, data.value(key));
}

} // namespace

// Decides what a tap does from the message data alone. A known "screen" value takes precedence and
// the link is then not looked at; an unknown or missing one falls through to "link".
PushTapAction pushTapActionFor(const QMap<QString, QString>& data)
{
    PushTapAction action;
    const QString screen = data.value(QStringLiteral("screen"));
    if (screen == QLatin1String("community")) {
        action.kind = PushTapAction::Kind::openScreen;
        action.route = FcmNotificationService::communityRoute;
        action.arguments.insert(QStringLiteral("initialTab"),
                                data.value(QStringLiteral("tab")) == QLatin1String("feedback") ? 1 : 0);
        return action;
    }
    if (screen == QLatin1String("buddy")) {
        action.kind = PushTapAction::Kind::openScreen;
        action.route = FcmNotificationService::buddyRoute;
        putIfPresent(action.arguments, QStringLiteral("buddyLinkId"), data, QStringLiteral("buddy_link_id"));
        putIfPresent(action.arguments, QStringLiteral("prayerName"), data, QStringLiteral("prayer_name"));
        return action;
    }
    if (screen == QLatin1String("family")) {
        // The family screen needs its id. Without one the action stays as constructed, with no
        // refused link to report.
        if (!data.contains(QStringLiteral("family_id")))
            return action;
        action.kind = PushTapAction::Kind::openScreen;
        action.route = FcmNotificationService::familyRoute;
        putIfPresent(action.arguments, QStringLiteral("familyId"), data, QStringLiteral("family_id"));
        putIfPresent(action.arguments, QStringLiteral("memberUserId"), data, QStringLiteral("member_user_id"));
        putIfPresent(action.arguments, QStringLiteral("prayerName"), data, QStringLiteral("prayer_name"));
        return action;
    }
    const QString link = data.value(QStringLiteral("link")).trimmed();
    if (link.isEmpty())
        return action;
    // Outside input: nothing but web pages and the app's own screens.
    const QUrl url(link, QUrl::StrictMode);
    // Both tests must hold. A loopback address fails here, does not fit the route pattern either,
    // and so ends as a refused link.
    if (isAllowedRemoteAddress(url) && !isLoopbackHost(url)) {
        action.kind = PushTapAction::Kind::openLink;
        action.link = url;
        return action;
    }
    if (const auto route = ownRouteOf(link)) {
        action.kind = PushTapAction::Kind::openScreen;
        action.route = *route;
        return action;
    }
    // The text is handed back so that the tap handler can log why nothing opened.
    action.refusedLink = link;
    return action;
}

FcmNotificationService::FcmNotificationService(std::shared_ptr<PushMessaging> messaging)
    : _messaging(std::move(messaging))
{
}

void FcmNotificationService::setTokenRegistrarForTesting(TokenRegistrar registrar)
{
    fcmState().registrar = std::move(registrar);
}

// Also forgets which messaging objects have listeners, so the next init() attaches them again.
void FcmNotificationService::resetForTesting() { fcmState() = FcmState{}; }

QCoro::Task<> FcmNotificationService::init()
{
    const std::shared_ptr<PushMessaging> messaging = _messaging;
    const PushAuthorization status = co_await messaging->requestPermission();
    // Provisional permission is enough to continue. Any other answer ends here: no token is saved,
    // no listener is attached and the launch message is not fetched.
    if (status != PushAuthorization::authorized && status != PushAuthorization::provisional) {
        consolePrint(QStringLiteral("FCM permission not granted: %1").arg(toString(status)));
        co_return;
    }
    consolePrint(QStringLiteral("User granted FCM permission"));

    std::optional<QString> token;
    // A failed token request is only logged. The listeners below are still attached, so a token
    // arriving later through a refresh can be registered.
    try {
        const std::optional<QString> current = co_await messaging->getToken();
        token = current;
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Error getting FCM token: %1").arg(QString::fromUtf8(error.what())));
    }
    if (token)
        co_await _saveTokenToSupabase(*token);

    // The screens that start this may do so more than once in a run.
    const bool firstTime = fcmState().listening.insert(messaging.get()).second;
    if (firstTime) {
        messaging->onTokenRefresh(
            [](const QString& newToken) {
                // This object ends with the callback while the detached coroutine may still be
                // waiting. That works because _saveTokenToSupabase() uses its own copy of the
                // token and no member; the same holds for _handleMessageTap() below, so keep both
                // free of member access.
                FcmNotificationService service;
                detached(service._saveTokenToSupabase(newToken), QStringLiteral("push token registration"));
            },
            [](const QString& error) { consolePrint(QStringLiteral("FCM token refresh error: %1").arg(error)); });
        messaging->onMessage([](const PushMessage& message) {
            consolePrint(QStringLiteral("FCM foreground message: %1").arg(message.notificationTitle.value_or(QStringLiteral("null"))));
        });
        messaging->onMessageOpenedApp([messaging](const PushMessage& message) {
            FcmNotificationService service(messaging);
            detached(service._handleMessageTap(message), QStringLiteral("push message tap"));
        });
    }

    const std::optional<PushMessage> initial = co_await messaging->getInitialMessage();
    // Detached, so init() finishes without waiting for the launch message to be handled.
    if (initial)
        detached(_handleMessageTap(*initial), QStringLiteral("push launch message"));
}

QCoro::Task<> FcmNotificationService::_saveTokenToSupabase(QString token)
{
    // Standard exceptions end here as a log line, so a backend failure does not stop init() from
    // attaching its listeners.
    try {
        const QString country =
            Preferences::instance().getString(QStringLiteral("user_country")).value_or(QStringLiteral("Sri Lanka"));
        consolePrint(QStringLiteral("Saving FCM token to Supabase (country: %1)...").arg(country));
        nlohmann::json params = nlohmann::json::object();
        params["p_token"] = token.toStdString();
        params["p_country"] = country.toStdString();
        params["p_platform"] = "android";
        auto task = registerTokenWithBackend(std::move(params));
        co_await task;
        consolePrint(QStringLiteral("Successfully saved FCM token to Supabase."));
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Failed to save FCM token to Supabase: %1").arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> FcmNotificationService::_handleMessageTap(PushMessage message)
{
    const PushTapAction action = pushTapActionFor(message.data);
    switch (action.kind) {
    case PushTapAction::Kind::none:
        if (!action.refusedLink.isEmpty())
            consolePrint(QStringLiteral("FCM tap link refused (only https pages and the app's own screens open): %1")
                             .arg(action.refusedLink));
        co_return;
    case PushTapAction::Kind::openLink:
        consolePrint(QStringLiteral("FCM tap link: %1").arg(action.link.toString()));
        if (!UrlLauncher::instance().launch(action.link))
            consolePrint(QStringLiteral("Failed to launch FCM link \"%1\": the desktop did not open it").arg(action.link.toString()));
        co_return;
    case PushTapAction::Kind::openScreen:
        break;
    }
    Navigator* navigator = globalAppNavigatorKey().currentNavigator();
    // Without a navigator the tap is dropped; it is not kept for later.
    if (!navigator)
        co_return;
    // The route may come straight from a message link and name no existing screen, so an exception
    // from the navigator is logged instead of leaving the detached task.
    try {
        navigator->pushNamed(action.route, action.arguments);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("FCM tap could not open %1: %2").arg(action.route, QString::fromUtf8(error.what())));
    }
}
