/*
 * Answers what a place's prayer times are on a day from a cache in the preferences, filled by the
 * hosted timetable or by a calculation on the device. fetchDay drives the path: it decodes the
 * cached text, checks its zone, turns to _fetchFromBackend or _calculate on a miss, and stores the
 * result before withOffsets shifts a copy for the caller. Stored days carry no offsets, so a
 * changed offset shows on the next read, while a changed method or Asr setting reaches a computed
 * day once its entry is removed or remade. Coordinates come from a chain of look-ups that
 * remembers its finds per place.
 */
#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/sri_lanka_timetable.h"

#include "data/services/hijri_cache_service.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/refresh_service.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"
#include "utils/iso_time.h"
#include "utils/sri_lanka_districts.h"

#include <QDebug>
#include <QRegularExpression>

#include <array>

namespace {

// offsetKey lower-cases the prayer name, while withOffsets appends the daily keys as they are, so
// those keys have to be lower case for a saved offset to be found.
const QString kOffsetPrefix = QStringLiteral("prayer_offset_");
const QString kMethodKey = QStringLiteral("prayer_calculation_method");
const QString kHanafiKey = QStringLiteral("asr_hanafi");
const QString kZoneKey = QStringLiteral("prayer_zone_id");
const QString kUserCityKey = QStringLiteral("user_city");
const QString kCityLatKey = QStringLiteral("city_lat");
const QString kCityLngKey = QStringLiteral("city_lng");

// Seven days of 86,400 seconds, taken off the current moment in pruneDayCache.
constexpr qint64 kPruneAgeSeconds = 604'800;

// Both halves must be present: a latitude without its longitude counts as no place, and the
// look-up goes on to the next source.
std::optional<CityCoordinates> storedPlace(Preferences& preferences, const QString& city, const QString& country)
{
    const auto latitude = preferences.getDouble(PrayerTimesRepository::placeLatitudeKey(city, country));
    const auto longitude = preferences.getDouble(PrayerTimesRepository::placeLongitudeKey(city, country));
    if (!latitude || !longitude)
        return std::nullopt;
    return CityCoordinates{*latitude, *longitude};
}

void storePlace(Preferences& preferences, const QString& city, const QString& country, CityCoordinates at)
{
    preferences.setDouble(PrayerTimesRepository::placeLatitudeKey(city, country), at.latitude);
    preferences.setDouble(PrayerTimesRepository::placeLongitudeKey(city, country), at.longitude);
}

// A copy of the record with each prayer moved by its offset; sunrise and every
// other key stay as they are. A time that does not parse keeps its text.
PrayerDayRecord withOffsets(const PrayerDayRecord& raw, Preferences& preferences)
{
    // Texts are read from raw and written to the copy, so the caller's record, which may be the
    // one just cached, keeps its unshifted times.
    PrayerDayRecord result = raw;
    for (const char* prayer : PrayerNames::dailyKeys) {
        // Offsets are whole minutes and may be negative: -3 becomes -180 seconds and moves 12:10
        // to 12:07.
        const qint64 offset = preferences.getInt(kOffsetPrefix + QLatin1String(prayer), 0);
        if (offset == 0)
            continue;
        const QString text = raw.text(prayer);
        if (text.isNull())
            continue;
        const auto parsed = parseIsoDateTime(text);
        if (!parsed)
            continue;
        // An exact span: across a clock change the wall time moves by the same amount.
        const QDateTime moved = parsed->time.addSecs(offset * 60);
        // The shifted time keeps the form it was read in: a text with a zone is written as UTC,
        // one without stays a local time to the minute.
        result.setText(prayer, parsed->hadZone ? formatUtcMillis(moved) : formatLocalMinute(moved));
    }
    return result;
}

// Computed days hold wall-clock times of the zone they were made in; the cache
// names that zone beside them, so that a day made under another zone (or before
// days were stamped) is made again rather than read at shifted times.
const std::string kMadeInZoneKey = "made_in_zone";

QString clockZoneId() { return QString::fromUtf8(AppClock::zone().id()); }

// The stamp goes into the text meant for the cache; fetchDay hands its caller the record without
// it.
PrayerDayRecord stampedWithZone(const PrayerDayRecord& raw)
{
    nlohmann::ordered_json json = raw.toJson();
    json[kMadeInZoneKey] = clockZoneId().toStdString();
    return PrayerDayRecord::fromJson(std::move(json));
}

bool madeInClockZone(const PrayerDayRecord& cached)
{
    const auto it = cached.toJson().find(kMadeInZoneKey);
    // A missing stamp or one that is not a string counts as another zone. The type test has to
    // come before get, which throws on a value of another type.
    return it != cached.toJson().end() && it->is_string() && QString::fromStdString(it->get<std::string>()) == clockZoneId();
}

// The record as readers know it: the zone stamp is the cache's own.
PrayerDayRecord withoutZoneStamp(const PrayerDayRecord& cached)
{
    nlohmann::ordered_json json = cached.toJson();
    // Erasing a key that is absent does nothing, so timetable days, which are stored without a
    // stamp, pass through here unchanged.
    json.erase(kMadeInZoneKey);
    return PrayerDayRecord::fromJson(std::move(json));
}

// An unreadable entry becomes none, so fetchDay treats it as a miss and overwrites it once the day
// has been made again.
std::optional<PrayerDayRecord> decodeCached(const QString& key, const QString& text)
{
    try {
        return PrayerDayRecord::fromJsonText(text);
    } catch (const std::exception& error) {
        // A damaged entry would otherwise fail this day until it ages out.
        qWarning().noquote() << "⚠️ [PrayerTimes] Cached day" << key << "is unreadable, recomputing:" << error.what();
        return std::nullopt;
    }
}

// Brings the Hijri object of a cached Sri Lanka day in line with the Hijri
// date service. Runs detached; it never reports anything.
QCoro::Task<> revalidateHijri(QString key, QString cachedText, PrayerDayRecord raw, QDate date)
{
    // The parameters are taken by value because this task outlives the fetchDay call that starts
    // it; references into that call's frame would dangle after the first suspension. A failed
    // look-up leaves the cached day as it was.
    try {
        const HijriDateRecord fresh = co_await HijriCacheService::getHijriOverrideMap(date, kSriLankaCountry);
        const auto current = raw.toJson().find("hijri");
        // The two objects are compared as text. A day without a Hijri object gives an empty
        // string, which equals no dump, so it gets one written.
        const std::string currentText = current == raw.toJson().end() ? std::string() : current->dump();
        if (fresh.toJson().dump() == currentText)
            co_return;
        // raw is the cached record with its zone stamp still on it. Starting from the stripped
        // record would lose the stamp and force a computed day to be made again on the next read.
        PrayerDayRecord updated = raw;
        updated.setHijri(fresh);
        Preferences& preferences = Preferences::instance();
        // The key may have been cleared or rewritten while the Hijri date was
        // looked up; writing the old record back would bring stale times back.
        if (preferences.getString(key) != cachedText)
            co_return;
        preferences.setString(key, updated.toJsonText());
        // Reached when the Hijri object really changed. A reader that fetches the day again starts
        // another revalidation, which then finds equal texts and stops, so refreshes do not chase
        // each other.
        RefreshService::instance().triggerRefresh(QString::fromLatin1(RefreshTopics::home));
    } catch (...) {
    }
}

} // namespace

