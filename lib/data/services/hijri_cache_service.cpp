/*
 * Answers which Hijri date falls on a Gregorian day by trying the run's memory first, then the
 * preferences, then a source: announced rows for Sri Lanka, the Umm al-Qura table otherwise. Day
 * and month requests share one memory map keyed by Gregorian day, which the month fetch also reads
 * to decide whether a query is needed. A Sri Lanka month is fetched together with its neighbouring
 * rows, derived day by day, stored, and announced through RefreshService. When that fetch fails,
 * the gaps are filled from days already in memory or from the table. A per-run set of months keeps
 * background refreshes from repeating.
 */
#include "data/services/hijri_cache_service.h"

#include "data/services/refresh_service.h"
#include "data/services/sri_lanka_hijri_months.h"
#include "data/services/sri_lanka_hijri_source.h"
#include "domain/models/prayer_day_record.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"
#include "utils/sri_lanka_districts.h"
#include "utils/umm_al_qura.h"

#include <QDebug>
#include <QHash>
#include <QSet>

#include <exception>

namespace {

// These texts are written to the preferences, so a changed prefix hides the entries already stored
// and a changed status no longer matches them. The kSource values mark where one day came from,
// the kMeta values how well a month is covered; both use "supabase", but each is compared only in
// its own role.
const QString kCachePrefix = QStringLiteral("hijri_cache_");
const QString kMetaPrefix = QStringLiteral("hijri_meta_");
const QString kSourceLibrary = QStringLiteral("library");
const QString kSourceBackend = QStringLiteral("supabase");
const QString kMetaComplete = QStringLiteral("supabase");
const QString kMetaMixed = QStringLiteral("mixed");

// Process-wide, never cleared during a run.
QHash<QString, HijriDateInfo>& memoryCache()
{
    static QHash<QString, HijriDateInfo> cache;
    return cache;
}

// Months whose refresh was started or settled in this run. The set is not stored, so the next run
// checks its months afresh.
QSet<QString>& refreshedThisSession()
{
    static QSet<QString> months;
    return months;
}

std::shared_ptr<SriLankaHijriSource>& sriLankaSourceSlot()
{
    static std::shared_ptr<SriLankaHijriSource> source;
    return source;
}

// Built on first use, and again after setSriLankaSource(nullptr) has emptied the slot. Callers get
// their own shared_ptr, so a source replaced while a query is suspended stays alive until that
// query ends.
std::shared_ptr<SriLankaHijriSource> sriLankaSource()
{
    if (!sriLankaSourceSlot())
        sriLankaSourceSlot() = std::make_shared<BackendSriLankaHijriSource>();
    return sriLankaSourceSlot();
}

bool isSriLanka(const QString& country) { return country == kSriLankaCountry; }

QDate firstOfMonth(QDate date) { return QDate(date.year(), date.month(), 1); }

// Accepts JSON integers only: 5 passes, while 5.0, "5" and a missing key give nullopt, so a
// damaged entry is rejected instead of being rounded or converted.
std::optional<int> jsonInt(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<int>();
}

std::optional<QString> jsonString(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Awaits a query and keeps its failure for later, so that all three month
// queries have finished before the fetch gives up.
QCoro::Task<nlohmann::json> settle(QCoro::Task<nlohmann::json> query, std::exception_ptr& error)
{
    try {
        nlohmann::json rows = co_await query;
        // An answer that is not a list counts as a failed query, because the caller joins the
        // three results with array inserts.
        if (!rows.is_array())
            throw HijriError("sri_lanka_hijri rows are not a list");
        co_return rows;
    } catch (...) {
        // The first failure wins and later ones are dropped. `error` lives in the caller's frame,
        // so the caller must await every settled query before it leaves.
        if (!error)
            error = std::current_exception();
    }
    co_return nlohmann::json::array();
}

}  // namespace

int HijriDateInfo::parseMonthNumber(const QString& englishName, const std::optional<QString>& arabicName)
{
    if (arabicName) {
        // Matched as substrings, so a name with a prefix or extra words still hits. Where one
        // spelling contains another, both carry the same number, so their order does not change
        // the result.
        static const QList<QPair<QString, int>> arabic = {
            {QStringLiteral("محرم"), 1},         {QStringLiteral("صفر"), 2},
            {QStringLiteral("ربيع الأول"), 3},    {QStringLiteral("ربيع الآخر"), 4},
            {QStringLiteral("ربيع الثاني"), 4},   {QStringLiteral("جمادى الأولى"), 5},
            {QStringLiteral("جمادى الأول"), 5},   {QStringLiteral("جمادى الآخرة"), 6},
            {QStringLiteral("جمادى الثاني"), 6},  {QStringLiteral("رجب"), 7},
            {QStringLiteral("شعبان"), 8},         {QStringLiteral("رمضان"), 9},
            {QStringLiteral("شوال"), 10},         {QStringLiteral("القعدة"), 11},
            {QStringLiteral("قعدة"), 11},         {QStringLiteral("الحجة"), 12},
            {QStringLiteral("حجة"), 12},
        };
        for (const auto& [name, number] : arabic) {
            if (arabicName->contains(name))
                return number;
        }
    }

    // Reduced to the letters a to z, so spaces, hyphens, apostrophes and accents do not matter:
    // "Rabi' al-Awwal" becomes "rabialawwal" and gives 3, "Rabi al-Thani" becomes "rabialthani",
    // contains "th" and gives 4.
    QString name;
    for (const QChar c : englishName.toLower()) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            name.append(c);
    }
    // "Akhir", "Thani" and "II" mark the second of the paired months.
    const bool second = name.contains(QLatin1String("ak")) || name.contains(QLatin1String("th")) ||
                        name.endsWith(QLatin1String("ii"));
    if (name.startsWith(QLatin1String("muh")))
        return 1;
    if (name.startsWith(QLatin1String("saf")))
        return 2;
    if (name.startsWith(QLatin1String("rabi")))
        return second ? 4 : 3;
    if (name.startsWith(QLatin1String("jum")))
        return second ? 6 : 5;
    if (name.startsWith(QLatin1String("raj")))
        return 7;
    // Must be tested before "sha", which "shawwal" also starts with; the other order would turn
    // month 10 into month 8.
    if (name.startsWith(QLatin1String("shaw")))
        return 10;
    if (name.startsWith(QLatin1String("sha")))
        return 8;
    if (name.startsWith(QLatin1String("ram")))
        return 9;
    // The last two months share their first word, so a q or k decides: "dhualqadah" gives 11,
    // "dhualhijjah" gives 12.
    if (name.startsWith(QLatin1String("dhu")) || name.startsWith(QLatin1String("zul")) ||
        name.startsWith(QLatin1String("zil")))
        return name.contains(QLatin1Char('q')) || name.contains(QLatin1Char('k')) ? 11 : 12;
    return 0;
}

