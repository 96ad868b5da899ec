// Books: the download service against a local server (whole PDFs only, inside
// the books folder, cancel and silence), the shelf's paged read and its chips.
#include "data/services/app_log.h"
#include "data/services/book_service.h"
#include "library_pdf_fixture.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/backend/await_task.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "support/backend_rows.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "ui/features/content/view_models/books_shelf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class BookDownloads : public ::testing::Test {
protected:
    // The sink holds a pointer to this fixture, so the destructor removes it before the list it
    // writes to is gone.
    BookDownloads() { setConsoleSinkForTesting([this](const QString& line) { console << line; }); }
    ~BookDownloads() override { setConsoleSinkForTesting({}); }

    // Runs one download to its end and turns the outcome into text: "ok" or the message of the
    // error. Only BookDownloadError is caught, so a cancel or any other exception still breaks the
    // test that meets it.
    QString download(const QString& key, const QString& path, QList<double>* progress = nullptr)
    {
        try {
            awaitTask(service.downloadBook(key, [progress](double f) {
                if (progress)
                    progress->append(f);
            }, server.url(path)));
        } catch (const BookDownloadError& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("ok");
    }
    // Looks at every file in the books folder, whatever its name, so a half-written download shows
    // up as well. The parent folder is searched for PDFs because a key that climbed out with ".."
    // would land there.
    QStringList filesLeft() const
    {
        QStringList all = QDir(folder.path()).entryList(QDir::Files);
        all += QDir(QFileInfo(folder.path()).path()).entryList({ QStringLiteral("*.pdf") }, QDir::Files);
        return all;
    }

    // A file that cannot be opened gives an empty array, which differs from any PDF the tests
    // compare it with.
    QByteArray bookBytes(const QString& key) const
    {
        QFile file(service.getBookPath(key));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList console;
    HttpServer server;
    TempDir parent;
    // The same path as the service gets, one level below the temporary folder, so that a file
    // written beside it is still inside the test's own area. The fixture does not create it;
    // listing a folder that does not exist gives an empty list.
    QDir folder { parent.file(QStringLiteral("documents")) };
    QNetworkAccessManager network;
    // Declared after the network manager it points to, so it is destroyed first.
    BookService service { parent.file(QStringLiteral("documents")), &network };
};

// Follows one book through its whole life: the last progress value is 1.0, the stored bytes equal
// those sent, the key no longer counts as downloading, and deleting removes the book again.
TEST_F(BookDownloads, AWholePdfBecomesTheBookWithItsProgress)
{
    const QByteArray pdf = numberedPagesPdf();
    server.on("GET", QStringLiteral("/tafsir_1.pdf"), HttpServerResponse::text(pdf).withHeader("Content-Type", "application/pdf"));
    QList<double> progress;
    EXPECT_EQ(download(QStringLiteral("tafsir_1"), QStringLiteral("/tafsir_1.pdf"), &progress), QStringLiteral("ok"));
    EXPECT_TRUE(service.isBookDownloaded(QStringLiteral("tafsir_1")));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    QFile stored(service.getBookPath(QStringLiteral("tafsir_1")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), pdf);
    EXPECT_FALSE(service.isDownloading(QStringLiteral("tafsir_1")));
    awaitTask(service.deleteBook(QStringLiteral("tafsir_1")));
    EXPECT_FALSE(service.isBookDownloaded(QStringLiteral("tafsir_1")));
}

TEST_F(BookDownloads, AnythingButAWholePdfLeavesNoFile)
{
    // Three ways to be no whole PDF: a web page sent with a success status, an error status, and a
    // PDF that stops after 100 bytes. The first shows that the status alone is not enough to
    // accept a file.
    server.on("GET", QStringLiteral("/page.html"), HttpServerResponse::text("<html>Sign in</html>"));
    server.on("GET", QStringLiteral("/missing.pdf"), HttpServerResponse::text("not found", 404));
    HttpServerResponse cut = HttpServerResponse::text(numberedPagesPdf());
    cut.stallAfterBytes = 100;
    server.on("GET", QStringLiteral("/cut.pdf"), cut);
    EXPECT_EQ(download(QStringLiteral("a_1"), QStringLiteral("/page.html")), QStringLiteral("Download failed."));
    EXPECT_EQ(download(QStringLiteral("a_2"), QStringLiteral("/missing.pdf")), QStringLiteral("Download failed."));
    // Started without waiting for it, because the connection has to be cut while the download is
    // running. It is the third request, after the two above.
    auto running = service.downloadBook(QStringLiteral("a_3"), {}, server.url(QStringLiteral("/cut.pdf")));
    // Drop the connection only once the request is in: dropped earlier, the request
    // would come after and stall for ever on a busy machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() >= 3; }, 30000));
    // These turns let the bytes already sent reach the download, so that the cut falls within the
    // body.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    server.dropConnections();
    EXPECT_THROW(awaitTask(std::move(running)), BookDownloadError);
    EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(',').toStdString();
}

TEST_F(BookDownloads, KeysNeverNameAFileOutsideTheBooksFolder)
{
    server.on("GET", QStringLiteral("/x.pdf"), HttpServerResponse::text(numberedPagesPdf(1)));
    // Each key is made into a single file name by encoding dots as %2E and slashes as %2F, so
    // "../x" becomes "%2E%2E%2Fx.pdf" and stays in the folder. Such keys are not refused: their
    // downloads must still work.
    for (const char* key : { "../x", "..", "a/b", "tafsir_3" }) {
        const QString path = service.getBookPath(QString::fromLatin1(key));
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder.path()).absolutePath()) << key;
        EXPECT_EQ(download(QString::fromLatin1(key), QStringLiteral("/x.pdf")), QStringLiteral("ok")) << key;
    }
    EXPECT_EQ(BookService::getFileName(QStringLiteral("../x")), QStringLiteral("%2E%2E%2Fx.pdf"));
    EXPECT_EQ(QDir(QFileInfo(folder.path()).path()).entryList({ QStringLiteral("*.pdf") }, QDir::Files), QStringList {});
}

