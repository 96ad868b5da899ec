/*
 * Loads pictures over HTTP from a test server into a cache kept in a temporary folder, and judges
 * the cache by what load() hands back: a decoded QImage, or nullopt for a refusal. The server
 * decides how an answer arrives (stalled, oversized, chunked, mislabelled), while the cache's own
 * constants supply the limits the tests push against. awaitTask() runs a load to its end, so what
 * follows it in a test sees the finished result.
 */
#include "data/services/network_image_cache.h"

#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/outside_picture.h"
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
    // The clock is not handed to the cache; moving it forward is what brings the time-out, without
    // any real waiting.
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()));
    TempDir dir;
    HttpServer server;
    server.on("GET", "/stalled.png", HttpServerResponse::stalled());
    NetworkImageCache cache(dir.file("images"));
    auto loading = cache.load(server.url("/stalled.png"));
    // The clock moves only once the server has counted the request, so the time-out falls on a
    // download that is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    // timeoutMs - 1 and then 1 more add up to exactly timeoutMs, with pending events run in
    // between.
    clock.advanceMs(NetworkImageCache::timeoutMs - 1);
    QCoreApplication::processEvents();
    clock.advanceMs(1);
    EXPECT_EQ(awaitTask(std::move(loading)), std::nullopt);
    // The stalled request is still open on the server's side and would not end by itself.
    server.dropConnections();
}

TEST(NetworkImageCache, APictureLargerThanTheCapIsRefused)
{
    TempDir dir;
    HttpServer server;
    // Announced and unannounced sizes alike.
    server.on("GET", "/huge.png", HttpServerResponse::generated(NetworkImageCache::maxPictureBytes + 1024));
    // A chunked answer carries no Content-Length, so its size shows only as the bytes come in; the
    // plain one can be refused by its header.
    server.on("GET", "/huge-chunked.png", [](const HttpServerRequest&) {
        HttpServerResponse r = HttpServerResponse::generated(NetworkImageCache::maxPictureBytes + 1024);
        r.chunked = true;
        return r;
    });
    // The same cache must still load a 16-pixel picture after both refusals, so the cap does not
    // pass by refusing everything.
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
    // Twenty pictures of 512 x 512 x 4 bytes come to 20 x 1024 = 20480 KB decoded, all through one
    // cache. The hues run from 0 to 323, so no two pictures are alike.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(awaitTask(cache.load(server.url(QStringLiteral("/p%1.png").arg(i)))));
    EXPECT_LE(cache.memoryUsedKb(), NetworkImageCache::memoryBudgetKb);
    // A cache that kept nothing would also stay within the budget; this rules it out.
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

// Book covers and avatars come through the cache: only raster pictures are
// decoded, by their content, whatever the answer says it is; a drawing that
// names a file of the user's is refused without the file being opened.
TEST(NetworkImageCache, OnlyRasterPicturesAreDecoded)
{
    TempDir dir;
    const OutsidePicture outside(dir);
    HttpServer server;
    const QImage blue = plainPicture(12, Qt::blue);
    struct Case {
        const char* name;
        QByteArray contentType;
        QByteArray body;
        QSize size; // empty: refused
    };
    // The first six must be refused and the last three decoded. BMP and XPM are refused even
    // though they hold plain pixels, and a JPEG labelled as PNG is accepted because its bytes
    // decide.
    const Case cases[] = {
        { "drawing sent as PNG", "image/png", outside.drawing(), {} },
        { "drawing sent as a drawing", "image/svg+xml", outside.drawing(), {} },
        { "drawing with a declaration", "image/jpeg", "<?xml version=\"1.0\"?>\n" + outside.drawing(), {} },
        { "BMP", "image/bmp", encodedPicture(blue, "BMP"), {} },
        { "XPM", "image/png", encodedPicture(blue, "XPM"), {} },
        { "PNG header over a drawing", "image/png", "\x89PNG\r\n\x1a\n" + outside.drawing(), {} },
        { "PNG", "image/png", encodedPicture(blue, "PNG"), QSize(12, 12) },
        { "JPEG sent as PNG", "image/png", encodedPicture(blue, "JPEG"), QSize(12, 12) },
        { "GIF", "image/gif", onePixelGif(), QSize(1, 1) },
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString path = QStringLiteral("/picture-%1").arg(index++);
        server.on("GET", path, HttpServerResponse{200, {{"Content-Type", c.contentType}}, c.body});
        // The watch starts before the cache exists, so it covers the whole load.
        FileOpenWatch watch(outside.path);
        // index has already moved on: picture-0 is kept in images-1. A fresh folder for every case
        // means no stored picture from an earlier one can answer.
        NetworkImageCache cache(dir.file(QStringLiteral("images-%1").arg(index)));
        const std::optional<QImage> image = awaitTask(cache.load(server.url(path)));
        // A default QSize is -1 by -1, which counts as empty.
        if (c.size.isEmpty()) {
            EXPECT_EQ(image, std::nullopt) << c.name;
        } else {
            ASSERT_TRUE(image) << c.name;
            EXPECT_EQ(image->size(), c.size) << c.name;
        }
        EXPECT_FALSE(watch.opened()) << c.name << ": the file the answer names was opened";
    }
}