QString HijriCacheService::sriLankaMonthName(int month, const QString& fallback)
{
    static const QStringList names = {
        QStringLiteral("Muharram"),        QStringLiteral("Safar"),           QStringLiteral("Rabi al-Awwal"),
        QStringLiteral("Rabi al-Thani"),   QStringLiteral("Jumada al-Awwal"), QStringLiteral("Jumada al-Thani"),
        QStringLiteral("Rajab"),           QStringLiteral("Sha'ban"),         QStringLiteral("Ramadan"),
        QStringLiteral("Shawwal"),         QStringLiteral("Dhu al-Qa'dah"),   QStringLiteral("Dhu al-Hijjah"),
    };
    // Month 0, an unrecognised name, falls outside the range and keeps the fallback instead of
    // indexing at -1.
    return month >= 1 && month <= 12 ? names[month - 1] : fallback;
}

// The table has a limited range and a day outside it throws, so callers that walk a whole month
// either test the range first or catch HijriError.
HijriDateInfo HijriCacheService::libraryInfo(QDate date, bool sriLanka)
{
    const std::optional<HijriYmd> ymd = UmmAlQura::fromGregorian(date);
    if (!ymd)
        throw HijriError("no Umm al-Qura date for " + dayKey(date).toStdString());
    const QString name = HijriDateRecord::ummAlQuraMonthName(ymd->month);
    return {ymd->day, ymd->month, ymd->year, sriLanka ? sriLankaMonthName(ymd->month, name) : name};
}

