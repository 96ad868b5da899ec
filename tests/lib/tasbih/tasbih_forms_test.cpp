/*
 * Checks the form rules of the tasbih feature without any widgets: validation messages, the
 * records built from typed text, and what saving or deleting does to the stored lists. The first
 * tests call plain functions on values. The later ones run the same functions through a repository
 * over temporary preferences, where free ids, enabled ids and category tallies have to agree with
 * each other. The last one guards a type property that the coroutines rely on.
 */
#include "data/repositories/tasbih_local_storage.h"
#include "data/repositories/tasbih_repository.h"
#include "platform/preferences/preferences.h"
#include "ui/features/tasbih/view_models/tasbih_forms.h"
#include "ui/features/tasbih/view_models/tasbih_management_view_model.h"

#include "platform/backend/await_task.h"
#include "platform/backend/backend_auth.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>

namespace {

using TasbihForms::CategoryForm;
using TasbihForms::ItemForm;

// The target comes first because it varies most between cases. The defaults fill name and category
// with valid values, so a case changes just the field it is about.
ItemForm form(const char* target, const char* category = "daily", const char* name = "Astaghfirullah")
{
    return ItemForm{QString::fromUtf8(name), {}, {}, QString::fromUtf8(category), QString::fromUtf8(target), {}};
}

TEST(TasbihItemForm, ChecksEachFieldWithItsOwnMessage)
{
    // An empty expected string means that the field has no message. Each row is checked for all
    // three fields, so an error in one field must not raise a message in another.
    const struct {
        ItemForm form;
        const char* name;
        const char* category;
        const char* target;
    } cases[] = {
        {form("0"), "", "", "Please enter a valid number"},
        {form("-5"), "", "", "Please enter a valid number"},
        {form("abc"), "", "", "Please enter a valid number"},
        {form("9223372036854775808"), "", "", "Please enter a valid number"},
        {form("   "), "", "", "Please enter target count"},
        {form(" 7 "), "", "", ""},
        {form("0x21"), "", "", ""},
        {form("33", ""), "", "Please select a category", ""},
        {form("33", "daily", "   "), "Please enter a name", "", ""},
    };
    for (const auto& c : cases) {
        const TasbihForms::ItemErrors errors = TasbihForms::validate(c.form);
        EXPECT_EQ(errors.name, c.name) << c.form.targetText.toStdString();
        EXPECT_EQ(errors.category, c.category) << c.form.targetText.toStdString();
        EXPECT_EQ(errors.target, c.target) << c.form.targetText.toStdString();
    }
    EXPECT_EQ(TasbihForms::validateCategoryName(" \t"), "Please enter a category name");
}

TEST(TasbihItemForm, BuildsTrimmedRecords)
{
    const struct {
        const char* target;
        qint64 stored;
    } targets[] = {{" 7 ", 7}, {"0x21", 33}, {"9223372036854775807", INT64_MAX}};
    for (const auto& t : targets) {
        ItemForm typed = form(t.target, "custom", "  Astaghfirullah ");
        // Spaces alone count as no description, so the record holds nullopt rather than an empty
        // text.
        typed.description = "   ";
        const TasbihItem item = TasbihForms::newItem(typed, "1700");
        EXPECT_EQ(item.targetCount, t.stored) << t.target;
        EXPECT_EQ(item.name, "Astaghfirullah");
        EXPECT_EQ(item.description, std::nullopt);
        EXPECT_TRUE(item.isCustom);
        EXPECT_EQ(item.order, 999);
    }
    // The default at index 4 is a built-in dhikr. Editing changes its target to 50 but must keep
    // its id, its order and its built-in status, since the enabled and completed lists refer to it
    // by id.
    TasbihItem original = TasbihRepository::defaultItems()[4];
    const TasbihItem edited = TasbihForms::editedItem(original, form("50", "daily", "SubhanAllah"));
    EXPECT_EQ(edited.id, "subhanallah_daily");
    EXPECT_EQ(edited.targetCount, 50);
    EXPECT_FALSE(edited.isCustom);
    EXPECT_EQ(edited.order, 1);
}

TEST(TasbihCategoryForm, OrdersIdsAndKeepsAnIconOutsideTheChoices)
{
    const QList<TasbihCategory> defaults = TasbihRepository::defaultCategories();
    // The five defaults end at order 5, so the new one gets 6, and an empty list starts at 1. The
    // number passed in becomes the id as text when it is free.
    const TasbihCategory sixth = TasbihForms::newCategory(defaults, CategoryForm{" After Fajr ", "", "star"}, 1700);
    EXPECT_EQ(sixth.order, 6);
    EXPECT_EQ(sixth.name, "After Fajr");
    EXPECT_EQ(sixth.id, "1700");
    EXPECT_EQ(TasbihForms::newCategory({}, CategoryForm{"First", "", "star"}, 1700).order, 1);

    QList<TasbihCategory> taken = defaults;
    taken.append(sixth);
    // 1700 is now taken, so the id moves up to the next free number.
    EXPECT_EQ(TasbihForms::newCategory(taken, CategoryForm{"Again", "", "star"}, 1700).id, "1701");

    // A null icon in the form leaves the stored one in place. That keeps an icon the form cannot
    // offer when just the name is edited. Order and the other categories stay as they were.
    const QList<TasbihCategory> edited =
        TasbihForms::withEditedCategory(defaults, "custom", CategoryForm{"Mine", "Kept by me", QString()});
    EXPECT_EQ(edited[4].icon, "add_circle");
    EXPECT_EQ(edited[4].name, "Mine");
    EXPECT_EQ(edited[4].order, 5);
    EXPECT_EQ(edited[0], defaults[0]);
}

class TasbihSaves : public testing::Test {
protected:
    TasbihSaves()
    {
        _preferences = std::make_unique<Preferences>(_dir.file(QStringLiteral("preferences.sqlite")));
        Preferences::setInstanceForTesting(_preferences.get());
    }
    ~TasbihSaves() override { Preferences::setInstanceForTesting(nullptr); }

