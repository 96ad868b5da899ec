/*
 * Prepares the prayer times of today and tomorrow in the preference store for the widget. A run
 * waits for its turn on the shared store, gets today's record from the cache or from one of two
 * sources, turns it into dated times and stores each as epoch milliseconds in text. Tomorrow takes
 * the same path, but only its first time gets a key of its own. Newly obtained records are cached
 * by city and day, so later runs for that day need no source. Standard exceptions raised during
 * the work are logged rather than passed on.
 */
#include "data/services/widget_scheduler_service.h"

#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/sri_lanka_timetable.h"
#include "data/services/crash_reporter.h"
#include "data/services/hijri_cache_service.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/shared_store_turn.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"
#include "utils/astronomy/calculation_method.h"
#include "utils/day_key.h"
#include "utils/iso_time.h"
#include "utils/sri_lanka_districts.h"

#include <stdexcept>

namespace {

// The lower-cased prayer name follows, so a prayer named "Asr" is stored under "prayer_time_asr".
const QString kSchedulerTimePrefix = QStringLiteral("prayer_time_");

QString schedulerError(const std::exception& error) { return QString::fromUtf8(error.what()); }

} // namespace

QCoro::Task<> WidgetSchedulerService::rescheduleWidgetUpdates()
{
    // The platform's own refresh hook has nothing to do on this desktop.
    co_await scheduleWidgetUpdates();
}

QCoro::Task<> WidgetSchedulerService::scheduleWidgetUpdates()
{
    // The day cache and these preferences are written by the background refresh too.
    QCoro::Task<> waitingTurn = SharedStoreTurn::acquireForeground();
    co_await waitingTurn;
    // Lives until the coroutine ends, across the later awaits too, so the writes for both days
    // belong to one turn.
    const SharedStoreTurn::ForegroundHold turn;
    try {
        Preferences& preferences = Preferences::instance();
        const QString city = preferences.getString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
        const QString country = preferences.getString(QStringLiteral("user_country"), kSriLankaCountry);
        const QDate today = AppClock::today();
        const PrayerDayRecord record = co_await _cachedOrFetched(city, country, today, false);
        const QList<Prayer> prayers = _parsePrayerData(record, AppClock::today());
        // Today's times are written before the work on tomorrow, which may wait for the backend,
        // so they are in place even if that part fails.
        _storePrayerTimesForNative(prayers, preferences);
        // The per-prayer widget refresh hooks have nothing to do here either.
        co_await _fetchAndStoreTomorrowsPrayers(city, country, preferences, AppClock::now());
        CrashReporter::log(QStringLiteral("✅ Widget updates scheduled successfully"));
    } catch (const std::exception& error) {
        CrashReporter::log(QStringLiteral("❌ Error scheduling widget updates: ") + schedulerError(error));
    }
}

// Looks in the cache by city and date, and returns a hit without looking at the coordinates or the
// calculation method. The `tomorrow` flag changes only what is logged, not which record is
// returned.
QCoro::Task<PrayerDayRecord> WidgetSchedulerService::_cachedOrFetched(QString city, QString country, QDate date, bool tomorrow)
{
    Preferences& preferences = Preferences::instance();
    const QString key = PrayerTimesRepository::dayCacheKey(city, date);
    if (const auto cached = preferences.getString(key)) {
        if (tomorrow)
            CrashReporter::log(QStringLiteral("✅ Using cached tomorrow data"));
        co_return PrayerDayRecord::fromJsonText(*cached);
    }
    if (tomorrow)
        CrashReporter::log(QStringLiteral("📡 Fetching tomorrow's prayer data..."));
    PrayerDayRecord record;
    // The timetable needs both the right country and a completed setup; every other case is
    // computed on the device.
    if (country == kSriLankaCountry && sriLankaTimetableSetUp())
        record = co_await _fetchFromSupabase(city, date);
    else
        record = co_await _fetchFromOfflineEngine(city, country, date);
    // Reached only when a source delivered a record. A source that throws leaves no cache entry,
    // so the next run tries again.
    preferences.setString(key, record.toJsonText());
    if (tomorrow)
        CrashReporter::log(QStringLiteral("✅ Cached tomorrow's prayer data"));
    co_return record;
}