TEST_F(BookDownloads, EveryKeyGetsAStableFileNameThatFits)
{
    const QString arabic200 = QString(200, QChar(0x0643));  // each letter is 6 characters once encoded
    const QString latin250 = QString(250, QLatin1Char('a'));  // "aaa…a.pdf" is 254 bytes
    const QString latin252 = QString(252, QLatin1Char('a'));
    struct Case {
        const char* name;
        QString key;
        QString fileName;  // empty: the hashed form
    };
    // The limit is on the encoded name with its ending. 250 letters, "_" and ".pdf" make 255 bytes
    // and are kept; 252 letters and ".pdf" make 256 and get the hashed form. 200 Arabic letters
    // come to 1200 characters once encoded, and 100 slashes to 300, so both are hashed as well.
    const Case cases[] = {
        { "short", QStringLiteral("tafsir_1"), QStringLiteral("tafsir_1.pdf") },
        { "short Arabic", QStringLiteral("تفسير_1"), QStringLiteral("%D8%AA%D9%81%D8%B3%D9%8A%D8%B1_1.pdf") },
        { "200 Latin", QString(200, QLatin1Char('b')) + QStringLiteral("_1"), QString(200, QLatin1Char('b')) + QStringLiteral("_1.pdf") },
        { "longest that fits", latin250 + QStringLiteral("_"), latin250 + QStringLiteral("_.pdf") },
        { "one byte too long", latin252, {} },
        { "200 Arabic", arabic200 + QStringLiteral("_1"), {} },
        { "200 Arabic, another volume", arabic200 + QStringLiteral("_2"), {} },
        { "slash", QStringLiteral("a/b_1"), QStringLiteral("a%2Fb_1.pdf") },
        { "dots", QStringLiteral("../.._1"), QStringLiteral("%2E%2E%2F%2E%2E_1.pdf") },
        { "long with dots and slashes", QString(100, QLatin1Char('/')) + QStringLiteral(".._1"), {} },
    };
    server.on("GET", QStringLiteral("/x.pdf"), HttpServerResponse::text(numberedPagesPdf(1)));
    QSet<QString> names;
    for (const Case& c : cases) {
        const QString name = BookService::getFileName(c.key);
        if (c.fileName.isEmpty()) {
            // "book." takes 5 characters and ".pdf" 4, which leaves 64 for the part that tells
            // long keys apart.
            EXPECT_EQ(name.size(), 73) << c.name;
            EXPECT_TRUE(name.startsWith(QStringLiteral("book.")) && name.endsWith(QStringLiteral(".pdf"))) << c.name;
        } else {
            EXPECT_EQ(name, c.fileName) << c.name << " keeps the name earlier downloads have";
        }
        EXPECT_LE(name.toUtf8().size(), BookService::maxFileNameBytes) << c.name;
        // The name must be the same on each call, since a stored book is found again only by
        // working out its name from the key.
        EXPECT_EQ(BookService::getFileName(c.key), name) << c.name;
        names.insert(name);
        EXPECT_EQ(QFileInfo(service.getBookPath(c.key)).absolutePath(), QDir(folder.path()).absolutePath()) << c.name;
        EXPECT_EQ(download(c.key, QStringLiteral("/x.pdf")), QStringLiteral("ok")) << c.name;
        EXPECT_TRUE(service.isBookDownloaded(c.key)) << c.name;
    }
    const qsizetype caseCount = std::size(cases);
    // This covers the two long Arabic keys that differ only in their last digit: the volume has to
    // affect the hashed name, or one volume would overwrite the other.
    EXPECT_EQ(names.size(), caseCount) << "no two keys share a file";
    // Counts the files on disk too, so names that differ in the set must also be different files
    // to the file system.
    EXPECT_EQ(QDir(folder.path()).entryList({ QStringLiteral("*.pdf") }, QDir::Files).size(), caseCount);
    EXPECT_EQ(QDir(QFileInfo(folder.path()).path()).entryList({ QStringLiteral("*.pdf") }, QDir::Files), QStringList {});
}

