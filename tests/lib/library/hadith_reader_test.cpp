// The hadith reader's rules against a stand-in table: where it opens, a hadith
// fetched alone, exact openings and what page changes store.
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/hadith_repository.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/backend/await_task.h"
#include "platform/backend/backend_client.h"
#include "platform/box_store/box_store.h"
#include "support/backend_rows.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "ui/features/content/view_models/hadith_reader_view_model.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

const HadithCollection kBukhari { QStringLiteral("sahih bukhari"), QStringLiteral("Sahih bukhari") };

// Eight hadith in "Faith" (ids 1..8) and two in "Revelation" (ids 20, 21).
json readerRows()
{
    // The "Faith" rows hold English text only and the "Revelation" rows Arabic text only. The 70
    // letters are longer than a bookmark title may be, which the exact opening below relies on.
    json rows = json::array();
    for (int i = 1; i <= 8; ++i)
        rows.push_back({ { "id", i }, { "collection", "sahih bukhari" }, { "chapter_english", "Faith" },
            { "hadith_number", i }, { "english_text", "faith " + std::to_string(i) } });
    for (int i : { 20, 21 })
        rows.push_back({ { "id", i }, { "collection", "sahih bukhari" }, { "chapter_english", "Revelation" },
            { "hadith_number", i }, { "arabic_text", std::string(70, 'a') } });
    return rows;
}

class HadithReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
        // The backend client and the route are ready before a reader is opened, since opening one
        // reads from the server at once.
        server.on("GET", QStringLiteral("/rest/v1/hadiths_detailed"), backendRowsHandler(readerRows()));
        BoxStore::setInstanceForTesting(&boxes);
        boxes.registerAdapter(std::make_shared<BookmarkItemAdapter>());
        boxes.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
        boxes.openBox(BookmarkLocalStorage::boxName);
        boxes.openBox(QString::fromLatin1(ActivityTrackerRepository::boxName));
        bookmarks = std::make_shared<BookmarkRepository>(std::make_shared<BookmarkLocalStorage>(&boxes));
        awaitTask(bookmarks->seedDefaultsIfNeeded());
    }
    void TearDown() override
    {
        BoxStore::setInstanceForTesting(nullptr);
        BackendClient::reset();
    }

    // Each call builds a new reader over the same preferences, bookmarks and activity store, and
    // returns once it has started. A second reader therefore sees what the first one saved. The
    // preferences are passed as a plain pointer, so the reader must not outlive the fixture.
    std::unique_ptr<HadithReaderViewModel> open(std::optional<qint64> id, bool exact, const QString& chapter)
    {
        HadithReaderViewModel::Services services { std::make_shared<HadithRepository>(
                                                       []() -> BackendClient& { return BackendClient::instance(); }),
            bookmarks, activity, &*prefs, [] { return QUrl(QStringLiteral("https://example.org/velunor")); } };
        auto model = std::make_unique<HadithReaderViewModel>(kBukhari, id, exact, chapter, services);
        awaitTask(model->start());
        return model;
    }
    // Reads the counter straight from its box, so the test sees what was really stored and not
    // what the repository reports.
    qint64 hadithReads()
    {
        return boxes.openBox(QString::fromLatin1(ActivityTrackerRepository::boxName))
            .get(QString::fromLatin1(ActivityTrackerRepository::hadithReadKey))
            .toLongLong();
    }

    HttpServer server;
    ScopedPreferences prefs;
    TempDir dir;
    BoxStore boxes { dir.file(QStringLiteral("boxes.sqlite")) };
    FakeClock clock { QDateTime(QDate(2026, 3, 28), QTime(9, 0), QTimeZone::utc()) };
    std::shared_ptr<BookmarkRepository> bookmarks;
    std::shared_ptr<ActivityTrackerRepository> activity
        = std::make_shared<ActivityTrackerRepository>([]() -> QCoro::Task<> { co_return; });
};

