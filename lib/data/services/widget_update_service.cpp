/*
 * Keeps a per-day map of prayer name to done flag in the box store, and writes the tasbih values
 * to the preferences and the widget bridge. Reading and writing a day both first await
 * ensureHistoryMigrated, which copies the older preference text into the box if the box is still
 * empty. After that the day key of the given date picks the record. The bridge sits in one
 * process-wide slot whose default throws on use, so work that must survive has to come before a
 * bridge call.
 */
#include "data/services/widget_update_service.h"

#include "data/services/app_log.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/method_exceptions.h"
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"

#include <nlohmann/json.hpp>

#include <array>

namespace {


class UnsupportedHomeWidgetBridge final : public HomeWidgetBridge {
public:
    QCoro::Task<> saveWidgetData(QString key, QVariant) override
    {
        throw MissingPluginException(QStringLiteral("No home-screen widget store for saveWidgetData(%1)").arg(key));
        // Never reached, but a co_return makes the body a coroutine: the exception is kept in the
        // task and surfaces at co_await, not at the call.
        co_return;
    }
    QCoro::Task<QVariant> getWidgetData(QString key, QVariant) override
    {
        throw MissingPluginException(QStringLiteral("No home-screen widget store for getWidgetData(%1)").arg(key));
        co_return QVariant();
    }
    QCoro::Task<> updateWidget(QString providerName) override
    {
        throw MissingPluginException(QStringLiteral("No home-screen widget store for updateWidget(%1)").arg(providerName));
        co_return;
    }
};

// Hands out a reference so that instance() and setInstanceForTesting() work on the same pointer.
std::shared_ptr<HomeWidgetBridge>& bridgeSlot()
{
    static std::shared_ptr<HomeWidgetBridge> bridge;
    return bridge;
}

bool g_migrated = false;

// QMap sorts by key, so iterating the result gives the names alphabetically, not in the order of
// the day.
QMap<QString, bool> allFalse()
{
    QMap<QString, bool> record;
    for (const char* name : PrayerNames::daily)
        record.insert(QString::fromLatin1(name), false);
    return record;
}

// Converts nested maps and lists by calling itself; null ends up as an invalid QVariant.
QVariant fromJson(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Must come before the is_number test, which integers pass too: 1 becomes a qint64 and 1.0 a
    // double.
    if (value.is_number_integer())
        return QVariant::fromValue<qint64>(value.get<qint64>());
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_object()) {
        QVariantMap map;
        for (const auto& [key, member] : value.items())
            map.insert(QString::fromStdString(key), fromJson(member));
        return map;
    }
    if (value.is_array()) {
        QVariantList list;
        for (const auto& item : value)
            list.append(fromJson(item));
        return list;
    }
    return {};
}

// Older records may hold 1 or other values where a flag is expected.
bool readFlag(const QVariant& value)
{
    // 1 and 1.0 count as done; 0, 2, the text "true" and an invalid value do not.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() == 1.0;
    default:
        return false;
    }
}

