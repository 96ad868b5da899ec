// Mushaf page drawings and surah-name glyphs: what is fetched, what is kept on
// disk (drawings gzip-compressed), what is refused, and the memory bound,
// against a local server and on the app clock.
#include "data/repositories/quran_repository.h"
#include "data/services/app_log.h"
#include "data/services/content_pack_service.h"
#include "platform/backend/await_task.h"
#include "platform/paths/app_paths.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/outside_picture.h"
#include "support/temp_dir.h"
#include "utils/gzip.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

// The page number goes into the id, so each page has different bytes and a mix-up between pages
// shows in a plain comparison.
QByteArray drawingFixture(int page)
{
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 30"><g id="md-word-%1" data-surah="002" )"
                          R"(data-aya="001"><path d="M1 1h8v4H1z" fill="#000"/></g></svg>)")
        .arg(page)
        .toUtf8();
}

// A file that cannot be opened reads as empty. That differs from every fixture, so a missing file
// fails a comparison of contents.
QByteArray drawingFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test has its own app root and server. The console lines are collected because some
// outcomes, such as a dropped copy, are told apart only by what is logged.
class QuranPageDrawingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        AppPaths::overrideRoot(_dir.file(QStringLiteral("app")));
        setConsoleSinkForTesting([this](const QString& line) { console << line; });
    }
    void TearDown() override { setConsoleSinkForTesting({}); }

    // Every call gives a repository with empty memory on the same disk folder and server. A second
    // one therefore stands for a later run of the app: what it answers without a request came from
    // the disk. With setUp false neither address is filled in.
    std::unique_ptr<QuranRepository> repository(bool setUp = true)
    {
        QuranServiceSettings settings;
        if (setUp) {
            settings.pageDrawingsUrl = server.url(QStringLiteral("/backend"));
            settings.glyphsUrl = server.url(QStringLiteral("/glyphs/main"));
        }
        return std::make_unique<QuranRepository>(
            std::make_shared<ContentPackService>(ContentPackDescriptor::quran()), settings, network);
    }
    // Page numbers are padded to three digits, so page 2 is asked for as 002.svg. A repository
    // that built another path would miss the route registered here.
    static QString drawingPath(int page)
    {
        return QStringLiteral("/backend/storage/v1/object/public/quran-pages-ligature/madani/%1.svg").arg(page, 3, 10, QLatin1Char('0'));
    }
    // Uses the same padding: page 2 is kept as 002.svgz, or as 002.svg for the older plain copies.
    static QString cacheFile(int page, const char* suffix)
    {
        return AppPaths::documents() + QStringLiteral("/quran_svg_cache/%1.").arg(page, 3, 10, QLatin1Char('0'))
            + QString::fromLatin1(suffix);
    }
    // Surah glyphs are kept without padding and uncompressed, unlike the pages: surah 6 is 6.svg.
    static QString glyphFile(int surah) { return AppPaths::documents() + QStringLiteral("/quran_surah_glyphs/%1.svg").arg(surah); }
    // Gives the message of a failed load, or "(no error)" when it succeeds, so that a row
    // expecting a refusal fails readably.
    static std::string failureOf(QCoro::Task<QString> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(no error)";
    }

    TempDir _dir;
    HttpServer server;
    std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
    QStringList console;
};

TEST_F(QuranPageDrawingsTest, ADownloadIsKeptCompressedAndServedFromMemoryThenDisk)
{
    server.on("GET", drawingPath(2), HttpServerResponse::text(drawingFixture(2)));
    auto repo = repository();
    EXPECT_EQ(awaitTask(repo->loadPageDrawing(2)).toUtf8(), drawingFixture(2));
    // Stops the test here when nothing was asked, because lastRequest() below needs a request to
    // look at.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().path, drawingPath(2));

    // The standard gzip wrapper (1f 8b), not Qt's own compressed form.
    const QByteArray stored = drawingFileBytes(cacheFile(2, "svgz"));
    ASSERT_GE(stored.size(), 2);
    EXPECT_EQ(uchar(stored[0]), 0x1f);
    EXPECT_EQ(uchar(stored[1]), 0x8b);
    // The limit bounds the unpacked size. Text that cannot be unpacked becomes an empty array,
    // which fails the comparison without touching an empty optional.
    EXPECT_EQ(gzipDecompress(stored, QuranRepository::maxDrawingBytes).value_or(QByteArray()), drawingFixture(2));

    awaitTask(repo->loadPageDrawing(2));
    // The call above can be answered from the first repository's memory. This one starts with
    // none, so its answer has to come from the kept file.
    auto later = repository();
    EXPECT_EQ(awaitTask(later->loadPageDrawing(2)).toUtf8(), drawingFixture(2));
    EXPECT_EQ(server.requestCount(), 1) << "memory, then the disk, answer again";
}