// Answers nullopt after a standard exception instead of passing it on, so a failure here does not
// undo or interrupt the scheduling of today's times.
QCoro::Task<std::optional<QList<WidgetSchedulerService::Prayer>>> WidgetSchedulerService::_fetchAndStoreTomorrowsPrayers(
    QString city, QString country, Preferences& preferences, QDateTime now)
{
    try {
        // The day is taken in the app's zone before one is added. At 20:00 UTC in a zone of +05:30
        // it is already 01:30 on the next date, and tomorrow is counted from there.
        const QDate tomorrow = now.toTimeZone(AppClock::zone()).date().addDays(1);
        const PrayerDayRecord record = co_await _cachedOrFetched(city, country, tomorrow, true);
        const QList<Prayer> prayers = _parsePrayerData(record, tomorrow);
        // front() relies on _parsePrayerData() returning one entry for each daily name, in that
        // order, or throwing.
        preferences.setString(QStringLiteral("prayer_time_tomorrow_fajr"), QString::number(prayers.front().time.toMSecsSinceEpoch()));
        QStringList names;
        for (const Prayer& prayer : prayers)
            names << prayer.name;
        CrashReporter::log(QStringLiteral("✅ Stored tomorrow's prayers (") + names.join(QStringLiteral(", ")) + QLatin1Char(')'));
        co_return prayers;
    } catch (const std::exception& error) {
        CrashReporter::log(QStringLiteral("❌ Error fetching tomorrow's prayers: ") + schedulerError(error));
        co_return std::nullopt;
    }
}

// Reads the timetable row for the stored zone and the given date, then adds the Hijri date, which
// comes from a separate lookup. Without a zone id it throws before any query is made.
QCoro::Task<PrayerDayRecord> WidgetSchedulerService::_fetchFromSupabase(QString city, QDate date)
{
    Preferences& preferences = Preferences::instance();
    const std::optional<qint64> zone = preferences.getInt(QStringLiteral("prayer_zone_id"));
    if (!zone) {
        CrashReporter::log(QStringLiteral("Widget Service Warning: Zone ID not found for %1.").arg(city));
        throw std::runtime_error(QStringLiteral("Prayer zone not set for %1 in widget service.").arg(city).toStdString());
    }
    BackendQuery query = BackendClient::instance().from(QStringLiteral("prayer_times")).select();
    // The filters change `query` itself, so their return values can be ignored here.
    query.eq(QStringLiteral("zone_id"), *zone);
    query.eq(QStringLiteral("date"), dayKey(date)).limit(1).single();
    const nlohmann::json row = co_await query.execute();
    // The row arrives as plain json while the record is built from ordered_json; going through
    // text converts one into the other.
    PrayerDayRecord record = PrayerDayRecord::fromJson(nlohmann::ordered_json::parse(row.dump()));
    const QString country = preferences.getString(QStringLiteral("user_country"), kSriLankaCountry);
    std::optional<HijriDateRecord> hijri;
    // A failed override lookup is only logged. The calculated Hijri date then takes its place, as
    // it does when there is no override, so the prayer times are not lost over it.
    try {
        hijri = co_await HijriCacheService::getHijriOverrideMap(date, country);
    } catch (const std::exception& error) {
        CrashReporter::log(QStringLiteral("⚠️ Hijri Override Error: ") + schedulerError(error));
    }
    record.setHijri(hijri ? *hijri : PrayerTimeCalculator::getHijriDate(date));
    co_return record;
}

QCoro::Task<PrayerDayRecord> WidgetSchedulerService::_fetchFromOfflineEngine(QString city, QString country, QDate date)
{
    const StoredPlace place = _storedPlaceOrThrow(city, country, QString());
    CrashReporter::log(QStringLiteral("🧮 Calculating offline prayers for %1 (%2, %3) Method: %4")
                           .arg(city)
                           .arg(place.latitude)
                           .arg(place.longitude)
                           .arg(place.method));
    co_return PrayerTimeCalculator::calculatePrayerTimes(city, date, place.latitude, place.longitude, place.method, place.hanafi);
}

