// The bookmark store over the typed box `bookmarks`: seeding, key order,
// same-millisecond ids, category deletion and the record encoding.
#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "data/services/analytics_service.h"
#include "platform/backend/await_task.h"
#include "platform/box_store/box_store.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// Converts to std::string so that ElementsAre can compare with plain literals and a failure prints
// readable ids.
std::vector<std::string> idsOf(const QList<BookmarkItem>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.id.toStdString());
    return out;
}

std::vector<std::string> idsOf(const QList<BookmarkCategory>& categories)
{
    std::vector<std::string> out;
    for (const auto& category : categories)
        out.push_back(category.id.toStdString());
    return out;
}

// Both adapters are registered before the box is opened. Passing false for openBox leaves the box
// closed, which the failure test relies on. The caller owns the store and must keep it alive while
// a BookmarkLocalStorage built on its raw pointer is in use.
std::unique_ptr<BoxStore> openStore(const QString& file, bool openBox = true)
{
    auto store = std::make_unique<BoxStore>(file);
    store->registerAdapter(std::make_shared<BookmarkItemAdapter>());
    store->registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
    if (openBox)
        store->openBox(BookmarkLocalStorage::boxName);
    return store;
}

class RecordingAnalytics final : public AnalyticsBackend {
public:
    // Flattens an event to "name:type", for example "bookmark_added:quran_ayah". std::get throws
    // if the parameter holds something other than a QString.
    QCoro::Task<> logEvent(QString name, AnalyticsParameters parameters) override
    {
        events.push_back(name.toStdString() + ":" + std::get<QString>(parameters.value("type")).toStdString());
        co_return;
    }
    std::vector<std::string> events;
};

class BookmarkRepositoryTest : public testing::Test {
protected:
    BookmarkRepositoryTest()
        : _clock(QDateTime(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc()))
        , _store(openStore(_dir.file(QStringLiteral("boxes.sqlite"))))
        , _repo(std::make_shared<BookmarkLocalStorage>(_store.get()))
    {
    }

    // The item's id comes from the clock's current millisecond, so a test that wants separate
    // times must advance _clock between calls.
    void add(const QString& contentId, const QString& category = BookmarkCategory::favoritesId,
        const QString& type = QStringLiteral("quran_ayah"))
    {
        awaitTask(_repo.addBookmark(category, QStringLiteral("Al-Baqarah"), contentId, QStringLiteral("Al-Baqarah 255"), type));
    }

    // The id expected for a bookmark added that many milliseconds after the fixture's start. Later
    // items of the same millisecond carry a further "_2", "_3" and so on.
    QString key(qint64 msAfterStart) const { return QStringLiteral("bookmark_") + QString::number(_start + msAfterStart); }

    TempDir _dir;
    // Members initialise in declaration order: the clock is set before _start reads it, and the
    // store exists before _repo's storage takes its pointer.
    FakeClock _clock;
    qint64 _start = _clock.nowMs();
    std::unique_ptr<BoxStore> _store;
    BookmarkRepository _repo;
};

TEST_F(BookmarkRepositoryTest, SeedsTheTwoDefaultCategoriesOnlyIntoAnEmptyBox)
{
    awaitTask(_repo.seedDefaultsIfNeeded());
    // Moves time on so that a second seeding which rewrote the categories would show up as a
    // createdAt later than _start.
    _clock.advanceSeconds(60);
    awaitTask(_repo.seedDefaultsIfNeeded());

    const auto categories = _repo.getCategories();
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0], (BookmarkCategory { "favorites", "Favorites", 58873, true, QDateTime::fromMSecsSinceEpoch(_start) }));
    EXPECT_EQ(categories[1], (BookmarkCategory { "read_later", "Read Later", 58710, true, QDateTime::fromMSecsSinceEpoch(_start) }));

    // A box holding only a bookmark counts as used.
    TempDir other;
    auto store = openStore(other.file(QStringLiteral("boxes.sqlite")));
    BookmarkRepository repo(std::make_shared<BookmarkLocalStorage>(store.get()));
    awaitTask(repo.addBookmark("favorites", "Al-Fatihah", "1:1", "Al-Fatihah 1", "quran_ayah"));
    awaitTask(repo.seedDefaultsIfNeeded());
    EXPECT_TRUE(repo.getCategories().isEmpty());
    EXPECT_EQ(repo.getAllBookmarks().size(), 1);
}