// Puts one kept file in place per row, reads it directly, then loads the page. A good copy costs
// no request, an unusable one costs exactly one, and both ways end in the same state on disk.
TEST_F(QuranPageDrawingsTest, DiskCacheCases)
{
    server.on("GET", drawingPath(2), HttpServerResponse::text(drawingFixture(2)));
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        bool readsText;  // readCachedSvgPage answers the fixture
        int requests;    // loading the page afterwards
        const char* log; // a console line that must appear
    };
    // The rows fail at different depths: the empty file has nothing to unpack, the third starts
    // with the two gzip bytes but does not unpack, and the fourth unpacks well but its text is no
    // drawing. The last two have to leave a log line as well.
    const Case cases[] = {
        { "legacy .svg", "svg", drawingFixture(2), true, 0, "" },
        { "empty .svgz", "svgz", QByteArray(), false, 1, "" },
        { "bad gzip", "svgz", QByteArray("\x1f\x8b not really gzip"), false, 1, "SVG file cache read error for page 2: " },
        { "gzip of a non-drawing", "svgz", gzipCompress("plain words, no drawing"), false, 1, "the kept drawing is unusable" },
    };
    for (const Case& c : cases) {
        // Both forms are removed, because the row before left a good .svgz that would answer in
        // place of this row's file.
        QFile::remove(cacheFile(2, "svg"));
        QFile::remove(cacheFile(2, "svgz"));
        writeFile(cacheFile(2, c.file), c.bytes);
        // Cleared before the direct read, so a log line counts whether that read or the load below
        // wrote it.
        console.clear();
        server.clearRequests();
        const std::optional<QString> read = QuranRepository::readCachedSvgPage(2);
        // has_value() comes first, so the optional is not read when the kept file was refused.
        EXPECT_EQ(read.has_value() && read->toUtf8() == drawingFixture(2), c.readsText) << c.name;
        auto repo = repository();
        EXPECT_EQ(awaitTask(repo->loadPageDrawing(2)).toUtf8(), drawingFixture(2)) << c.name;
        EXPECT_EQ(server.requestCount(), c.requests) << c.name;
        // Whichever way it came, the page is now kept compressed and the plain copy is gone.
        EXPECT_EQ(gzipDecompress(drawingFileBytes(cacheFile(2, "svgz")), QuranRepository::maxDrawingBytes).value_or(QByteArray()),
            drawingFixture(2))
            << c.name;
        EXPECT_FALSE(QFile::exists(cacheFile(2, "svg"))) << c.name;
        // An empty log entry means that no line is demanded, not that the console must stay
        // silent.
        if (*c.log)
            EXPECT_THAT(console.join(QLatin1Char('\n')).toStdString(), HasSubstr(c.log)) << c.name;
    }
    // The legacy copy was migrated once: the next read comes from the compressed file.
    EXPECT_EQ(QuranRepository::readCachedSvgPage(2)->toUtf8(), drawingFixture(2));
}

