// Saved folders and passages: counts, adding and deleting folders, and where a
// saved reference leads.
#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/backend/await_task.h"
#include "platform/box_store/box_store.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "ui/features/bookmarks/view_models/bookmarks_view_model.h"
#include "ui/features/bookmarks/views/bookmark_navigation.h"

#include <gtest/gtest.h>

namespace {

using Reader = BookmarkTarget::Reader;

// The "dua" rows show that the id must be a whole number above zero: "0", "-3" and "abc" open
// nothing, "12" opens the reader. A hadith name made only of blanks and the kind "note" also end
// as unavailable, while a Quran reference needs no name.
TEST(BookmarkNavigation, WhatASavedReferenceOpens)
{
    struct Case {
        const char* kind;
        const char* name;
        const char* contentId;
        Reader reader;
    };
    const Case cases[] = {
        { "dua", "1. Morning", "0", Reader::unavailable },
        { "dua", "1. Morning", "-3", Reader::unavailable },
        { "dua", "1. Morning", "abc", Reader::unavailable },
        { "dua", "1. Morning", "12", Reader::dua },
        { "hadith", "   ", "5", Reader::unavailable },
        { "hadith", " sahih bukhari ", "5", Reader::hadith },
        { "note", "Study", "5", Reader::unavailable },
        { "feeling_dua", "Sad", "7", Reader::feelingDua },
        { "quran_ayah", "", "2:255", Reader::quran },
    };
    for (const Case& c : cases) {
        const BookmarkTarget target = BookmarkNavigation::resolve(
            QString::fromLatin1(c.kind), QString::fromLatin1(c.name), QString::fromLatin1(c.contentId), false);
        EXPECT_EQ(target.reader, c.reader) << c.kind << " " << c.name << " " << c.contentId;
        // The name is compared only where a reader opens by name. " sahih bukhari " must come back
        // with both its blanks, so trimming may decide whether a name counts as blank but must not
        // change the name handed on.
        if (target.reader != Reader::unavailable && target.reader != Reader::quran)
            EXPECT_EQ(target.name, QString::fromLatin1(c.name)) << "the name is kept as saved";
    }
    EXPECT_EQ(BookmarkNavigation::resolve("quran_ayah", {}, "2:255", false).verseKey, QStringLiteral("2:255"));

    // The overload for a trail step takes typed fields instead of saved strings. The whole target
    // is compared here, so the empty verse key and the final true are fixed along with the reader,
    // name and id.
    LibraryTrailStep dua;
    dua.type = LibraryPassageType::Dua;
    dua.collection = QStringLiteral("1. Morning");
    dua.contentId = 12;
    const BookmarkTarget duaTarget = BookmarkNavigation::resolve(dua);
    EXPECT_EQ(duaTarget, (BookmarkTarget { Reader::dua, QStringLiteral("1. Morning"), {}, 12, true }));
    // With only its type set, the step has no collection to open and must not reach the hadith
    // reader.
    LibraryTrailStep nothing;
    nothing.type = LibraryPassageType::Hadith;
    EXPECT_EQ(BookmarkNavigation::resolve(nothing).reader, Reader::unavailable);
}

class BookmarkFolders : public testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the adapters are registered before the box is opened, the repository
        // is built on the open box, and seeding comes last because it writes the two default
        // folders through all of them.
        BoxStore::setInstanceForTesting(&boxes);
        boxes.registerAdapter(std::make_shared<BookmarkItemAdapter>());
        boxes.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
        boxes.openBox(BookmarkLocalStorage::boxName);
        repository = std::make_shared<BookmarkRepository>(std::make_shared<BookmarkLocalStorage>(&boxes));
        awaitTask(repository->seedDefaultsIfNeeded());
    }
    // The store is a member of this fixture, so the global pointer is cleared before the member is
    // destroyed.
    void TearDown() override { BoxStore::setInstanceForTesting(nullptr); }

    ScopedPreferences prefs;
    TempDir dir;
    // Members are built in the order they are declared and destroyed in reverse, so the store gets
    // its path from an existing folder and is gone before that folder is.
    BoxStore boxes { dir.file(QStringLiteral("boxes.sqlite")) };
    FakeClock clock { QDateTime(QDate(2026, 3, 28), QTime(9, 0), QTimeZone::utc()) };
    std::shared_ptr<BookmarkRepository> repository;
};

