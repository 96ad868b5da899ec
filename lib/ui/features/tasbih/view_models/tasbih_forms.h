#pragma once

#include "domain/models/tasbih_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class TasbihRepository;

// What the item and category dialogs check and write; the dialogs only lay it out.
namespace TasbihForms {

struct ItemForm {
    QString name;
    QString arabicText;
    QString englishText;
    QString categoryId;
    QString targetText;
    QString description;
};

// One message per field; empty where the field passes.
struct ItemErrors {
    QString name;
    QString category;
    QString target;
    bool ok() const { return name.isEmpty() && category.isEmpty() && target.isEmpty(); }
};
ItemErrors validate(const ItemForm& form);

struct CategoryForm {
    QString name;
    QString description;
    // Empty: keep the stored icon (one outside the choices that was never changed).
    QString icon;
};
QString validateCategoryName(const QString& name);

// A new dhikr of the user's: appended with order 999 and switched on.
TasbihItem newItem(const ItemForm& form, const QString& id);
// The edit keeps the id, isCustom, isEnabled and order.
TasbihItem editedItem(const TasbihItem& original, const ItemForm& form);
// The next order is the largest plus 1 (1 for an empty list); the id the
// creation time, raised past any id already taken.
TasbihCategory newCategory(const QList<TasbihCategory>& existing, const CategoryForm& form, qint64 nowMs);
// Every category with the id replaced, keeping its order and place.
QList<TasbihCategory> withEditedCategory(QList<TasbihCategory> categories, const QString& id, const CategoryForm& form);

// The four saves, each awaited step by step; a failure reaches the caller.
QCoro::Task<> addTasbih(std::shared_ptr<TasbihRepository> repository, ItemForm form, qint64 nowMs);
QCoro::Task<> updateTasbih(std::shared_ptr<TasbihRepository> repository, TasbihItem original, ItemForm form);
QCoro::Task<> addCategory(std::shared_ptr<TasbihRepository> repository, CategoryForm form, qint64 nowMs);
QCoro::Task<> updateCategory(std::shared_ptr<TasbihRepository> repository, QString id, CategoryForm form);

} // namespace TasbihForms