// Collects what the calculation needs from the preferences. Only the coordinates are mandatory,
// and one without the other counts as missing; the method and the Hanafi setting have defaults.
// `crumbTag` goes into the log lines and nowhere else.
WidgetSchedulerService::StoredPlace WidgetSchedulerService::_storedPlaceOrThrow(const QString& city, const QString& country,
    const QString& crumbTag)
{
    Preferences& preferences = Preferences::instance();
    const std::optional<double> latitude = preferences.getDouble(QStringLiteral("city_lat"));
    const std::optional<double> longitude = preferences.getDouble(QStringLiteral("city_lng"));
    if (!latitude || !longitude) {
        // No address look-up is made here: without stored coordinates the day cannot be computed.
        CrashReporter::log(QStringLiteral("🔍 %1Coordinates not found. Geocoding %2, %3...").arg(crumbTag, city, country));
        CrashReporter::log(QStringLiteral("❌ %1Could not geocode city: no stored coordinates").arg(crumbTag));
        throw std::runtime_error(QStringLiteral("Could not determine location for %1").arg(city).toStdString());
    }
    StoredPlace place;
    place.latitude = *latitude;
    place.longitude = *longitude;
    place.method = static_cast<int>(preferences.getInt(QStringLiteral("prayer_calculation_method"), kDefaultCalculationMethodId));
    place.hanafi = preferences.getBool(QStringLiteral("asr_hanafi"), false);
    return place;
}

// Keeps only the hour and minute of each recorded time and sets them on `referenceDate` in the
// app's zone, so a text with 04:52:30 gives 04:52:00 on that day, whatever date it carries. It is
// all or nothing: one missing or unreadable time throws, and no partial list reaches the store.
QList<WidgetSchedulerService::Prayer> WidgetSchedulerService::_parsePrayerData(const PrayerDayRecord& dayRecord, QDate referenceDate)
{
    QList<Prayer> prayers;
    for (size_t i = 0; i < PrayerNames::daily.size(); ++i) {
        const QString text = dayRecord.text(PrayerNames::dailyKeys[i]);
        const std::optional<IsoDateTime> parsed = text.isNull() ? std::nullopt : parseIsoDateTime(text);
        if (!parsed)
            throw std::runtime_error(QStringLiteral("Invalid %1 time: %2").arg(QString::fromLatin1(PrayerNames::dailyKeys[i]), text).toStdString());
        const QTime clock(parsed->time.time().hour(), parsed->time.time().minute());
        prayers.append({QString::fromLatin1(PrayerNames::daily[i]), QDateTime(referenceDate, clock, AppClock::zone())});
    }
    return prayers;
}

// Handles its own standard exceptions, so the caller goes on to tomorrow even when storing fails.
// The keys are written one by one, and those written before a failure keep their new values.
void WidgetSchedulerService::_storePrayerTimesForNative(const QList<Prayer>& prayers, Preferences& preferences)
{
    try {
        CrashReporter::log(QStringLiteral("========== STORING PRAYER TIMES =========="));
        CrashReporter::log(QStringLiteral("Current time: ") + formatLocalMillis(AppClock::now()));
        for (const Prayer& prayer : prayers) {
            const QString key = kSchedulerTimePrefix + prayer.name.toLower();
            // Stored as decimal text, not as an integer: one hour after the epoch would be
            // "3600000".
            const QString millis = QString::number(prayer.time.toMSecsSinceEpoch());
            preferences.setString(key, millis);
            CrashReporter::log(QStringLiteral("📝 Stored %1:").arg(prayer.name));
            CrashReporter::log(QStringLiteral("   Key: ") + key);
            CrashReporter::log(QStringLiteral("   Time: ") + formatLocalMillis(prayer.time));
            CrashReporter::log(QStringLiteral("   Millis: ") + millis);
        }
        CrashReporter::log(QStringLiteral("========== STORAGE COMPLETE =========="));
        CrashReporter::log(QStringLiteral("✅ Prayer times stored for native code access"));
    } catch (const std::exception& error) {
        CrashReporter::log(QStringLiteral("❌ Error storing prayer times for native: ") + schedulerError(error));
    }
}
