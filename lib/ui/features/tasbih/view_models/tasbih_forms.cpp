/*
 * Checks what the item and category dialogs hold, turns it into catalogue entries and saves them
 * through the repository. The builders trim the typed text but raise no errors, so a form is
 * expected to have passed validate or validateCategoryName first. The coroutines at the end
 * combine a builder with the repository's reads and writes. They take the repository and the form
 * by value, which keeps both alive in the coroutine while it is suspended.
 */
#include "ui/features/tasbih/view_models/tasbih_forms.h"

#include "data/repositories/tasbih_repository.h"
#include "utils/whole_number.h"

#include <QSet>

#include <algorithm>

namespace TasbihForms {

ItemErrors validate(const ItemForm& form)
{
    ItemErrors errors;
    if (form.name.trimmed().isEmpty())
        errors.name = QStringLiteral("Please enter a name");
    if (form.categoryId.isEmpty())
        errors.category = QStringLiteral("Please select a category");
    // Blank text is tested first so that it gets its own message; text that is not a number, and
    // numbers below 1, share the other one.
    if (form.targetText.trimmed().isEmpty()) {
        errors.target = QStringLiteral("Please enter target count");
    } else {
        const std::optional<qint64> target = parseWholeNumber(form.targetText);
        if (!target || *target < 1)
            errors.target = QStringLiteral("Please enter a valid number");
    }
    return errors;
}

QString validateCategoryName(const QString& name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("Please enter a category name") : QString();
}

namespace {

// Blank text becomes no description at all, so an item never carries an empty one from a form.
std::optional<QString> descriptionOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

void fillItem(TasbihItem& item, const ItemForm& form)
{
    item.name = form.name.trimmed();
    item.arabicText = form.arabicText.trimmed();
    item.englishText = form.englishText.trimmed();
    item.categoryId = form.categoryId;
    // Text that does not parse keeps the count the item already has: the original's in an edit,
    // the model's default in a new item.
    item.targetCount = parseWholeNumber(form.targetText).value_or(item.targetCount);
    item.description = descriptionOf(form.description);
}

} // namespace

TasbihItem newItem(const ItemForm& form, const QString& id)
{
    TasbihItem item;
    item.id = id;
    fillItem(item, form);
    item.isCustom = true;
    item.isEnabled = true;
    item.order = 999;
    return item;
}

TasbihItem editedItem(const TasbihItem& original, const ItemForm& form)
{
    TasbihItem item = original;
    fillItem(item, form);
    return item;
}

TasbihCategory newCategory(const QList<TasbihCategory>& existing, const CategoryForm& form, qint64 nowMs)
{
    qint64 order = 1;
    QSet<QString> taken;
    for (const TasbihCategory& category : existing) {
        // Taken from the largest order and not from the number of entries: orders 1, 4 and 2 give
        // 5, where counting would give 4 a second time.
        order = std::max(order, category.order + 1);
        taken.insert(category.id);
    }
    TasbihCategory category;
    category.id = TasbihRepository::freeId(nowMs, taken);
    category.name = form.name.trimmed();
    category.description = form.description.trimmed();
    // Without a chosen icon the new category keeps the one its model starts with.
    category.icon = form.icon.isEmpty() ? category.icon : form.icon;
    category.order = existing.isEmpty() ? 1 : order;
    return category;
}

QList<TasbihCategory> withEditedCategory(QList<TasbihCategory> categories, const QString& id, const CategoryForm& form)
{
    // The loop does not stop at a match, and an id that matches nothing gives the list back
    // unchanged.
    for (TasbihCategory& category : categories) {
        if (category.id != id)
            continue;
        category.name = form.name.trimmed();
        category.description = form.description.trimmed();
        if (!form.icon.isEmpty())
            category.icon = form.icon;
    }
    return categories;
}

QCoro::Task<> addTasbih(std::shared_ptr<TasbihRepository> repository, ItemForm form, qint64 nowMs)
{
    // An id still among the enabled ones would be switched off by the toggle below.
    QSet<QString> taken;
    for (const TasbihItem& item : co_await repository->getItems())
        taken.insert(item.id);
    for (const QString& id : co_await repository->getEnabledItemIds())
        taken.insert(id);
    const TasbihItem item = newItem(form, TasbihRepository::freeId(nowMs, taken));
    co_await repository->addItem(item);
    // The toggle flips the state instead of setting it. The id was picked outside the enabled
    // ones, so a single call switches the item on. It has to follow addItem, and if it fails the
    // item already added is not taken back here.
    co_await repository->toggleItemEnabled(item.id);
}

QCoro::Task<> updateTasbih(std::shared_ptr<TasbihRepository> repository, TasbihItem original, ItemForm form)
{
    co_await repository->updateItem(editedItem(original, form));
}

QCoro::Task<> addCategory(std::shared_ptr<TasbihRepository> repository, CategoryForm form, qint64 nowMs)
{
    QList<TasbihCategory> categories = co_await repository->getCategories();
    // The order and id are worked out from the list as it was read, before the new entry joins it.
    categories.append(newCategory(categories, form, nowMs));
    co_await repository->saveCategories(categories);
}

QCoro::Task<> updateCategory(std::shared_ptr<TasbihRepository> repository, QString id, CategoryForm form)
{
    const QList<TasbihCategory> categories = co_await repository->getCategories();
    // The repository takes the list as a whole, so the untouched categories have to be passed
    // along with the edited one.
    co_await repository->saveCategories(withEditedCategory(categories, id, form));
}

} // namespace TasbihForms
