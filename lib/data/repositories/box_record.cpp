/*
 * Builds and reads the array layout of box records, with small tagged objects for date-times and
 * nested values. The readers check the form before converting and throw BoxStoreError on a
 * mismatch. BoxRecordFields copies the pairs into a map when constructed, so the source JSON may
 * go away afterwards. References from its object, list and nested getters point into that map and
 * end with the BoxRecordFields object.
 */
#include "data/repositories/box_record.h"

#include "engine/app_clock.h"
#include "platform/box_store/box_store.h"

nlohmann::json boxDateTime(const QDateTime& value) { return nlohmann::json{{"dateTime", value.toMSecsSinceEpoch()}}; }

QDateTime readBoxDateTime(const nlohmann::json& value, const std::string& what)
{
    // The order matters: operator[] on const JSON needs an object that holds the key, so both are
    // tested first.
    if (!value.is_object() || !value.contains("dateTime") || !value["dateTime"].is_number_integer())
        throw BoxStoreError(what + " is not a date-time");
    // Only the instant is stored; the zone the value had when written does not come back.
    return QDateTime::fromMSecsSinceEpoch(value["dateTime"].get<qint64>(), AppClock::zone());
}

nlohmann::json boxNested(int typeId, nlohmann::json value)
{
    return nlohmann::json{{"typeId", typeId}, {"value", std::move(value)}};
}

const nlohmann::json& readBoxNested(const nlohmann::json& value, int typeId, const std::string& what)
{
    if (!value.is_object() || !value.contains("typeId") || value["typeId"] != typeId || !value.contains("value"))
        throw BoxStoreError(what + " is not a value of type id " + std::to_string(typeId));
    // The reference points into the argument, which has to outlive its use.
    return value["value"];
}

nlohmann::json boxRecord(std::initializer_list<nlohmann::json> fields)
{
    // The fields "a" and true become [2, 0, "a", 1, true].
    nlohmann::json out = nlohmann::json::array({static_cast<int>(fields.size())});
    int number = 0;
    for (const nlohmann::json& field : fields) {
        out.push_back(number++);
        out.push_back(field);
    }
    return out;
}

BoxRecordFields::BoxRecordFields(const nlohmann::json& data, const char* recordName)
    : _recordName(recordName)
{
    if (!data.is_array() || data.empty() || !data[0].is_number_integer())
        fail("is not a record");
    const auto count = data[0].get<qint64>();
    // A count of 2 needs 1 + 2 * 2 = 5 entries, so an array of 4 is refused here, before the loop
    // indexes into it. Entries beyond the count are ignored.
    if (count < 0 || static_cast<std::size_t>(1 + 2 * count) > data.size())
        throw BoxStoreError("Not enough bytes available.");
    for (qint64 i = 0; i < count; ++i) {
        const nlohmann::json& number = data[1 + 2 * i];
        if (!number.is_number_integer())
            fail("has a field without a number");
        // If a number occurs twice, the later value replaces the earlier one.
        _values[number.get<int>()] = data[2 + 2 * i];
    }
}

// Lets an adapter test an optional field first, because the typed getters throw for a null value
// as well as for an absent field.
bool BoxRecordFields::has(int number) const
{
    const auto found = _values.find(number);
    return found != _values.end() && !found->second.is_null();
}

QString BoxRecordFields::text(int number) const
{
    const nlohmann::json& value = _at(number);
    if (!value.is_string())
        fail("field " + std::to_string(number) + " is not text");
    return QString::fromStdString(value.get<std::string>());
}

qint64 BoxRecordFields::integer(int number) const
{
    const nlohmann::json& value = _at(number);
    if (!value.is_number_integer())
        fail("field " + std::to_string(number) + " is not an integer");
    return value.get<qint64>();
}

bool BoxRecordFields::boolean(int number) const
{
    const nlohmann::json& value = _at(number);
    if (!value.is_boolean())
        fail("field " + std::to_string(number) + " is not a boolean");
    return value.get<bool>();
}

QDateTime BoxRecordFields::dateTime(int number) const
{
    return readBoxDateTime(_at(number), std::string(_recordName) + " record field " + std::to_string(number));
}

const nlohmann::json& BoxRecordFields::object(int number) const
{
    const nlohmann::json& value = _at(number);
    if (!value.is_object())
        fail("field " + std::to_string(number) + " is not a map");
    return value;
}

const nlohmann::json& BoxRecordFields::list(int number) const
{
    const nlohmann::json& value = _at(number);
    if (!value.is_array())
        fail("field " + std::to_string(number) + " is not a list");
    return value;
}

// The getters look up their field here, so an absent one gives the same message whatever kind was
// asked for.
const nlohmann::json& BoxRecordFields::_at(int number) const
{
    const auto found = _values.find(number);
    if (found == _values.end())
        fail("lacks field " + std::to_string(number));
    return found->second;
}

void BoxRecordFields::fail(const std::string& what) const
{
    // The name leads the message, as in "BookmarkItem record lacks field 3". Only the pointer to
    // the name is kept, so its text must outlive this object.
    throw BoxStoreError(std::string(_recordName) + " record " + what);
}

const nlohmann::json& BoxRecordFields::nested(int number, int typeId) const
{
    return readBoxNested(_at(number), typeId, std::string(_recordName) + " record field " + std::to_string(number));
}