TEST_F(BookmarkRepositoryTest, SameMillisecondBookmarksKeepDistinctKeysInCreationOrder)
{
    const auto analytics = std::make_shared<RecordingAnalytics>();
    AnalyticsService::setBackend(analytics);
    add("2:255");
    // Taken out after one add, so the recorder holds a single event although three more bookmarks
    // follow.
    AnalyticsService::setBackend(nullptr);
    EXPECT_THAT(analytics->events, ElementsAre("bookmark_added:quran_ayah"));
    add("2:255"); // no clock movement: same millisecond
    add("2:255");
    _clock.advanceMs(1);
    add("2:256");

    // Three adds at 0 ms give the plain key, then "_2" and "_3". The add at 1 ms gets a plain key
    // again, because the suffix counts only within one millisecond.
    EXPECT_EQ(_store->box(BookmarkLocalStorage::boxName).keys(),
        (QStringList { key(0), key(0) + "_2", key(0) + "_3", key(1) }));
    EXPECT_EQ(_repo.getAllBookmarks().size(), 4);

    // Removal takes the first match in key order, one at a time.
    awaitTask(_repo.removeBookmark("2:255", "quran_ayah"));
    EXPECT_EQ(_store->box(BookmarkLocalStorage::boxName).keys(), (QStringList { key(0) + "_2", key(0) + "_3", key(1) }));
    EXPECT_TRUE(_repo.isBookmarked("2:255", "quran_ayah"));
    // Content id and type must both match: the same content id under another type is not
    // bookmarked.
    EXPECT_FALSE(_repo.isBookmarked("2:255", "dua"));
    awaitTask(_repo.removeBookmark("2:255", "quran_ayah"));
    awaitTask(_repo.removeBookmark("2:255", "quran_ayah"));
    EXPECT_FALSE(_repo.isBookmarked("2:255", "quran_ayah"));
    awaitTask(_repo.removeBookmark("2:255", "quran_ayah")); // nothing left: no-op
    EXPECT_THAT(idsOf(_repo.getAllBookmarks()), ElementsAre(key(1).toStdString()));
}

TEST_F(BookmarkRepositoryTest, ListsAreOrderedByCreationTime)
{
    awaitTask(_repo.seedDefaultsIfNeeded());
    add("2:255", "read_later");
    _clock.advanceMs(10);
    add("7", "favorites", "hadith");
    _clock.advanceMs(10);
    add("3:8", "read_later");
    _clock.advanceMs(10);
    awaitTask(_repo.addCategory("Morning", 0xE518));
    awaitTask(_repo.addCategory("Evening", 0xE51C)); // same millisecond as Morning

    // Bookmarks are listed newest first, here 20, 10 and 0 ms, although the box keeps its keys in
    // the opposite order. Categories, checked below, are listed oldest first.
    EXPECT_THAT(idsOf(_repo.getAllBookmarks()),
        ElementsAre(key(20).toStdString(), key(10).toStdString(), key(0).toStdString()));
    EXPECT_THAT(idsOf(_repo.getBookmarksForCategory("read_later")), ElementsAre(key(20).toStdString(), key(0).toStdString()));
    // Three advances of 10 ms put both new categories at 30 ms, so Evening takes Morning's id with
    // "_2" added and sorts after it.
    const QString morning = QStringLiteral("category_") + QString::number(_start + 30);
    EXPECT_THAT(idsOf(_repo.getCategories()),
        ElementsAre("favorites", "read_later", morning.toStdString(), (morning + "_2").toStdString()));
    // The lookup takes no category; the one the bookmark is filed under is read from the result.
    const auto found = _repo._findBookmark("7", "hadith");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->categoryId, "favorites");
}

TEST_F(BookmarkRepositoryTest, DeletingACategoryMovesItsItemsToFavorites)
{
    awaitTask(_repo.seedDefaultsIfNeeded());
    _clock.advanceMs(5);
    awaitTask(_repo.addCategory("Travel", 0xE539));
    // Categories come oldest first, so the last one is the category just added. Its id is
    // generated, hence the lookup.
    const QString travel = _repo.getCategories().last().id;
    // Adds items "1", "2" and "3" at 10, 15 and 20 ms. The distinct times fix the list order that
    // the comparison by index below depends on.
    for (int i = 0; i < 3; ++i) {
        _clock.advanceMs(5);
        add(QString::number(i + 1), travel, "dua");
    }
    _clock.advanceMs(5);
    add("2:255", "read_later");
    const auto before = _repo.getBookmarksForCategory(travel);
    ASSERT_EQ(before.size(), 3);

    awaitTask(_repo.deleteCategory(travel));

    EXPECT_THAT(idsOf(_repo.getCategories()), ElementsAre("favorites", "read_later"));
    EXPECT_TRUE(_repo.getBookmarksForCategory(travel).isEmpty());
    const auto moved = _repo.getBookmarksForCategory("favorites");
    ASSERT_EQ(moved.size(), 3);
    // Favorites was empty before, so its three items are exactly the moved ones. Comparing whole
    // records shows that only the category changed: ids, times and order stay as they were.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(moved[i], before[i].withCategory("favorites"));
    EXPECT_EQ(_repo.getBookmarksForCategory("read_later").size(), 1);
}

