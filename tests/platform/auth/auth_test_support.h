/*
 * Stands in for the backend's auth service in tests and records what the client does with it. The
 * answer builder produces the token JSON, the route setup serves it from the local HTTP server for
 * both grant types, and the request filter and event log let a test check what was sent and
 * announced. Token numbers rise with each refresh in a chain, so a token's name tells how many
 * refreshes led to it.
 */
#pragma once

#include "platform/backend/backend_auth.h"

#include "support/http_server.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// The backend's token answer for a user.
inline QByteArray authTokenAnswer(const QString& accessToken, const QString& refreshToken, int expiresIn = 3600,
    const nlohmann::json& metadata = {{"full_name", "Amina Rahman"}})
{
    nlohmann::json answer = {
        {"access_token", accessToken.toStdString()},
        {"refresh_token", refreshToken.toStdString()},
        {"token_type", "bearer"},
        {"expires_in", expiresIn},
        {"user", {{"id", "user-1"}, {"email", "amina@example.org"}, {"user_metadata", metadata}}},
    };
    return QByteArray::fromStdString(answer.dump());
}

// Plays the auth endpoints: the code "good-code" is exchanged for the tokens
// "access-1"/"refresh-1"; a refresh answers the next pair ("access-2", ...).
inline void playAuthEndpoints(HttpServer& server, int expiresIn = 3600)
{
    // Both routes share one path and are told apart by the grant_type query value, so a test can
    // replace the refresh answer and leave the code exchange working.
    server.on("POST", "/auth/v1/token", [expiresIn](const HttpServerRequest& request) {
        const nlohmann::json body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
        if (body.value("auth_code", std::string()) != "good-code")
            return HttpServerResponse::json(R"({"error":"invalid_grant","error_description":"bad code"})", 400);
        return HttpServerResponse::json(authTokenAnswer("access-1", "refresh-1", expiresIn));
    }, {{"grant_type", "pkce"}});
    server.on("POST", "/auth/v1/token", [expiresIn](const HttpServerRequest& request) {
        const nlohmann::json body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
        const std::string token = body.value("refresh_token", std::string());
        // The number after the dash is raised by one: "refresh-1" gives "1", then 2, so the answer
        // holds "access-2" and "refresh-2". The route keeps no count of its own, and a token
        // without a number gives 1.
        const QString next = QString::number(QString::fromStdString(token).section('-', 1).toInt() + 1);
        return HttpServerResponse::json(authTokenAnswer("access-" + next, "refresh-" + next, expiresIn));
    }, {{"grant_type", "refresh_token"}});
}

// Matches on the path alone, so for the token path code exchanges and refreshes are counted
// together, in the order the server lists them.
inline QList<HttpServerRequest> requestsTo(const HttpServer& server, const QString& path)
{
    QList<HttpServerRequest> out;
    for (const HttpServerRequest& request : server.requests()) {
        if (request.path == path)
            out << request;
    }
    return out;
}

// Records the events of an auth state stream in order.
struct AuthEventLog {
    QList<AuthChangeEvent> events;
    QStringList errors;
    void operator()(const AuthState& state)
    {
        events << state.event;
        // Error texts are stored for error events alone, so positions in this list do not match
        // positions in the event list.
        if (state.event == AuthChangeEvent::error)
            errors << state.error;
    }
};
