/*
 * Converts tasbih items and categories to and from ordered JSON maps. Writing emits each field
 * under a fixed key. Reading starts from a default-built record and lets the small typed readers
 * overwrite just the fields whose keys hold a value, so the defaults live in the structs alone. A
 * value of the wrong kind throws, and the half-filled local record is dropped with it.
 */
#include "domain/models/tasbih_models.h"

TasbihItem::TasbihItem() = default;

namespace {

using Json = nlohmann::ordered_json;

// Folds a missing key and a JSON null into one nullptr. The pointer refers into `map`, so it must
// not outlive it.
const Json* presentValue(const Json& map, const char* key)
{
    const auto found = map.find(key);
    return found == map.end() || found->is_null() ? nullptr : &*found;
}

void readText(const Json& map, const char* key, QString& into)
{
    if (const Json* value = presentValue(map, key)) {
        if (!value->is_string())
            throw TasbihRecordError(std::string("tasbih ") + key + " is not text");
        into = QString::fromStdString(value->get<std::string>());
    }
}

// Accepts integers only: 33 passes, 33.0 is a float and throws.
void readInteger(const Json& map, const char* key, qint64& into)
{
    if (const Json* value = presentValue(map, key)) {
        // The library can hold integers as unsigned 64-bit. One above INT64_MAX would turn
        // negative in the conversion to qint64, so it is refused first.
        if (!value->is_number_integer() || (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
            throw TasbihRecordError(std::string("tasbih ") + key + " is not a whole number");
        into = value->get<qint64>();
    }
}

void readFlag(const Json& map, const char* key, bool& into)
{
    if (const Json* value = presentValue(map, key)) {
        if (!value->is_boolean())
            throw TasbihRecordError(std::string("tasbih ") + key + " is not a flag");
        into = value->get<bool>();
    }
}

// find() on an array or a number just reports no match, so without this check such a value would
// read as a record full of defaults.
void requireObject(const Json& map)
{
    if (!map.is_object())
        throw TasbihRecordError("tasbih record is not a map");
}

} // namespace

// Keys come out in the order they are assigned here, because ordered_json keeps insertion order.
// The key names must match those in fromMap().
Json TasbihItem::toMap() const
{
    Json map;
    map["id"] = id.toStdString();
    map["name"] = name.toStdString();
    map["arabicText"] = arabicText.toStdString();
    map["englishText"] = englishText.toStdString();
    map["categoryId"] = categoryId.toStdString();
    map["targetCount"] = targetCount;
    map["isCustom"] = isCustom;
    map["isEnabled"] = isEnabled;
    map["order"] = order;
    map["description"] = description ? Json(description->toStdString()) : Json(nullptr);
    return map;
}

TasbihItem TasbihItem::fromMap(const Json& map)
{
    requireObject(map);
    TasbihItem item;
    readText(map, "id", item.id);
    readText(map, "name", item.name);
    readText(map, "arabicText", item.arabicText);
    readText(map, "englishText", item.englishText);
    readText(map, "categoryId", item.categoryId);
    readInteger(map, "targetCount", item.targetCount);
    readFlag(map, "isCustom", item.isCustom);
    readFlag(map, "isEnabled", item.isEnabled);
    readInteger(map, "order", item.order);
    // readText() leaves its target alone when there is no value, so presence is tested first. That
    // keeps null as no description and "" as a present but empty one.
    if (presentValue(map, "description")) {
        QString text;
        readText(map, "description", text);
        item.description = text;
    }
    return item;
}

Json TasbihCategory::toMap() const
{
    Json map;
    map["id"] = id.toStdString();
    map["name"] = name.toStdString();
    map["description"] = description.toStdString();
    map["icon"] = icon.toStdString();
    map["order"] = order;
    return map;
}

TasbihCategory TasbihCategory::fromMap(const Json& map)
{
    requireObject(map);
    TasbihCategory category;
    readText(map, "id", category.id);
    readText(map, "name", category.name);
    readText(map, "description", category.description);
    readText(map, "icon", category.icon);
    readInteger(map, "order", category.order);
    return category;
}
