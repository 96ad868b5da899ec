#include "data/services/network_image_cache.h"

#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QByteArray pngOf(int side, QColor colour)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

HttpServerResponse picture(const QByteArray& png)
{
    return HttpServerResponse {200, {{"Content-Type", "image/png"}}, png};
}

} // namespace

TEST(NetworkImageCache, AStalledPictureIsGivenUpAfterTheTimeOut)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()));
    TempDir dir;
    HttpServer server;
    server.on("GET", "/stalled.png", HttpServerResponse::stalled());
    NetworkImageCache cache(dir.file("images"));
    auto loading = cache.load(server.url("/stalled.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    clock.advanceMs(NetworkImageCache::timeoutMs - 1);
    QCoreApplication::processEvents();
    clock.advanceMs(1);
    EXPECT_EQ(awaitTask(std::move(loading)), std::nullopt);
    server.dropConnections();
}

TEST(NetworkImageCache, APictureLargerThanTheCapIsRefused)
{
    TempDir dir;
    HttpServer server;
    // Announced and unannounced sizes alike.
    server.on("GET", "/huge.png", HttpServerResponse::generated(NetworkImageCache::maxPictureBytes + 1024));
    server.on("GET", "/huge-chunked.png", [](const HttpServerRequest&) {
        HttpServerResponse r = HttpServerResponse::generated(NetworkImageCache::maxPictureBytes + 1024);
        r.chunked = true;
        return r;
    });
    server.on("GET", "/small.png", picture(pngOf(16, Qt::red)));
    NetworkImageCache cache(dir.file("images"));
    EXPECT_EQ(awaitTask(cache.load(server.url("/huge.png"))), std::nullopt);
    EXPECT_EQ(awaitTask(cache.load(server.url("/huge-chunked.png"))), std::nullopt);
    const std::optional<QImage> small = awaitTask(cache.load(server.url("/small.png")));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(16, 16));
}

TEST(NetworkImageCache, MemoryHoldsNoMoreThanItsBudget)
{
    TempDir dir;
    HttpServer server;
    // Each decoded 512-pixel picture is 1 MB.
    for (int i = 0; i < 20; ++i)
        server.on("GET", QStringLiteral("/p%1.png").arg(i), picture(pngOf(512, QColor::fromHsv(i * 17, 200, 200))));
    NetworkImageCache cache(dir.file("images"));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(awaitTask(cache.load(server.url(QStringLiteral("/p%1.png").arg(i)))));
    EXPECT_LE(cache.memoryUsedKb(), NetworkImageCache::memoryBudgetKb);
    EXPECT_GT(cache.memoryUsedKb(), 0);
}

TEST(NetworkImageCache, OnlyAllowedAddressesAreLoaded)
{
    TempDir dir;
    NetworkImageCache cache(dir.file("images"));
    for (const char* refused : {"http://images.example/a.png", "file:///etc/passwd", "ftp://images.example/a.png",
             "https://user:pw@images.example/a.png"})
        EXPECT_EQ(awaitTask(cache.load(QUrl(QString::fromLatin1(refused)))), std::nullopt) << refused;
}
