#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

enum class PushAuthorization { authorized, provisional, denied, notDetermined, unavailable };
QString toString(PushAuthorization value);

// One push message as the app sees it: the notification's title and the data keys.
struct PushMessage {
    std::optional<QString> notificationTitle;
    QMap<QString, QString> data;
};

// A push-messaging service: permission, the device token and its refreshes,
// and the messages that arrive or were tapped.
class PushMessaging {
public:
    using TokenListener = std::function<void(const QString& token)>;
    using ErrorListener = std::function<void(const QString& error)>;
    using MessageListener = std::function<void(const PushMessage& message)>;

    virtual ~PushMessaging() = default;
    virtual QCoro::Task<PushAuthorization> requestPermission() = 0;
    // Throws when the token cannot be had.
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    virtual void onTokenRefresh(TokenListener listener, ErrorListener onError) = 0;
    virtual void onMessage(MessageListener listener) = 0;
    virtual void onMessageOpenedApp(MessageListener listener) = 0;
    // The message whose notification launched the app, if any.
    virtual QCoro::Task<std::optional<PushMessage>> getInitialMessage() = 0;

    // The process-wide service: this desktop's, which has none, unless a test installed another.
    static std::shared_ptr<PushMessaging> instance();
    static void setInstanceForTesting(std::shared_ptr<PushMessaging> messaging);
};

// There is no push service on this desktop: permission is answered
// "unavailable" and nothing else is ever delivered.
class UnavailablePushMessaging final : public PushMessaging {
public:
    QCoro::Task<PushAuthorization> requestPermission() override { co_return PushAuthorization::unavailable; }
    QCoro::Task<std::optional<QString>> getToken() override { co_return std::nullopt; }
    void onTokenRefresh(TokenListener, ErrorListener) override {}
    void onMessage(MessageListener) override {}
    void onMessageOpenedApp(MessageListener) override {}
    QCoro::Task<std::optional<PushMessage>> getInitialMessage() override { co_return std::nullopt; }
};

// A push service for tests: answers what it is told, keeps the listeners it was
// given and delivers tokens and messages on request.
class RecordingPushMessaging final : public PushMessaging {
public:
    QCoro::Task<PushAuthorization> requestPermission() override;
    QCoro::Task<std::optional<QString>> getToken() override;
    void onTokenRefresh(TokenListener listener, ErrorListener onError) override;
    void onMessage(MessageListener listener) override;
    void onMessageOpenedApp(MessageListener listener) override;
    QCoro::Task<std::optional<PushMessage>> getInitialMessage() override;

    void refreshToken(const QString& token);
    void failTokenRefresh(const QString& error);
    void deliverInForeground(const PushMessage& message);
    void tapInBackground(const PushMessage& message);

    PushAuthorization answer = PushAuthorization::authorized;
    std::optional<QString> token;
    std::optional<QString> tokenError;
    std::optional<PushMessage> initialMessage;
    int permissionRequests = 0;
    int tokenRequests = 0;
    QList<TokenListener> tokenListeners;
    QList<ErrorListener> tokenErrorListeners;
    QList<MessageListener> foregroundListeners;
    QList<MessageListener> openedListeners;
};
