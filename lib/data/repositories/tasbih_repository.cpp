/*
 * Serves the tasbih catalogue from storage, falls back to built-in defaults, and records what was
 * completed today. An edit loads a whole list, changes it in memory and saves the whole list
 * again. Enabled ids are stored apart from the items and joined to them by id in getEnabledItems.
 * A completion entry is a bare id, or an id, prayerMarker and a prayer name;
 * markTasbihCompletedToday builds that form and getTodayCompletedTasbihIds takes it apart, so the
 * two must change together.
 */
#include "data/repositories/tasbih_repository.h"

#include "app/service_locator.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/repositories/tasbih_local_storage.h"
#include "data/services/analytics_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"

namespace {

using Json = nlohmann::ordered_json;

template <typename Record>
Json toMaps(const QList<Record>& records)
{
    // Must be an explicit array: a default Json is null, and an empty list would then be stored as
    // "null", which the storage refuses on the next read as not a list.
    Json maps = Json::array();
    for (const Record& record : records)
        maps.push_back(record.toMap());
    return maps;
}

// The storage has already run the same fromMap over every map it returns, so the conversion here
// repeats one that succeeded.
template <typename Record>
QList<Record> fromMaps(const Json& maps)
{
    QList<Record> records;
    for (const Json& map : maps)
        records.append(Record::fromMap(map));
    return records;
}

// The texts are read as UTF-8 because the Arabic ones would be garbled as Latin-1. Among the
// defaults, order starts again at 1 in each category.
TasbihItem defaultItem(const char* id, const char* name, const char* arabic, const char* english, const char* category,
                       qint64 target, qint64 order, const char* description)
{
    TasbihItem item;
    item.id = QString::fromUtf8(id);
    item.name = QString::fromUtf8(name);
    item.arabicText = QString::fromUtf8(arabic);
    item.englishText = QString::fromUtf8(english);
    item.categoryId = QString::fromUtf8(category);
    item.targetCount = target;
    item.order = order;
    item.description = QString::fromUtf8(description);
    return item;
}

// Each of these phrases is used by four default items, one per category other than "custom".
constexpr const char* kSubhanAllah = "سبحان الله";
constexpr const char* kAlhamdulillah = "الحمد لله";
constexpr const char* kAllahuAkbar = "الله أكبر";

} // namespace

TasbihRepository::TasbihRepository(std::shared_ptr<TasbihLocalStorage> storage, CurrentPrayer currentPrayer)
    : _storage(std::move(storage))
    , _currentPrayer(std::move(currentPrayer))
{
    // The registry is asked at each call, not here, so the repository can be built before
    // PrayerWindowRepository is registered.
    if (!_currentPrayer)
        _currentPrayer = [] { return sl.get<PrayerWindowRepository>()->getCurrentPrayerName(); };
}

// The default items refer to these ids in categoryId, so an id changed here must change there too.
// "custom" starts without items.
QList<TasbihCategory> TasbihRepository::defaultCategories()
{
    const auto category = [](const char* id, const char* name, const char* description, const char* icon, qint64 order) {
        return TasbihCategory{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(description),
                              QString::fromUtf8(icon), order};
    };
    return {
        category("after_salah", "After Salah", "Dhikr to recite after prayer", "mosque", 1),
        category("daily", "Daily Dhikr", "Regular daily remembrance", "schedule", 2),
        category("morning", "Morning", "Morning dhikr and supplications", "wb_sunny", 3),
        category("evening", "Evening", "Evening dhikr and supplications", "nights_stay", 4),
        category("custom", "Custom", "Your personal dhikr", "add_circle", 5),
    };
}