// Runs only into an empty box, so marks already recorded there are not overwritten by older ones.
// The preference text is left in place.
void migrate()
{
    Box& box = BoxStore::instance().openBox(QString::fromLatin1(WidgetUpdateService::boxName));
    if (!box.isEmpty())
        return;
    const std::optional<QString> legacy =
        Preferences::instance().getString(QString::fromLatin1(WidgetUpdateService::legacyPreferenceKey));
    if (!legacy)
        return;
    try {
        AppLog::d(QStringLiteral("Moving prayer history from preferences into the prayer_history box"));
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(legacy->toStdString());
        if (!json.is_object())
            throw std::runtime_error("The stored prayer history is not a JSON object");
        for (const auto& [day, record] : json.items()) {
            // Days whose record is not a map are passed over, and the others still move.
            if (record.is_object())
                box.put(QString::fromStdString(day), fromJson(record));
        }
        AppLog::d(QStringLiteral("✅ Prayer history migration successful (%1 days)").arg(json.size()));
    } catch (const std::exception& error) {
        AppLog::d(QStringLiteral("❌ Error migrating prayer history: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

HomeWidgetBridge& HomeWidgetBridge::instance()
{
    auto& bridge = bridgeSlot();
    // The slot is empty at first use and again after setInstanceForTesting(nullptr), which is how
    // the default comes back.
    if (!bridge)
        bridge = std::make_shared<UnsupportedHomeWidgetBridge>();
    return *bridge;
}

void HomeWidgetBridge::setInstanceForTesting(std::shared_ptr<HomeWidgetBridge> bridge) { bridgeSlot() = std::move(bridge); }

// The migration reads and writes the stores synchronously, so concurrent first
// callers never see it half done: the first one runs it to the end.
QCoro::Task<> WidgetUpdateService::ensureHistoryMigrated()
{
    if (g_migrated)
        co_return;
    // Set before the attempt, so a failed migration is not tried again in this process.
    g_migrated = true;
    try {
        migrate();
    } catch (const std::exception& error) {
        AppLog::d(QStringLiteral("❌ Error migrating prayer history: ") + QString::fromUtf8(error.what()));
    }
}

// Answers with the names the record holds and does not add absent ones; the five false entries
// come back only for a day without a record or after a failure.
QCoro::Task<QMap<QString, bool>> WidgetUpdateService::getPrayerCompletionForDate(QDateTime date)
{
    QCoro::Task<> migrating = ensureHistoryMigrated();
    co_await migrating;
    try {
        const QVariant stored = BoxStore::instance().openBox(QString::fromLatin1(boxName)).get(dayKey(date.date()));
        if (!stored.isValid() || stored.isNull())
            co_return allFalse();
        QMap<QString, bool> answer;
        const QVariantMap record = stored.toMap();
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            answer.insert(it.key(), readFlag(it.value()));
        co_return answer;
    } catch (const std::exception& error) {
        AppLog::d(QStringLiteral("❌ Error getting prayer completion for date: ") + QString::fromUtf8(error.what()));
    }
    co_return allFalse();
}

// Changes one name inside the day's map and puts the whole map back, so the other prayers keep
// their marks. The first mark of a day starts from five false flags and then sets the one given.
QCoro::Task<> WidgetUpdateService::writePrayerCompletion(QString prayer, bool completed, QDateTime date)
{
    QCoro::Task<> migrating = ensureHistoryMigrated();
    co_await migrating;
    const QString key = dayKey(date.date());
    // Read, change and put back without yielding to the event loop, so two
    // marks on the same day can never overwrite each other.
    Box& box = BoxStore::instance().openBox(QString::fromLatin1(boxName));
    QVariantMap record;
    const QVariant stored = box.get(key);
    if (stored.isValid() && !stored.isNull()) {
        record = stored.toMap();
    } else {
        for (const char* name : PrayerNames::daily)
            record.insert(QString::fromLatin1(name), false);
    }
    record.insert(prayer, completed);
    box.put(key, record);
    AppLog::d(QStringLiteral("Saved prayer completion: %1 = %2 on %3")
                  .arg(prayer, completed ? QStringLiteral("true") : QStringLiteral("false"), key));
}

// Wraps writePrayerCompletion for callers that can go on without the mark: a failure ends in the
// log. Without a date, the day is that of the app clock at the moment of the call.
QCoro::Task<> WidgetUpdateService::savePrayerCompletion(QString prayer, bool completed, std::optional<QDateTime> forDate)
{
    try {
        QCoro::Task<> writing = writePrayerCompletion(std::move(prayer), completed, forDate ? *forDate : AppClock::now());
        co_await writing;
    } catch (const std::exception& error) {
        AppLog::d(QStringLiteral("❌ Error saving prayer completion: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> WidgetUpdateService::updateTasbihWidget(qint64 count, qint64 target)
{
    std::exception_ptr failure;
    try {
        Preferences& prefs = Preferences::instance();
        // Session and dhikr are not parameters, so their stored values, or 0 and SubhanAllah, are
        // read and written back; a default thereby becomes a stored value.
        const qint64 session = prefs.getInt(QStringLiteral("tasbih_session"), 0);
        const QString dhikr = prefs.getString(QStringLiteral("current_dhikr"), QStringLiteral("SubhanAllah"));
        prefs.setInt(QStringLiteral("tasbih_count"), count);
        prefs.setInt(QStringLiteral("tasbih_session"), session);
        prefs.setInt(QStringLiteral("tasbih_target"), target);
        prefs.setString(QStringLiteral("current_dhikr"), dhikr);
        HomeWidgetBridge& bridge = HomeWidgetBridge::instance();
        // The preferences are already written at this point. With the default bridge this first
        // save throws, so the three saves below are skipped and only the failure line is logged.
        QCoro::Task<> savingTasbihCount = bridge.saveWidgetData(QStringLiteral("tasbih_count"), count);
        co_await savingTasbihCount;
        QCoro::Task<> savingTasbihSession = bridge.saveWidgetData(QStringLiteral("tasbih_session"), session);
        co_await savingTasbihSession;
        QCoro::Task<> savingTasbihTarget = bridge.saveWidgetData(QStringLiteral("tasbih_target"), target);
        co_await savingTasbihTarget;
        QCoro::Task<> savingCurrentDhikr = bridge.saveWidgetData(QStringLiteral("current_dhikr"), dhikr);
        co_await savingCurrentDhikr;
        AppLog::d(QStringLiteral("✅ Tasbih widget updated successfully"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        AppLog::d(QStringLiteral("❌ Error updating tasbih widget: ") + GuardedZone::describe(failure));
}

// Clears only the flag. Box and preferences keep their content, so the next call copies again only
// if the box is empty.
void WidgetUpdateService::resetForTesting() { g_migrated = false; }