TEST_F(BookDownloads, AFailedWriteSaysWhyInTheLog)
{
    server.on("GET", QStringLiteral("/x.pdf"), HttpServerResponse::text(numberedPagesPdf(1)));
    const QString notAFolder = parent.file(QStringLiteral("not-a-folder"));
    // An ordinary file takes the place of the books folder, so nothing can be created below it and
    // the write fails although the server's answer is good.
    writeFile(notAFolder, "a file where the books folder should be");
    BookService blocked { notAFolder, &network };
    try {
        awaitTask(blocked.downloadBook(QStringLiteral("w_1"), {}, server.url(QStringLiteral("/x.pdf"))));
        ADD_FAILURE() << "a book was stored where no file can be written";
    } catch (const BookDownloadError& error) {
        EXPECT_STREQ(error.what(), "Download failed.");
    }
    // The reader of the app gets only the general message; the cause and the path go to the log,
    // in exactly one line.
    ASSERT_EQ(console.size(), 1) << console.join('\n').toStdString();
    EXPECT_TRUE(console[0].startsWith(QStringLiteral("Book download of w_1 failed: Cannot write ") + notAFolder))
        << console[0].toStdString();
}

TEST_F(BookDownloads, ABookIsReplacedOnlyByAWholeNewOne)
{
    // Two different PDFs, so that the bytes on disk show which download they came from.
    const QByteArray first = numberedPagesPdf(1);
    const QByteArray second = numberedPagesPdf(2);
    server.on("GET", QStringLiteral("/first.pdf"), HttpServerResponse::text(first));
    server.on("GET", QStringLiteral("/second.pdf"), HttpServerResponse::text(second));
    server.on("GET", QStringLiteral("/missing.pdf"), HttpServerResponse::text("not found", 404));
    server.on("GET", QStringLiteral("/page.html"), HttpServerResponse::text("<html>Sign in</html>"));
    const QString key = QStringLiteral("r_1");
    ASSERT_EQ(download(key, QStringLiteral("/first.pdf")), QStringLiteral("ok"));
    // One answer fails by its status and the other by its content. Neither may touch the stored
    // file, so the old book can be replaced only after the new one has proved whole.
    for (const char* failing : { "/missing.pdf", "/page.html" }) {
        EXPECT_EQ(download(key, QString::fromLatin1(failing)), QStringLiteral("Download failed.")) << failing;
        EXPECT_EQ(bookBytes(key), first) << failing << ": the book that was there stays whole";
    }
    EXPECT_EQ(download(key, QStringLiteral("/second.pdf")), QStringLiteral("ok"));
    EXPECT_EQ(bookBytes(key), second);
    // Two failures and two successes must leave one file, with no temporary file next to it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("r_1.pdf") }) << "nothing else is left";
}

