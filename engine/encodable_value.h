#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <variant>
#include <vector>

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
// Keys may be any value; string keys are the common case: EncodableMap{{"title", "Fajr"}, {"progress", 0.5}}.
using EncodableMap = std::map<EncodableValue, EncodableValue>;

// One value that crosses a method channel: null, bool, int32, int64, double,
// string, the typed lists, a list or a map of values.
class EncodableValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, QString, QByteArray,
        std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<float>, std::vector<double>, EncodableList,
        EncodableMap>;

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool value) : _value(value) {}
    // Integers up to 32 bits stay int32; wider ones (and unsigned 32-bit) become int64.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    EncodableValue(T value)
    {
        if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>))
            _value = static_cast<std::int32_t>(value);
        else
            _value = static_cast<std::int64_t>(value);
    }
    EncodableValue(double value) : _value(value) {}
    EncodableValue(const char* utf8) : _value(QString::fromUtf8(utf8)) {}
    EncodableValue(const QString& value) : _value(value) {}
    EncodableValue(QString&& value) : _value(std::move(value)) {}
    // Bytes travel as the uint8 list.
    EncodableValue(const QByteArray& bytes) : _value(bytes) {}
    EncodableValue(std::vector<std::int32_t> values) : _value(std::move(values)) {}
    EncodableValue(std::vector<std::int64_t> values) : _value(std::move(values)) {}
    EncodableValue(std::vector<float> values) : _value(std::move(values)) {}
    EncodableValue(std::vector<double> values) : _value(std::move(values)) {}
    EncodableValue(EncodableList values) : _value(std::move(values)) {}
    EncodableValue(EncodableMap values) : _value(std::move(values)) {}

    const Storage& storage() const { return _value; }

    bool isNull() const { return std::holds_alternative<std::monostate>(_value); }
    template <typename T>
    bool is() const { return std::holds_alternative<T>(_value); }
    // Throws std::bad_variant_access when the value holds another type.
    template <typename T>
    const T& get() const { return std::get<T>(_value); }
    template <typename T>
    const T* getIf() const { return std::get_if<T>(&_value); }

    // Lenient readers for channel handlers: a missing or mistyped value reads as empty or zero.
    QString toString() const;
    qint64 toInt() const;
    double toDouble() const;
    bool toBool() const;
    const EncodableList& toList() const;
    const EncodableMap& toMap() const;
    // Entry of a map by string key; null when this is not a map or the key is absent.
    const EncodableValue& value(const QString& key) const;
    bool contains(const QString& key) const;

    // Bridges to Qt: maps with non-string keys use the key's debug text.
    QVariant toVariant() const;
    // Throws std::invalid_argument for a type that has no channel form.
    static EncodableValue fromVariant(const QVariant& variant);

    QString toDebugString() const;

    // A total order (NaN included), so any value can key a map.
    friend int compare(const EncodableValue& a, const EncodableValue& b);
    friend bool operator==(const EncodableValue& a, const EncodableValue& b) { return compare(a, b) == 0; }
    friend bool operator<(const EncodableValue& a, const EncodableValue& b) { return compare(a, b) < 0; }

private:
    Storage _value;
};

// Readable values in test failure messages.
void PrintTo(const EncodableValue& value, std::ostream* out);
