// The library hub's view model: continue reading from the newest resolvable
// stop, the trails with the last opened step, and the saved shelf, each on its own.
#include "lib/quran_core/quran_test_pack.h"

#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/library_discovery_repository.h"
#include "data/repositories/quran_reading_repository.h"
#include "domain/models/bookmark_category.h"
#include "engine/completer.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/box_store/box_store.h"
#include "support/fake_clock.h"
#include "ui/features/content/view_models/library_home_view_model.h"

#include <QSignalSpy>

namespace {

using nlohmann::json;

// Both trails carry the same three steps, s1 to s3, so a step id alone doesn't say which trail is
// meant: a stored position has to match on trail and step together. The quran step is addressed by
// verseKey, the hadith and dua steps by collection and contentId.
QString hubCatalogue()
{
    json trails = json::array();
    for (const char* id : { "t1", "t2" })
        trails.push_back({ { "id", id }, { "title", std::string("Trail ") + id }, { "arabicTitle", "ع" }, { "description", "d" },
            { "steps", json::array({ { { "id", "s1" }, { "type", "quran" }, { "title", "Verse" }, { "reference", "r" }, { "verseKey", "2:255" } },
                           { { "id", "s2" }, { "type", "hadith" }, { "title", "Hadith" }, { "reference", "r" }, { "collection", "c" }, { "contentId", 1 } },
                           { { "id", "s3" }, { "type", "dua" }, { "title", "Dua" }, { "reference", "r" }, { "collection", "c" }, { "contentId", 2 } } }) } });
    return QString::fromStdString(json { { "version", 1 }, { "trails", trails } }.dump());
}

// The real storage whose reads can be held, one gate per read, in order.
class GatedStorage final : public LibraryDiscoveryLocalStorage {
public:
    QCoro::Task<std::optional<LastOpenedTrailStep>> read() override
    {
        // The gate is claimed before the first suspension, so overlapping reads are paired with
        // gates in the order they were started. With no gates queued the read runs straight
        // through, which is what the other tests rely on.
        std::optional<Completer<void>> gate;
        if (!gates.isEmpty())
            gate = gates.takeFirst();
        // The value is fetched first and held afterwards. A gated read therefore returns what was
        // stored when it began, not what is stored when the gate opens, and that is how a test
        // produces a stale result.
        std::optional<LastOpenedTrailStep> value = co_await LibraryDiscoveryLocalStorage::read();
        if (gate)
            co_await gate->future();
        co_return value;
    }
    QList<Completer<void>> gates;
};

// Members are built top to bottom and destroyed in reverse, so the order matters: boxDir must
// exist before the store that lives in it, and storage before the repository that takes it.
class LibraryHubModel : public QuranPackFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the quran repository below is built from its
        // service.
        QuranPackFixture::SetUp();
        // Both adapters are in place before the box is opened and seeded, since seeding already
        // writes through them.
        boxes.registerAdapter(std::make_shared<BookmarkItemAdapter>());
        boxes.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
        boxes.openBox(BookmarkLocalStorage::boxName);
        awaitTask(bookmarks->seedDefaultsIfNeeded());
        quran = std::make_shared<QuranRepository>(service, QuranServiceSettings {});
    }
    // Each call gives a fresh view model over the same shared repositories, so a test can prepare
    // data before building it or change data behind its back afterwards.
    std::unique_ptr<LibraryHomeViewModel> model()
    {
        return std::make_unique<LibraryHomeViewModel>(bookmarks, discovery, quran, reading);
    }
    // Days are counted back from a fixed date, so a larger number is an older stop: stop(3, ...)
    // lands on 7 May 2026 and stop(1, ...) on 9 May. The system clock plays no part.
    void stop(int daysAgo, const char* verseKey)
    {
        awaitTask(reading->setStopForDay(QDate(2026, 5, 10).addDays(-daysAgo), QString::fromLatin1(verseKey)));
    }

    ScopedPreferences prefs;
    TempDir boxDir;
    BoxStore boxes { boxDir.file(QStringLiteral("boxes.sqlite")) };
    std::shared_ptr<BookmarkRepository> bookmarks
        = std::make_shared<BookmarkRepository>(std::make_shared<BookmarkLocalStorage>(&boxes));
    QString catalogueText = hubCatalogue();
    std::shared_ptr<GatedStorage> storage = std::make_shared<GatedStorage>();
    // The catalogue is supplied by a callback that reads catalogueText when called, so a test can
    // swap the text before refreshing. It captures the fixture, which must outlive any load.
    std::shared_ptr<LibraryDiscoveryRepository> discovery
        = std::make_shared<LibraryDiscoveryRepository>(storage, [this] { return catalogueText; });
    std::shared_ptr<QuranRepository> quran;
    std::shared_ptr<QuranReadingRepository> reading
        = std::make_shared<QuranReadingRepository>(std::make_shared<QuranReadingLocalStorage>());
};