TEST_F(BookDownloads, AnAnswerAnnouncedBeyondTheCapIsRefusedBeforeItsBody)
{
    FakeClock clock { QDateTime(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc()) };
    // The announced size is one byte over the cap, but the body stops after 1000 bytes. A download
    // that only counted what it received would never reach the cap and would keep waiting.
    HttpServerResponse huge = HttpServerResponse::generated(BookService::maxBookBytes + 1);
    huge.stallAfterBytes = 1000;
    server.on("GET", QStringLiteral("/huge.pdf"), huge);
    auto running = service.downloadBook(QStringLiteral("h_1"), {}, server.url(QStringLiteral("/huge.pdf")));
    // No time passes on the app clock: only refusing at the announced size ends it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return running.isReady(); }, 5000));
    // If the download is still running at this point, moving the clock makes it time out, so the
    // wait below ends with a failed check instead of hanging. A download already refused is not
    // affected.
    clock.advanceMs(BookService::inactivityTimeoutMs);
    try {
        awaitTask(std::move(running));
        ADD_FAILURE() << "an oversized answer was kept";
    } catch (const BookDownloadError& error) {
        EXPECT_STREQ(error.what(), "Download failed.");
    }
    EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(',').toStdString();
    // The message alone would fit many causes; the log line proves that the size was the reason.
    EXPECT_TRUE(console.join('\n').contains(QStringLiteral("larger than %1 bytes").arg(BookService::maxBookBytes)))
        << console.join('\n').toStdString();
}

