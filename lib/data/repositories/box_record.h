#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <map>
#include <string>

// The layout shared by the record adapters: the field count, then (field
// number, value) pairs in field order, so a record cut short or missing a
// required field is refused on read instead of coming back half empty.

// A date-time value inside a record: milliseconds since the epoch.
nlohmann::json boxDateTime(const QDateTime& value);
// Reads a value written by boxDateTime in the app's zone; throws BoxStoreError
// naming `what` for anything else.
QDateTime readBoxDateTime(const nlohmann::json& value, const std::string& what);

// A value written by another adapter inside a record, tagged with that adapter's type id.
nlohmann::json boxNested(int typeId, nlohmann::json value);
// The inner value of boxNested; throws BoxStoreError naming `what` for another type id or form.
const nlohmann::json& readBoxNested(const nlohmann::json& value, int typeId, const std::string& what);

// The fields numbered 0, 1, 2... in the order given.
nlohmann::json boxRecord(std::initializer_list<nlohmann::json> fields);

// The (number, value) pairs of a record, checked for length. Each getter
// throws BoxStoreError when the field is absent or of another kind.
class BoxRecordFields {
public:
    BoxRecordFields(const nlohmann::json& data, const char* recordName);

    // Present with a value other than null.
    bool has(int number) const;
    QString text(int number) const;
    qint64 integer(int number) const;
    bool boolean(int number) const;
    QDateTime dateTime(int number) const;
    const nlohmann::json& object(int number) const;
    const nlohmann::json& list(int number) const;
    // A value written with boxNested(typeId, ...).
    const nlohmann::json& nested(int number, int typeId) const;

    [[noreturn]] void fail(const std::string& what) const;

private:
    const nlohmann::json& _at(int number) const;

    const char* _recordName;
    std::map<int, nlohmann::json> _values;
};