void HijriCacheService::setSriLankaSource(std::shared_ptr<SriLankaHijriSource> source)
{
    sriLankaSourceSlot() = std::move(source);
}

void HijriCacheService::resetForTesting()
{
    // Only the run's memory is dropped. The preferences and the installed source stay, so a test
    // that needs those fresh has to reset them itself.
    memoryCache().clear();
    refreshedThisSession().clear();
}

QMap<int, HijriDateInfo> HijriCacheService::sriLankaMonthFromRows(int year, int month, const nlohmann::json& rows)
{
    return SriLankaHijriMonths::monthFromRows(year, month, rows);
}

// A missing entry returns quietly, a damaged one returns the same nullopt with a warning. Memory
// is not touched here; the callers insert what they get.
std::optional<HijriDateInfo> HijriCacheService::_readFromDisk(const QString& dayKey)
{
    std::optional<QString> text;
    try {
        text = Preferences::instance().getString(kCachePrefix + dayKey);
    } catch (const PreferenceTypeError&) {
        // Stored with another type: as unusable as malformed text, handled below.
        text = QString();
    }
    if (!text)
        return std::nullopt;

    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object and so falls through to the warning below.
    const nlohmann::json object = nlohmann::json::parse(text->toStdString(), nullptr, false);
    std::optional<HijriDateInfo> info;
    if (object.is_object()) {
        const std::optional<int> day = jsonInt(object, "day");
        const std::optional<int> month = jsonInt(object, "month");
        const std::optional<int> year = jsonInt(object, "year");
        const std::optional<QString> name = jsonString(object, "monthName");
        if (day && month && year && name)
            info = HijriDateInfo{*day, *month, *year, *name};
    }
    if (!info) {
        // A broken entry counts as missing, so the caller works the day out again and rewrites it.
        qWarning().noquote() << "HijriCacheService: ignoring malformed" << kCachePrefix + dayKey;
        return std::nullopt;
    }
    // Backend days always carry the Sri Lanka names, whatever was stored.
    if (jsonString(object, "source") == kSourceBackend)
        info->monthName = sriLankaMonthName(info->month, info->monthName);
    return info;
}

// A store error leaves this method as an exception. Callers that can live without the write go
// through _saveToDiskDetached, which turns it into a warning.
void HijriCacheService::_saveToDisk(const QString& dayKey, const HijriDateInfo& info, const QString& source)
{
    nlohmann::ordered_json object;
    object["day"] = info.day;
    object["month"] = info.month;
    object["year"] = info.year;
    object["monthName"] = info.monthName.toStdString();
    object["source"] = source.toStdString();
    Preferences::instance().setString(kCachePrefix + dayKey, QString::fromStdString(object.dump()));
}

void HijriCacheService::_saveToDiskDetached(const QString& dayKey, const HijriDateInfo& info, const QString& source)
{
    // Nobody waits for this write; the memory answer stands for the run if it fails.
    try {
        _saveToDisk(dayKey, info, source);
    } catch (const std::exception& error) {
        qWarning().noquote() << "HijriCacheService: could not store" << dayKey << ":" << error.what();
    }
}

// A status of another type reads as no status, so the month does not count as complete and is
// queried again.
std::optional<QString> HijriCacheService::_readMeta(const QString& monthKey)
{
    try {
        return Preferences::instance().getString(kMetaPrefix + monthKey);
    } catch (const PreferenceTypeError&) {
        return std::nullopt;
    }
}