TEST_F(BookDownloads, AddressesThatAreNotSafeAreNeverAsked)
{
    // An empty address, plain http to another host, and the file and ftp schemes are each refused
    // with a message of their own, so the user is not told that a download failed when none was
    // tried.
    for (const char* url : { "", "http://example.com/a.pdf", "file:///etc/passwd", "ftp://example.com/a.pdf" }) {
        try {
            awaitTask(service.downloadBook(QStringLiteral("b_1"), {}, QUrl(QString::fromLatin1(url))));
            ADD_FAILURE() << url;
        } catch (const BookDownloadError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), BookService::notDownloadableMessage) << url;
        }
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(BookDownloads, CancellingEndsAsACancelAndSilenceAsATimeOut)
{
    FakeClock clock { QDateTime(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc()) };
    server.on("GET", QStringLiteral("/silent.pdf"), HttpServerResponse::stalled());
    // The download is registered by the call itself, before the event loop runs, so it can be seen
    // and cancelled straight away.
    auto cancelled = service.downloadBook(QStringLiteral("c_1"), {}, server.url(QStringLiteral("/silent.pdf")));
    EXPECT_TRUE(service.isDownloading(QStringLiteral("c_1")));
    service.cancelDownload(QStringLiteral("c_1"));
    try {
        awaitTask(std::move(cancelled));
        ADD_FAILURE() << "a cancelled download completed";
    } catch (const BackendException& error) {
        // A cancel arrives as another exception type than a failure, which lets a caller stay
        // quiet about something the user asked for.
        EXPECT_EQ(error.kind(), BackendException::Kind::Cancelled);
    }
    service.cancelDownload(QStringLiteral("c_1")); // nothing left to cancel

    auto silent = service.downloadBook(QStringLiteral("c_2"), {}, server.url(QStringLiteral("/silent.pdf")));
    // The wait is limited to 100 turns of at most 10 ms: the cancelled request may never have
    // reached the server, and then the count stays below 2.
    for (int i = 0; i < 100 && server.requestCount() < 2; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The timeout runs on the app clock, so moving it by the full waiting time for headers ends
    // the download without a real wait.
    clock.advanceMs(BookService::headersTimeoutMs);
    try {
        awaitTask(std::move(silent));
        ADD_FAILURE() << "a silent server was waited for";
    } catch (const BookDownloadError& error) {
        EXPECT_STREQ(error.what(), "Connection timed out. Check internet.");
    }
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST(BooksShelfRows, TheShelfIsReadInBoundedPagesInCategoryThenVolumeOrder)
{
    using nlohmann::json;
    // The counts sit at the edges of paging: nothing, one row short of a page, exactly one page,
    // and two pages with a remainder.
    for (const int count : { 0, BooksShelf::pageSize - 1, BooksShelf::pageSize, 2 * BooksShelf::pageSize + 7 }) {
        SCOPED_TRACE(count);
        // Volumes run backwards within each category, so only the full order pages them.
        json rows = json::array();
        // With a count of 4 the rows are tafsir 4, seerah 3, tafsir 2, seerah 1, and must come
        // back as seerah 1, seerah 3, tafsir 2, tafsir 4.
        for (int i = 0; i < count; ++i)
            rows.push_back({ { "category", i % 2 ? "seerah" : "tafsir" }, { "volume_number", count - i } });
        HttpServer server;
        server.on("GET", QStringLiteral("/rest/v1/books"), backendRowsHandler(rows));
        BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
        const QList<BookRow> books = awaitTask(BooksShelf::fetchBooks(BackendClient::instance()));
        // Reset before the checks: a failing ASSERT leaves the test at once, and the client would
        // otherwise keep the address of a server that no longer exists.
        BackendClient::reset();

        ASSERT_EQ(books.size(), count);
        // Each pair must be strictly smaller than the next, which rules out a repeated row as well
        // as a wrong order.
        for (int i = 1; i < books.size(); ++i)
            EXPECT_LT(std::pair(books[i - 1].category, books[i - 1].volumeNumber),
                std::pair(books[i].category, books[i].volumeNumber));
        QStringList offsets;
        for (const HttpServerRequest& request : server.requests()) {
            offsets << request.queryValue(QStringLiteral("offset"));
            EXPECT_EQ(request.queryValue(QStringLiteral("limit")), QString::number(BooksShelf::pageSize));
            EXPECT_EQ(request.queryValue(QStringLiteral("order")), QStringLiteral("category.asc,volume_number.asc"));
        }
        QStringList expected;
        // The bound includes the count itself. Exactly one full page gives the offsets 0 and
        // pageSize, the second request being the empty one that ends the reading; one row fewer
        // gives only 0.
        for (int offset = 0; offset <= count; offset += BooksShelf::pageSize)
            expected << QString::number(offset);
        EXPECT_EQ(offsets, expected);
    }
}

TEST(BooksShelfRows, ChipsFollowFirstOccurrenceAndOddCategoriesShowUnderAllOnly)
{
    using nlohmann::json;
    // Six rows, three of them odd: an empty category, none at all, and one called "all". None of
    // these gets a chip, so they can be reached only in the full list.
    const json rows = json::array({ { { "category", "seerah" }, { "volume_number", 1 } }, { { "category", "tafsir" }, { "volume_number", 1 } },
        { { "category", "" }, { "volume_number", 2 } }, { { "volume_number", 3 } }, { { "category", "all" }, { "volume_number", 4 } },
        { { "category", "seerah" }, { "volume_number", 2 }, { "title", "Sealed Nectar" } } });
    QList<BookRow> books;
    for (const json& row : rows)
        books.append(BookRow::fromMap(row));
    QStringList labels;
    for (const auto& chip : BooksShelf::chips(books))
        labels << chip.second;
    EXPECT_EQ(labels, (QStringList { "All", "Seerah", "Tafsir" }));
    EXPECT_EQ(BooksShelf::visible(books, BooksShelf::allCategories).size(), 6);
    EXPECT_EQ(BooksShelf::visible(books, QStringLiteral("seerah")).size(), 2);
    // A volume without a title is named by its number on the tile, but simply "Book" in the
    // reader.
    EXPECT_EQ(books[0].tileTitle(), QStringLiteral("Volume 1"));
    EXPECT_EQ(books[0].readerTitle(), QStringLiteral("Book"));
    EXPECT_EQ(books[5].key(), QStringLiteral("seerah_2"));
    // The key joins category and volume with "_", so a missing category leaves the part before it
    // empty.
    EXPECT_EQ(books[3].key(), QStringLiteral("_3"));
}

TEST(BooksShelfRows, OnlySafeAddressesAreKept)
{
    using nlohmann::json;
    // https is kept for any host, and plain http is kept here because it points to this machine.
    const BookRow safe = BookRow::fromMap({ { "category", "t" }, { "volume_number", 1 }, { "file_url", "https://books.example/t1.pdf" },
        { "cover_url", "http://127.0.0.1:9/c.png" } });
    EXPECT_EQ(safe.fileUrl, QUrl(QStringLiteral("https://books.example/t1.pdf")));
    EXPECT_FALSE(safe.coverUrl.isEmpty());
    // A refused address becomes empty and the row is still read, so the book stays on the shelf.
    // Only a value of the wrong type, like the number for a category below, rejects the row.
    const BookRow unsafe = BookRow::fromMap({ { "category", "t" }, { "volume_number", 1 }, { "file_url", "http://books.example/t1.pdf" },
        { "cover_url", "javascript:alert(1)" } });
    EXPECT_TRUE(unsafe.fileUrl.isEmpty());
    EXPECT_TRUE(unsafe.coverUrl.isEmpty());
    EXPECT_THROW(BookRow::fromMap({ { "category", 5 } }), std::runtime_error);
}

} // namespace
