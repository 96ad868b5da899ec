/*
 * Decides whether a prayer may be marked at a given moment, from today's stored times and the
 * saved strictness level. canMarkPrayer gathers the level, the late-Isha test, the Islamic
 * midnight and the times, then hands them to decideMarking, which awaits nothing. The times are
 * read afresh from the preferences when needed. One day is stored, so the nights on either side
 * are estimated by shifting today's times by 24 hours. Isha is the special case, as its window can
 * run past midnight and its end depends on the level.
 */
#include "data/repositories/prayer_window_repository.h"

#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "platform/preferences/preferences.h"
#include "utils/prayer_utils.h"
#include "utils/iso_time.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

const QString PrayerWindowRepository::strict = QStringLiteral("strict");
const QString PrayerWindowRepository::flexible = QStringLiteral("flexible");

namespace {

const QString kStrictnessKey = QStringLiteral("prayer_time_strictness");
const QString kTodayTimesKey = QStringLiteral("prayer_times_cache");
constexpr qint64 kDaySeconds = 24 * 60 * 60;
constexpr int kPastDaysLimit = 7;

// Today's six times in local time.
struct TodayTimes {
    QDateTime fajr;
    QDateTime sunrise;
    QDateTime dhuhr;
    QDateTime asr;
    QDateTime maghrib;
    QDateTime isha;
};

// All six times or none: a missing key, a value that is not a string and an unreadable time each
// throw inside and end as none, so callers need not check single times.
std::optional<TodayTimes> readTodayTimes()
{
    try {
        const std::optional<QString> text = Preferences::instance().getString(kTodayTimesKey);
        if (!text)
            return std::nullopt;
        const nlohmann::json json = nlohmann::json::parse(text->toStdString());
        const auto time = [&json](const char* key) -> QDateTime {
            const std::string value = json.at(key).get<std::string>();
            const auto parsed = parseIsoDateTime(QString::fromStdString(value));
            if (!parsed)
                throw std::invalid_argument("unreadable time");
            return parsed->time;
        };
        return TodayTimes{time("fajr"), time("sunrise"), time("dhuhr"), time("asr"), time("maghrib"), time("isha")};
    } catch (...) {
        // Any gap in what the home stored means the times are not loaded.
        return std::nullopt;
    }
}

// Drops the milliseconds, so 05:00:12.345 becomes 05:00:12.000. The helpers below apply it to the
// times they shift by a day.
QDateTime wholeSeconds(const QDateTime& time) { return time.addMSecs(-time.time().msec()); }

QDateTime islamicMidnightAround(const TodayTimes& times, const QDateTime& reference)
{
    // From Fajr on, the night meant is the coming one, from today's Maghrib to tomorrow's Fajr.
    // Before Fajr it is the night still running, so Maghrib is moved back a day instead.
    if (reference >= times.fajr)
        return islamicMidnightBetween(times.maghrib, wholeSeconds(times.fajr).addSecs(kDaySeconds));
    return islamicMidnightBetween(wholeSeconds(times.maghrib).addSecs(-kDaySeconds), times.fajr);
}

QDateTime nextFajrAfter(const TodayTimes& times, const QDateTime& time)
{
    // With Fajr at 05:00, a time of 02:00 gives 05:00 the same day, while 05:00 itself already
    // gives the next day's.
    return time < times.fajr ? times.fajr : wholeSeconds(times.fajr).addSecs(kDaySeconds);
}

QDateTime ishaEndFor(const TodayTimes& times, const QDateTime& reference, bool strictMode)
{
    // Any level other than strict gets the longer window, up to the next Fajr.
    return strictMode ? islamicMidnightAround(times, reference) : nextFajrAfter(times, reference);
}

std::optional<PrayerWindow> windowOf(const TodayTimes& times, const QString& prayer, const QDateTime& ishaEnd)
{
    // Names are matched exactly, capital letter included; any other spelling gives none. Fajr ends
    // at sunrise, so the time from sunrise to Dhuhr belongs to no window.
    if (prayer == QLatin1String("Fajr"))
        return PrayerWindow{times.fajr, times.sunrise};
    if (prayer == QLatin1String("Dhuhr"))
        return PrayerWindow{times.dhuhr, times.asr};
    if (prayer == QLatin1String("Asr"))
        return PrayerWindow{times.asr, times.maghrib};
    if (prayer == QLatin1String("Maghrib"))
        return PrayerWindow{times.maghrib, times.isha};
    if (prayer == QLatin1String("Isha")) {
        if (ishaEnd.isValid())
            return PrayerWindow{times.isha, ishaEnd};
        // Without a valid end, Isha closes with the last second of its own local day.
        const QDate ishaDay = times.isha.toTimeZone(AppClock::zone()).date();
        return PrayerWindow{times.isha, QDateTime(ishaDay, QTime(23, 59, 59), AppClock::zone())};
    }
    return std::nullopt;
}

PrayerWindowValidation answer(bool allowed, const char* message, std::optional<QDateTime> start,
                              std::optional<QDateTime> end, bool isStrict, bool outside)
{
    // The record takes the end before the start, while this helper takes the start first; both are
    // optional times, so a swap would compile unnoticed.
    return PrayerWindowValidation{allowed, QString::fromUtf8(message), std::move(end), std::move(start), isStrict,
                                  outside};
}

} // namespace

