#pragma once

#include "domain/models/tasbih_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TasbihLocalStorage;

// The tasbih catalogue over its storage: seeds the five default categories,
// the thirteen default items and their enabled ids per missing key, books the
// dhikr completed each day and answers the day's progress. Keeps no copy:
// every operation reads the store afresh; every returned list is the caller's.
class TasbihRepository {
public:
    // Joins an after-salah item's id and the prayer period of its completion.
    static constexpr const char* prayerMarker = "_prayer_";
    // The prayer period when none is known.
    static constexpr const char* unknownPrayer = "Unknown";

    // The name of the prayer period now, or none when no prayer times are known.
    using CurrentPrayer = std::function<QCoro::Task<std::optional<QString>>()>;

    // None: the registry's PrayerWindowRepository answers.
    explicit TasbihRepository(std::shared_ptr<TasbihLocalStorage> storage, CurrentPrayer currentPrayer = {});

    static QList<TasbihCategory> defaultCategories();
    static QList<TasbihItem> defaultItems();

    QCoro::Task<> initializeDefaultData();
    QCoro::Task<QList<TasbihCategory>> getCategories();
    QCoro::Task<QList<TasbihItem>> getItems();
    // Empty when the key is missing; does not seed.
    QCoro::Task<QStringList> getEnabledItemIds();
    // The enabled items in the order of the item list.
    QCoro::Task<QList<TasbihItem>> getEnabledItems();
    QCoro::Task<> saveCategories(QList<TasbihCategory> categories);
    QCoro::Task<> saveItems(QList<TasbihItem> items);
    QCoro::Task<> saveEnabledItemIds(QStringList ids);

    // Appends; enabling is the caller's next step.
    QCoro::Task<> addItem(TasbihItem item);
    // Replaces the first item with the same id in place; no such item writes nothing.
    QCoro::Task<> updateItem(TasbihItem item);
    // Removes every item with the id, then its first enabled entry.
    QCoro::Task<> deleteItem(QString id);
    // Removes the id's first occurrence, or appends it.
    QCoro::Task<> toggleItemEnabled(QString id);

    // Books the dhikr once a day, an after-salah one once per prayer period.
    QCoro::Task<> markTasbihCompletedToday(QString id, bool isAfterSalah);
    // Today's ids; an after-salah entry counts only during its own prayer period.
    QCoro::Task<QSet<QString>> getTodayCompletedTasbihIds();
    QCoro::Task<DailyDhikrProgress> getDailyDhikrProgress();

    // The smallest id not yet taken, starting from `candidate` and going up by one.
    static QString freeId(qint64 candidate, const QSet<QString>& taken);

private:
    QCoro::Task<QString> _currentPrayerName();

    std::shared_ptr<TasbihLocalStorage> _storage;
    CurrentPrayer _currentPrayer;
};
