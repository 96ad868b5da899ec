#include "data/services/widget_update_service.h"

#include "data/repositories/prayer_times_repository.h"
#include "data/services/app_log.h"
#include "data/services/prayer_time_calculator.h"
#include "domain/models/prayer_day_record.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "utils/astronomy/calculation_method.h"
#include "utils/day_key.h"

#include <nlohmann/json.hpp>


namespace {

struct LookaheadPlace {
    QString city;
    std::optional<double> latitude;
    std::optional<double> longitude;
    int methodId;
};

// The cached record of the day, else one computed on the device when the
// coordinates are known; nullopt when neither gives one.
std::optional<PrayerDayRecord> lookaheadDayRecord(const Preferences& prefs, const LookaheadPlace& place, QDate day)
{
    // A cached value of another type is thrown to the caller, as every wrong-typed input is.
    const std::optional<QString> cached = prefs.getString(PrayerTimesRepository::dayCacheKey(place.city, day));
    if (cached) {
        try {
            return PrayerDayRecord::fromJsonText(*cached);
        } catch (const std::exception&) {
            // Unreadable: computed below when possible.
        }
    }
    if (!place.latitude || !place.longitude)
        return std::nullopt;
    try {
        return PrayerTimeCalculator::calculatePrayerTimes(place.city, day, *place.latitude, *place.longitude,
            place.methodId);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The five times re-anchored on `day` at their hour and minute, or nullopt when one is missing.
std::optional<nlohmann::ordered_json> lookaheadDayTimes(const PrayerDayRecord& record, QDate day)
{
    nlohmann::ordered_json times = nlohmann::ordered_json::object();
    for (const char* key : PrayerNames::dailyKeys) {
        const std::optional<QDateTime> local = record.localTime(key);
        if (!local)
            return std::nullopt;
        const QTime minute(local->time().hour(), local->time().minute());
        times[std::string(key)] = QDateTime(day, minute, AppClock::zone()).toMSecsSinceEpoch();
    }
    return times;
}

} // namespace

QCoro::Task<> WidgetUpdateService::writePrayerTimesLookahead(QDateTime now, Preferences& preferences)
{
    const LookaheadPlace place{
        preferences.getString(QStringLiteral("user_city"), QStringLiteral("Colombo")),
        preferences.getDouble(QStringLiteral("city_lat")),
        preferences.getDouble(QStringLiteral("city_lng")),
        static_cast<int>(preferences.getInt(QStringLiteral("prayer_calculation_method"), kDefaultCalculationMethodId)),
    };
    const QDate today = now.toTimeZone(AppClock::zone()).date();

    nlohmann::ordered_json days = nlohmann::ordered_json::array();
    // Days advance by calendar date: a fixed 24-hour step would land on the
    // same date twice, or skip one, when the clock changes in the week.
    for (int offset = 0; offset < 7; ++offset) {
        const QDate day = today.addDays(offset);
        const std::optional<PrayerDayRecord> record = lookaheadDayRecord(preferences, place, day);
        if (!record)
            continue;
        if (std::optional<nlohmann::ordered_json> times = lookaheadDayTimes(*record, day))
            days.push_back(std::move(*times));
    }
    if (days.empty())
        co_return;

    nlohmann::ordered_json lookahead = nlohmann::ordered_json::object();
    lookahead["base_date"] = dayKey(today).toStdString();
    lookahead["days"] = std::move(days);
    const QString text = QString::fromStdString(lookahead.dump());
    preferences.setString(QString::fromLatin1(lookaheadKey), text);

    std::exception_ptr mirrorFailure;
    try {
        QCoro::Task<> mirroring = HomeWidgetBridge::instance().saveWidgetData(QString::fromLatin1(lookaheadKey), text);
        co_await mirroring;
    } catch (...) {
        mirrorFailure = std::current_exception();
    }
    if (mirrorFailure)
        AppLog::d(QStringLiteral("Error mirroring lookahead to HomeWidget storage: ") + GuardedZone::describe(mirrorFailure));
}
