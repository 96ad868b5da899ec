#pragma once

#include "domain/models/tasbih_models.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <memory>

class TasbihRepository;

// The whole catalogue for the management screen; changes go through the repository.
class TasbihManagementViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TasbihManagementViewModel(std::shared_ptr<TasbihRepository> repository, QObject* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> toggleItemEnabled(QString id);
    QCoro::Task<> deleteItem(QString id);
    // Its items one after another, then the category itself.
    QCoro::Task<> deleteCategory(TasbihCategory category);

    QList<TasbihCategory> categories() const { return _categories; }
    QList<TasbihItem> items() const { return _items; }
    QStringList enabledItemIds() const { return _enabledItemIds; }
    std::shared_ptr<TasbihRepository> repository() const { return _repository; }

private:
    std::shared_ptr<TasbihRepository> _repository;
    QList<TasbihCategory> _categories;
    QList<TasbihItem> _items;
    QStringList _enabledItemIds;
};

// "2/3 items enabled": how many of a category's items are switched on.
struct CategoryTally {
    int enabled = 0;
    int total = 0;
    QString text() const;
};
CategoryTally tallyOf(const TasbihCategory& category, const QList<TasbihItem>& items, const QStringList& enabledIds);

// The confirmation before a category goes.
QString deleteCategoryMessage(int itemCount);
