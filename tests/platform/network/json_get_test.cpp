#include "platform/network/json_get.h"

#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/http_server.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class JsonGetTest : public ::testing::Test {
protected:
    HttpServer server;
    QNetworkAccessManager network;
};

TEST_F(JsonGetTest, AnswersStatusBodyAndJsonOfAnyStatus)
{
    server.on("GET", "/ok", HttpServerResponse::json(R"({"a":[1,2]})"));
    server.on("GET", "/fail", HttpServerResponse::json(R"({"error":"x"})", 500));
    server.on("GET", "/text", HttpServerResponse::text("not json"));

    const struct {
        const char* path;
        int status;
        bool isJson;
    } cases[] = { { "/ok", 200, true }, { "/fail", 500, true }, { "/text", 200, false } };
    for (const auto& c : cases) {
        const JsonGetResponse response = awaitTask(getJson(network, server.url(QString::fromLatin1(c.path))));
        EXPECT_EQ(response.status, c.status) << c.path;
        EXPECT_EQ(!response.json().is_discarded(), c.isJson) << c.path;
    }
    EXPECT_EQ(awaitTask(getJson(network, server.url("/ok"))).json()["a"][1], 2);
}

TEST_F(JsonGetTest, SendsTheGivenHeadersInOrder)
{
    server.on("GET", "/h", HttpServerResponse::json("{}"));
    JsonGetOptions options;
    options.headers = { { "Accept", "application/json" }, { "X-Trace", "7" } };
    awaitTask(getJson(network, server.url("/h"), options));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().header("accept"), "application/json");
    EXPECT_EQ(server.lastRequest().header("x-trace"), "7");
}

TEST_F(JsonGetTest, RefusesAddressesOutsideTheRuleWithoutARequest)
{
    for (const char* address : { "file:///etc/passwd", "http://example.com/a", "https://user:pw@example.com/a",
             "ftp://example.com/a", "" }) {
        try {
            awaitTask(getJson(network, QUrl(QString::fromLatin1(address))));
            ADD_FAILURE() << "requested " << address;
        } catch (const JsonGetError& e) {
            EXPECT_EQ(e.kind(), JsonGetError::Kind::RefusedAddress) << address;
        }
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(JsonGetTest, TimeLimitRunsOnTheAppClock)
{
    FakeClock clock(QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc()));
    server.on("GET", "/slow", HttpServerResponse::stalled());
    JsonGetOptions options;
    options.timeLimitMs = 20'000;
    auto pending = getJson(network, server.url("/slow"), options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    clock.advanceMs(19'999);
    clock.advanceMs(1);
    try {
        awaitTask(std::move(pending));
        ADD_FAILURE() << "no time-out";
    } catch (const JsonGetError& e) {
        EXPECT_EQ(e.kind(), JsonGetError::Kind::TimedOut);
    }
    // An answered request leaves no timer behind.
    server.on("GET", "/fast", HttpServerResponse::json("{}"));
    awaitTask(getJson(network, server.url("/fast")));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(JsonGetTest, ABodyOverTheCapEndsTheRequest)
{
    // Announced by its length, and streamed without one.
    server.on("GET", "/sized", HttpServerResponse::generated(5000));
    HttpServerResponse chunked = HttpServerResponse::generated(5000);
    chunked.chunked = true;
    server.on("GET", "/chunked", chunked);
    server.on("GET", "/fits", HttpServerResponse::generated(4096));
    JsonGetOptions options;
    options.maxBodyBytes = 4096;
    for (const char* path : { "/sized", "/chunked" }) {
        try {
            awaitTask(getJson(network, server.url(QString::fromLatin1(path)), options));
            ADD_FAILURE() << path << ": no error";
        } catch (const JsonGetError& e) {
            EXPECT_EQ(e.kind(), JsonGetError::Kind::TooLarge) << path;
        }
    }
    EXPECT_EQ(awaitTask(getJson(network, server.url("/fits"), options)).body, HttpServerResponse::generatedBody(4096));
}

TEST_F(JsonGetTest, UnreachableServerIsANetworkError)
{
    const quint16 port = server.port();
    QUrl closed(QStringLiteral("http://127.0.0.1:%1/x").arg(port == 1 ? 2 : 1));
    try {
        awaitTask(getJson(network, closed));
        ADD_FAILURE() << "no error";
    } catch (const JsonGetError& e) {
        EXPECT_EQ(e.kind(), JsonGetError::Kind::Network);
    }
}

TEST_F(JsonGetTest, ANetworkManagerDestroyedMidRequestEndsTheWaitAsDropped)
{
    server.on("GET", "/slow", HttpServerResponse::stalled());
    auto owned = std::make_unique<QNetworkAccessManager>();
    bool ended = false;
    std::optional<JsonGetError::Kind> kind;
    QString message;
    // Named: the coroutine reads its captures from the lambda, which must outlive it.
    auto wait = [&]() -> QCoro::Task<> {
        auto request = getJson(*owned, server.url("/slow"));
        try {
            co_await std::move(request);
        } catch (const JsonGetError& e) {
            kind = e.kind();
            message = QString::fromUtf8(e.what());
        }
        ended = true;
    };
    auto waiting = wait();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    owned.reset();
    // Bounded only so that a wait that never resumes fails instead of hanging.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    EXPECT_EQ(kind, JsonGetError::Kind::Network);
    EXPECT_EQ(message, "The request was dropped");
}

} // namespace
