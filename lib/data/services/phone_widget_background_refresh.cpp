/*
 * One background run settles today's prayer day and the next prayer, writes them to the
 * preferences, and pushes them with daily texts and streak figures to the home-screen widgets. The
 * day comes from the preferences cache or, on a miss, from the backend or the offline engine, and
 * is then cached under the same key. Times and texts are pushed before the streak is read, so a
 * streak failure leaves them in place; the redraws come last, once the values are stored. An
 * exception that reaches the callback ends the run and is only printed. Each run works on its own
 * copy of the replaceable sources.
 */
#include "data/services/phone_widget_background_refresh.h"

#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/sri_lanka_timetable.h"
#include "data/repositories/streak_repository.h"
#include "data/services/app_log.h"
#include "data/services/crash_reporter.h"
#include "data/services/daily_content_service.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/supabase_daily_content_service.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"
#include "utils/app_formatters.h"
#include "utils/day_key.h"
#include "utils/prayer_utils.h"
#include "utils/sri_lanka_districts.h"

#include <algorithm>
#include <stdexcept>

namespace {

using WidgetPrayer = WidgetSchedulerService::Prayer;

// Returned by reference so that setSourcesForTesting can overwrite the one shared instance in
// place.
PhoneWidgetBackgroundRefresh::Sources& widgetRefreshSources()
{
    static PhoneWidgetBackgroundRefresh::Sources sources;
    return sources;
}

// A streak engine of its own for this run; it shares the store and the lock.
QCoro::Task<PrayerStreak> streakForThisRun()
{
    // The repository lives in the coroutine frame, so it outlasts the await. Returning the inner
    // task directly would destroy it while that task may still be running.
    StreakRepository streaks;
    PrayerStreak streak = co_await streaks.getPrayerStreak();
    co_return streak;
}

PhoneWidgetBackgroundRefresh::Sources filledWidgetRefreshSources()
{
    // A copy, so the defaults filled in below never end up in the shared instance.
    PhoneWidgetBackgroundRefresh::Sources sources = widgetRefreshSources();
    if (!sources.getPrayerStreak)
        sources.getPrayerStreak = &streakForThisRun;
    if (!sources.getDailyText)
        sources.getDailyText = &DailyContentService::getDailyContent;
    if (!sources.getDailyContent)
        sources.getDailyContent = &SupabaseDailyContentService::getDailyContent;
    return sources;
}

QString widgetRefreshError(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString shortTime(const QDateTime& time) { return AppFormatters::pattern(time, QStringLiteral("h:mm a")); }

// The seconds are a literal ":00", so 15:05:42 is written as 15:05:00.
QString minuteForm(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")) + QStringLiteral(":00"); }

QString secondsForm(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")); }

int marksOnDay(const QMap<QString, bool>& day)
{
    int marks = 0;
    // Each key whose value is true counts, whatever its name; a key stored as false adds nothing,
    // and an empty day gives 0.
    for (const bool done : day)
        marks += done ? 1 : 0;
    return marks;
}

// Noon stays on its calendar day whatever the clock does that night.
QDateTime noonOf(QDate day) { return QDateTime(day, QTime(12, 0), AppClock::zone()); }

// Tomorrow's Fajr at its own hour and minute when tomorrow is cached, else at today's.
QDateTime tomorrowsFajr(const QString& city, const QDate& today, const QDateTime& todaysFajr)
{
    const QDate tomorrow = today.addDays(1);
    QTime clock(todaysFajr.time().hour(), todaysFajr.time().minute());
    try {
        // Only the cache is asked, nothing is fetched: without an entry for tomorrow, or without a
        // Fajr time in it, today's clock time stands.
        if (const auto cached = Preferences::instance().getString(PrayerTimesRepository::dayCacheKey(city, tomorrow))) {
            const std::optional<QDateTime> fajr = PrayerDayRecord::fromJsonText(*cached).localTime("fajr");
            if (fajr)
                clock = QTime(fajr->time().hour(), fajr->time().minute());
        }
    } catch (const std::exception&) {
        // An unreadable tomorrow falls back to today's Fajr clock time.
    }
    // Built from date and clock time instead of adding 24 hours, so a Fajr of 05:10 stays 05:10
    // across a clock change.
    return QDateTime(tomorrow, clock, AppClock::zone());
}

// One value after another, in order; the first failure ends the run.
QCoro::Task<> pushWidgetValues(HomeWidgetBridge& bridge, QList<QPair<QString, QVariant>> values)
{
    // The list is a by-value parameter, so the coroutine frame keeps it alive across each await.
    // The bridge is only referenced and must outlive the run.
    for (const auto& [key, value] : values) {
        QCoro::Task<> saving = bridge.saveWidgetData(key, value);
        co_await saving;
    }
}

} // namespace

// A run copies the sources when it starts, so a replacement affects later runs and not one already
// past that point.
void PhoneWidgetBackgroundRefresh::setSourcesForTesting(Sources sources) { widgetRefreshSources() = std::move(sources); }

QString PhoneWidgetBackgroundRefresh::countdownText(qint64 remainingSeconds)
{
    // Integer division drops the rest: 3660 s gives 1 h 1 m, and 3599 s gives 0 h 59 m.
    const qint64 hours = remainingSeconds / 3600;
    const qint64 minutes = (remainingSeconds / 60) % 60;
    // Under an hour the hours are left out. 59 s gives "now", and so does a negative value, since
    // both parts are then zero or less.
    if (hours < 1)
        return minutes < 1 ? QStringLiteral("now") : QStringLiteral("in %1m").arg(minutes);
    return QStringLiteral("in %1h %2m").arg(hours).arg(minutes);
}

QString PhoneWidgetBackgroundRefresh::decimalText(double value) { return AppFormatters::shortestDecimal(value); }

QCoro::Task<PhoneWidgetBackgroundRefresh::Analytics> PhoneWidgetBackgroundRefresh::_calculateAnalytics(PrayerStreak streak)
{
    try {
        // Days advance by calendar date: whole 24-hour steps would land on the
        // wrong date in the week of a clock change. Each day is read once.
        const QDate today = AppClock::today();
        // dayOfWeek() is 1 on Monday, so a Wednesday (3) goes back 2 days and a Monday stays where
        // it is.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        const QDate firstOfMonth(today.year(), today.month(), 1);
        // 29 days back plus today makes the 30 days of the average.
        const QDate thirtyDaysBack = today.addDays(-29);
        Analytics analytics;
        int lastThirty = 0;
        // Starts at the earlier of the two dates. On the 31st the month began 30 days ago, before
        // the window; on the 10th the window reaches further back. Monday is at most 6 days back,
        // so it is covered either way.
        for (QDate day = std::min(firstOfMonth, thirtyDaysBack); day <= today; day = day.addDays(1)) {
            const QMap<QString, bool> marks = co_await WidgetUpdateService::getPrayerCompletionForDate(noonOf(day));
            const int count = marksOnDay(marks);
            // One day can count towards all three totals. The loop ends today, so later days of
            // this week add nothing.
            analytics.week += day >= monday ? count : 0;
            analytics.month += day >= firstOfMonth ? count : 0;
            lastThirty += day >= thirtyDaysBack ? count : 0;
        }
        // The divisor stays 30 even when days have no marks: 75 marks give 2.5.
        analytics.dailyAverage = lastThirty / 30.0;
        // Integer percent of the five daily prayers: 3 done gives 60.
        analytics.completionPercentage = streak.completedToday() * 100 / 5;
        co_return analytics;
    } catch (const std::exception& error) {
        // Totals summed before the failure are dropped, so the caller sees either complete figures
        // or zeros.
        consolePrint(QStringLiteral("Error calculating analytics: ") + widgetRefreshError(error));
        co_return Analytics();
    }
}

QCoro::Task<PrayerDayRecord> PhoneWidgetBackgroundRefresh::_fetchFromSupabase(QString city, QDate date)
{
    BackendQuery query = BackendClient::instance().from(QStringLiteral("prayer_times")).select();
    query.eq(QStringLiteral("city"), city);
    query.eq(QStringLiteral("date"), dayKey(date)).limit(1).single();
    const nlohmann::json row = co_await query.execute();
    // The query yields plain json while the record is read from ordered_json, hence the trip
    // through text.
    PrayerDayRecord record = PrayerDayRecord::fromJson(nlohmann::ordered_json::parse(row.dump()));
    // Throws for a date outside the Umm al-Qura table, in which case the fetched row is not
    // returned either.
    record.setHijri(PrayerTimeCalculator::getHijriDate(date));
    co_return record;
}

QCoro::Task<PrayerDayRecord> PhoneWidgetBackgroundRefresh::_fetchFromOfflineEngine(QString city, QString country, QDate date)
{
    // Coordinates, method and the Hanafi choice come from the stored place; only the city and date
    // are passed on from the caller.
    const WidgetSchedulerService::StoredPlace place =
        WidgetSchedulerService::_storedPlaceOrThrow(city, country, QStringLiteral("(Widget) "));
    CrashReporter::log(QStringLiteral("🧮 (Widget) Calculating offline prayers for ") + city);
    co_return PrayerTimeCalculator::calculatePrayerTimes(city, date, place.latitude, place.longitude, place.method, place.hanafi);
}

// The URL is not read, so each call does the same full refresh. Failures are caught here and do
// not reach whoever awaits the task.
QCoro::Task<> backgroundCallback(QUrl)
{
    try {
        Preferences& preferences = Preferences::instance();
        const QString city = preferences.getString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
        const QString country = preferences.getString(QStringLiteral("user_country"), kSriLankaCountry);
        const PhoneWidgetBackgroundRefresh::Sources sources = filledWidgetRefreshSources();
        // Read once, so the date, the search for the next prayer and the countdown agree even if
        // an await runs past midnight. The analytics read the clock again for themselves.
        const QDateTime now = AppClock::now();
        const QDate today = now.date();
        const QString cacheKey = PrayerTimesRepository::dayCacheKey(city, today);
        PrayerDayRecord record;
        // A cached day is used without an age check, as its key already names the city and date.
        // If parsing it throws, the run ends without trying a fetch.
        if (const auto cached = preferences.getString(cacheKey)) {
            record = PrayerDayRecord::fromJsonText(*cached);
            consolePrint(QStringLiteral("📱 Using cached prayer data for widgets"));
        } else {
            // The backend is used only when both conditions hold; all other cases are calculated
            // on the device.
            if (country == kSriLankaCountry && sriLankaTimetableSetUp())
                record = co_await PhoneWidgetBackgroundRefresh::_fetchFromSupabase(city, today);
            else
                record = co_await PhoneWidgetBackgroundRefresh::_fetchFromOfflineEngine(city, country, today);
            // Reached only when the fetch succeeded, so a failed day is not cached and the next
            // run tries again.
            preferences.setString(cacheKey, record.toJsonText());
            consolePrint(QStringLiteral("📱 Fetched fresh prayer data for widgets"));
        }

        const QList<WidgetPrayer> prayers = WidgetSchedulerService::_parsePrayerData(record, today);
        // A prayer counts as begun in its own minute: at 12:10:30 this is 12:10:00, and a 12:10:00
        // prayer is not later than that.
        const QDateTime currentMinute(today, QTime(now.time().hour(), now.time().minute()), AppClock::zone());
        // The name Fajr stands when no prayer is left today; its time is then filled in below.
        WidgetPrayer next{QStringLiteral("Fajr"), QDateTime()};
        bool found = false;
        // The first later entry wins, so the list has to be in time order.
        for (const WidgetPrayer& prayer : prayers) {
            if (prayer.time > currentMinute) {
                next = prayer;
                found = true;
                break;
            }
        }
        // The first entry serves as today's Fajr, so the list must not be empty and must start
        // with Fajr.
        if (!found)
            next.time = tomorrowsFajr(city, today, prayers.front().time);

        preferences.setString(QStringLiteral("next_prayer_name"), next.name);
        preferences.setString(QStringLiteral("next_prayer_time"), shortTime(next.time));
        preferences.setString(QStringLiteral("next_prayer_time_raw"), minuteForm(next.time));
        // Counts from the exact second, not from the cut minute: 12:00:30 to 12:10:00 is 570 s,
        // shown as "in 9m".
        const QString countdown = PhoneWidgetBackgroundRefresh::countdownText(now.secsTo(next.time));
        preferences.setString(QStringLiteral("countdown_text"), countdown);
        // Stored as milliseconds since the epoch, which do not depend on the time zone, under keys
        // such as prayer_time_fajr.
        for (const WidgetPrayer& prayer : prayers)
            preferences.setInt(QStringLiteral("prayer_time_") + prayer.name.toLower(), prayer.time.toMSecsSinceEpoch());

        const std::optional<HijriDateRecord> hijri = record.hijri();
        // Thrown before the first push: the preferences already hold the new next prayer, while
        // the widget store is still unchanged.
        if (!hijri)
            throw std::runtime_error("the day has no Hijri date");
        const QString hijriText = hijri->day + QLatin1Char(' ') + hijri->monthEn + QLatin1Char(' ') + hijri->year;

        // Both texts are awaited before anything is pushed, so a failure here also leaves the
        // widget store as it was.
        const QString dailyText = co_await sources.getDailyText();
        const QMap<QString, QString> dailyContent = co_await sources.getDailyContent();

        consolePrint(QStringLiteral("📱 BackgroundCallback: %1 at %2 (raw: %3)")
                         .arg(next.name, shortTime(next.time), secondsForm(next.time)));

        HomeWidgetBridge& bridge = HomeWidgetBridge::instance();
        QList<QPair<QString, QVariant>> values;
        // The widgets get the display form, worked out from name and time; the preferences above
        // keep the plain name under the same key.
        values.append({QStringLiteral("next_prayer_name"), PrayerUtils::getPrayerDisplayName(next.name, next.time)});
        values.append({QStringLiteral("next_prayer_time"), shortTime(next.time)});
        values.append({QStringLiteral("next_prayer_time_raw"), secondsForm(next.time)});
        values.append({QStringLiteral("hijri_date"), hijriText});
        values.append({QStringLiteral("hadith"), dailyText});
        // Only the category has a fallback text; the other fields are empty when their key is
        // missing.
        values.append({QStringLiteral("daily_category"), dailyContent.value(QStringLiteral("category"), QStringLiteral("Islamic Teaching"))});
        values.append({QStringLiteral("daily_arabic"), dailyContent.value(QStringLiteral("arabic"))});
        values.append({QStringLiteral("daily_english"), dailyContent.value(QStringLiteral("english"))});
        values.append({QStringLiteral("daily_source"), dailyContent.value(QStringLiteral("source"))});
        for (const WidgetPrayer& prayer : prayers)
            values.append({prayer.name.toLower() + QStringLiteral("_time"), shortTime(prayer.time)});
        // These two are constants, so each run writes the same tasbih values whatever the widget
        // store held.
        values.append({QStringLiteral("tasbih_count"), 0});
        values.append({QStringLiteral("current_dhikr"), QStringLiteral("SubhanAllah")});
        // The widget store may be written in part before a failure; what was
        // pushed keeps its new value.
        co_await pushWidgetValues(bridge, values);

        const PrayerStreak streak = co_await sources.getPrayerStreak();
        // Emptied so that the first batch is not pushed a second time.
        values.clear();
        values.append({QStringLiteral("prayer_streak"), streak.currentStreak});
        values.append({QStringLiteral("today_prayers"), streak.completedToday()});
        values.append({QStringLiteral("longest_streak"), streak.longestStreak});
        for (const char* name : PrayerNames::daily) {
            const QString prayer = QString::fromLatin1(name);
            values.append({QStringLiteral("prayer_") + prayer.toLower() + QStringLiteral("_completed"), streak.isDone(prayer)});
        }
        // The same streak and today figures again under a second pair of keys; both pairs have to
        // change together.
        values.append({QStringLiteral("streak_count"), streak.currentStreak});
        values.append({QStringLiteral("today_progress"), streak.completedToday()});
        values.append({QStringLiteral("max_progress"), 5});
        // A failure inside gives zeros instead of an exception, so the streak values are still
        // pushed.
        const PhoneWidgetBackgroundRefresh::Analytics analytics = co_await PhoneWidgetBackgroundRefresh::_calculateAnalytics(streak);
        values.append({QStringLiteral("prayers_this_week"), analytics.week});
        values.append({QStringLiteral("prayers_this_month"), analytics.month});
        values.append({QStringLiteral("total_prayers"), static_cast<int>(streak.streakHistory.size())});
        values.append({QStringLiteral("daily_average"), PhoneWidgetBackgroundRefresh::decimalText(analytics.dailyAverage)});
        values.append({QStringLiteral("completion_percentage"), analytics.completionPercentage});
        co_await pushWidgetValues(bridge, values);

        // Redrawn one at a time; a failure skips the providers that follow.
        for (const char* provider : {"PrayerTimeWidgetProvider", "PrayerTimeWidgetProviderLarge", "PrayerStreakWidgetProvider"}) {
            QCoro::Task<> redrawing = bridge.updateWidget(QString::fromLatin1(provider));
            co_await redrawing;
        }
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Error in backgroundCallback: ") + widgetRefreshError(error));
    } catch (...) {
        // Catches what does not derive from std::exception, which would otherwise leave through
        // the task.
        consolePrint(QStringLiteral("Error in backgroundCallback: unknown error"));
    }
}
