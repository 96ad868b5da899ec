#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// A stored map that cannot be read as a tasbih record.
class TasbihRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One dhikr of the tasbih catalogue. Immutable once built.
struct TasbihItem {
    // The category whose items are recited after each of the five prayers.
    static constexpr const char* afterSalahCategoryId = "after_salah";

    // Not an aggregate: items are handed into and out of coroutines.
    TasbihItem();

    QString id;
    QString name;
    QString arabicText;
    QString englishText;
    QString categoryId;
    qint64 targetCount = 33;
    bool isCustom = false;
    // Carried through edits; whether an item is enabled is the enabled-id list's business.
    bool isEnabled = true;
    qint64 order = 0;
    std::optional<QString> description;

    bool isAfterSalah() const { return categoryId == QLatin1String(afterSalahCategoryId); }

    // Every field in declaration order; no description is a JSON null.
    nlohmann::ordered_json toMap() const;
    // Missing or null keys take the defaults above; a value of the wrong kind throws TasbihRecordError.
    static TasbihItem fromMap(const nlohmann::ordered_json& map);

    bool operator==(const TasbihItem&) const = default;
};

// One group of tasbih items.
struct TasbihCategory {
    QString id;
    QString name;
    QString description;
    QString icon = QStringLiteral("radio_button_checked");
    qint64 order = 0;

    nlohmann::ordered_json toMap() const;
    static TasbihCategory fromMap(const nlohmann::ordered_json& map);

    bool operator==(const TasbihCategory&) const = default;
};

// How far the day's dhikr has come; `done` never exceeds `total`.
struct DailyDhikrProgress {
    int done = 0;
    int total = 0;

    bool operator==(const DailyDhikrProgress&) const = default;
};
