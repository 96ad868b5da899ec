/*
 * Turns preference values into checked catalogue data and back. Reads go through _readMaps or
 * _readList, which answer nullopt both for a missing key and for a value they have just set aside,
 * so a caller treats the two alike. Setting aside calls the keeper first and removes the key
 * second; a keeper that throws therefore stops the removal. Writes go straight to the shared
 * Preferences instance.
 */
#include "data/repositories/tasbih_local_storage.h"

#include "data/services/app_log.h"
#include "domain/models/tasbih_models.h"
#include "engine/app_clock.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

// Whatever the key holds, as text, whichever type it was stored with.
QString storedText(const Preferences& prefs, const QString& key)
{
    // A getter that meets another type throws PreferenceTypeError, so the types are tried in turn
    // and a mismatch just moves on to the next one.
    try {
        if (const std::optional<QString> text = prefs.getString(key))
            return *text;
    } catch (const PreferenceTypeError&) {
    }
    try {
        // A list is kept one entry per line: "a" and "b" become "a", a line break, "b".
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
    // Text, list, integer and double have been tried by now, so what remains is read as a boolean.
    return prefs.getBool(key, false) ? QStringLiteral("true") : QStringLiteral("false");
}

// Beside the preference store, never overwriting an earlier copy.
void keepInFile(const QString& key, const QString& text, const QString& reason)
{
    const QString folder = AppPaths::support();
    QDir().mkpath(folder);
    const QString stamp = AppClock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QStringLiteral("%1/%2.damaged-%3.txt").arg(folder, key, stamp);
    // Two values of one key set aside within the same second share a stamp, so a counter from 2 is
    // added until the name is free: first key.damaged-stamp.txt, then key.damaged-stamp-2.txt.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QStringLiteral("%1/%2.damaged-%3-%4.txt").arg(folder, key, stamp).arg(n);
    QFile file(path);
    // The flush makes a failed write show here instead of going unnoticed when the file closes.
    // The throw is what keeps _setAside from removing a value that has no copy.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.flush())
        throw std::runtime_error(("could not keep the unreadable " + key + " at " + path).toStdString());
    AppLog::w(QStringLiteral("Unreadable tasbih value set aside"),
              QStringLiteral("%1 was kept at %2 and starts afresh: %3").arg(key, path, reason));
}

} // namespace

// An empty std::function tests as false, and keepInFile then takes its place, so _keeper can be
// called without a check.
TasbihLocalStorage::TasbihLocalStorage(DamagedValueKeeper keeper)
    : _keeper(keeper ? std::move(keeper) : DamagedValueKeeper(&keepInFile))
{
}

std::optional<Json> TasbihLocalStorage::readCategories() const
{
    // The check builds a TasbihCategory only to see whether fromMap throws. The object is dropped
    // and the caller gets the JSON itself.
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

// Each date has a key of its own, so a new day starts without entries and nothing has to be reset
// at midnight.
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

// Fails in two stages: the value may not be text at all, or the text may not hold usable records.
// Both end in _setAside and nullopt, while a keeper's own exception passes through to the caller.
std::optional<Json> TasbihLocalStorage::_readMaps(const QString& key, const std::function<void(const Json&)>& check) const
{
    const Preferences& prefs = Preferences::instance();
    std::optional<QString> text;
    try {
        text = prefs.getString(key);
    } catch (const PreferenceTypeError& error) {
        // No text was read here, so storedText has to find out what the key does hold.
        _setAside(key, storedText(prefs, key), QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    try {
        Json maps = Json::parse(text->toStdString());
        // Text such as {} or 5 is valid JSON and passes the parser. This throw sends it down the
        // same path as a parse error.
        if (!maps.is_array())
            throw TasbihRecordError("not a list");
        // One record that fails condemns the whole array: with twenty good maps and one bad, all
        // twenty-one are set aside. An empty array passes and counts as stored.
        for (const Json& map : maps)
            check(map);
        return maps;
    } catch (const std::exception& error) {
        // The text goes to the keeper exactly as it was stored, not as parsed and written again.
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
    // This order matters: removing first would lose the value if the keeper then failed.
    _keeper(key, text, reason);
    Preferences::instance().remove(key);
}