QCoro::Task<QString> PrayerWindowRepository::getStrictnessLevel()
{
    Preferences& preferences = Preferences::instance();
    std::optional<QString> level;
    try {
        level = preferences.getString(kStrictnessKey);
    } catch (const PreferenceTypeError&) {
        // A value of another type is no level at all.
    }
    if (!level || *level == QLatin1String("none")) {
        // Reading can also write: a missing level, "none" or a value of another type is replaced
        // by the default, so later reads find a proper text. Other texts are returned as they are.
        preferences.setString(kStrictnessKey, defaultLevel());
        co_return defaultLevel();
    }
    co_return *level;
}

QCoro::Task<> PrayerWindowRepository::setStrictnessLevel(QString level)
{
    Preferences::instance().setString(kStrictnessKey, level);
    co_return;
}

QCoro::Task<bool> PrayerWindowRepository::isStrictMode()
{
    const QString level = co_await getStrictnessLevel();
    co_return level == strict;
}

QCoro::Task<bool> PrayerWindowRepository::isFlexibleMode()
{
    const QString level = co_await getStrictnessLevel();
    co_return level == flexible;
}

QCoro::Task<std::optional<QDateTime>> PrayerWindowRepository::calculateIslamicMidnight(IslamicMidnightInput input)
{
    if (input.maghribTime) {
        if (!input.fajrTime)
            throw std::invalid_argument("Islamic midnight needs a Fajr time with the Maghrib time");
        QDateTime fajr = *input.fajrTime;
        // A Fajr earlier than the Maghrib is taken as the next morning's: 18:10 with 05:00 of the
        // same date becomes 05:00 a day later. A Fajr passed without a Maghrib is ignored.
        if (fajr < *input.maghribTime)
            fajr = fajr.addSecs(kDaySeconds);
        co_return islamicMidnightBetween(*input.maghribTime, fajr);
    }
    const std::optional<TodayTimes> times = readTodayTimes();
    if (!times)
        co_return std::nullopt;
    co_return islamicMidnightAround(*times, input.referenceTime.value_or(AppClock::now()));
}

QCoro::Task<PrayerWindows> PrayerWindowRepository::getAllPrayerWindows()
{
    const std::optional<TodayTimes> times = readTodayTimes();
    if (!times)
        co_return PrayerWindows{};
    const bool strictMode = co_await isStrictMode();
    const QDateTime ishaEnd = ishaEndFor(*times, AppClock::now(), strictMode);
    PrayerWindows windows;
    // Each window is dereferenced unchecked, so every name in the daily list must be one that
    // windowOf knows.
    for (const QString& name : PrayerNames::dailyList())
        windows.append(qMakePair(name, *windowOf(*times, name, ishaEnd)));
    co_return windows;
}

QCoro::Task<std::optional<QString>> PrayerWindowRepository::getCurrentPrayerName()
{
    const std::optional<TodayTimes> times = readTodayTimes();
    if (!times)
        co_return std::nullopt;
    const QDateTime now = AppClock::now();
    // Each prayer runs from its own time to the next prayer's; sunrise does not end Fajr here.
    if (now >= times->isha || now < times->fajr)
        co_return QStringLiteral("Isha");
    if (now >= times->maghrib)
        co_return QStringLiteral("Maghrib");
    if (now >= times->asr)
        co_return QStringLiteral("Asr");
    if (now >= times->dhuhr)
        co_return QStringLiteral("Dhuhr");
    co_return QStringLiteral("Fajr");
}

QCoro::Task<bool> PrayerWindowRepository::isIshaAfterMidnight(QDateTime time)
{
    const int hour = time.toTimeZone(AppClock::zone()).time().hour();
    // From 06:00 local time on it is not late Isha, whatever Fajr is. Earlier hours are measured
    // against today's Fajr, or against 05:00 when no times are stored: 05:10 counts as late with
    // Fajr at 05:20, but not without times.
    if (hour >= 6)
        co_return false;
    if (const std::optional<TodayTimes> times = readTodayTimes())
        co_return time < times->fajr;
    co_return hour < 5;
}

