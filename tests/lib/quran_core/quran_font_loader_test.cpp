// Per-page mushaf fonts: one download per page, only usable bytes kept, a
// damaged copy replaced once, against a local server.
#include "data/services/app_log.h"
#include "data/services/quran_font_loader.h"
#include "engine/asset_bundle.h"
#include "platform/backend/await_task.h"
#include "platform/paths/app_paths.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QNetworkAccessManager>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Real font bytes are needed because a load succeeds only if the font can be registered. Made-up
// text would end like the garbage case below.
QByteArray amiriBytes()
{
    AssetBundle::setRootDirectory({});
    return AssetBundle::instance().loadBytes(QStringLiteral("assets/fonts/amiri/Amiri-Regular.ttf"));
}

// A body without a length that goes past the cap and then never ends: only a
// reader that stops at the cap answers before the time limit.
HttpServerResponse endlessBody()
{
    HttpServerResponse response = HttpServerResponse::generated(3 * QuranFontLoader::maxFontBytes);
    response.chunked = true;
    // The extra 64 KiB make the body cross the cap before it stalls. A stall right at the cap
    // would leave nothing too large to refuse.
    response.stallAfterBytes = QuranFontLoader::maxFontBytes + 64 * 1024;
    return response;
}

// Turns the thrown error into text that a table can match. A load that succeeds gives "(no
// error)", so the mismatch is readable in the test output.
std::string failureOf(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

class QuranFontLoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test has its own app root, so a font kept by another test cannot answer a load
        // here.
        AppPaths::overrideRoot(_dir.file(QStringLiteral("app")));
        setConsoleSinkForTesting([](const QString&) { });
    }
    void TearDown() override { setConsoleSinkForTesting({}); }

    // Each call gives a loader that has loaded no page yet but shares the kept files and the
    // server, which is how a later run is played. With setUp false the address stays at its
    // default, and the loader reports that it is not set up.
    QuranFontLoader loader(bool setUp = true)
    {
        QuranServiceSettings settings;
        if (setUp)
            settings.fontsUrl = server.url(QStringLiteral("/cdn"));
        return QuranFontLoader(settings, network);
    }
    static QString p5Path() { return QStringLiteral("/cdn/fonts/quran/hafs/v2/ttf/p5.ttf"); }
    // A file that cannot be opened reads as empty, so a missing font fails the comparison with the
    // real bytes.
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempDir _dir;
    HttpServer server;
    std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
};

TEST_F(QuranFontLoaderTest, ConcurrentLoadsShareOneDownloadAndTheFontIsKept)
{
    const QByteArray font = amiriBytes();
    server.on("GET", p5Path(), HttpServerResponse::text(font));
    QuranFontLoader fonts = loader();
    EXPECT_EQ(fonts.getFontFamilyForPage(5), QStringLiteral("TanzilHafs"));

    auto both = [&]() -> QCoro::Task<> {
        // QCoro tasks start running when they are called, so both loads are under way before the
        // first co_await. Awaiting each call directly would run them one after the other and would
        // not test the sharing.
        QCoro::Task<> first = fonts.loadFontForPage(5);
        QCoro::Task<> second = fonts.loadFontForPage(5);
        co_await first;
        co_await second;
    };
    awaitTask(both());
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(fonts.isPageFontLoaded(5));
    // The family changes from the fallback TanzilHafs to the page's own name only after the load.
    EXPECT_EQ(fonts.getFontFamilyForPage(5), QStringLiteral("QCF_P5"));
    EXPECT_EQ(fileBytes(QuranFontLoader::fontFile(5)), font);
    // The page's family name reaches the registered font.
    EXPECT_THAT(QFontInfo(QFont(QStringLiteral("QCF_P5"))).family().toStdString(), testing::HasSubstr("Amiri"));

    awaitTask(fonts.loadFontForPage(5)); // no I/O the second time
    EXPECT_EQ(server.requestCount(), 1);

    // Another run reads the kept file instead of the network.
    QuranFontLoader later = loader();
    awaitTask(later.loadFontForPage(5));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(QuranFontLoaderTest, FailedLoadsKeepNothing)
{
    struct Case {
        const char* name;
        HttpServerResponse response;
        const char* message;
    };
    const Case cases[] = {
        { "404", HttpServerResponse::text("missing", 404), "Failed to download font p5 (HTTP 404)" },
        { "garbage", HttpServerResponse::text("this is not a font"), "could not be registered" },
        { "too large", HttpServerResponse::generated(QuranFontLoader::maxFontBytes + 1), "larger than allowed" },
    };
    for (const Case& c : cases) {
        server.clearRoutes();
        server.on("GET", p5Path(), c.response);
        QuranFontLoader fonts = loader();
        EXPECT_THAT(failureOf(fonts.loadFontForPage(5)), testing::HasSubstr(c.message)) << c.name;
        EXPECT_FALSE(fonts.isPageFontLoaded(5)) << c.name;
        // A file left here would be read by the next loader in place of a download.
        EXPECT_FALSE(QFile::exists(QuranFontLoader::fontFile(5))) << c.name;
    }
}

TEST_F(QuranFontLoaderTest, ADownloadStopsAtTheCapWhileReading)
{
    // This clock stands still until it is advanced, so the loader's own time limit cannot end the
    // load, while qWaitFor below counts real time.
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()));
    server.on("GET", p5Path(), endlessBody());
    QuranFontLoader fonts = loader();
    QCoro::Task<> pending = fonts.loadFontForPage(5);
    // No time passes on the app clock: only stopping at the cap ends the load.
    const bool stopped = QTest::qWaitFor([&] { return pending.isReady(); }, 5000);
    // When the cap did not end the load, moving the clock to the limit does, so failureOf below
    // returns and the test fails instead of hanging.
    if (!stopped)
        clock.advanceMs(QuranFontLoader::timeLimitMs);
    EXPECT_TRUE(stopped) << "still reading past the cap";
    EXPECT_THAT(failureOf(std::move(pending)), testing::HasSubstr("larger than allowed"));
    EXPECT_FALSE(QFile::exists(QuranFontLoader::fontFile(5)));
}

TEST_F(QuranFontLoaderTest, ADamagedCopyIsFetchedOnceMore)
{
    {
        // The inner block closes the file, and so flushes it, before the loader reads it.
        QFile poisoned(QuranFontLoader::fontFile(5));
        ASSERT_TRUE(poisoned.open(QIODevice::WriteOnly));
        poisoned.write("not a font at all");
    }
    const QByteArray font = amiriBytes();
    server.on("GET", p5Path(), HttpServerResponse::text(font));
    QuranFontLoader fonts = loader();
    awaitTask(fonts.loadFontForPage(5));
    // The damaged copy is found out without the network, so the one request is the download that
    // replaces it.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(fonts.isPageFontLoaded(5));
    EXPECT_EQ(fileBytes(QuranFontLoader::fontFile(5)), font);
}

TEST_F(QuranFontLoaderTest, PagesOutOfRangeAndAMissingAddressFailWithoutARequest)
{
    QuranFontLoader fonts = loader();
    // The mushaf has 604 pages, so 0 and 605 are the nearest numbers outside the range.
    for (int page : { 0, 605 })
        EXPECT_THAT(failureOf(fonts.loadFontForPage(page)), testing::HasSubstr("No such mushaf page")) << page;
    // Page 7 is a good page number, so only the missing address can be the reason for this
    // refusal.
    QuranFontLoader notSetUp = loader(false);
    EXPECT_THAT(failureOf(notSetUp.loadFontForPage(7)), testing::HasSubstr("not set up"));
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