TEST_F(BookmarkFolders, CountsAddingAndDeleting)
{
    BookmarksViewModel model(repository);
    ASSERT_EQ(model.categories().size(), 2);
    for (const BookmarkCategory& category : model.categories()) {
        EXPECT_TRUE(category.isDefault);
        EXPECT_EQ(BookmarksViewModel::countText(model.bookmarkCountFor(category.id)), QStringLiteral("0 bookmarks"));
    }
    // A name of blanks is refused and adds nothing: the count is still 2 before "Study" makes it
    // 3.
    EXPECT_FALSE(awaitTask(model.addCategory(QStringLiteral("   "))));
    // The fake clock moves only when told to, so this gives the new folder a later time than the
    // seeded ones. The test then expects it at the end of the list.
    clock.advanceMs(5);
    EXPECT_TRUE(awaitTask(model.addCategory(QStringLiteral("  Study  "))));
    ASSERT_EQ(model.categories().size(), 3);
    const BookmarkCategory study = model.categories().last();
    EXPECT_EQ(study.name, QStringLiteral("Study"));
    EXPECT_EQ(study.iconCodePoint, 58019);
    EXPECT_FALSE(study.isDefault);

    for (int i = 1; i <= 3; ++i) {
        clock.advanceMs(5);
        awaitTask(repository->addBookmark(study.id, QStringLiteral("1. Morning"), QString::number(i), QStringLiteral("t"),
            QStringLiteral("dua")));
    }
    // The three bookmarks went in through the repository and not through the model, so the model
    // is refreshed before its counts are read.
    model.refresh();
    EXPECT_EQ(model.bookmarkCountFor(study.id), 3);
    // Deleting a folder keeps its bookmarks: the three from "Study" move to the favourites, whose
    // count goes from 0 to 3.
    awaitTask(model.deleteCategory(study.id));
    EXPECT_EQ(model.categories().size(), 2);
    EXPECT_EQ(model.bookmarkCountFor(BookmarkCategory::favoritesId), 3);
    EXPECT_EQ(BookmarksViewModel::countText(1), QStringLiteral("1 bookmark"));
}

TEST_F(BookmarkFolders, AFolderListsItsItemsAndRemovesThem)
{
    awaitTask(repository->addBookmark(BookmarkCategory::readLaterId, QStringLiteral("Sad"), QStringLiteral("7"),
        QStringLiteral("Refuge"), QStringLiteral("feeling_dua")));
    // The bookmark is saved before the model is built, so the model must load its list on
    // construction, with no refresh.
    BookmarkCategoryViewModel model(BookmarkCategory::readLaterId, repository);
    ASSERT_EQ(model.bookmarks().size(), 1);
    EXPECT_EQ(BookmarkCategoryViewModel::countText(1), QStringLiteral("1 saved item"));
    EXPECT_EQ(BookmarkCategoryViewModel::countText(0), QStringLiteral("0 saved items"));
    struct Label {
        const char* type;
        const char* label;
    };
    // The last row is a type with no label of its own, which is shown as it was saved.
    for (const Label& l : { Label { "quran_ayah", "Quran" }, Label { "hadith", "Hadith" }, Label { "dua", "Dua" },
             Label { "feeling_dua", "Feeling Dua" }, Label { "note", "note" } })
        EXPECT_EQ(BookmarkCategoryViewModel::kindLabel(QString::fromLatin1(l.type)), QString::fromLatin1(l.label));
    // An item is removed by content id and type together, the same pair it was saved with.
    awaitTask(model.removeBookmark(QStringLiteral("7"), QStringLiteral("feeling_dua")));
    EXPECT_TRUE(model.bookmarks().isEmpty());
}

} // namespace
