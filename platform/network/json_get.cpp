#include "platform/network/json_get.h"

#include "engine/app_clock.h"
#include "engine/completer.h"
#include "platform/network/remote_address.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

nlohmann::json JsonGetResponse::json() const
{
    return nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

QCoro::Task<JsonGetResponse> getJson(QNetworkAccessManager& network, QUrl url, JsonGetOptions options)
{
    if (!isAllowedRemoteAddress(url))
        throw JsonGetError(JsonGetError::Kind::RefusedAddress,
            QStringLiteral("Refused address %1").arg(url.toDisplayString(QUrl::RemoveUserInfo)).toStdString());
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);

    QPointer<QNetworkReply> reply = network.get(request);
    // A redirect is followed only to an address the same rule allows.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (reply && isAllowedRemoteAddress(target))
            emit reply->redirectAllowed();
    });
    auto timedOut = std::make_shared<bool>(false);
    const quint64 timer = AppClock::singleShot(options.timeLimitMs, reply, [reply, timedOut] {
        *timedOut = true;
        if (reply)
            reply->abort();
    });
    auto tooLarge = std::make_shared<bool>(false);
    if (options.maxBodyBytes >= 0) {
        // Stops reading as soon as the body is known to be too big, instead of holding it all.
        const qint64 limit = options.maxBodyBytes;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge, limit](qint64 received, qint64 total) {
            if (reply && !*tooLarge && (received > limit || total > limit)) {
                *tooLarge = true;
                reply->abort();
            }
        });
        // The progress signal is rate-limited and stays silent once a transfer
        // stalls: what is already held is checked as it arrives.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, tooLarge, limit] {
            if (reply && !*tooLarge && reply->bytesAvailable() > limit) {
                *tooLarge = true;
                reply->abort();
            }
        });
    }
    // Ends on the reply's finish, or on its deletion with the network manager
    // (a plain wait for finished() would never resume then).
    if (!reply->isFinished()) {
        Completer<void> ended;
        QObject::connect(reply, &QNetworkReply::finished, [ended]() mutable { ended.complete(); });
        QObject::connect(reply, &QObject::destroyed, [ended]() mutable { ended.complete(); });
        auto waiting = ended.future();
        co_await std::move(waiting);
    }
    AppClock::cancel(timer);
    if (!reply)
        throw JsonGetError(JsonGetError::Kind::Network, "The request was dropped");
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply.data(), [](QNetworkReply* r) { r->deleteLater(); });

    if (*tooLarge)
        throw JsonGetError(JsonGetError::Kind::TooLarge,
            QStringLiteral("The answer is larger than %1 bytes").arg(options.maxBodyBytes).toStdString());
    if (*timedOut)
        throw JsonGetError(JsonGetError::Kind::TimedOut,
            QStringLiteral("No answer within %1 s").arg(options.timeLimitMs / 1000.0).toStdString());
    JsonGetResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (response.status == 0)
        throw JsonGetError(JsonGetError::Kind::Network, reply->errorString().toStdString());
    response.body = reply->readAll();
    if (options.maxBodyBytes >= 0 && response.body.size() > options.maxBodyBytes)
        throw JsonGetError(JsonGetError::Kind::TooLarge,
            QStringLiteral("The answer is larger than %1 bytes").arg(options.maxBodyBytes).toStdString());
    co_return response;
}