// The newest stop, 1:8 on 9 May, names a verse that doesn't exist, so the hub has to fall back to
// 2:255 from 7 May instead of showing nothing.
TEST_F(LibraryHubModel, ContinueReadingSkipsANewerStopPastItsSurahsEnd)
{
    stop(3, "2:255");
    stop(1, "1:8"); // Al-Fatihah has 7 ayahs
    auto hub = model();
    awaitTask(hub->refresh());
    EXPECT_EQ(hub->continueReading(), (QuranReadingPosition { 2, 255, 42, QStringLiteral("Al-Baqarah") }));
}

// One model is refreshed twice, so a card is already showing when the unresolvable 3:5 arrives as
// the newest stop. It must neither replace that card nor empty it.
TEST_F(LibraryHubModel, AStopThatCannotBeResolvedKeepsTheCardAsItWas)
{
    stop(2, "1:3");
    auto hub = model();
    awaitTask(hub->refresh());
    ASSERT_EQ(hub->continueReading()->ayah, 3);
    stop(0, "3:5"); // the pack holds surah 3 but none of its verses
    awaitTask(hub->refresh());
    EXPECT_EQ(hub->continueReading(), (QuranReadingPosition { 1, 3, 1, QStringLiteral("Al-Fatihah") }));
}

// The test refreshes only once, before the stop exists. The new position can reach the hub only
// through its own reaction to the reading repository's change.
TEST_F(LibraryHubModel, SettingAStopRefreshesTheHub)
{
    auto hub = model();
    awaitTask(hub->refresh());
    EXPECT_EQ(hub->continueReading(), std::nullopt);
    stop(0, "1:5");
    // That reaction runs asynchronously, so events are pumped until the position appears, with a
    // cap of 50 turns to keep a failure from hanging.
    for (int i = 0; i < 50 && !hub->continueReading(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(hub->continueReading()->ayah, 5);
}

TEST_F(LibraryHubModel, AStoredStepMissingFromItsTrailGivesNoContinueRow)
{
    // Writing the preference directly plants a pair the catalogue can't match: t1 exists but has
    // no step s9.
    prefs->setString(LibraryDiscoveryLocalStorage::key, QStringLiteral(R"({"trailId":"t1","stepId":"s9"})"));
    auto hub = model();
    awaitTask(hub->refresh());
    EXPECT_EQ(hub->trails().size(), 2);
    // Trail and step are dropped together, even though t1 itself is found. A stale position counts
    // as nothing to continue, not as a load error.
    EXPECT_EQ(hub->lastOpenedTrail(), std::nullopt);
    EXPECT_EQ(hub->lastOpenedStep(), std::nullopt);
    EXPECT_EQ(hub->trailsError(), std::nullopt);

    // A valid pair then replaces the stale one, showing that the earlier miss doesn't stick.
    awaitTask(discovery->saveLastOpened(QStringLiteral("t2"), QStringLiteral("s3")));
    awaitTask(hub->refresh());
    EXPECT_EQ(hub->lastOpenedTrail()->id, QStringLiteral("t2"));
    EXPECT_EQ(hub->lastOpenedStep()->title, QStringLiteral("Dua"));
}

TEST_F(LibraryHubModel, ABrokenCatalogueShowsItsErrorWhileTheShelfStillLoads)
{
    // This is valid JSON but an array where an object with version and trails is expected, so the
    // failure comes from the shape, not the parsing.
    catalogueText = QStringLiteral("[]");
    awaitTask(bookmarks->addBookmark(BookmarkCategory::readLaterId, QStringLiteral("Al-Baqarah"), QStringLiteral("2:255"),
        QStringLiteral("Throne verse"), QStringLiteral("quran_ayah")));
    auto hub = model();
    awaitTask(hub->refresh());
    EXPECT_EQ(hub->trailsError(), LibraryHomeViewModel::trailsErrorText);
    EXPECT_TRUE(hub->trails().isEmpty());
    EXPECT_EQ(hub->saved().size(), 1);
    EXPECT_EQ(hub->savedError(), std::nullopt);
}

// Two refreshes are held at their storage reads and released in reverse order. The first read saw
// no stored step and finishes last, so without an ordering check it would wipe the newer result.
TEST_F(LibraryHubModel, WhenRefreshesOverlapTheNewestTrailLoadWins)
{
    auto hub = model();
    storage->gates = { Completer<void>(), Completer<void>() };
    // read() removes gates from the storage's list, so the test keeps copies to complete. This
    // works because a copied Completer releases the same waiters.
    QList<Completer<void>> gates = storage->gates;
    auto first = hub->refresh();
    // Written between the two refreshes, so only the second one can see t2.
    prefs->setString(LibraryDiscoveryLocalStorage::key, QStringLiteral(R"({"trailId":"t2","stepId":"s1"})"));
    auto second = hub->refresh();
    QCoreApplication::processEvents();
    gates[1].complete();
    awaitTask(std::move(second));
    EXPECT_EQ(hub->lastOpenedTrail()->id, QStringLiteral("t2"));
    gates[0].complete(); // the older load read no stored step
    awaitTask(std::move(first));
    EXPECT_EQ(hub->lastOpenedTrail()->id, QStringLiteral("t2"));
}

// Saves 1, 2 and 3 are a minute apart, with 2 in favorites. The preview takes the newest from both
// folders, giving 3 then 2, while the count takes only read later, giving 1 and 3.
TEST_F(LibraryHubModel, TheShelfPreviewsTheTwoNewestAndCountsOnlyReadLater)
{
    const QList<std::pair<QString, QString>> saved { { BookmarkCategory::readLaterId, QStringLiteral("1") },
        { BookmarkCategory::favoritesId, QStringLiteral("2") }, { BookmarkCategory::readLaterId, QStringLiteral("3") } };
    FakeClock clock { QDateTime(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc()) };
    for (const auto& [category, id] : saved) {
        awaitTask(bookmarks->addBookmark(category, QStringLiteral("3. Patience & Gratitude"), id, QStringLiteral("Dua ") + id, QStringLiteral("dua")));
        // Distinct save times leave a single possible answer for newest first.
        clock.advanceSeconds(60);
    }
    auto hub = model();
    awaitTask(hub->refresh());
    EXPECT_EQ(hub->readLaterCount(), 2);
    ASSERT_EQ(hub->savedPreview().size(), 2);
    EXPECT_EQ(hub->savedPreview()[0].title, QStringLiteral("Dua 3"));
    EXPECT_EQ(hub->savedPreview()[1].title, QStringLiteral("Dua 2"));
}

TEST_F(LibraryHubModel, AnUnreadableBookmarkStoreShowsItsErrorWhileTheTrailsStillLoad)
{
    // openBox is never called on this store, so bookmark reads fail. It is declared before the hub
    // because the storage holds a plain pointer to it.
    BoxStore unopened { boxDir.file(QStringLiteral("other.sqlite")) };
    LibraryHomeViewModel hub(std::make_shared<BookmarkRepository>(std::make_shared<BookmarkLocalStorage>(&unopened)), discovery,
        quran, reading);
    awaitTask(hub.refresh());
    EXPECT_EQ(hub.savedError(), LibraryHomeViewModel::savedErrorText);
    EXPECT_TRUE(hub.saved().isEmpty());
    EXPECT_EQ(hub.readLaterCount(), 0);
    EXPECT_EQ(hub.trails().size(), 2);
}

TEST_F(LibraryHubModel, AfterDisposeNothingChangesOrNotifies)
{
    auto hub = model();
    QSignalSpy changes(hub.get(), &ChangeNotifier::changed);
    // Disposal comes before both triggers, a changed stop and an explicit refresh, so each has to
    // be ignored.
    hub->dispose();
    stop(0, "1:2");
    awaitTask(hub->refresh());
    // Absence can't be waited for, so a fixed number of turns gives late work its chance to show
    // up.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(hub->continueReading(), std::nullopt);
    EXPECT_TRUE(hub->trails().isEmpty());
}

TEST(LibraryHubDecisions, KindsPairsAndTheReadLaterFolder)
{
    // The last row, note, has no label of its own here and shows as the general Saved.
    const std::vector<std::pair<const char*, const char*>> kinds { { "quran_ayah", "Quran" }, { "hadith", "Hadith" },
        { "dua", "Dua" }, { "feeling_dua", "Dua" }, { "note", "Saved" } };
    for (const auto& [kind, label] : kinds)
        EXPECT_EQ(LibraryHub::kindLabel(QString::fromLatin1(kind)), QString::fromLatin1(label)) << kind;

    // The second argument raises the width needed: 240 is enough at 1, but 300 is too narrow at
    // 1.3, in line with 240 × 1.3 = 312.
    EXPECT_FALSE(LibraryHub::pairSideBySide(239, 1));
    EXPECT_TRUE(LibraryHub::pairSideBySide(240, 1));
    EXPECT_FALSE(LibraryHub::pairSideBySide(300, 1.3));

    // With no categories stored, a built-in folder stands in. Its creation time is a constant, so
    // repeated calls give equal values.
    const BookmarkCategory transient = LibraryHub::readLaterCategory({});
    EXPECT_EQ(transient.id, QStringLiteral("read_later"));
    EXPECT_EQ(transient.name, QStringLiteral("Read Later"));
    EXPECT_EQ(transient.iconCodePoint, 62265);
    EXPECT_TRUE(transient.isDefault);
    EXPECT_EQ(transient.createdAt, QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
    // The renamed copy keeps its id, and favorites is listed ahead of it, so the folder must be
    // found by id and not by name or position.
    BookmarkCategory stored = transient;
    stored.name = QStringLiteral("Later");
    EXPECT_EQ(LibraryHub::readLaterCategory({ BookmarkCategory { QStringLiteral("favorites") }, stored }).name, QStringLiteral("Later"));
}

} // namespace
