#include "support/http_server.h"

#include "await_task.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

namespace {

struct Fetched {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

QCoro::Task<Fetched> fetch(QNetworkAccessManager* nam, QNetworkRequest request, QByteArray method = "GET",
    QByteArray body = {})
{
    QNetworkReply* reply = nam->sendCustomRequest(request, method, body);
    co_await reply;
    Fetched out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.error = reply->error();
    reply->deleteLater();
    co_return out;
}

} // namespace

TEST(HttpServer, ServesScriptedRoutesAndLogsRequests)
{
    HttpServer server;
    QNetworkAccessManager nam;
    server.on("GET", "/a", HttpServerResponse::json(R"({"n":1})"));
    server.on("GET", "/a", HttpServerResponse::json(R"({"n":2})"), {{"v", "x y"}});
    server.on("POST", "/echo", [](const HttpServerRequest& r) { return HttpServerResponse::text(r.body, 201); });

    // Several requests over one kept-alive connection, answered in order.
    const Fetched plain = awaitTask(fetch(&nam, QNetworkRequest(server.url("/a"))));
    const Fetched matched = awaitTask(fetch(&nam, QNetworkRequest(server.url("/a?v=x+y&w=%26"))));
    QNetworkRequest post(server.url("/echo"));
    post.setRawHeader("X-Test", "yes");
    const Fetched echoed = awaitTask(fetch(&nam, post, "POST", "hello"));
    const Fetched missing = awaitTask(fetch(&nam, QNetworkRequest(server.url("/nothing"))));

    EXPECT_EQ(plain.body, R"({"n":1})");
    EXPECT_EQ(matched.body, R"({"n":2})");
    EXPECT_EQ(echoed.status, 201);
    EXPECT_EQ(echoed.body, "hello");
    EXPECT_EQ(missing.status, 404);

    ASSERT_EQ(server.requestCount(), 4);
    const HttpServerRequest second = server.requests().at(1);
    EXPECT_EQ(second.rawQuery, "v=x+y&w=%26");
    EXPECT_EQ(second.queryValue("v"), "x y");
    EXPECT_EQ(second.queryValue("w"), "&");
    EXPECT_EQ(server.requests().at(2).header("X-TEST"), "yes");
    EXPECT_EQ(server.requests().at(2).method, "POST");
}

TEST(HttpServer, StreamsLargeAndChunkedBodies)
{
    HttpServer server;
    QNetworkAccessManager nam;
    const qint64 size = 3 * 1024 * 1024 + 17;
    server.on("GET", "/big", HttpServerResponse::generated(size));
    HttpServerResponse chunked = HttpServerResponse::generated(200 * 1024 + 3);
    chunked.chunked = true;
    server.on("GET", "/chunked", chunked);

    const Fetched big = awaitTask(fetch(&nam, QNetworkRequest(server.url("/big"))));
    const Fetched viaChunks = awaitTask(fetch(&nam, QNetworkRequest(server.url("/chunked"))));

    EXPECT_EQ(big.body, HttpServerResponse::generatedBody(size));
    EXPECT_EQ(viaChunks.body, HttpServerResponse::generatedBody(200 * 1024 + 3));
}

TEST(HttpServer, StalledAnswerHoldsUntilConnectionsAreDropped)
{
    HttpServer server;
    QNetworkAccessManager nam;
    HttpServerResponse partial = HttpServerResponse::generated(1000);
    partial.stallAfterBytes = 100;
    server.on("GET", "/partial", partial);

    QNetworkReply* reply = nam.get(QNetworkRequest(server.url("/partial")));
    qint64 received = 0;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        received += reply->readAll().size();
        if (received >= 100)
            server.dropConnections();
    });
    awaitTask([](QNetworkReply* r) -> QCoro::Task<> { co_await r; }(reply));
    EXPECT_EQ(received, 100);
    // Qt may end a reply whose connection closed early with or without an error; what
    // holds either way is that less arrived than was announced.
    EXPECT_EQ(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 1000);
    delete reply;
}