void HijriCacheService::_saveMeta(const QString& monthKey, const QString& value)
{
    Preferences::instance().setString(kMetaPrefix + monthKey, value);
}

// libraryInfo runs first, so a day outside the table throws before anything reaches memory or the
// store.
HijriDateInfo HijriCacheService::_computeAndCache(QDate date, bool sriLanka)
{
    const HijriDateInfo info = libraryInfo(date, sriLanka);
    const QString key = dayKey(date);
    memoryCache().insert(key, info);
    _saveToDiskDetached(key, info, kSourceLibrary);
    return info;
}

void HijriCacheService::_computeAndCacheMonth(QDate date)
{
    const QDate first = firstOfMonth(date);
    for (int d = 0; d < first.daysInMonth(); ++d) {
        const QDate day = first.addDays(d);
        const QString key = dayKey(day);
        // Days already known are kept. The range test matters because libraryInfo would throw on
        // the first uncovered day and end the loop, losing the days after it; such days are simply
        // left out.
        if (memoryCache().contains(key) || !UmmAlQura::inRange(day))
            continue;
        const HijriDateInfo info = libraryInfo(day, false);
        memoryCache().insert(key, info);
        _saveToDiskDetached(key, info, kSourceLibrary);
    }
}

QCoro::Task<HijriDateInfo> HijriCacheService::getHijriForDate(QDate date, QString country)
{
    const QString key = dayKey(date);
    const bool sriLanka = isSriLanka(country);
    if (const auto it = memoryCache().constFind(key); it != memoryCache().cend()) {
        // Copied before the refresh starts. That task runs at once up to its first suspension and
        // may insert stored days into the same hash, which can invalidate the iterator.
        const HijriDateInfo cached = *it;
        if (sriLanka)
            _maybeRefreshMonth(date);
        co_return cached;
    }
    if (const std::optional<HijriDateInfo> stored = _readFromDisk(key)) {
        memoryCache().insert(key, *stored);
        if (sriLanka)
            _maybeRefreshMonth(date);
        co_return *stored;
    }
    // Reached only when neither memory nor the store has the day. The Sri Lanka path awaits the
    // source, while the table answers directly and throws HijriError to the awaiting caller for a
    // day out of range.
    if (sriLanka)
        co_return co_await _fetchAndCacheSriLankaDate(date);
    co_return _computeAndCache(date);
}

QCoro::Task<QMap<int, HijriDateInfo>> HijriCacheService::getHijriForMonth(QDate date, QString country)
{
    const QDate first = firstOfMonth(date);
    const int length = first.daysInMonth();
    const bool sriLanka = isSriLanka(country);
    for (int d = 0; d < length; ++d) {
        if (memoryCache().contains(dayKey(first.addDays(d))))
            continue;
        // One fill covers the whole month, so the walk stops at the first gap.
        if (sriLanka)
            co_await _fetchAndCacheSriLankaMonth(first);
        else
            _computeAndCacheMonth(first);
        break;
    }
    // Matters when the walk found no gap: the days may then come from the table or an old run, and
    // are shown now while newer rows load behind them. A month just filled by a fetch is already
    // marked, so nothing starts twice.
    if (sriLanka)
        _maybeRefreshMonth(first);

    // Read back from memory, so a day that no step could fill has no key. Keys start at 1: offset
    // 0 is day 1 of the Gregorian month.
    QMap<int, HijriDateInfo> days;
    for (int d = 0; d < length; ++d) {
        if (const auto it = memoryCache().constFind(dayKey(first.addDays(d))); it != memoryCache().cend())
            days.insert(d + 1, *it);
    }
    co_return days;
}

