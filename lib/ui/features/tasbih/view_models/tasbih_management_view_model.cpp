/*
 * Holds the categories, items and enabled ids for the management screen and passes changes on to
 * the repository. After a change it reads the result back instead of patching its own lists: a
 * toggle fetches the enabled ids, a deletion goes through load. The coroutines keep their own
 * shared pointer to the repository and check a QPointer before touching members again, because the
 * view model can be destroyed while they wait. The free functions at the end count and word what
 * is shown about a category.
 */
#include "ui/features/tasbih/view_models/tasbih_management_view_model.h"

#include "data/repositories/tasbih_repository.h"

#include <QPointer>

TasbihManagementViewModel::TasbihManagementViewModel(std::shared_ptr<TasbihRepository> repository, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(repository))
{
}

QCoro::Task<> TasbihManagementViewModel::load()
{
    notifyListeners();
    const QPointer<TasbihManagementViewModel> self(this);
    const std::shared_ptr<TasbihRepository> repository = _repository;
    // Has to finish before the reads, so that they find the data it sets up.
    co_await repository->initializeDefaultData();
    QList<TasbihCategory> categories = co_await repository->getCategories();
    QList<TasbihItem> items = co_await repository->getItems();
    QStringList enabled = co_await repository->getEnabledItemIds();
    if (!self)
        co_return;
    // The three lists are replaced together, after the last read. Listeners never see new items
    // beside old enabled ids, and a read that fails leaves the former lists in place.
    _categories = std::move(categories);
    _items = std::move(items);
    _enabledItemIds = std::move(enabled);
    notifyListeners();
}

QCoro::Task<> TasbihManagementViewModel::toggleItemEnabled(QString id)
{
    const QPointer<TasbihManagementViewModel> self(this);
    const std::shared_ptr<TasbihRepository> repository = _repository;
    co_await repository->toggleItemEnabled(id);
    QStringList enabled = co_await repository->getEnabledItemIds();
    if (!self)
        co_return;
    _enabledItemIds = std::move(enabled);
    notifyListeners();
}

QCoro::Task<> TasbihManagementViewModel::deleteItem(QString id)
{
    const QPointer<TasbihManagementViewModel> self(this);
    const std::shared_ptr<TasbihRepository> repository = _repository;
    co_await repository->deleteItem(id);
    // load starts by using this object, so it may run only while the object still exists.
    if (self)
        co_await load();
}

QCoro::Task<> TasbihManagementViewModel::deleteCategory(TasbihCategory category)
{
    const QPointer<TasbihManagementViewModel> self(this);
    const std::shared_ptr<TasbihRepository> repository = _repository;
    // Works on copies: during the awaits below a load can replace the member lists, or the view
    // model can go.
    const QList<TasbihItem> items = _items;
    QList<TasbihCategory> remaining = _categories;
    for (const TasbihItem& item : items)
        if (item.categoryId == category.id)
            co_await repository->deleteItem(item.id);
    remaining.removeIf([&category](const TasbihCategory& other) { return other.id == category.id; });
    // The category goes last. If deleting one of its items fails, the category is still stored and
    // the deletion can be repeated.
    co_await repository->saveCategories(remaining);
    if (self)
        co_await load();
}

QString CategoryTally::text() const
{
    return QString::number(enabled) + QLatin1Char('/') + QString::number(total) + QStringLiteral(" items enabled");
}

CategoryTally tallyOf(const TasbihCategory& category, const QList<TasbihItem>& items, const QStringList& enabledIds)
{
    CategoryTally tally;
    // Counts from the items, so an enabled id that belongs to no item adds nothing.
    for (const TasbihItem& item : items) {
        if (item.categoryId != category.id)
            continue;
        ++tally.total;
        if (enabledIds.contains(item.id))
            ++tally.enabled;
    }
    return tally;
}

QString deleteCategoryMessage(int itemCount)
{
    if (itemCount > 0)
        return QStringLiteral("This category contains ") + QString::number(itemCount) +
               QStringLiteral(" tasbih(s). Deleting the category will also delete all its tasbihs. Are you sure?");
    return QStringLiteral("Are you sure you want to delete this category?");
}