// The same phrase occurs in several categories, so the id carries the category as its ending;
// enabling and completion go by id alone. An id must not contain prayerMarker, because completion
// entries are split at it.
QList<TasbihItem> TasbihRepository::defaultItems()
{
    const char* afterPrayer = "Recite 33 times after each prayer";
    return {
        defaultItem("subhanallah_after_salah", "SubhanAllah", kSubhanAllah, "Glory be to Allah", "after_salah", 33, 1, afterPrayer),
        defaultItem("alhamdulillah_after_salah", "Alhamdulillah", kAlhamdulillah, "Praise be to Allah", "after_salah", 33, 2,
                    afterPrayer),
        defaultItem("allahu_akbar_after_salah", "Allahu Akbar", kAllahuAkbar, "Allah is the Greatest", "after_salah", 33, 3,
                    afterPrayer),
        defaultItem("la_ilaha_illallah_after_salah", "La ilaha illallah", "لا إله إلا الله", "There is no god but Allah",
                    "after_salah", 1, 4, "Recite once after completing the above"),
        defaultItem("subhanallah_daily", "SubhanAllah", kSubhanAllah, "Glory be to Allah", "daily", 100, 1, "Daily remembrance"),
        defaultItem("alhamdulillah_daily", "Alhamdulillah", kAlhamdulillah, "Praise be to Allah", "daily", 100, 2,
                    "Daily remembrance"),
        defaultItem("allahu_akbar_daily", "Allahu Akbar", kAllahuAkbar, "Allah is the Greatest", "daily", 100, 3,
                    "Daily remembrance"),
        defaultItem("subhanallah_morning", "SubhanAllah", kSubhanAllah, "Glory be to Allah", "morning", 33, 1, "Morning dhikr"),
        defaultItem("alhamdulillah_morning", "Alhamdulillah", kAlhamdulillah, "Praise be to Allah", "morning", 33, 2,
                    "Morning dhikr"),
        defaultItem("allahu_akbar_morning", "Allahu Akbar", kAllahuAkbar, "Allah is the Greatest", "morning", 33, 3,
                    "Morning dhikr"),
        defaultItem("subhanallah_evening", "SubhanAllah", kSubhanAllah, "Glory be to Allah", "evening", 33, 1, "Evening dhikr"),
        defaultItem("alhamdulillah_evening", "Alhamdulillah", kAlhamdulillah, "Praise be to Allah", "evening", 33, 2,
                    "Evening dhikr"),
        defaultItem("allahu_akbar_evening", "Allahu Akbar", kAllahuAkbar, "Allah is the Greatest", "evening", 33, 3,
                    "Evening dhikr"),
    };
}

// Each key is judged by itself, so stored categories survive when only the items are missing. A
// stored but empty list counts as present: a user who disabled everything does not get the
// defaults enabled again.
QCoro::Task<> TasbihRepository::initializeDefaultData()
{
    if (!_storage->readCategories())
        _storage->writeCategories(toMaps(defaultCategories()));
    if (!_storage->readItems())
        _storage->writeItems(toMaps(defaultItems()));
    if (!_storage->readEnabledItemIds()) {
        QStringList ids;
        // The ids come from the defaults and not from the stored items, so every default item
        // starts enabled.
        for (const TasbihItem& item : defaultItems())
            ids.append(item.id);
        _storage->writeEnabledItemIds(ids);
    }
    co_return;
}

QCoro::Task<QList<TasbihCategory>> TasbihRepository::getCategories()
{
    if (const std::optional<Json> maps = _storage->readCategories())
        co_return fromMaps<TasbihCategory>(*maps);
    // Seeds all missing keys, not just the categories. What was written equals the defaults, so
    // they are returned without a second read.
    co_await initializeDefaultData();
    co_return defaultCategories();
}

QCoro::Task<QList<TasbihItem>> TasbihRepository::getItems()
{
    // A stored empty array is returned as an empty list, so deleting the last item does not bring
    // the defaults back.
    if (const std::optional<Json> maps = _storage->readItems())
        co_return fromMaps<TasbihItem>(*maps);
    co_await initializeDefaultData();
    co_return defaultItems();
}

QCoro::Task<QStringList> TasbihRepository::getEnabledItemIds()
{
    co_return _storage->readEnabledItemIds().value_or(QStringList());
}

QCoro::Task<QList<TasbihItem>> TasbihRepository::getEnabledItems()
{
    // Items come first: on a fresh store this call also seeds the enabled ids, which the next line
    // then finds. In the other order the first run would show nothing enabled.
    const QList<TasbihItem> items = co_await getItems();
    const QStringList ids = co_await getEnabledItemIds();
    // The set makes each lookup quick and ignores repeated ids. An enabled id without an item
    // matches nothing and drops out.
    const QSet<QString> enabled(ids.begin(), ids.end());
    QList<TasbihItem> result;
    for (const TasbihItem& item : items) {
        if (enabled.contains(item.id))
            result.append(item);
    }
    co_return result;
}

QCoro::Task<> TasbihRepository::saveCategories(QList<TasbihCategory> categories)
{
    _storage->writeCategories(toMaps(categories));
    co_return;
}

QCoro::Task<> TasbihRepository::saveItems(QList<TasbihItem> items)
{
    _storage->writeItems(toMaps(items));
    co_return;
}

QCoro::Task<> TasbihRepository::saveEnabledItemIds(QStringList ids)
{
    _storage->writeEnabledItemIds(ids);
    co_return;
}

QCoro::Task<> TasbihRepository::addItem(TasbihItem item)
{
    QList<TasbihItem> items = co_await getItems();
    items.append(std::move(item));
    co_await saveItems(std::move(items));
}

