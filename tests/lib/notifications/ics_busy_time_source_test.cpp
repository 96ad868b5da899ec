/*
 * Runs IcsBusyTimeSource against a local HTTP server and checks when it downloads a calendar feed,
 * when it reuses an earlier body and which answers it refuses. FixedLink supplies the address and
 * Breadcrumbs captures the log line a failure leaves behind, so a test can tell the reasons for an
 * empty list apart. Cache ages and the timeout follow FakeClock, so hours pass without real
 * waiting. A test registers its route first, then builds a source with sourceFor() and reads it
 * through blocks().
 */
#include "data/services/calendar/ics_busy_time_source.h"
#include "data/services/crash_reporter.h"
#include "lib/notifications/desktop_alert_day.h"
#include "lib/notifications/notify_test_support.h"
#include "support/fake_clock.h"
#include "support/http_server.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Holds one link for its lifetime, or none, and counts how often it is read.
class FixedLink final : public CalendarLinkStore {
public:
    explicit FixedLink(std::optional<QString> link) : _link(std::move(link)) {}
    std::optional<QString> read() override
    {
        ++reads;
        return _link;
    }
    int reads = 0;

private:
    std::optional<QString> _link;
};

// Keeps the breadcrumbs that would go to the crash service.
class Breadcrumbs final : public CrashBackend {
public:
    void log(const QString& message) override { lines << message; }
    QCoro::Task<> recordError(QString, QString, QString, bool) override { co_return; }
    QStringList lines;
};

// One event from 09:00 to 10:00 UTC on 25 October 2026. It lies inside the range the fixture asks
// for, so an accepted body shows up as exactly one block.
const QByteArray oneEventFeed = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20261025T090000Z\r\n"
                        "DURATION:PT1H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// `oneEventFeed` padded with a long comment line to exactly `size` bytes.
QByteArray feedOfSize(qint64 size)
{
    QByteArray body = oneEventFeed;
    // The 8 is "X-PAD:" (6 bytes) plus the line ending (2), so the total comes out at exactly
    // `size`. That needs `size` to be at least the feed's length plus 8.
    body.insert(body.indexOf("BEGIN:VEVENT"), "X-PAD:" + QByteArray(size - oneEventFeed.size() - 8, 'x') + "\r\n");
    return body;
}

// The crash backend is global state: SetUp installs this test's Breadcrumbs and TearDown removes
// them, so later tests do not log into them.
class CalendarFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        crumbs = std::make_shared<Breadcrumbs>();
        CrashReporter::setBackend(crumbs);
    }
    void TearDown() override { CrashReporter::setBackend(nullptr); }

    // Builds a fresh source and replaces `link`, so each call starts without a cached body. Plain
    // http is allowed here because the test server speaks it.
    std::unique_ptr<IcsBusyTimeSource> sourceFor(const QString& path)
    {
        link = std::make_shared<FixedLink>(server.url(path).toString());
        return std::make_unique<IcsBusyTimeSource>(link, QStringList{"http", "https"});
    }
    QList<BusyBlock> blocks(IcsBusyTimeSource& source, std::optional<QSet<QString>> ids = std::nullopt)
    {
        return run(source.busyBlocks(from, from.addDays(2), ids));
    }

    // Sunday 25 October 2026, the day London's clocks go back.
    FakeClock clock{QDateTime(QDate(2026, 10, 25), QTime(0, 0), london), london};
    const QDateTime from = QDateTime(QDate(2026, 10, 25), QTime(0, 0), london);
    HttpServer server;
    std::shared_ptr<FixedLink> link;
    std::shared_ptr<Breadcrumbs> crumbs;
};