// With "Faith" holding 8 hadith, a saved 4 opens the fifth with a moving scroll, while a saved 12
// lies past the end and is ignored. A requested id wins over the saved place: id 3 opens index 2
// without animation, and id 20, which belongs to "Revelation", is added at index 0.
TEST_F(HadithReaderTest, WhereAChapterOpens)
{
    struct Case {
        const char* name;
        qint64 saved;
        std::optional<qint64> id;
        std::optional<int> index;
        bool animate;
    };
    const Case cases[] = {
        { "first opening", 0, std::nullopt, std::nullopt, false },
        { "left at the fifth", 4, std::nullopt, 4, true },
        { "saved 12 in a chapter of 8", 12, std::nullopt, std::nullopt, false },
        { "a hadith of the chapter", 4, 3, 2, false },
        { "a hadith outside the chapter is fetched and put first", 4, 20, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->setInt(QStringLiteral("last_read_sahih bukhari_Faith"), c.saved);
        auto model = open(c.id, false, QStringLiteral("Faith"));
        // The chapter is remembered by opening it, before any page is turned.
        EXPECT_EQ(prefs->getString(QStringLiteral("last_read_chapter_sahih bukhari"), {}), QStringLiteral("Faith"));
        EXPECT_EQ(model->opening().has_value(), c.index.has_value());
        // If only one side has a value, the check above has already failed; reading the empty one
        // would be undefined.
        if (model->opening() && c.index) {
            EXPECT_EQ(model->opening()->index, *c.index);
            EXPECT_EQ(model->opening()->animate, c.animate);
        }
    }
}

// The chapter's 8 hadith and the one in front make 9. The saved place counts only the chapter's
// own, so list index 1 is stored as 0 and index 3 as 2.
TEST_F(HadithReaderTest, AHadithPutInFrontDoesNotShiftTheSavedPosition)
{
    auto model = open(20, false, QStringLiteral("Faith"));
    ASSERT_EQ(model->hadiths().size(), 9);
    EXPECT_EQ(model->hadiths()[0].id, 20);
    model->pageChanged(1);
    EXPECT_EQ(prefs->getInt(QStringLiteral("last_read_sahih bukhari_Faith"), -1), 0);
    model->pageChanged(3);
    EXPECT_EQ(prefs->getInt(QStringLiteral("last_read_sahih bukhari_Faith"), -1), 2);
    const qint64 shown = *model->hadiths()[3].id;
    // The first reader is destroyed before the next is opened, so the place can only come from the
    // preferences. Index 3 of the longer list and index 2 of the plain chapter are both the hadith
    // with id 3.
    model.reset();

    auto reopened = open(std::nullopt, false, QStringLiteral("Faith"));
    ASSERT_TRUE(reopened->opening().has_value());
    EXPECT_EQ(reopened->hadiths()[reopened->opening()->index].id, shown) << "the same hadith, not its neighbour";
}

TEST_F(HadithReaderTest, PageChangesStoreThePlaceAndCountReads)
{
    // Without a chapter the reader holds the whole collection, 8 + 2 hadith, and the place is
    // stored under a key with no chapter at its end.
    auto model = open(std::nullopt, false, {});
    EXPECT_EQ(model->hadiths().size(), 10);
    EXPECT_EQ(model->title(), QStringLiteral("SAHIH BUKHARI"));
    model->pageChanged(2);
    // Counting a read goes on after the page change has returned, so the event loop gets a few
    // turns to finish it before the counter is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(prefs->getInt(QStringLiteral("last_read_sahih bukhari"), -1), 2);
    EXPECT_EQ(hadithReads(), 1);
    EXPECT_EQ(model->countLine(), QStringLiteral("Hadith 3 of 10"));
    model->setScrollMode(true);
    EXPECT_EQ(model->countLine(), QStringLiteral("10 Hadiths"));
    model->pageChanged(4);
    EXPECT_EQ(prefs->getInt(QStringLiteral("last_read_sahih bukhari"), -1), 2) << "scroll mode saves nothing";
}

TEST_F(HadithReaderTest, ExactOpenings)
{
    // An exact opening shows the one hadith asked for, without its neighbours. This row has no
    // English text, so the bookmark title is taken from the Arabic and cut from 70 letters to 60.
    auto found = open(21, true, {});
    ASSERT_EQ(found->hadiths().size(), 1);
    EXPECT_EQ(found->loadingText(), QStringLiteral("Opening the passage…"));
    EXPECT_EQ(found->bookmarkTitle(found->hadiths()[0]), QString(60, QLatin1Char('a')));

    // An id that does not exist is a failure with its own wording; the reader must not fall back
    // to showing the collection.
    auto missing = open(999, true, {});
    EXPECT_EQ(missing->load(), HadithReaderViewModel::Load::failed);
    EXPECT_EQ(missing->failureTitle(), QStringLiteral("Passage unavailable"));
    EXPECT_EQ(missing->failureMessage(),
        QStringLiteral("This passage could not be loaded. Check your connection or try again."));

    // The repository holds a function that looks up the client, not the client itself, so dropping
    // the client here affects the reader opened next. That reader must tell missing keys apart
    // from a failed load.
    BackendClient::reset();
    auto offline = open(std::nullopt, false, {});
    EXPECT_EQ(offline->load(), HadithReaderViewModel::Load::notSetUp) << "no backend keys: not set up, never the network";
}

} // namespace
