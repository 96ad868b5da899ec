#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <stdexcept>

class QNetworkAccessManager;

// A GET that got no HTTP answer: the address was refused, the time limit
// passed, or the connection failed. An answer with any status is no error.
class JsonGetError : public std::runtime_error {
public:
    enum class Kind { RefusedAddress, TimedOut, Network, TooLarge };
    JsonGetError(Kind kind, const std::string& message) : std::runtime_error(message), _kind(kind) { }
    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

struct JsonGetResponse {
    int status = 0;
    QByteArray body;
    // The body as JSON; a body that is not JSON gives a discarded value (is_discarded()).
    nlohmann::json json() const;
};

// Has a constructor, not an aggregate: GCC 12 destroys an aggregate temporary
// (a defaulted argument too) inside a co_await expression twice.
struct JsonGetOptions {
    JsonGetOptions() = default;

    qint64 timeLimitMs = 10'000; // on AppClock, so a fake clock can run it out
    QList<QPair<QByteArray, QByteArray>> headers;
    // When >= 0: a body announced or received beyond this many bytes ends the request (TooLarge).
    qint64 maxBodyBytes = -1;
};

// GET `url` through `network`, bounded by the time limit. Only addresses that
// pass isAllowedRemoteAddress are requested; redirects are not followed to
// other addresses.
QCoro::Task<JsonGetResponse> getJson(QNetworkAccessManager& network, QUrl url, JsonGetOptions options = {});
