#include "platform/backend/backend_client.h"

#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include "await_task.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

BackendException::Kind failureKind(QCoro::Task<qint64> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const BackendException& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no exception";
    return BackendException::Kind::Backend;
}

class BackendStorageTest : public testing::Test {
protected:
    BackendStorageTest()
        : client(server.url(), QStringLiteral("anon-key"))
    {
    }
    HttpServer server;
    BackendClient client;
    TempDir dir;
};

} // namespace

TEST_F(BackendStorageTest, PublicUrlEncodesEachSegment)
{
    const BackendBucket bucket = client.storage().from("content-packs");
    EXPECT_EQ(bucket.getPublicUrl("duas/v8.sqlite").toString(QUrl::FullyEncoded),
        server.baseUrl() + "/storage/v1/object/public/content-packs/duas/v8.sqlite");
    EXPECT_EQ(bucket.getPublicUrl("a b/c#d?e.sqlite").toString(QUrl::FullyEncoded),
        server.baseUrl() + "/storage/v1/object/public/content-packs/a%20b/c%23d%3Fe.sqlite");

    for (const char* escaping : {"../rest/v1/profiles", "a/../../b", "./x", "a//b", "", "/abs"}) {
        SCOPED_TRACE(escaping);
        try {
            bucket.getPublicUrl(escaping);
            ADD_FAILURE() << "accepted";
        } catch (const BackendException& e) {
            EXPECT_EQ(e.kind(), BackendException::Kind::InvalidRequest);
        }
    }
}

TEST_F(BackendStorageTest, DownloadWritesTheFileAndReportsProgress)
{
    const qint64 size = 2 * 1024 * 1024 + 5;
    server.on("GET", "/storage/v1/object/content-packs/packs/duas v2.sqlite", HttpServerResponse::generated(size));
    const QString target = dir.file("duas.sqlite.download");

    QList<QPair<qint64, qint64>> progress;
    DownloadOptions options;
    options.onProgress = [&](qint64 received, qint64 total) { progress.append(qMakePair(received, total)); };
    const qint64 written = awaitTask(client.storage().from("content-packs").download("packs/duas v2.sqlite", target, options));

    EXPECT_EQ(written, size);
    EXPECT_EQ(readAll(target), HttpServerResponse::generatedBody(size));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), qMakePair(size, size));
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].first, progress[i].first);
    EXPECT_EQ(server.lastRequest().header("apikey"), "anon-key");
    EXPECT_EQ(server.lastRequest().header("authorization"), "Bearer anon-key");
}