QCoro::Task<HijriDateRecord> HijriCacheService::getHijriOverrideMap(QDate date, QString country)
{
    const HijriDateInfo info = co_await getHijriForDate(date, country);
    HijriDateRecord record;
    // Unpadded and in day-month-year order: day 5 of month 9 in 1446 gives "5-9-1446". The weekday
    // below comes from the Gregorian date, not from the Hijri one.
    record.date = QStringLiteral("%1-%2-%3").arg(info.day).arg(info.month).arg(info.year);
    record.day = QString::number(info.day);
    record.weekdayEn = HijriDateRecord::weekdayName(date.dayOfWeek());
    record.monthNumber = info.month;
    record.monthEn = info.monthName;
    record.year = QString::number(info.year);
    co_return record;
}

void HijriCacheService::_maybeRefreshMonth(QDate date)
{
    const QString key = monthKey(date);
    if (refreshedThisSession().contains(key))
        return;
    // Marked before the task starts, so further day requests for the same month during the query
    // do not each launch another one. A refresh that fails is not retried from here during the
    // run.
    refreshedThisSession().insert(key);
    detached(_fetchAndCacheSriLankaMonth(date), QStringLiteral("Hijri month refresh"));
}

// Asks for the single day first, which is enough when that day has its own row. Failures do not
// reach the caller unless the table cannot answer either.
QCoro::Task<HijriDateInfo> HijriCacheService::_fetchAndCacheSriLankaDate(QDate date)
{
    const QString key = dayKey(date);
    bool failed = false;
    try {
        const std::shared_ptr<SriLankaHijriSource> source = sriLankaSource();
        const nlohmann::json rows = co_await source->rowsOn(date);
        if (!rows.is_array())
            throw HijriError("sri_lanka_hijri rows are not a list");
        if (!rows.empty()) {
            const HijriDateInfo info = SriLankaHijriMonths::rowToInfo(rows.front());
            // The store write precedes the memory insert, so a write that throws drops this row
            // and takes the failure path below.
            _saveToDisk(key, info, kSourceBackend);
            memoryCache().insert(key, info);
            co_return info;
        }
        // No row for this exact day: the month fetch can still derive it from neighbouring rows.
        // It handles its own failures and leaves the result in memory, where the next lines look.
        co_await _fetchAndCacheSriLankaMonth(date);
        if (const auto it = memoryCache().constFind(key); it != memoryCache().cend())
            co_return *it;
    } catch (const std::exception& error) {
        qDebug().noquote() << "HijriCacheService: day fetch failed:" << error.what();
        failed = true;
    }
    // Looked up a second time because another task may have stored the day while this one was
    // suspended.
    if (failed) {
        if (const std::optional<HijriDateInfo> stored = _readFromDisk(key)) {
            memoryCache().insert(key, *stored);
            co_return *stored;
        }
    }
    co_return _computeAndCache(date, true);
}

QCoro::Task<> HijriCacheService::_fetchAndCacheSriLankaMonth(QDate date)
{
    const QDate first = firstOfMonth(date);
    bool incomplete = false;
    // Walks on past gaps on purpose: the stored days loaded here are what _fillMonthFromMemory
    // derives from if the query fails.
    for (int d = 0; d < first.daysInMonth(); ++d) {
        const QString key = dayKey(first.addDays(d));
        if (memoryCache().contains(key))
            continue;
        if (const std::optional<HijriDateInfo> stored = _readFromDisk(key))
            memoryCache().insert(key, *stored);
        else
            incomplete = true;
    }
    // Both conditions are needed. A 30-day month with 30 known days and a complete status costs no
    // query, while one absent day or a "mixed" status asks the source again, since announcements
    // may have been added.
    if (!incomplete && _readMeta(monthKey(first)) == kMetaComplete)
        co_return;

    bool failed = false;
    try {
        co_await _fetchMonthFromSource(first);
    } catch (const std::exception& error) {
        qDebug().noquote() << "HijriCacheService: month fetch failed:" << error.what();
        failed = true;
    }
    if (failed)
        _fillMonthFromMemory(first);
}

