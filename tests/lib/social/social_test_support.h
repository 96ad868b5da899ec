#pragma once

#include "data/services/analytics_service.h"

#include "lib/accounts/accounts_test_support.h"

#include <QTest>

#include <nlohmann/json.hpp>

// The signed-in or signed-out world of the buddy, family and community
// features over the local backend; "user-1" (Amina Rahman) signs in.
class SocialFixture : public AccountsFixture {
protected:
    static nlohmann::json bodyOf(const HttpServerRequest& request)
    {
        return nlohmann::json::parse(request.body.toStdString(), nullptr, false);
    }
    // The requests to one path, in the order sent.
    QList<HttpServerRequest> sentTo(const QString& path) const { return requestsTo(server, path); }

    // Answers `path` (any method) with a JSON body.
    void answer(const QByteArray& method, const QString& path, const nlohmann::json& body, int status = 200)
    {
        server.on(method, path, HttpServerResponse::json(QByteArray::fromStdString(body.dump()), status));
    }
    // A refusal as the backend's REST layer sends it.
    void refuse(const QByteArray& method, const QString& path, const QString& identifier, int status = 400)
    {
        answer(method, path, {{"code", "P0001"}, {"message", identifier.toStdString()}}, status);
    }
    // Waits for detached work (a notification request) to reach the server.
    bool waitForRequests(const QString& path, int count)
    {
        return QTest::qWaitFor([&] { return sentTo(path).size() >= count; }, 5000);
    }
};

// Records the usage events that would be sent.
class RecordingAnalytics final : public AnalyticsBackend {
public:
    QCoro::Task<> logEvent(QString name, AnalyticsParameters parameters) override
    {
        events.append({name, parameters});
        co_return;
    }
    QList<QPair<QString, AnalyticsParameters>> events;
};