TEST_F(BackendStorageTest, FailedDownloadsLeaveNoFile)
{
    server.on("GET", "/missing", HttpServerResponse::json(R"({"error":"not_found","message":"Object not found"})", 404));
    HttpServerResponse cut = HttpServerResponse::generated(500'000);
    cut.stallAfterBytes = 1000;
    server.on("GET", "/cut", cut);
    HttpServerResponse stalled = HttpServerResponse::generated(500'000);
    stalled.stallAfterBytes = 70'000;
    server.on("GET", "/stalled", stalled);

    HttpDownloader downloader;
    const QString target = dir.file("out.bin");

    try {
        awaitTask(downloader.download(server.url("/missing"), target));
        ADD_FAILURE() << "no exception";
    } catch (const BackendException& e) {
        EXPECT_EQ(e.kind(), BackendException::Kind::Backend);
        EXPECT_EQ(e.httpStatus(), 404);
        EXPECT_EQ(e.message(), "Object not found");
    }
    EXPECT_FALSE(QFile::exists(target));

    {
        SCOPED_TRACE("connection lost mid-body");
        DownloadOptions options;
        options.onProgress = [&](qint64 received, qint64) {
            if (received >= 1000)
                server.dropConnections();
        };
        EXPECT_EQ(failureKind(downloader.download(server.url("/cut"), target, options)), BackendException::Kind::Network);
        EXPECT_FALSE(QFile::exists(target));
    }
    {
        SCOPED_TRACE("cancelled by the caller");
        DownloadOptions options;
        qint64 lastSeen = 0;
        options.onProgress = [&](qint64 received, qint64) {
            lastSeen = received;
            if (received >= 70'000)
                options.cancel.cancel();
        };
        EXPECT_EQ(failureKind(downloader.download(server.url("/stalled"), target, options)),
            BackendException::Kind::Cancelled);
        EXPECT_EQ(lastSeen, 70'000);
        EXPECT_FALSE(QFile::exists(target));
    }
    {
        SCOPED_TRACE("cancelled before it started");
        DownloadOptions options;
        options.cancel.cancel();
        const int before = server.requestCount();
        EXPECT_EQ(failureKind(downloader.download(server.url("/stalled"), target, options)),
            BackendException::Kind::Cancelled);
        EXPECT_EQ(server.requestCount(), before);
    }
}

TEST_F(BackendStorageTest, DownloadTimesOutWhenDataStopsArriving)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc()));
    HttpServerResponse stalled = HttpServerResponse::generated(10'000);
    stalled.stallAfterBytes = 100;
    server.on("GET", "/stalled", stalled);
    HttpDownloader downloader;
    const QString target = dir.file("out.bin");

    qint64 received = 0;
    DownloadOptions options;
    options.inactivityTimeoutMs = 5'000;
    options.onProgress = [&](qint64 got, qint64) { received = got; };
    auto pending = downloader.download(server.url("/stalled"), target, options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received == 100; }));
    // Data arrived, so the window restarts from here.
    clock.advanceMs(4'999);
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advanceMs(1);
    EXPECT_EQ(failureKind(std::move(pending)), BackendException::Kind::Timeout);
    EXPECT_FALSE(QFile::exists(target));
}

// A size cap ends the download as soon as the body is known to pass it, told
// by its length or by what arrived, and keeps nothing; a body at the cap is whole.
TEST_F(BackendStorageTest, ACappedDownloadStopsAtTheCap)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc()));
    constexpr qint64 cap = 100'000;
    struct Case {
        const char* name;
        qint64 size;
        bool chunked;
        qint64 stallAfter;  // the server then holds the connection: only the cap ends it
        bool whole;
    };
    const Case cases[] = {
        { "announced beyond the cap", cap + 1, false, 10, false },
        { "unannounced, past the cap", 5 * cap, true, cap + 50'000, false },
        { "exactly the cap", cap, false, -1, true },
        { "exactly the cap, unannounced", cap, true, -1, true },
    };
    HttpDownloader downloader;
    const QString target = dir.file("capped.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServerResponse response = HttpServerResponse::generated(c.size);
        response.chunked = c.chunked;
        response.stallAfterBytes = c.stallAfter;
        server.clearRoutes();
        server.on("GET", "/capped", response);
        qint64 written = 0;
        DownloadOptions options;
        options.maxBytes = cap;
        options.onProgress = [&](qint64 received, qint64) { written = received; };
        auto pending = downloader.download(server.url("/capped"), target, options);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isReady(); }, 5000)) << "still reading past the cap";
        if (c.whole) {
            EXPECT_EQ(awaitTask(std::move(pending)), cap);
            EXPECT_EQ(readAll(target), HttpServerResponse::generatedBody(cap));
            QFile::remove(target);
            continue;
        }
        try {
            awaitTask(std::move(pending));
            ADD_FAILURE() << "no exception";
        } catch (const BackendException& e) {
            EXPECT_EQ(e.code(), QStringLiteral("too_large"));
            EXPECT_EQ(e.message(), QStringLiteral("The download is larger than 100000 bytes"));
        }
        EXPECT_LE(written, cap);
        EXPECT_FALSE(QFile::exists(target));
        server.dropConnections();
    }
}