PrayerTimesRepository::PrayerTimesRepository(std::shared_ptr<DesktopCoordinateResolver> resolver)
    : _resolver(std::move(resolver))
{
}

QString PrayerTimesRepository::offsetKey(const QString& prayer) { return kOffsetPrefix + prayer.toLower(); }

QString PrayerTimesRepository::dayCacheKey(const QString& city, QDate date)
{
    return city + QLatin1Char('_') + dayKey(date);
}

QString PrayerTimesRepository::getCalculationMethodName(int id) { return PrayerTimeCalculator::methodDisplayName(id); }

// While the backend is not initialised, Sri Lanka days are computed on the device like those of
// other countries, and stamped with the zone in the same way.
bool sriLankaTimetableSetUp() { return BackendClient::isInitialized(); }

QCoro::Task<PrayerDayRecord> PrayerTimesRepository::fetchDay(QString city, QString country, QDateTime date)
{
    co_return co_await fetchDay(std::move(city), std::move(country), date.date());
}

QCoro::Task<PrayerDayRecord> PrayerTimesRepository::fetchDay(QString city, QString country, QDate date)
{
    Preferences& preferences = Preferences::instance();
    const QString key = dayCacheKey(city, date);
    const bool fromTimetable = country == kSriLankaCountry && sriLankaTimetableSetUp();

    // Holds a readable day made under another zone, as a fallback in case the new calculation
    // fails.
    std::optional<PrayerDayRecord> stale;
    if (const auto cachedText = preferences.getString(key)) {
        if (auto raw = decodeCached(key, *cachedText)) {
            // When the timetable is in use the stamp is not asked for, since its rows are cached
            // without one. Otherwise the day must have been made in the clock's present zone.
            if (fromTimetable || madeInClockZone(*raw)) {
                PrayerDayRecord result = withOffsets(withoutZoneStamp(*raw), preferences);
                // The answer is already built here, so the caller does not wait for the Hijri
                // look-up; a changed date arrives later through the home refresh.
                if (country == kSriLankaCountry)
                    detached(revalidateHijri(key, *cachedText, *raw, date),
                             QStringLiteral("Prayer day Hijri revalidation"));
                co_return result;
            }
            stale = withoutZoneStamp(*raw);
        }
    }

    // Plain statements: GCC 12 mishandles co_await inside a conditional expression.
    PrayerDayRecord raw;
    if (fromTimetable) {
        // An exception from the backend leaves from here, before the store is touched, so a failed
        // fetch caches nothing and the next call tries again.
        raw = co_await _fetchFromBackend(city, date);
        preferences.setString(key, raw.toJsonText());
        co_return withOffsets(raw, preferences);
    }
    std::exception_ptr failure;
    try {
        raw = co_await _calculate(city, country, date);
    } catch (...) {
        // The exception is kept rather than handled here, so that the stale day can be considered
        // first; rethrowing it below gives the caller the original type.
        failure = std::current_exception();
    }
    if (failure) {
        // A day made under another zone is still better than none while it cannot be made again.
        if (!stale)
            std::rethrow_exception(failure);
        qWarning().noquote() << "⚠️ [PrayerTimes] Cached day" << key << "was made under another zone and cannot be made again";
        // The stale day is not written back, so its old stamp stays in the cache and the next
        // fetch tries the calculation again.
        co_return withOffsets(*stale, preferences);
    }
    // The cache gets the stamped copy without offsets. Storing the shifted record instead would
    // add the offsets a second time on the next read.
    preferences.setString(key, stampedWithZone(raw).toJsonText());
    co_return withOffsets(raw, preferences);
}

