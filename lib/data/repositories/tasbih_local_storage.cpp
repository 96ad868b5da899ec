#include "data/repositories/tasbih_local_storage.h"

#include "domain/models/tasbih_models.h"
#include "platform/paths/damaged_stores.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"

#include <QFileInfo>

#include <cstring>

#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

// Whatever the key holds, as text, whichever type it was stored with.
QString storedText(const Preferences& prefs, const QString& key)
{
    try {
        if (const std::optional<QString> text = prefs.getString(key))
            return *text;
    } catch (const PreferenceTypeError&) {
    }
    try {
        if (const std::optional<QStringList> list = prefs.getStringList(key))
            return list->join(QLatin1Char('\n'));
    } catch (const PreferenceTypeError&) {
    }
    try {
        if (const std::optional<qint64> number = prefs.getInt(key))
            return QString::number(*number);
    } catch (const PreferenceTypeError&) {
    }
    try {
        if (const std::optional<double> number = prefs.getDouble(key))
            return QString::number(*number);
    } catch (const PreferenceTypeError&) {
    }
    return prefs.getBool(key, false) ? QStringLiteral("true") : QStringLiteral("false");
}

// How the user knows each kind of value, for the notice.
QString whatIsStoredUnder(const QString& key)
{
    if (key == QLatin1String(TasbihLocalStorage::categoriesKey))
        return QStringLiteral("Your tasbih categories");
    if (key == QLatin1String(TasbihLocalStorage::itemsKey))
        return QStringLiteral("Your tasbih dhikr list");
    if (key == QLatin1String(TasbihLocalStorage::enabledItemsKey))
        return QStringLiteral("Your choice of tasbih dhikr");
    return QStringLiteral("The dhikr you completed on ") + key.mid(qsizetype(strlen(TasbihLocalStorage::dailyCompletedPrefix)));
}

// Beside the preference store, never overwriting an earlier copy; the user is told once.
void keepInFile(const QString& key, const QString& text, const QString& reason)
{
    const Preferences& store = Preferences::instance();
    DamagedStores::keepDamagedValue(QFileInfo(store.filePath()).absolutePath() + QLatin1Char('/') + key, text.toUtf8(),
                                    QStringLiteral("%1 (%2)").arg(store.filePath(), key), whatIsStoredUnder(key), reason);
}

} // namespace

TasbihLocalStorage::TasbihLocalStorage(DamagedValueKeeper keeper)
    : _keeper(keeper ? std::move(keeper) : DamagedValueKeeper(&keepInFile))
{
}

std::optional<Json> TasbihLocalStorage::readCategories() const
{
    return _readMaps(QString::fromLatin1(categoriesKey), [](const Json& map) { TasbihCategory::fromMap(map); });
}

void TasbihLocalStorage::writeCategories(const Json& maps) const
{
    Preferences::instance().setString(QString::fromLatin1(categoriesKey), QString::fromStdString(maps.dump()));
}

std::optional<Json> TasbihLocalStorage::readItems() const
{
    return _readMaps(QString::fromLatin1(itemsKey), [](const Json& map) { TasbihItem::fromMap(map); });
}

void TasbihLocalStorage::writeItems(const Json& maps) const
{
    Preferences::instance().setString(QString::fromLatin1(itemsKey), QString::fromStdString(maps.dump()));
}

std::optional<QStringList> TasbihLocalStorage::readEnabledItemIds() const
{
    return _readList(QString::fromLatin1(enabledItemsKey));
}

void TasbihLocalStorage::writeEnabledItemIds(const QStringList& ids) const
{
    Preferences::instance().setStringList(QString::fromLatin1(enabledItemsKey), ids);
}

QString TasbihLocalStorage::dailyCompletedKey(const QDate& date)
{
    return QString::fromLatin1(dailyCompletedPrefix) + dayKey(date);
}

QStringList TasbihLocalStorage::readDailyCompletedIds(const QDate& date) const
{
    return _readList(dailyCompletedKey(date)).value_or(QStringList());
}

void TasbihLocalStorage::writeDailyCompletedIds(const QDate& date, const QStringList& entries) const
{
    Preferences::instance().setStringList(dailyCompletedKey(date), entries);
}

std::optional<Json> TasbihLocalStorage::_readMaps(const QString& key, const std::function<void(const Json&)>& check) const
{
    const Preferences& prefs = Preferences::instance();
    std::optional<QString> text;
    try {
        text = prefs.getString(key);
    } catch (const PreferenceTypeError& error) {
        _setAside(key, storedText(prefs, key), QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    try {
        Json maps = Json::parse(text->toStdString());
        if (!maps.is_array())
            throw TasbihRecordError("not a list");
        for (const Json& map : maps)
            check(map);
        return maps;
    } catch (const std::exception& error) {
        _setAside(key, *text, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

std::optional<QStringList> TasbihLocalStorage::_readList(const QString& key) const
{
    const Preferences& prefs = Preferences::instance();
    try {
        return prefs.getStringList(key);
    } catch (const PreferenceTypeError& error) {
        _setAside(key, storedText(prefs, key), QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

void TasbihLocalStorage::_setAside(const QString& key, const QString& text, const QString& reason) const
{
    _keeper(key, text, reason);
    Preferences::instance().remove(key);
}