TEST_F(QuranPageDrawingsTest, RefusedAnswersShowTheirSentenceAndKeepNothing)
{
    // The spaces around the equals sign and the single quotes are valid XML, so a plain search for
    // href=" would not find this reference.
    const QByteArray outsideImage = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                                    R"(viewBox="0 0 9 9"><image xlink:href = 'file:///etc/passwd' width="9" height="9"/></svg>)";
    struct Case {
        const char* name;
        HttpServerResponse response;
        const char* message;
    };
    // The second row answers 500 with a good drawing, so the status has to be checked before the
    // body. The last body is one byte over the limit. Refusals by content share one sentence that
    // names the page, while a bad status is shown by its number.
    const Case cases[] = {
        { "404", HttpServerResponse::text("missing", 404), "HTTP 404" },
        { "500 with a drawing", HttpServerResponse::text(drawingFixture(3), 500), "HTTP 500" },
        { "not a drawing", HttpServerResponse::text("<html>busy</html>"), "Could not load page 3" },
        { "outside image", HttpServerResponse::text(outsideImage), "Could not load page 3" },
        { "over 4 MB", HttpServerResponse::generated(QuranRepository::maxDrawingBytes + 1), "Could not load page 3" },
    };
    for (const Case& c : cases) {
        // The routes are cleared so that only this row's answer stands for page 3.
        server.clearRoutes();
        server.on("GET", drawingPath(3), c.response);
        auto repo = repository();
        EXPECT_EQ(failureOf(repo->loadPageDrawing(3)), c.message) << c.name;
        // A refused answer must stay out of memory and off the disk, or the next load would return
        // it without asking the server.
        EXPECT_FALSE(repo->cachedPageDrawing(3).has_value()) << c.name;
        EXPECT_FALSE(QFile::exists(cacheFile(3, "svgz"))) << c.name;
    }
    // Asks the check directly, so the refusal of the outside image above is tied to its content
    // and not to the transfer.
    EXPECT_FALSE(QuranRepository::isUsableSvg(outsideImage));
}