QCoro::Task<PrayerDayRecord> PrayerTimesRepository::_fetchFromBackend(QString city, QDate date)
{
    // With a zone id saved, the city name does not reach the query and serves just as the cache
    // key in fetchDay.
    const std::optional<qint64> zone = Preferences::instance().getInt(kZoneKey);
    BackendQuery query = BackendClient::instance().from(QStringLiteral("prayer_times")).select();
    // The filter values travel as literal values through the client, never as filter text.
    if (zone)
        query.eq(QStringLiteral("zone_id"), *zone);
    else
        query.eq(QStringLiteral("city"), city);
    query.eq(QStringLiteral("date"), dayKey(date)).limit(1).single();
    const nlohmann::json row = co_await query.execute();

    // The row comes as plain JSON while the record is built from the ordered type, so it is
    // converted by way of its text.
    PrayerDayRecord record = PrayerDayRecord::fromJson(nlohmann::ordered_json::parse(row.dump()));
    // The Hijri date is looked up apart from the times, so that its failure does not lose the day.
    // The calculated date used instead is checked again by revalidateHijri on later cache hits.
    std::optional<HijriDateRecord> hijri;
    try {
        hijri = co_await HijriCacheService::getHijriOverrideMap(date, kSriLankaCountry);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[PrayerTimes] Hijri date service failed, using Umm al-Qura:" << error.what();
    }
    record.setHijri(hijri ? *hijri : PrayerTimeCalculator::getHijriDate(date));
    co_return record;
}

