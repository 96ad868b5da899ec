#pragma once

#include "domain/models/prayer_day_record.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>

class SriLankaHijriSource;

// A Hijri date could not be worked out (outside the converter's table, a malformed row).
class HijriError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Hijri date of one Gregorian day.
struct HijriDateInfo {
    int day = 0;
    // 1 to 12; 0 when a published month name was not recognised.
    int month = 0;
    int year = 0;
    QString monthName;

    // Month number from published names; the Arabic name wins when it matches. 0 when unknown.
    static int parseMonthNumber(const QString& englishName, const std::optional<QString>& arabicName = std::nullopt);

    friend bool operator==(const HijriDateInfo&, const HijriDateInfo&) = default;
};

// The Hijri date of any day for the user's country: announced months for
// Sri Lanka, the Umm al-Qura table elsewhere. Answers are kept in memory for the
// run and in the preferences ("hijri_cache_<day>", "hijri_meta_<month>").
class HijriCacheService {
public:
    HijriCacheService() = delete;

    // Only the exact country "Sri Lanka" takes the announced months.
    static QCoro::Task<HijriDateInfo> getHijriForDate(QDate date, QString country);
    // Day of the Gregorian month -> Hijri date; days that could not be filled are absent.
    static QCoro::Task<QMap<int, HijriDateInfo>> getHijriForMonth(QDate date, QString country);
    // The "hijri" object of a prayer day record for `date`.
    static QCoro::Task<HijriDateRecord> getHijriOverrideMap(QDate date, QString country);

    // Days of a Gregorian month derived from rows of the announced-dates table.
    static QMap<int, HijriDateInfo> sriLankaMonthFromRows(int year, int month, const nlohmann::json& rows);

    // The converter's date of `date`, with the Sri Lanka month names when asked. Throws HijriError.
    static HijriDateInfo libraryInfo(QDate date, bool sriLanka);
    static QString sriLankaMonthName(int month, const QString& fallback);

    // Where announced rows come from; nullptr restores the app's backend client.
    static void setSriLankaSource(std::shared_ptr<SriLankaHijriSource> source);
    // Forgets the run's memory (tests start each case from a fresh app run).
    static void resetForTesting();

private:
    static std::optional<HijriDateInfo> _readFromDisk(const QString& dayKey);
    static void _saveToDisk(const QString& dayKey, const HijriDateInfo& info, const QString& source);
    static void _saveToDiskDetached(const QString& dayKey, const HijriDateInfo& info, const QString& source);
    static std::optional<QString> _readMeta(const QString& monthKey);
    static void _saveMeta(const QString& monthKey, const QString& value);
    static HijriDateInfo _computeAndCache(QDate date, bool sriLanka = false);
    static void _computeAndCacheMonth(QDate date);
    static void _maybeRefreshMonth(QDate date);
    static QCoro::Task<HijriDateInfo> _fetchAndCacheSriLankaDate(QDate date);
    static QCoro::Task<> _fetchAndCacheSriLankaMonth(QDate date);
    static QCoro::Task<> _fetchMonthFromSource(QDate date);
    static void _fillMonthFromMemory(QDate date);
};