// Every way a drawing could make the renderer read something beyond its own
// text is refused; references inside the document stay usable.
TEST_F(QuranPageDrawingsTest, OnlyReferencesInsideTheDrawingAreAccepted)
{
    const QString outside = _dir.file(QStringLiteral("outside.png"));
    const QByteArray svgNs = R"(xmlns="http://www.w3.org/2000/svg")";
    const QByteArray xlinkNs = R"(xmlns:xlink="http://www.w3.org/1999/xlink")";
    // Wraps the content in a root that declares both namespaces. The second argument goes in front
    // of the root, where document types and stylesheet instructions have to stand.
    auto page = [&](const QByteArray& inside, const QByteArray& before = {}) {
        return before + "<svg " + svgNs + " " + xlinkNs + R"( viewBox="0 0 9 9">)" + inside + "</svg>";
    };
    // The same path as a file URL, so that both spellings, the bare path and file:, are tried.
    const QByteArray file = QUrl::fromLocalFile(outside).toEncoded();
    // A drawing that itself points outside. Packed as base64 into a data: reference, its address
    // cannot be seen in the outer text, so the packed bytes have to be looked at.
    const QByteArray nestedSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="9" )"
                                 R"(height="9"><image xlink:href=")" + file + R"(" width="9" height="9"/></svg>)";
    struct Case {
        const char* name;
        QByteArray svg;
    };
    // The rows hide an outside reference behind spellings that a text search would miss. Prefixes
    // and redeclared namespaces change how image or href is written, entities build the element
    // only when the text is parsed, and CSS hides url by case, comments or escapes: \72 is the
    // hexadecimal code of r, so u\72l reads as url. A data: label proves nothing either, since the
    // row labelled PNG carries a drawing. Text that cannot be parsed and an empty reference are
    // refused too.
    const Case refused[] = {
        { "plain image", page(R"(<image xlink:href=")" + outside.toUtf8() + R"(" width="9" height="9"/>)") },
        { "prefixed image",
            "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" " + xlinkNs + R"( viewBox="0 0 9 9"><svg:image xlink:href=")"
                + outside.toUtf8() + R"(" width="9" height="9"/></svg:svg>)" },
        { "default namespace redeclared",
            page(R"(<g xmlns="urn:elsewhere"><image href=")" + file + R"(" width="9" height="9"/></g>)") },
        { "xlink under another prefix",
            page(R"(<image xmlns:l="http://www.w3.org/1999/xlink" l:href=")" + file + R"(" width="9" height="9"/>)") },
        { "use of an outside file", page(R"(<use xlink:href="other.svg#glyph"/>)") },
        { "use of an address", page(R"(<use href="https://example.com/a.svg#g"/>)") },
        { "feImage", page(R"(<filter id="f"><feImage href=")" + file + R"("/></filter>)") },
        { "pixels that are another drawing",
            page(R"(<image href="data:image/svg+xml;base64,)" + nestedSvg.toBase64() + R"(" width="9" height="9"/>)") },
        { "entity-built image",
            page("&img;", R"(<!DOCTYPE svg [<!ENTITY img "<image href=')" + file + R"(' width='9' height='9'/>">]>)") },
        { "external entity", page("<text>&x;</text>", R"(<!DOCTYPE svg [<!ENTITY x SYSTEM ")" + file + R"(">]>)") },
        { "external document type", page("", R"(<!DOCTYPE svg SYSTEM ")" + file + R"(">)") },
        { "stylesheet instruction", page("", R"(<?xml-stylesheet type="text/css" href="file:///tmp/a.css"?>)") },
        { "url() in a style attribute", page(R"svg(<rect width="9" height="9" style="fill: url('other.svg#p')"/>)svg") },
        { "url() in a paint attribute", page(R"svg(<rect width="9" height="9" fill="URL(other.svg#p)"/>)svg") },
        { "url() in a style element", page(R"(<style>rect { fill: url(/tmp/p.svg#p) }</style><rect width="9" height="9"/>)") },
        { "@import", page(R"(<style><![CDATA[@import "file:///tmp/a.css";]]></style>)") },
        { "escaped url()", page(R"svg(<rect width="9" height="9" style="fill: u\72l(other.svg#p)"/>)svg") },
        { "empty reference", page(R"(<use href=""/>)") },
        { "unreadable text", page(R"(<image href="#a")") },
        // The renderer opens an image's reference as a file, "#name" too.
        { "image by an inner name", page(R"(<defs><path id="w" d="M1 1h4v4H1z"/></defs><image href="#w" width="9" height="9"/>)") },
        { "image named in capitals", page(R"(<IMAGE xlink:HREF=")" + file + R"(" width="9" height="9"/>)") },
        { "reference in capitals", page(R"(<use xlink:HREF="other.svg#glyph"/>)") },
        { "pixels labelled PNG that are a drawing",
            page(R"(<image href="data:image/png;base64,)" + nestedSvg.toBase64() + R"(" width="9" height="9"/>)") },
        { "reference with more than a name", page(R"(<use href="#w/../../other.svg"/>)") },
        { "foreign content",
            page(R"(<foreignObject width="9" height="9"><p xmlns="http://www.w3.org/1999/xhtml">x</p></foreignObject>)") },
        { "url with a space before the bracket", page(R"svg(<rect width="9" height="9" fill="url (other.svg#p)"/>)svg") },
        { "url split by a comment", page(R"svg(<rect width="9" height="9" style="fill: url/* x */(other.svg#p)"/>)svg") },
        { "@import split by a comment", page(R"(<style>@im/**/port "file:///tmp/a.css";</style>)") },
        { "style element in capitals", page(R"(<STYLE>rect { fill: url(/tmp/p.svg#p) }</STYLE><rect width="9" height="9"/>)") },
    };
    // The row's name is printed on failure, because the drawings themselves are hard to tell apart
    // in the output.
    for (const Case& c : refused)
        EXPECT_FALSE(QuranRepository::isUsableSvg(c.svg)) << c.name;

    // These mark how far the refusals may go. References stay usable with a space before the # or
    // with spaces and quotes inside url(), an image may hold real PNG bytes, and CSS comments do
    // no harm by themselves. The standard SVG document type passes although it contains an
    // address, while one that names a file by SYSTEM is refused above.
    const Case accepted[] = {
        { "a page", drawingFixture(7) },
        { "inner references",
            page(R"(<defs><linearGradient id="g"><stop offset="0" stop-color="#000"/></linearGradient>)"
                 R"svg(<path id="w" d="M1 1h4v4H1z"/></defs><use xlink:href="#w" fill="url(#g)"/>)svg"
                 R"svg(<use href=" #w" style="fill: url( '#g' )"/><style>path { fill: url(#g) }</style>)svg") },
        { "declaration and comment", R"(<?xml version="1.0" encoding="UTF-8"?><!-- page 7 -->)" + drawingFixture(7) },
        { "pixels written into the drawing",
            page(R"(<image href="data:image/png;base64,)" + encodedPicture(plainPicture(1, Qt::black), "PNG").toBase64() + R"(" width="9" height="9"/>)") },
        { "comments in style", page(R"svg(<rect width="9" height="9" style="/* ink */ fill: url(#g)"/>)svg") },
        { "the SVG document type",
            R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">)"
                + drawingFixture(7) },
    };
    for (const Case& c : accepted)
        EXPECT_TRUE(QuranRepository::isUsableSvg(c.svg)) << c.name;
}

// A copy kept by an older version that the check now refuses is dropped and
// fetched again, for the pages and for the surah names alike.
TEST_F(QuranPageDrawingsTest, KeptDrawingsThatReachOutsideAreReplaced)
{
    // Uses a prefixed image with a bare path, a form that is well-formed and unpacks without
    // error, so only the content check can reject the kept copy.
    const QByteArray reaching = R"(<svg:svg xmlns:svg="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                                R"(viewBox="0 0 9 9"><svg:image xlink:href="/tmp/outside.png" width="9" height="9"/></svg:svg>)";
    server.on("GET", drawingPath(6), HttpServerResponse::text(drawingFixture(6)));
    // Surah 6 answers with the fixture numbered 60, so it cannot be confused with page 6, which is
    // loaded in the same test.
    server.on("GET", QStringLiteral("/glyphs/main/svg/6.svg"), HttpServerResponse::text(drawingFixture(60)));
    // The page copy is compressed and the glyph copy is plain, each in the form its own reader
    // expects. Otherwise the copy would be dropped for its format and not for its content.
    writeFile(cacheFile(6, "svgz"), gzipCompress(reaching));
    writeFile(glyphFile(6), reaching);

    auto repo = repository();
    EXPECT_EQ(awaitTask(repo->loadPageDrawing(6)).toUtf8(), drawingFixture(6));
    EXPECT_EQ(awaitTask(repo->loadSurahNameSvg(6))->toUtf8(), drawingFixture(60));
    // One request for the page and one for the glyph: each bad copy is replaced by a single
    // download.
    EXPECT_EQ(server.requestCount(), 2);
    // The files on disk are compared too, because a copy replaced only in memory would be refused
    // and fetched again on every run.
    EXPECT_EQ(gzipDecompress(drawingFileBytes(cacheFile(6, "svgz")), QuranRepository::maxDrawingBytes).value_or(QByteArray()),
        drawingFixture(6));
    EXPECT_EQ(drawingFileBytes(glyphFile(6)), drawingFixture(60));
    const std::string log = console.join(QLatin1Char('\n')).toStdString();
    EXPECT_THAT(log, HasSubstr("SVG file cache read error for page 6: the kept drawing is unusable"));
    EXPECT_THAT(log, HasSubstr("Surah glyph load error for 6: the kept drawing is unusable"));
}

TEST_F(QuranPageDrawingsTest, AStalledDownloadShowsTheOfflineSentenceAtTwentySeconds)
{
    // Time for the repository moves only through advanceMs, so the limit is reached at an exact
    // millisecond and without a real wait.
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()));
    server.on("GET", drawingPath(4), HttpServerResponse::stalled());
    auto repo = repository();
    QCoro::Task<QString> pending = repo->loadPageDrawing(4);
    // Waits until the request has arrived before the clock moves, so that the time is counted
    // against a download that is really under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    // Stops one millisecond short of the limit; the single millisecond added below then has to be
    // what ends the load.
    clock.advanceMs(QuranRepository::drawingTimeLimitMs - 1);
    // Lets pending events run, or the task could look unfinished merely because its result had not
    // been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pending.isReady()) << "still waiting before 20 s";
    clock.advanceMs(1);
    EXPECT_EQ(failureOf(std::move(pending)), QuranRepository::drawingOfflineMessage.toStdString());

    // Without an address nothing is asked.
    server.clearRequests();
    auto notSetUp = repository(false);
    EXPECT_FALSE(notSetUp->hasPageDrawings());
    EXPECT_THAT(failureOf(notSetUp->loadPageDrawing(4)), HasSubstr("not set up"));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(QuranPageDrawingsTest, MemoryHoldsTheTwentyFourLatestPages)
{
    // Every page gets a route, one more than memory can hold, so exactly one page has to give way.
    for (int page = 1; page <= QuranRepository::drawingPagesInMemory + 1; ++page)
        server.on("GET", drawingPath(page), HttpServerResponse::text(drawingFixture(page)));
    auto repo = repository();
    // With 24 places, pages 1 to 24 fill the memory and page 25 pushes one out. Page 1 was asked
    // for once, at the very start, while page 2 is asked for again after each page from 3 on, so
    // page 1 is the one that goes.
    for (int page = 1; page <= QuranRepository::drawingPagesInMemory + 1; ++page) {
        awaitTask(repo->loadPageDrawing(page));
        // Page 2 is used again and again, so it stays.
        if (page > 2)
            awaitTask(repo->loadPageDrawing(2));
    }
    EXPECT_FALSE(repo->cachedPageDrawing(1).has_value()) << "the least recently used page is dropped";
    EXPECT_TRUE(repo->cachedPageDrawing(2).has_value());
    EXPECT_TRUE(repo->cachedPageDrawing(QuranRepository::drawingPagesInMemory + 1).has_value());
    // The count is taken before the reload, so the check holds however many requests the loop
    // needed.
    const int asked = server.requestCount();
    EXPECT_EQ(awaitTask(repo->loadPageDrawing(1)).toUtf8(), drawingFixture(1));
    EXPECT_EQ(server.requestCount(), asked) << "a dropped page comes back from the disk";
}

// Surah names follow gentler rules than pages: a failed load gives no value instead of throwing,
// so a header can do without the drawing.
TEST_F(QuranPageDrawingsTest, SurahNameGlyphs)
{
    const QByteArray glyph = drawingFixture(9);
    // Surah 2 answers well, 3 is missing on the server, and 4 answers 200 with text that is no
    // drawing.
    server.on("GET", QStringLiteral("/glyphs/main/svg/2.svg"), HttpServerResponse::text(glyph));
    server.on("GET", QStringLiteral("/glyphs/main/svg/3.svg"), HttpServerResponse::text("nope", 404));
    server.on("GET", QStringLiteral("/glyphs/main/svg/4.svg"), HttpServerResponse::text("not a drawing"));

    auto repo = repository();
    EXPECT_EQ(awaitTask(repo->loadSurahNameSvg(2))->toUtf8(), glyph);
    EXPECT_EQ(drawingFileBytes(glyphFile(2)), glyph) << "kept exactly as downloaded";
    awaitTask(repo->loadSurahNameSvg(2));
    // The temporary repository lives until the end of the full expression, so it outlasts the load
    // that awaitTask waits for.
    EXPECT_EQ(awaitTask(repository()->loadSurahNameSvg(2))->toUtf8(), glyph);
    EXPECT_EQ(server.requestCount(), 1) << "memory, then the kept file";

    // Cleared so that the next check sees only what the 404 wrote.
    console.clear();
    EXPECT_FALSE(awaitTask(repo->loadSurahNameSvg(3)).has_value());
    EXPECT_TRUE(console.isEmpty()) << "a 404 is no error worth a line";
    EXPECT_FALSE(awaitTask(repo->loadSurahNameSvg(4)).has_value());
    EXPECT_THAT(console.join(QLatin1Char('\n')).toStdString(), HasSubstr("Surah glyph load error for 4: "));
    EXPECT_FALSE(QFile::exists(glyphFile(4)));
    // Nothing negative is remembered: the next header asks again.
    const int asked = server.requestCount();
    awaitTask(repo->loadSurahNameSvg(3));
    EXPECT_EQ(server.requestCount(), asked + 1);

    // A damaged kept file is replaced by one fresh download.
    writeFile(glyphFile(5), "garbage");
    server.on("GET", QStringLiteral("/glyphs/main/svg/5.svg"), HttpServerResponse::text(glyph));
    server.clearRequests();
    EXPECT_EQ(awaitTask(repository()->loadSurahNameSvg(5))->toUtf8(), glyph);
    EXPECT_EQ(server.requestCount(), 1);
    // The good download has overwritten the damaged file, so the next run needs no request.
    EXPECT_EQ(drawingFileBytes(glyphFile(5)), glyph);

    // Not set up, or no such surah: no request.
    server.clearRequests();
    EXPECT_FALSE(awaitTask(repository(false)->loadSurahNameSvg(6)).has_value());
    // There are 114 surahs, so 115 is the first number outside. This repository has its addresses
    // set, so the number alone has to stop the request.
    EXPECT_FALSE(awaitTask(repo->loadSurahNameSvg(115)).has_value());
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
