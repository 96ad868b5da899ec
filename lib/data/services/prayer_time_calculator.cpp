/*
 * Turns a date, a place and a method id into the day's record of prayer times and Hijri date. The
 * astronomy gives UTC instants, which are rounded to whole minutes and then written as wall-clock
 * text in the app's zone. A cache per thread keeps the last zone offset between calls. Failures
 * leave as exceptions, so a partly filled record is never returned.
 */
#include "data/services/prayer_time_calculator.h"

#include "engine/app_clock.h"
#include "utils/astronomy/prayer_instants.h"
#include "utils/iso_time.h"
#include "utils/umm_al_qura.h"

#include <QTimeZone>

#include <limits>

namespace {

// The zone offset of the last instant asked for and the span it holds, so a run
// of days in one zone asks the time-zone database only at transitions.
class ZoneOffsetCache {
public:
    int offsetAt(const QTimeZone& zone, std::int64_t utcSeconds)
    {
        // The span includes its start and excludes its end. Both are 0 at first, so the first
        // lookup always refreshes.
        if (utcSeconds < _validFrom || utcSeconds >= _validUntil || zone != _zone)
            _refresh(zone, utcSeconds);
        return _offset;
    }

private:
    void _refresh(const QTimeZone& zone, std::int64_t utcSeconds)
    {
        _zone = zone;
        const QDateTime at = QDateTime::fromSecsSinceEpoch(utcSeconds, QTimeZone::utc());
        _offset = zone.offsetFromUtc(at);
        // The span starts at the instant asked for, not at the transition before it, so an earlier
        // instant refreshes even if its offset is the same.
        _validFrom = utcSeconds;
        // Stands for a zone without transitions, or with none after this instant.
        _validUntil = std::numeric_limits<std::int64_t>::max();
        if (zone.hasTransitions()) {
            const QTimeZone::OffsetData next = zone.nextTransition(at);
            if (next.atUtc.isValid())
                _validUntil = next.atUtc.toSecsSinceEpoch();
        }
    }

    QTimeZone _zone;
    int _offset = 0;
    std::int64_t _validFrom = 0;
    std::int64_t _validUntil = 0;
};

QString localMinuteText(const QTimeZone& zone, std::int64_t utcSeconds)
{
    // One cache per thread, so no lock is needed.
    thread_local ZoneOffsetCache cache;
    // The offset is added to the UTC seconds: 01:30 UTC at +05:30 (19800 s) reads 07:00.
    return formatWallClockMinute(utcSeconds + cache.offsetAt(zone, utcSeconds));
}

QString failureMessage(PrayerCalculationFailure failure)
{
    switch (failure) {
    case PrayerCalculationFailure::NoSunriseOrSunset:
        return QStringLiteral("The sun does not rise or set at this place on this day");
    case PrayerCalculationFailure::NoSunriseNextDay:
        return QStringLiteral("The sun does not rise at this place on the next day");
    case PrayerCalculationFailure::SunTooLowForAsr:
        return QStringLiteral("The sun never stands high enough for the Asr shadow at this place on this day");
    }
    // Reached only by a value outside the cases above.
    return {};
}

}  // namespace

PrayerDayRecord PrayerTimeCalculator::calculatePrayerTimes(const std::optional<QString>& city, QDate date,
                                                           double latitude, double longitude, int methodId,
                                                           bool hanafiAsr)
{
    // A copy, so the Hanafi change below does not alter the method's own row.
    CalculationParameters parameters = _getMethodFromId(methodId);
    // Asr then begins when a shadow has grown by twice the object's height; otherwise the method's
    // own factor stays.
    if (hanafiAsr)
        parameters.shadowFactor = 2;

    const PrayerInstantsResult result =
        computePrayerInstants(date.year(), date.month(), date.day(), latitude, longitude, parameters);
    // Without instants, the failure value gives the reason, and the message adds coordinates and
    // date.
    if (!result.instants) {
        throw PrayerCalculationException(
            QStringLiteral("%1 (%2, %3 on %4)")
                .arg(failureMessage(result.failure))
                .arg(latitude)
                .arg(longitude)
                .arg(date.toString(Qt::ISODate))
                .toStdString());
    }
    const PrayerInstants t = roundedToMinutes(*result.instants);
    // Read once, so all six times use the same zone.
    const QTimeZone zone = AppClock::zone();

    PrayerDayRecord record;
    record.setText("date", date.toString(QStringLiteral("yyyy-MM-dd")));
    record.setText("city", city.value_or(QStringLiteral("Local")));
    record.setText("fajr", localMinuteText(zone, t.fajr));
    record.setText("sunrise", localMinuteText(zone, t.sunrise));
    record.setText("dhuhr", localMinuteText(zone, t.dhuhr));
    record.setText("asr", localMinuteText(zone, t.asr));
    record.setText("maghrib", localMinuteText(zone, t.maghrib));
    record.setText("isha", localMinuteText(zone, t.isha));
    // Can still throw after the times were calculated, when the date lies outside the Hijri table.
    record.setHijri(getHijriDate(date));
    return record;
}

PrayerDayRecord PrayerTimeCalculator::calculatePrayerTimes(const std::optional<QString>& city,
                                                           const QDateTime& date, double latitude,
                                                           double longitude, int methodId, bool hanafiAsr)
{
    // Only the date-time's own year, month and day count.
    return calculatePrayerTimes(city, date.date(), latitude, longitude, methodId, hanafiAsr);
}

HijriDateRecord PrayerTimeCalculator::getHijriDate(QDate date)
{
    const std::optional<HijriYmd> hijri = UmmAlQura::fromGregorian(date);
    if (!hijri) {
        throw HijriDateOutOfRangeException(
            QStringLiteral("%1 lies outside the Umm al-Qura table (%2 to %3 AH)")
                .arg(date.toString(Qt::ISODate))
                .arg(UmmAlQura::firstYear)
                .arg(UmmAlQura::lastYear)
                .toStdString());
    }
    // The weekday comes from the Gregorian date, 1 for Monday to 7 for Sunday.
    return HijriDateRecord::fromUmmAlQura(hijri->day, hijri->month, hijri->year, date.dayOfWeek());
}

QString PrayerTimeCalculator::methodDisplayName(int methodId)
{
    if (const CalculationMethod* method = findCalculationMethod(methodId))
        return QString::fromUtf8(method->displayName);
    return QStringLiteral("Unknown Method");
}

CalculationParameters PrayerTimeCalculator::_getMethodFromId(int id)
{
    if (const CalculationMethod* method = findCalculationMethod(id))
        return method->parameters;
    // The default id must keep its row in the method table, because the pointer is used here
    // without a check.
    return findCalculationMethod(kDefaultCalculationMethodId)->parameters;
}

CalculationParameters PrayerTimeCalculator::_angles(double fajrAngle, double ishaAngle)
{
    return customAngleParameters(fajrAngle, ishaAngle);
}
