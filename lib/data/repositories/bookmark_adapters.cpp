#include "data/repositories/bookmark_adapters.h"

#include "engine/app_clock.h"
#include "platform/box_store/box_store.h"

#include <map>

namespace {

using nlohmann::json;

json dateTime(const QDateTime& value) { return json { { "dateTime", value.toMSecsSinceEpoch() } }; }

json record(std::initializer_list<json> fields)
{
    json out = json::array({ static_cast<int>(fields.size()) });
    int number = 0;
    for (const json& field : fields) {
        out.push_back(number++);
        out.push_back(field);
    }
    return out;
}

// The (number, value) pairs of a record, checked for length.
class Fields {
public:
    Fields(const json& data, const char* recordName)
        : _recordName(recordName)
    {
        if (!data.is_array() || data.empty() || !data[0].is_number_integer())
            _fail("is not a record");
        const auto count = data[0].get<qint64>();
        if (count < 0 || static_cast<std::size_t>(1 + 2 * count) > data.size())
            throw BoxStoreError("Not enough bytes available.");
        for (qint64 i = 0; i < count; ++i) {
            const json& number = data[1 + 2 * i];
            if (!number.is_number_integer())
                _fail("has a field without a number");
            _values[number.get<int>()] = data[2 + 2 * i];
        }
    }

    QString text(int number) const
    {
        const json& value = _at(number);
        if (!value.is_string())
            _fail("field " + std::to_string(number) + " is not text");
        return QString::fromStdString(value.get<std::string>());
    }
    qint64 integer(int number) const
    {
        const json& value = _at(number);
        if (!value.is_number_integer())
            _fail("field " + std::to_string(number) + " is not an integer");
        return value.get<qint64>();
    }
    bool boolean(int number) const
    {
        const json& value = _at(number);
        if (!value.is_boolean())
            _fail("field " + std::to_string(number) + " is not a boolean");
        return value.get<bool>();
    }
    QDateTime dateTime(int number) const
    {
        const json& value = _at(number);
        if (!value.is_object() || !value.contains("dateTime") || !value["dateTime"].is_number_integer())
            _fail("field " + std::to_string(number) + " is not a date-time");
        return QDateTime::fromMSecsSinceEpoch(value["dateTime"].get<qint64>(), AppClock::zone());
    }

private:
    const json& _at(int number) const
    {
        const auto found = _values.find(number);
        if (found == _values.end())
            _fail("lacks field " + std::to_string(number));
        return found->second;
    }
    [[noreturn]] void _fail(const std::string& what) const
    {
        throw BoxStoreError(std::string(_recordName) + " record " + what);
    }

    const char* _recordName;
    std::map<int, json> _values;
};

} // namespace

json BookmarkItemAdapter::write(const BookmarkItem& item) const
{
    return record({ item.id.toStdString(), item.type.toStdString(), item.contentId.toStdString(),
        item.categoryId.toStdString(), item.title.toStdString(), item.source.toStdString(), dateTime(item.createdAt) });
}

BookmarkItem BookmarkItemAdapter::read(const json& data) const
{
    const Fields fields(data, "BookmarkItem");
    return BookmarkItem { fields.text(0), fields.text(1), fields.text(2), fields.text(3), fields.text(4), fields.text(5),
        fields.dateTime(6) };
}

json BookmarkCategoryAdapter::write(const BookmarkCategory& category) const
{
    return record({ category.id.toStdString(), category.name.toStdString(), category.iconCodePoint, category.isDefault,
        dateTime(category.createdAt) });
}

BookmarkCategory BookmarkCategoryAdapter::read(const json& data) const
{
    const Fields fields(data, "BookmarkCategory");
    return BookmarkCategory { fields.text(0), fields.text(1), static_cast<int>(fields.integer(2)), fields.boolean(3),
        fields.dateTime(4) };
}
