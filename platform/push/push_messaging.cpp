#include "platform/push/push_messaging.h"

#include <stdexcept>

namespace {

// A function-local static is built on first use, so it is ready even for code running during
// static initialisation.
std::shared_ptr<PushMessaging>& pushMessagingOverride()
{
    static std::shared_ptr<PushMessaging> messaging;
    return messaging;
}

} // namespace

QString toString(PushAuthorization value)
{
    switch (value) {
    case PushAuthorization::authorized:
        return QStringLiteral("AuthorizationStatus.authorized");
    case PushAuthorization::provisional:
        return QStringLiteral("AuthorizationStatus.provisional");
    case PushAuthorization::denied:
        return QStringLiteral("AuthorizationStatus.denied");
    case PushAuthorization::notDetermined:
        return QStringLiteral("AuthorizationStatus.notDetermined");
    // Leaves the switch for the final return, which also answers values outside the enum.
    case PushAuthorization::unavailable:
        break;
    }
    return QStringLiteral("unavailable (no push service on this platform)");
}

// Returns shared ownership, so a caller's service outlives a later swap of the override.
std::shared_ptr<PushMessaging> PushMessaging::instance()
{
    if (auto messaging = pushMessagingOverride())
        return messaging;
    static const auto unavailable = std::make_shared<UnavailablePushMessaging>();
    return unavailable;
}

void PushMessaging::setInstanceForTesting(std::shared_ptr<PushMessaging> messaging)
{
    pushMessagingOverride() = std::move(messaging);
}

QCoro::Task<PushAuthorization> RecordingPushMessaging::requestPermission()
{
    ++permissionRequests;
    co_return answer;
}

QCoro::Task<std::optional<QString>> RecordingPushMessaging::getToken()
{
    // Counted before the error check, so failed requests count too.
    ++tokenRequests;
    if (tokenError)
        throw std::runtime_error(tokenError->toStdString());
    // Copies: QCoro moves from a returned lvalue.
    co_return std::optional<QString>(token);
}

void RecordingPushMessaging::onTokenRefresh(TokenListener listener, ErrorListener onError)
{
    // Both lists grow together: the same index in each belongs to one registration.
    tokenListeners.append(std::move(listener));
    tokenErrorListeners.append(std::move(onError));
}

void RecordingPushMessaging::onMessage(MessageListener listener) { foregroundListeners.append(std::move(listener)); }
void RecordingPushMessaging::onMessageOpenedApp(MessageListener listener) { openedListeners.append(std::move(listener)); }

QCoro::Task<std::optional<PushMessage>> RecordingPushMessaging::getInitialMessage()
{
    co_return std::optional<PushMessage>(initialMessage);
}

void RecordingPushMessaging::refreshToken(const QString& newToken)
{
    // The const view keeps the loop from detaching, and so copying, a shared QList.
    for (const auto& listener : std::as_const(tokenListeners))
        listener(newToken);
}

void RecordingPushMessaging::failTokenRefresh(const QString& error)
{
    for (const auto& listener : std::as_const(tokenErrorListeners))
        listener(error);
}

void RecordingPushMessaging::deliverInForeground(const PushMessage& message)
{
    for (const auto& listener : std::as_const(foregroundListeners))
        listener(message);
}

void RecordingPushMessaging::tapInBackground(const PushMessage& message)
{
    for (const auto& listener : std::as_const(openedListeners))
        listener(message);
}
