/*
 * Keeps the iqamah settings as one raw map in the typed-box store and leaves their meaning to the
 * caller.
 */
#include "data/repositories/iqamah_local_storage.h"

#include "domain/models/iqamah_config.h"
#include "platform/box_store/box_store.h"

std::optional<QVariantMap> IqamahLocalStorage::readConfigRaw() const
{
    const Box& box = BoxStore::instance().box(QString::fromLatin1(boxName));
    const QString key = QString::fromLatin1(configKey);
    // Asked before the type check, so that a missing entry gives none instead of ending in the
    // error for a damaged one.
    if (!box.containsKey(key))
        return std::nullopt;
    const QVariant stored = box.get(key);
    if (stored.typeId() != QMetaType::QVariantMap)
        throw IqamahConfigError("iqamah config: the stored entry is not a map");
    return stored.toMap();
}

QCoro::Task<> IqamahLocalStorage::writeConfigRaw(QVariantMap map)
{
    BoxStore::instance().box(QString::fromLatin1(boxName)).put(QString::fromLatin1(configKey), map);
    co_return;
}