QCoro::Task<QDateTime> PrayerWindowRepository::getEffectivePrayerDate(QString prayer, QDateTime time)
{
    // Other prayers, and Isha marked before midnight, keep the time as passed. Isha at 00:30 on
    // the 10th gives the start of the 9th.
    if (prayer != QLatin1String("Isha"))
        co_return time;
    const bool afterMidnight = co_await isIshaAfterMidnight(time);
    if (!afterMidnight)
        co_return time;
    // The previous calendar day's start, not 24 hours back: after a clock
    // change those two fall on different dates.
    const QDate day = time.toTimeZone(AppClock::zone()).date();
    co_return day.addDays(-1).startOfDay(AppClock::zone());
}

namespace {

// The decision itself is plain code: GCC 12 miscompiles braced temporaries
// inside coroutine bodies, so the coroutine only gathers what it awaits.
PrayerWindowValidation decideMarking(const QString& prayer, const QDateTime& now, bool strictMode, bool lateIsha,
                                     const std::optional<QDateTime>& islamicMidnight,
                                     const std::optional<TodayTimes>& times)
{
    // Late Isha is settled before the windows are consulted. Today's Isha window starts in the
    // coming evening, so a mark at 00:30 would otherwise be judged as too early.
    if (lateIsha) {
        if (!strictMode)
            return answer(true, "Marking Isha for yesterday (after midnight)", {}, {}, false, true);
        // An unknown midnight does not pass this test, so strict mode then refuses the mark.
        if (islamicMidnight && now < *islamicMidnight)
            return answer(true, "Within Isha window (before Islamic midnight)", {}, islamicMidnight, true, false);
        return answer(false, "Isha time has passed (Islamic midnight)", {}, islamicMidnight, true, false);
    }
    if (!times)
        return answer(true, "Prayer times not loaded", {}, {}, false, false);

    // Other prayers get an invalid end, which windowOf does not look at for them.
    const QDateTime ishaEnd =
        prayer == QLatin1String("Isha") ? ishaEndFor(*times, now, strictMode) : QDateTime();
    const std::optional<PrayerWindow> window = windowOf(*times, prayer, ishaEnd);
    if (!window)
        return answer(true, "Invalid prayer name", {}, {}, false, false);

    // The start belongs to the window and the end does not: with Asr from 15:30 to 18:10, a mark
    // at 18:10 is past Asr and already within Maghrib.
    if (now >= window->start && now < window->end)
        return answer(true, "Within prayer window", window->start, window->end, strictMode, false);
    // Outside the window the level decides: strict refuses, any other level allows the mark and
    // flags it as outside.
    if (now < window->start)
        return answer(!strictMode, "Prayer time has not arrived yet", window->start, window->end, strictMode,
                      !strictMode);
    return answer(!strictMode, "Prayer window has passed", window->start, window->end, strictMode, !strictMode);
}

} // namespace

QCoro::Task<PrayerWindowValidation> PrayerWindowRepository::canMarkPrayer(QString prayer, QDateTime now)
{
    const bool strictMode = co_await isStrictMode();
    bool lateIsha = false;
    if (prayer == QLatin1String("Isha"))
        lateIsha = co_await isIshaAfterMidnight(now);
    std::optional<QDateTime> islamicMidnight;
    // The midnight is needed for a late Isha in strict mode alone; earlier in the evening
    // ishaEndFor sets the same limit inside decideMarking. It is reckoned from the now passed in,
    // not from the clock.
    if (lateIsha && strictMode) {
        IslamicMidnightInput input;
        input.referenceTime = now;
        islamicMidnight = co_await calculateIslamicMidnight(input);
    }
    const std::optional<TodayTimes> times = readTodayTimes();
    co_return decideMarking(prayer, now, strictMode, lateIsha, islamicMidnight, times);
}

QCoro::Task<PrayerWindowValidation> PrayerWindowRepository::canMarkPastPrayer(QDateTime day)
{
    // Calendar days, so a clock change in between does not shift the count.
    const qint64 daysBack = day.toTimeZone(AppClock::zone()).date().daysTo(AppClock::today());
    // Today counts as 0 and is refused, as are future days, which come out negative. On the 10th,
    // the 3rd to the 9th are accepted and the 2nd, 8 days back, is not.
    if (daysBack < 1 || daysBack > kPastDaysLimit)
        co_return answer(false, "Can only mark prayers from the last 7 days", {}, {}, true, false);
    const bool strictMode = co_await isStrictMode();
    if (strictMode)
        co_return answer(false, "Cannot mark prayers retroactively in strict mode", {}, {}, true, false);
    co_return answer(true, "Marking prayer retroactively", {}, {}, false, true);
}
