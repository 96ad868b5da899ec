/*
 * Builds reading trails from catalogue JSON and refuses any entry that breaks the format.
 * LibraryTrail::fromJson checks the list, hands each element to LibraryTrailStep::fromJson, then
 * checks the steps against each other and reads its own texts last. The format checks end in fail,
 * which throws TrailFormatError, so a caller gets a complete trail or none.
 */
#include "domain/models/library_trail.h"

#include "domain/models/quran_reading_progress.h"

#include <QSet>

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& message) { throw TrailFormatError(message); }

// get throws the JSON library's own error on a value that is not text, so callers test is_string()
// first.
QString toText(const json& value) { return QString::fromStdString(value.get<std::string>()); }

// Treats a missing key and a null alike. The pointer refers into the map and is valid only as long
// as that value lives unchanged.
const json* member(const json& map, const char* key)
{
    const auto found = map.find(key);
    return found == map.end() || found->is_null() ? nullptr : &*found;
}

// A text member that is not blank, trimmed.
QString requiredText(const json& map, const char* key)
{
    const json* value = member(map, key);
    if (!value || !value->is_string() || toText(*value).trimmed().isEmpty())
        fail(std::string("Missing ") + key);
    return toText(*value).trimmed();
}

// Missing, non-text and unknown names all give nullopt, which the caller turns into one error. The
// match is case-sensitive.
std::optional<LibraryPassageType> passageType(const json& map)
{
    const json* value = member(map, "type");
    if (!value || !value->is_string())
        return std::nullopt;
    const std::string name = value->get<std::string>();
    if (name == "quran")
        return LibraryPassageType::Quran;
    if (name == "hadith")
        return LibraryPassageType::Hadith;
    if (name == "dua")
        return LibraryPassageType::Dua;
    return std::nullopt;
}

// Absent or null is allowed, but a value of another type throws. The text is not trimmed, unlike
// in requiredText.
std::optional<QString> optionalText(const json& map, const char* key)
{
    const json* value = member(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(std::string("Invalid ") + key);
    return toText(*value);
}

std::optional<qint64> optionalWhole(const json& map, const char* key)
{
    const json* value = member(map, key);
    if (!value)
        return std::nullopt;
    // A number written as 3.0 is parsed as floating point and is refused here.
    if (!value->is_number_integer())
        fail(std::string("Invalid ") + key);
    return value->get<qint64>();
}

} // namespace

LibraryTrailStep LibraryTrailStep::fromJson(const json& map)
{
    const std::optional<LibraryPassageType> type = passageType(map);
    if (!type)
        fail("Unknown passage type");
    LibraryTrailStep step;
    step.type = *type;
    // A quran step needs a valid verse key; the other two kinds need a collection that is not
    // blank and a contentId of at least 1.
    if (step.type == LibraryPassageType::Quran) {
        const json* key = member(map, "verseKey");
        if (!key || !key->is_string() || !isQuranVerseKey(toText(*key)))
            fail("Invalid Quran reference");
    } else {
        const json* collection = member(map, "collection");
        const json* id = member(map, "contentId");
        const bool validCollection = collection && collection->is_string() && !toText(*collection).trimmed().isEmpty();
        const bool validId = id && id->is_number_integer() && id->get<qint64>() >= 1;
        if (!validCollection || !validId)
            fail("Invalid passage destination");
    }
    step.id = requiredText(map, "id");
    step.title = requiredText(map, "title");
    step.reference = requiredText(map, "reference");
    // Read for each kind of step, so a quran step with a numeric collection still throws.
    step.verseKey = optionalText(map, "verseKey");
    step.collection = optionalText(map, "collection");
    step.contentId = optionalWhole(map, "contentId");
    return step;
}

LibraryTrail LibraryTrail::fromJson(const json& map)
{
    const json* steps = member(map, "steps");
    if (!steps || !steps->is_array())
        fail("Invalid trail passages");
    // All elements are checked before one is parsed, so a non-object in third place is reported
    // ahead of a bad first step.
    for (const json& element : *steps)
        if (!element.is_object())
            fail("Invalid trail passages");
    LibraryTrail trail;
    for (const json& element : *steps)
        trail.steps.append(LibraryTrailStep::fromJson(element));
    QSet<int> types;
    QSet<QString> ids;
    for (const LibraryTrailStep& step : std::as_const(trail.steps)) {
        types.insert(static_cast<int>(step.type));
        ids.insert(step.id);
    }
    // The sets drop duplicates: quran, hadith, quran leaves two types and throws. Ids were trimmed
    // before, so "a" and "a " clash.
    if (trail.steps.size() != 3 || types.size() != 3 || ids.size() != 3)
        fail("A trail needs three unique passages");
    trail.id = requiredText(map, "id");
    trail.title = requiredText(map, "title");
    trail.arabicTitle = requiredText(map, "arabicTitle");
    trail.description = requiredText(map, "description");
    return trail;
}
