#pragma once

#include "platform/push/push_messaging.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

// What a tapped push message asks for.
struct PushTapAction {
    enum class Kind { none, openScreen, openLink };
    Kind kind = Kind::none;
    QString route; // openScreen: a named route of the app navigator
    QVariantMap arguments;
    QUrl link; // openLink: an https page
    // none: why the message's link was refused (empty when it had none).
    QString refusedLink;
};

// The routing table of tapped messages, by the data key `screen`. A link opens
// only as an https page or as one of the app's own routes ("/<RouteName>").
PushTapAction pushTapActionFor(const QMap<QString, QString>& data);

// Connects the app to the push service: permission, token registration with
// the backend, and navigation from tapped messages. This desktop has no push
// service, so `init` stops after the permission answer there.
class FcmNotificationService {
public:
    using TokenRegistrar = std::function<QCoro::Task<>(nlohmann::json params)>;

    static inline const QString communityRoute = QStringLiteral("CommunityScreen");
    static inline const QString buddyRoute = QStringLiteral("BuddyScreen");
    static inline const QString familyRoute = QStringLiteral("FamilyDashboardScreen");

    explicit FcmNotificationService(std::shared_ptr<PushMessaging> messaging = PushMessaging::instance());

    // Listeners are added once per push service, however often this runs.
    QCoro::Task<> init();
    // Never fails; failures are printed.
    QCoro::Task<> _saveTokenToSupabase(QString token);
    QCoro::Task<> _handleMessageTap(PushMessage message);

    // The backend call; the backend client's procedure unless a test set another.
    static void setTokenRegistrarForTesting(TokenRegistrar registrar);
    static void resetForTesting();

private:
    std::shared_ptr<PushMessaging> _messaging;
};