QCoro::Task<> HijriCacheService::_fetchMonthFromSource(QDate first)
{
    const std::shared_ptr<SriLankaHijriSource> source = sriLankaSource();
    const int length = first.daysInMonth();
    const QDate last = first.addDays(length - 1);

    // The three queries run at once; all are awaited before any failure counts.
    std::exception_ptr error;
    // Each task starts when it is created, so all three are under way before the first await.
    // Awaiting one directly inside settle's argument list would make them run one after another.
    QCoro::Task<nlohmann::json> monthQuery = settle(source->rowsBetween(first, last), error);
    QCoro::Task<nlohmann::json> beforeQuery = settle(source->lastRowBefore(first), error);
    QCoro::Task<nlohmann::json> afterQuery = settle(source->firstRowAfter(last), error);
    const nlohmann::json monthRows = co_await monthQuery;
    const nlohmann::json beforeRows = co_await beforeQuery;
    const nlohmann::json afterRows = co_await afterQuery;
    if (error)
        std::rethrow_exception(error);

    // The month is framed by the nearest row on either side, so days at its edges can be derived
    // even when their own rows are absent.
    nlohmann::json rows = beforeRows;
    rows.insert(rows.end(), monthRows.begin(), monthRows.end());
    rows.insert(rows.end(), afterRows.begin(), afterRows.end());
    const QMap<int, HijriDateInfo> derived = sriLankaMonthFromRows(first.year(), first.month(), rows);

    // Counts distinct days that have a row of their own, not derived ones. Repeated rows count
    // once and rows of other months are ignored, so 29 distinct days in a 30-day month leave it
    // "mixed".
    QSet<int> coveredDays;
    for (const nlohmann::json& row : monthRows) {
        const QDate day = SriLankaHijriMonths::rowDate(row);
        if (day.year() == first.year() && day.month() == first.month())
            coveredDays.insert(day.day());
    }

    for (int d = 1; d <= length; ++d) {
        const QDate day = first.addDays(d - 1);
        const QString key = dayKey(day);
        // Fetched values replace what memory held, so a table date from an earlier fallback gives
        // way to the announced one. A failed store write here ends the loop and hands the month to
        // the caller's fallback.
        if (const auto it = derived.constFind(d); it != derived.cend()) {
            memoryCache().insert(key, *it);
            _saveToDisk(key, *it, kSourceBackend);
        } else {
            const HijriDateInfo info = libraryInfo(day, true);
            memoryCache().insert(key, info);
            _saveToDiskDetached(key, info, kSourceLibrary);
        }
    }
    _saveMeta(monthKey(first), coveredDays.size() == length ? kMetaComplete : kMetaMixed);
    // Must come before the refresh signal: a listener that asks for a day of this month again
    // would otherwise start another fetch, which would signal again.
    refreshedThisSession().insert(monthKey(first));
    RefreshService::instance().triggerRefresh(QString::fromLatin1(RefreshTopics::hijriCalendar));
}

void HijriCacheService::_fillMonthFromMemory(QDate first)
{
    // Collected in full before any gap is filled and not extended afterwards, so a derived day is
    // never used as the basis for the next one.
    HijriAnchorMap anchors;
    const int length = first.daysInMonth();
    for (int d = 0; d < length; ++d) {
        const QDate day = first.addDays(d);
        if (const auto it = memoryCache().constFind(dayKey(day)); it != memoryCache().cend())
            anchors.emplace(day, *it);
    }
    for (int d = 0; d < length; ++d) {
        const QDate day = first.addDays(d);
        const QString key = dayKey(day);
        if (memoryCache().contains(key))
            continue;
        // Caught per day, so a day that can neither be derived nor found in the table stays absent
        // while the rest of the month is still filled.
        try {
            if (const std::optional<HijriDateInfo> derived = SriLankaHijriMonths::deriveFromAnchors(day, anchors)) {
                // Derived from this run's days only: kept in memory, never stored.
                memoryCache().insert(key, *derived);
            } else {
                _computeAndCache(day, true);
            }
        } catch (const HijriError& error) {
            qWarning().noquote() << "HijriCacheService:" << error.what();
        }
    }
    refreshedThisSession().insert(monthKey(first));
}
