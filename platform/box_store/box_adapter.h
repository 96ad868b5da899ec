#pragma once

#include <QMetaType>
#include <QVariant>

#include <nlohmann/json.hpp>

// Encodes one record type for the box store. Each record type has one adapter
// with a numeric type id that never changes once records are on disk.
class BoxAdapterBase {
public:
    virtual ~BoxAdapterBase() = default;
    virtual int typeId() const = 0;
    virtual QMetaType metaType() const = 0;
    virtual nlohmann::json writeVariant(const QVariant& value) const = 0;
    virtual QVariant readVariant(const nlohmann::json& data) const = 0;
};

// Subclass per record type: give the type id and turn a record into JSON and back.
// Records are stored and read as QVariant::fromValue(record) / value.value<T>().
template <typename T>
class BoxAdapter : public BoxAdapterBase {
public:
    virtual nlohmann::json write(const T& value) const = 0;
    virtual T read(const nlohmann::json& data) const = 0;

    QMetaType metaType() const final { return QMetaType::fromType<T>(); }
    nlohmann::json writeVariant(const QVariant& value) const final { return write(value.value<T>()); }
    QVariant readVariant(const nlohmann::json& data) const final { return QVariant::fromValue(read(data)); }
};
