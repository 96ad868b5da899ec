#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// The tasbih catalogue in the preference store: categories and items as JSON
// arrays of maps, the enabled item ids and each day's completion entries as
// native string lists. Holds no state; every call reads the store afresh.
//
// A stored value that cannot be read (not JSON, not an array of maps, a value
// of the wrong kind, a list stored as another type) would fail every caller
// for ever: it is handed to the keeper, which keeps its text aside and tells
// the user, and the key is removed, so it reads as missing and is seeded again.
class TasbihLocalStorage {
public:
    static constexpr const char* categoriesKey = "tasbih_categories";
    static constexpr const char* itemsKey = "tasbih_items";
    static constexpr const char* enabledItemsKey = "tasbih_enabled_items";
    static constexpr const char* dailyCompletedPrefix = "tasbih_completed_";

    // Keeps an unreadable value's text; a failure leaves the value in place and reaches the reader.
    using DamagedValueKeeper = std::function<void(const QString& key, const QString& text, const QString& reason)>;

    // None: the text is kept in a file beside the preference store.
    explicit TasbihLocalStorage(DamagedValueKeeper keeper = {});

    std::optional<nlohmann::ordered_json> readCategories() const;
    void writeCategories(const nlohmann::ordered_json& maps) const;
    std::optional<nlohmann::ordered_json> readItems() const;
    void writeItems(const nlohmann::ordered_json& maps) const;
    std::optional<QStringList> readEnabledItemIds() const;
    void writeEnabledItemIds(const QStringList& ids) const;

    // "tasbih_completed_" + the local date as yyyy-MM-dd.
    static QString dailyCompletedKey(const QDate& date);
    // Empty when the day's key is missing.
    QStringList readDailyCompletedIds(const QDate& date) const;
    void writeDailyCompletedIds(const QDate& date, const QStringList& entries) const;

private:
    std::optional<nlohmann::ordered_json> _readMaps(const QString& key,
                                                    const std::function<void(const nlohmann::ordered_json&)>& check) const;
    std::optional<QStringList> _readList(const QString& key) const;
    void _setAside(const QString& key, const QString& text, const QString& reason) const;

    DamagedValueKeeper _keeper;
};