    TempDir _dir;
    std::unique_ptr<Preferences> _preferences;
    // Initialized before the constructor body installs the test preferences, so anything its
    // construction read from the global instance would miss them.
    std::shared_ptr<TasbihRepository> repository = std::make_shared<TasbihRepository>(
        std::make_shared<TasbihLocalStorage>([](const QString&, const QString&, const QString&) {}),
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
};

TEST_F(TasbihSaves, ANewDhikrIsAppendedAndSwitchedOnUnderAFreeId)
{
    // Stores the 13 built-in dhikrs and enables them, which is why the new items are found at
    // positions 13 and 14.
    awaitTask(repository->initializeDefaultData());
    // An id still listed as enabled must not be reused: the toggle would switch it off.
    QStringList enabled = awaitTask(repository->getEnabledItemIds());
    enabled.append("1700");
    awaitTask(repository->saveEnabledItemIds(enabled));
    // Both calls get 1700. The first skips it because it is still listed as enabled and takes
    // 1701; the second finds both in use and takes 1702.
    awaitTask(TasbihForms::addTasbih(repository, form("33", "custom"), 1700));
    awaitTask(TasbihForms::addTasbih(repository, form("33", "custom"), 1700));
    const QList<TasbihItem> items = awaitTask(repository->getItems());
    ASSERT_EQ(items.size(), 15);
    EXPECT_EQ(items[13].id, "1701");
    EXPECT_EQ(items[14].id, "1702");
    EXPECT_THAT(awaitTask(repository->getEnabledItemIds()).mid(13), testing::ElementsAre("1700", "1701", "1702"));
}

TEST_F(TasbihSaves, DeletingACategoryTakesItsItemsAndTalliesFollow)
{
    TasbihManagementViewModel model(repository);
    awaitTask(model.load());
    QStringList tallies;
    for (const TasbihCategory& category : model.categories())
        tallies.append(tallyOf(category, model.items(), model.enabledItemIds()).text());
    EXPECT_THAT(tallies, testing::ElementsAre("4/4 items enabled", "3/3 items enabled", "3/3 items enabled",
                                              "3/3 items enabled", "0/0 items enabled"));

    // The tally is computed from the model's current lists, so one switched-off item turns 3/3
    // into 2/3 without another load.
    awaitTask(model.toggleItemEnabled("subhanallah_daily"));
    EXPECT_EQ(tallyOf(model.categories()[1], model.items(), model.enabledItemIds()).text(), "2/3 items enabled");

    EXPECT_EQ(deleteCategoryMessage(3),
              "This category contains 3 tasbih(s). Deleting the category will also delete all its tasbihs. Are you sure?");
    EXPECT_EQ(deleteCategoryMessage(0), "Are you sure you want to delete this category?");
    // Removes the category with its three items, 13 to 10, and must also clear their ids from the
    // enabled list, or those ids would stay behind with no item.
    awaitTask(model.deleteCategory(model.categories()[2]));
    EXPECT_EQ(model.categories().size(), 4);
    EXPECT_EQ(model.items().size(), 10);
    EXPECT_FALSE(model.enabledItemIds().contains("subhanallah_morning"));

    for (const TasbihCategory& category : model.categories())
        awaitTask(model.deleteCategory(category));
    EXPECT_TRUE(model.categories().isEmpty());
    EXPECT_TRUE(model.items().isEmpty());
    // With no categories left the order starts again at 1.
    awaitTask(TasbihForms::addCategory(repository, CategoryForm{"Fresh", "", "star"}, 1700));
    EXPECT_EQ(awaitTask(repository->getCategories()).first().order, 1);
}

} // namespace

// GCC 12 destroys an aggregate temporary inside a co_await expression twice:
// the records that coroutines hand back are built by a constructor.
TEST(TasbihForms, RecordsCoroutinesHandBackAreNotAggregates)
{
    // A declared constructor is what makes this false. Without one the type would become an
    // aggregate again.
    EXPECT_FALSE(std::is_aggregate_v<TasbihItem>);
    EXPECT_FALSE(std::is_aggregate_v<AuthSession>);
}
