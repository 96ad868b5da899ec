#pragma once

#include <QCoro/QCoroTask>
#include <QVariantMap>

#include <optional>

// The iqamah settings' place in the typed-box store: one plain map under
// `config` in the box `iqamah_data`, which start-up opens.
class IqamahLocalStorage {
public:
    static constexpr const char* boxName = "iqamah_data";
    static constexpr const char* configKey = "config";

    virtual ~IqamahLocalStorage() = default;
    // None when nothing is stored; a stored value that is not a map throws.
    virtual std::optional<QVariantMap> readConfigRaw() const;
    virtual QCoro::Task<> writeConfigRaw(QVariantMap map);
};