QCoro::Task<PrayerDayRecord> PrayerTimesRepository::_calculate(QString city, QString country, QDate date)
{
    Preferences& preferences = Preferences::instance();
    // The method and the Asr setting are read at calculation time and are not part of the cache
    // key, so two methods cannot have the same day cached side by side.
    const int methodId = static_cast<int>(preferences.getInt(kMethodKey, kDefaultCalculationMethodId));
    const std::optional<CityCoordinates> at = co_await _coordinatesFor(city, country, preferences);
    if (!at)
        throw PrayerTimesError(QStringLiteral("Could not determine location for %1").arg(city).toStdString());
    // Keeps the user's own city keys in step with the coordinates in use. This happens before the
    // calculation, so they are kept even when the day turns out to have no times.
    if (preferences.getString(kUserCityKey) == city) {
        preferences.setDouble(kCityLatKey, at->latitude);
        preferences.setDouble(kCityLngKey, at->longitude);
    }
    const bool hanafi = preferences.getBool(kHanafiKey, false);
    co_return PrayerTimeCalculator::calculatePrayerTimes(city, date, at->latitude, at->longitude, methodId, hanafi);
}

QCoro::Task<std::optional<CityCoordinates>> PrayerTimesRepository::_coordinatesFor(QString city, QString country,
                                                                                   Preferences& preferences)
{
    if (const auto stored = storedPlace(preferences, city, country))
        co_return stored;
    if (preferences.getString(kUserCityKey) == city) {
        const auto latitude = preferences.getDouble(kCityLatKey);
        const auto longitude = preferences.getDouble(kCityLngKey);
        if (latitude && longitude) {
            const CityCoordinates at{*latitude, *longitude};
            // Copied to the per-place keys so that the next look-up ends at the first step, even
            // after the user has moved to another city.
            storePlace(preferences, city, country, at);
            co_return at;
        }
    }
    co_return co_await resolveCoordinates(city, country);
}

QCoro::Task<std::optional<CityCoordinates>> PrayerTimesRepository::resolveCoordinates(QString city, QString country)
{
    Preferences& preferences = Preferences::instance();
    if (const auto stored = storedPlace(preferences, city, country))
        co_return stored;
    if (country == kSriLankaCountry) {
        // A district is the place in Sri Lanka: its point stands for it.
        for (const SriLankaDistrictPoint& district : sriLankaDistrictPoints()) {
            // District names match in any letter case, and a match spares the catalogue look-up.
            // The point is still stored under the city as passed, because the place keys are built
            // from that spelling.
            if (city.compare(QString::fromUtf8(district.name), Qt::CaseInsensitive) == 0) {
                const CityCoordinates at{district.latitude, district.longitude};
                storePlace(preferences, city, country, at);
                co_return at;
            }
        }
    }
    const std::optional<CityCoordinates> found = co_await _getCoordsFromGeocoding(city, country);
    // A miss is not remembered, so a place the catalogue could not give is asked for again next
    // time.
    if (found)
        storePlace(preferences, city, country, *found);
    co_return found;
}