TEST_F(BookmarkRepositoryTest, RecordsSurviveReopeningTheStore)
{
    awaitTask(_repo.seedDefaultsIfNeeded());
    add("2:255");
    const auto items = _repo.getAllBookmarks();
    const auto categories = _repo.getCategories();
    // Lets go of the first store before the same file is opened again, so what is read below can
    // come only from disk. The storage inside _repo was built on this pointer, so _repo must not
    // be used from here on.
    _store.reset();

    auto reopened = openStore(_dir.file(QStringLiteral("boxes.sqlite")));
    BookmarkRepository repo(std::make_shared<BookmarkLocalStorage>(reopened.get()));
    EXPECT_EQ(repo.getAllBookmarks(), items);
    EXPECT_EQ(repo.getCategories(), categories);
}

TEST_F(BookmarkRepositoryTest, UnopenedBoxFailsEveryOperation)
{
    auto store = openStore(_dir.file(QStringLiteral("other.sqlite")), false);
    BookmarkRepository repo(std::make_shared<BookmarkLocalStorage>(store.get()));
    // The two reads throw straight from the call. The two coroutines below are run through
    // awaitTask, which passes their exception on to the caller.
    EXPECT_THROW(repo.getCategories(), BoxStoreError);
    EXPECT_THROW(repo.isBookmarked("2:255", "quran_ayah"), BoxStoreError);
    EXPECT_THROW(awaitTask(repo.addBookmark("favorites", "s", "2:255", "t", "quran_ayah")), BoxStoreError);
    EXPECT_THROW(awaitTask(repo.seedDefaultsIfNeeded()), BoxStoreError);
}

TEST(BookmarkAdaptersTest, RecordsRoundTripAndDamagedOnesAreRefused)
{
    const FakeClock clock(QDateTime(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc()));
    const BookmarkItem item { "bookmark_1", "dua", "12", "favorites", "Title", "1. Quranic Duas", AppClock::now() };
    const BookmarkCategory category { "category_1", "Morning", 0xE518, false, AppClock::now() };
    const BookmarkItemAdapter items;
    const BookmarkCategoryAdapter categories;
    EXPECT_EQ(items.read(items.write(item)), item);
    EXPECT_EQ(categories.read(categories.write(category)), category);
    // A record begins with its field count: seven for a bookmark, five for a category.
    EXPECT_EQ(items.write(item)[0], 7);
    EXPECT_EQ(categories.write(category)[0], 5);

    // Drops the last element, the value of the seventh field, while the leading count still
    // promises seven.
    nlohmann::json cut = items.write(item);
    cut.erase(cut.size() - 1);
    // A plain try block rather than EXPECT_THROW, because the message is checked as well as the
    // type.
    try {
        items.read(cut);
        FAIL() << "a record cut short was read";
    } catch (const BoxStoreError& error) {
        EXPECT_STREQ(error.what(), "Not enough bytes available.");
    }

    struct Damage {
        const char* name;
        std::function<void(nlohmann::json&)> apply;
    };
    // After the count come pairs of field number and value, so field n, counted from 1, has its
    // number at index 2n-1 and its value at 2n. Index 1 is thus the first field's number, 2 its
    // value, and 14 the value of the seventh, the date-time.
    const Damage damages[] = {
        { "text field holding a number", [](nlohmann::json& r) { r[2] = 5; } },
        { "field number missing", [](nlohmann::json& r) { r[1] = 9; } },
        { "date-time as text", [](nlohmann::json& r) { r[14] = "2025-03-01"; } },
        { "not a record", [](nlohmann::json& r) { r = nlohmann::json::object(); } },
    };
    for (const Damage& damage : damages) {
        // A fresh record for each damage, so that one fault cannot hide behind another.
        nlohmann::json record = items.write(item);
        damage.apply(record);
        EXPECT_THROW(items.read(record), BoxStoreError) << damage.name;
    }
    nlohmann::json flag = categories.write(category);
    // Index 8 is the value of the fourth field. The integer 1 is not accepted in place of true.
    flag[8] = 1; // isDefault stored as an integer
    EXPECT_THROW(categories.read(flag), BoxStoreError);
}

} // namespace