QCoro::Task<> TasbihRepository::updateItem(TasbihItem item)
{
    QList<TasbihItem> items = co_await getItems();
    for (TasbihItem& stored : items) {
        if (stored.id == item.id) {
            stored = std::move(item);
            // The list being looped over is moved away here, so the loop must not continue; the
            // co_return ends it.
            co_await saveItems(std::move(items));
            co_return;
        }
    }
}

// Items are saved before the enabled ids. If the second save fails, the leftover id matches no
// item and getEnabledItems passes over it.
QCoro::Task<> TasbihRepository::deleteItem(QString id)
{
    QList<TasbihItem> items = co_await getItems();
    items.removeIf([&id](const TasbihItem& item) { return item.id == id; });
    co_await saveItems(std::move(items));
    QStringList ids = co_await getEnabledItemIds();
    ids.removeOne(id);
    co_await saveEnabledItemIds(std::move(ids));
}

QCoro::Task<> TasbihRepository::toggleItemEnabled(QString id)
{
    QStringList ids = co_await getEnabledItemIds();
    // removeOne tells whether it found the id, so one call both tests and disables. Toggling "a"
    // in {a, b} gives {b}, and toggling it again gives {b, a}.
    if (!ids.removeOne(id))
        ids.append(id);
    co_await saveEnabledItemIds(std::move(ids));
}

QCoro::Task<QString> TasbihRepository::_currentPrayerName()
{
    const std::optional<QString> name = co_await _currentPrayer();
    co_return name.value_or(QString::fromLatin1(unknownPrayer));
}

QCoro::Task<> TasbihRepository::markTasbihCompletedToday(QString id, bool isAfterSalah)
{
    // The date is taken once, before the wait for the prayer name, so the read and the write use
    // the same day even if midnight passes in between.
    const QDate today = AppClock::today();
    QStringList entries = _storage->readDailyCompletedIds(today);
    QString entry = id;
    // Item "x" completed during Asr becomes "x_prayer_Asr", and during Maghrib "x_prayer_Maghrib",
    // so each period books its own entry. Other items keep the bare id.
    if (isAfterSalah)
        entry += QString::fromLatin1(prayerMarker) + co_await _currentPrayerName();
    // A repeat neither writes nor sends an event.
    if (entries.contains(entry))
        co_return;
    entries.append(entry);
    _storage->writeDailyCompletedIds(today, entries);
    // Comes after the write, so an event stands for a stored completion, and is not awaited, so
    // the caller does not wait for analytics.
    detached(AnalyticsService::logTasbihCompleted(isAfterSalah), QStringLiteral("tasbih completion event"));
}

QCoro::Task<QSet<QString>> TasbihRepository::getTodayCompletedTasbihIds()
{
    const QStringList entries = _storage->readDailyCompletedIds(AppClock::today());
    const QString current = co_await _currentPrayerName();
    const QString marker = QString::fromLatin1(prayerMarker);
    QSet<QString> ids;
    for (const QString& entry : entries) {
        // An entry without the marker holds for the whole day.
        if (!entry.contains(marker)) {
            ids.insert(entry);
            continue;
        }
        const QStringList parts = entry.split(marker);
        // "x_prayer_Asr" splits into "x" and "Asr" and counts while the current period is Asr. An
        // entry booked as Unknown counts only while the period is still unknown.
        if (parts.size() == 2 && parts[1] == current)
            ids.insert(parts[0]);
    }
    co_return ids;
}

QCoro::Task<DailyDhikrProgress> TasbihRepository::getDailyDhikrProgress()
{
    const QList<TasbihItem> enabled = co_await getEnabledItems();
    if (enabled.isEmpty())
        co_return DailyDhikrProgress{};
    int total = 0;
    // An after-salah item can be booked once for each of the five daily prayers and so weighs 5.
    // Four such items and nine others make 4 × 5 + 9 = 29.
    for (const TasbihItem& item : enabled)
        total += item.isAfterSalah() ? 5 : 1;
    // Entries are counted, not distinct ids, so each prayer period adds one. They are not matched
    // against the enabled items and can outnumber the total once items are disabled; the cap turns
    // 30 entries against 29 into 29.
    const int done = int(std::min<qsizetype>(_storage->readDailyCompletedIds(AppClock::today()).size(), total));
    co_return DailyDhikrProgress{done, total};
}

// Ids are compared as decimal text, so named ids such as "subhanallah_daily" never clash. With "5"
// and "6" taken, candidate 5 gives "7".
QString TasbihRepository::freeId(qint64 candidate, const QSet<QString>& taken)
{
    while (taken.contains(QString::number(candidate)))
        ++candidate;
    return QString::number(candidate);
}