TEST(CalendarFeedLink, OnlySecureLinksAreFetched)
{
    const QStringList https{"https"};
    struct Case {
        const char* link;
        const char* url;
    };
    const Case cases[] = {
        {"https://calendar.example.org/u/feed.ics", "https://calendar.example.org/u/feed.ics"},
        {"webcal://calendar.example.org/u/feed.ics", "https://calendar.example.org/u/feed.ics"},
        {"  WEBCAL://calendar.example.org/feed.ics ", "https://calendar.example.org/feed.ics"},
        {"http://calendar.example.org/feed.ics", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://calendar.example.org/feed.ics", nullptr},
        {"https:///no-host", nullptr},
        {"not a link", nullptr},
    };
    for (const auto& c : cases) {
        const auto url = IcsBusyTimeSource::feedUrl(c.link, https);
        if (c.url)
            EXPECT_EQ(url, QUrl(c.url)) << c.link;
        else
            EXPECT_FALSE(url) << c.link;
    }
}

TEST_F(CalendarFeed, WithoutALinkNothingIsDownloaded)
{
    auto none = std::make_shared<FixedLink>(std::nullopt);
    IcsBusyTimeSource source(none);
    EXPECT_EQ(source.access(), CalendarAccess::notDetermined);
    EXPECT_TRUE(run(source.busyBlocks(from, from.addDays(1))).isEmpty());
    EXPECT_EQ(server.requestCount(), 0);

    auto source2 = sourceFor("/feed.ics");
    EXPECT_EQ(source2->access(), CalendarAccess::granted);
    // Clears reads made while building the source and asking for access, so the next check counts
    // those of busyBlocks() alone.
    link->reads = 0;
    // This source's own calendar id is "link". A selection without it is answered with an empty
    // list before the link is even read.
    EXPECT_TRUE(blocks(*source2, QSet<QString>{"work"}).isEmpty());
    EXPECT_EQ(link->reads, 0) << "another calendar's ids never read the link";
}

TEST_F(CalendarFeed, ABodyIsReusedForTenMinutes)
{
    server.on("GET", "/feed.ics", HttpServerResponse::text(oneEventFeed).withHeader("Content-Type", "text/calendar; charset=utf-8"));
    auto source = sourceFor("/feed.ics");
    EXPECT_EQ(blocks(*source).size(), 1);
    EXPECT_EQ(server.lastRequest().header("accept"), "text/calendar, */*");
    // At 599 seconds the stored body is still used; one second more makes it exactly 600, and the
    // feed is downloaded again. Asking with the id "link" or with no selection shares the same
    // body.
    clock.advanceSeconds(599);
    EXPECT_EQ(blocks(*source, QSet<QString>{"link"}).size(), 1);
    EXPECT_EQ(server.requestCount(), 1);
    clock.advanceSeconds(1);
    EXPECT_EQ(blocks(*source).size(), 1);
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(CalendarFeed, FailuresServeTheLastGoodBodyForSixHours)
{
    server.on("GET", "/feed.ics", HttpServerResponse::text(oneEventFeed));
    auto source = sourceFor("/feed.ics");
    ASSERT_EQ(blocks(*source).size(), 1);

    struct Case {
        HttpServerResponse response;
        const char* crumb;
    };
    // A 304 counts as a failure like the 404. The sign-in page arrives with a normal status but is
    // not a calendar, so it must not replace the good body; no breadcrumb is expected for it.
    const Case cases[] = {
        {HttpServerResponse::text("", 304), "📅 calendar link answered 304"},
        {HttpServerResponse::text("gone", 404), "📅 calendar link answered 404"},
        {HttpServerResponse::text("<html>Sign in</html>"), nullptr},
    };
    for (const auto& c : cases) {
        server.clearRoutes();
        server.on("GET", "/feed.ics", c.response);
        // Ten minutes make the stored body due for renewal, so each case really reaches the
        // server.
        clock.advanceSeconds(600);
        EXPECT_EQ(blocks(*source).size(), 1) << "the previous body is still served";
        if (c.crumb)
            EXPECT_EQ(crumbs->lines.last(), c.crumb);
    }
    // The three cases used up 1800 seconds, so this lands exactly 21600 seconds after the good
    // download. The old body is then too old to serve. Requests so far: the first, three failures
    // and this one, five in total.
    clock.advanceSeconds(6 * 3600 - 1800);
    EXPECT_TRUE(blocks(*source).isEmpty()) << "six hours after the last good download";
    EXPECT_EQ(server.requestCount(), 5);
}

// A body of exactly 10 MiB is accepted and one byte more is refused. The oversized body is sent
// both with a length known beforehand and chunked, where no total is announced and the limit must
// be noticed while reading.
TEST_F(CalendarFeed, SizeLimit)
{
    constexpr qint64 limit = 10 * 1024 * 1024;
    struct Case {
        qint64 size;
        bool chunked;
        bool accepted;
    };
    const Case cases[] = {{limit, false, true}, {limit + 1, false, false}, {limit + 1, true, false}};
    for (const auto& c : cases) {
        server.clearRoutes();
        HttpServerResponse response = HttpServerResponse::text(feedOfSize(c.size));
        response.chunked = c.chunked;
        server.on("GET", "/big.ics", response);
        auto source = sourceFor("/big.ics");
        crumbs->lines.clear();
        EXPECT_EQ(blocks(*source).size(), c.accepted ? 1 : 0) << c.size;
        EXPECT_EQ(crumbs->lines.contains("📅 calendar link is too large"), !c.accepted) << c.size;
    }
}

TEST_F(CalendarFeed, ASlowServerCountsAsUnreachableAfterTwentySeconds)
{
    server.on("GET", "/slow.ics", HttpServerResponse::stalled());
    auto source = sourceFor("/slow.ics");
    bool done = false;
    // Starts with one block so that an empty list at the end proves the call really assigned its
    // answer.
    QList<BusyBlock> result{{from, from}};
    // The closure must outlive the suspended coroutine that uses its captures.
    auto fetch = [&]() -> QCoro::Task<> {
        result = co_await source->busyBlocks(from, from.addDays(1));
        done = true;
    };
    auto task = fetch();
    // The clock may move only once the request has arrived, otherwise the 20 seconds would not be
    // measured against a waiting download.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));
    clock.advanceSeconds(19);
    // Lets a timeout that fired too early finish, so that the check on `done` would notice it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock.advanceSeconds(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(crumbs->lines.last(), "📅 calendar link could not be reached (TimeoutException)");
    server.dropConnections();
}

// A calendar answer with exactly one Content-Type header.
HttpServerResponse calendarAnswer(const QByteArray& body, const QByteArray& contentType)
{
    HttpServerResponse r;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

// A body that does not fit its declared character set is refused whole, even though the odd bytes
// sit in a summary that has no effect on busy time.
TEST_F(CalendarFeed, BodiesAreDecodedByTheirCharacterSet)
{
    QByteArray latin = oneEventFeed;
    latin.insert(latin.indexOf("UID:"), "SUMMARY:Caf\xe9\r\n");
    QByteArray utf8 = oneEventFeed;
    utf8.insert(utf8.indexOf("UID:"), "SUMMARY:Caf\xc3\xa9\r\n");
    struct Case {
        QByteArray contentType;
        QByteArray body;
        bool accepted;
    };
    // The lone byte E9 is not valid UTF-8, and neither E9 nor C3 A9 is ASCII. Under windows-1252
    // the bytes C3 A9 are two ordinary characters, so that body passes despite the wrong label.
    // Without a charset the Latin bytes are accepted. Quotes, letter case and further parameters
    // must not disturb the reading of the name.
    const Case cases[] = {
        {"text/calendar; charset=utf-8", utf8, true},
        {"text/calendar; charset=\"UTF-8\"", latin, false},
        {"text/calendar; charset=us-ascii", utf8, false},
        {"text/calendar; charset=us-ascii", oneEventFeed, true},
        {"text/calendar; charset=iso-8859-1", latin, true},
        {"text/calendar", latin, true},
        {"text/calendar; charset=windows-1252", utf8, true},
        {"text/calendar;charset=US-ASCII", latin, false},
        {"text/calendar; charset=\"us-ascii\"; method=PUBLISH", oneEventFeed, true},
    };
    for (const auto& c : cases) {
        server.clearRoutes();
        server.on("GET", "/c.ics", calendarAnswer(c.body, c.contentType));
        auto source = sourceFor("/c.ics");
        crumbs->lines.clear();
        EXPECT_EQ(blocks(*source).size(), c.accepted ? 1 : 0) << c.contentType.toStdString();
        // value(0) gives an empty string when nothing was logged, so the check fails cleanly
        // instead of reading past the list.
        if (!c.accepted)
            EXPECT_EQ(crumbs->lines.value(0), "📅 calendar link could not be reached (FormatException)");
    }
}

TEST_F(CalendarFeed, PlainHttpIsNotFetchedByDefault)
{
    server.on("GET", "/feed.ics", HttpServerResponse::text(oneEventFeed));
    link = std::make_shared<FixedLink>(server.url("/feed.ics").toString());
    // Without a list of schemes the constructor's default refuses http, and the refusal comes
    // before any request is sent.
    IcsBusyTimeSource source(link);
    EXPECT_TRUE(blocks(source).isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(crumbs->lines.last(), "📅 calendar link could not be reached (ArgumentError)");
}

} // namespace