QCoro::Task<std::optional<CityCoordinates>> PrayerTimesRepository::_getCoordsFromGeocoding(QString city,
                                                                                           QString country)
{
    try {
        // The await has to stand inside the try: an exception from the resolver surfaces here and
        // becomes none, where handing its task on would let it escape to the caller.
        co_return co_await _resolver->coordinatesFor(city, country);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[PrayerTimes] Catalogue look-up failed for" << city << country << ":" << error.what();
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<QList<PrayerDayRecord>> PrayerTimesRepository::fetchPrayerTimesComparison(QString city, QString country,
                                                                                     QDate date)
{
    Preferences& preferences = Preferences::instance();
    // The coordinates are found once and shared by all methods, so the records differ by method
    // and not by place.
    const std::optional<CityCoordinates> at = co_await _coordinatesFor(city, country, preferences);
    if (!at)
        throw PrayerTimesError(QStringLiteral("Could not find coordinates for %1, %2").arg(city, country).toStdString());
    QList<PrayerDayRecord> records;
    for (const CalculationMethod& method : calculationMethods()) {
        const bool hanafi = preferences.getBool(kHanafiKey, false);
        // The try sits inside the loop so that one failing method does not end the comparison. If
        // all of them fail, the list is empty and nothing is thrown.
        try {
            const PrayerDayRecord computed =
                PrayerTimeCalculator::calculatePrayerTimes(city, date, at->latitude, at->longitude, method.id, hanafi);
            nlohmann::ordered_json json = computed.toJson();
            json["method"] = method.id;
            json["method_name"] = getCalculationMethodName(method.id).toStdString();
            records.append(PrayerDayRecord::fromJson(std::move(json)));
        } catch (const std::exception&) {
            // A method with no times for this place and day is simply not offered.
        }
    }
    co_return records;
}

QString PrayerTimesRepository::placeLatitudeKey(const QString& city, const QString& country)
{
    // The two-argument arg fills both places in one pass, so a city name that itself contains %2
    // is not expanded again.
    return QStringLiteral("city_lat_%1_%2").arg(city, country);
}

QString PrayerTimesRepository::placeLongitudeKey(const QString& city, const QString& country)
{
    return QStringLiteral("city_lng_%1_%2").arg(city, country);
}

void PrayerTimesRepository::removeCachedDays(Preferences& preferences, const QString& city)
{
    // The name is escaped and the pattern anchored at both ends: for Galle, "Galle_2025-01-05"
    // goes, while "New Galle_2025-01-05" and the "city_lat_" keys stay.
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(city)
                                     + QStringLiteral("_\\d{4}-\\d{2}-\\d{2}$"));
    for (const QString& key : preferences.keys()) {
        if (pattern.match(key).hasMatch())
            preferences.remove(key);
    }
}

QCoro::Task<> PrayerTimesRepository::clearDayCache(QString city)
{
    removeCachedDays(Preferences::instance(), city);
    co_return;
}

QCoro::Task<> PrayerTimesRepository::pruneDayCache()
{
    static const QRegularExpression datedKey(QStringLiteral("_(\\d{4}-\\d{2}-\\d{2})$"));
    const QDateTime cutoff = AppClock::now().addSecs(-kPruneAgeSeconds);
    Preferences& preferences = Preferences::instance();
    for (const QString& key : preferences.keys()) {
        const QRegularExpressionMatch match = datedKey.match(key);
        if (!match.hasMatch())
            continue;
        const QDate day = dateFromDayKey(match.captured(1));
        // Digits that form no real date, such as month 13, are left alone. The day's local start
        // is what counts: at noon on the 10th the cutoff is noon on the 3rd, so the 3rd is removed
        // and the 4th stays.
        if (!day.isValid() || day.startOfDay(AppClock::zone()) >= cutoff)
            continue;
        std::optional<QString> value;
        try {
            value = preferences.getString(key);
        } catch (const PreferenceTypeError&) {
            continue; // not a text, so not a cached day
        }
        // Other settings may also end in a date, so the text must hold the quoted fajr key before
        // it is removed. It is not parsed, so damaged days can age out too.
        if (value && value->contains(QLatin1String("\"fajr\"")))
            preferences.remove(key);
    }
    co_return;
}
