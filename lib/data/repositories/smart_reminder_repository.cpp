/*
 * Plans follow-up reminders from cached prayer times, calendar busy blocks and the user's
 * settings. planFollowUps builds the windows of today and the next day from the prayer-day cache
 * and hands them to planForWindows, which drops cycle days and switched-off prayers and lets
 * FollowUpPlanner set each alert. Settings are read from Preferences at each call, so a change
 * counts from the next plan on. The calendar is read once per plan, before the loop over the days,
 * and that one list serves them all.
 */
#include "data/repositories/smart_reminder_repository.h"

#include "data/services/app_log.h"
#include "data/services/desktop_reminder_plan.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "platform/preferences/preferences.h"
#include "utils/app_formatters.h"
#include "utils/iso_time.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {


QDateTime localMidnight(QDate day) { return QDateTime(day, QTime(0, 0), AppClock::zone()); }

// The six times of one cached day record, none when the record is missing or unreadable.
std::optional<QMap<QString, QDateTime>> cachedDayTimes(const QString& city, QDate day)
{
    // The key is the city, an underscore and the formatted date, so a change of city looks up
    // other records.
    const auto text = Preferences::instance().getString(city + QLatin1Char('_') + AppFormatters::date(day));
    if (!text)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    QMap<QString, QDateTime> times;
    // A missing or non-text entry is skipped, while a text that does not parse voids the whole
    // record. The map can therefore hold fewer than six times, and callers must check before they
    // use one.
    for (const char* key : {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"}) {
        const QJsonValue value = doc.object().value(QLatin1String(key));
        if (!value.isString())
            continue;
        QString raw = value.toString().trimmed();
        // Inner spaces go too, not just those at the ends: "05:00:00 +05:30" becomes
        // "05:00:00+05:30" before parsing.
        raw.remove(QLatin1Char(' '));
        const auto parsed = parseIsoDateTime(raw);
        if (!parsed)
            return std::nullopt;
        times.insert(QLatin1String(key), parsed->time);
    }
    return times;
}

} // namespace

// The source must not be null, as it is used without a check; the two callbacks may be empty.
SmartReminderRepository::SmartReminderRepository(std::shared_ptr<BusyTimeSource> source, CycleDayTest isCycleDay,
                                                 CompletionLookup completionFor)
    : _source(std::move(source)), _isCycleDay(std::move(isCycleDay)), _completionFor(std::move(completionFor))
{
}

bool SmartReminderRepository::isEnabled() const
{
    return Preferences::instance().getBool(QStringLiteral("smart_reminders_enabled"), false);
}

int SmartReminderRepository::getDelayMinutes() const
{
    const qint64 stored = Preferences::instance().getInt(QStringLiteral("smart_reminders_delay_minutes"), 15);
    // Only the four listed delays are accepted; a stored 25 gives 15. The test runs on the 64-bit
    // value, so narrowing cannot turn a huge number into a valid one.
    return (stored == 10 || stored == 15 || stored == 20 || stored == 30) ? static_cast<int>(stored) : 15;
}

bool SmartReminderRepository::isPrayerEnabled(const QString& prayer) const
{
    // The key uses the lower-case name, but the default compares the name as passed: without a
    // stored choice "Fajr" is off and any other spelling is on.
    return Preferences::instance().getBool(QStringLiteral("smart_reminder_prayer_") + prayer.toLower(),
                                           prayer != QLatin1String("Fajr"));
}

std::optional<QSet<QString>> SmartReminderRepository::getSelectedCalendarIds() const
{
    // No stored list gives none, which stays distinct from a stored empty list, which gives an
    // empty set.
    const auto ids = Preferences::instance().getStringList(QStringLiteral("smart_reminders_calendar_ids"));
    if (!ids)
        return std::nullopt;
    return QSet<QString>(ids->begin(), ids->end());
}

bool SmartReminderRepository::_travelMode() const
{
    return Preferences::instance().getString(QStringLiteral("app_mode"), QString()) == QLatin1String("travel");
}

QStringList SmartReminderRepository::prayersWithFollowUp()
{
    if (!isEnabled() || _source->access() != CalendarAccess::granted)
        return {};
    const bool travel = _travelMode();
    QStringList prayers;
    for (const QString& prayer : PrayerNames::dailyList()) {
        // Travel mode leaves Asr out whatever its own switch says. planForWindows has no such skip
        // and passes the travel flag to the planner instead.
        if (travel && prayer == QLatin1String("Asr"))
            continue;
        if (isPrayerEnabled(prayer))
            prayers.append(prayer);
    }
    return prayers;
}

// Both arguments are taken by value, so they stay alive while the coroutine is suspended.
QCoro::Task<QList<PlannedFollowUp>> SmartReminderRepository::planForWindows(PrayerWindowsByDay windowsByDay,
                                                                           QDateTime now)
{
    if (windowsByDay.isEmpty() || !isEnabled() || _source->access() != CalendarAccess::granted)
        co_return QList<PlannedFollowUp>();
    const bool travel = _travelMode();
    // The planner takes seconds: 15 minutes become 900.
    const FollowUpPlanner planner(getDelayMinutes() * 60);

    // The latest end over all days bounds the single calendar read. It stays unset when the days
    // hold no windows, and then there is nothing to plan.
    std::optional<QDateTime> latestEnd;
    for (const auto& windows : std::as_const(windowsByDay)) {
        for (const auto& window : windows) {
            if (!latestEnd || window.end > *latestEnd)
                latestEnd = window.end;
        }
    }
    if (!latestEnd)
        co_return QList<PlannedFollowUp>();

    // The date is taken in the app clock's zone, which can differ from the date in the zone `now`
    // carries.
    const QDate today = now.toTimeZone(AppClock::zone()).date();
    // Awaits stay plain statements over named tasks (GCC 12 miscompiles the other forms).
    const QDateTime busyFrom = localMidnight(today);
    const auto calendarIds = getSelectedCalendarIds();
    // The read starts at midnight rather than at `now`, so blocks from earlier today are in the
    // list as well.
    auto busyTask = _source->busyBlocks(busyFrom, *latestEnd, calendarIds);
    const QList<BusyBlock> busy = co_await busyTask;
    AppLog::d(QStringLiteral("📅 Smart reminders: %1 busy blocks read").arg(busy.size()));

    QList<PlannedFollowUp> planned;
    for (auto day = windowsByDay.constBegin(); day != windowsByDay.constEnd(); ++day) {
        if (_isCycleDay) {
            auto cycleTask = _isCycleDay(day.key());
            const bool cycleDay = co_await cycleTask;
            if (cycleDay)
                continue;
        }
        QMap<QString, bool> completion;
        // Only today's completion is looked up. For other days the map stays empty, and each
        // prayer counts as not done.
        if (day.key() == today && _completionFor) {
            auto completionTask = _completionFor(day.key());
            const QMap<QString, bool> done = co_await completionTask;
            completion = done;
        }
        for (const QString& prayer : PrayerNames::dailyList()) {
            const auto window = day->constFind(prayer);
            if (window == day->constEnd() || !isPrayerEnabled(prayer))
                continue;
            const auto alert = planner.plan(completion.value(prayer, false), busy, prayer, travel, *window);
            // An alert at or before `now` is dropped. The result runs by date, as the map is
            // sorted, then in the order of the daily list.
            if (alert && alert->time > now)
                planned.append(PlannedFollowUp{day.key(), *alert});
        }
    }
    co_return planned;
}

namespace {

// Today's and tomorrow's windows from the prayer-day cache.
PrayerWindowsByDay cachedWindows(QDate today)
{
    const QString city = Preferences::instance().getString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
    PrayerWindowsByDay windowsByDay;
    for (const QDate day : {today, localMidnight(today).addSecs(24 * 3600).date()}) {
        const auto times = cachedDayTimes(city, day);
        if (!times)
            continue;
        // Isha's window needs the Fajr after it. Without a usable record for the next day, this
        // day's own Fajr plus 24 hours stands in: 04:40 today gives 04:40 tomorrow.
        std::optional<QDateTime> followingFajr;
        if (const auto next = cachedDayTimes(city, localMidnight(day).addSecs(24 * 3600).date());
            next && next->contains(QStringLiteral("fajr")))
            followingFajr = next->value(QStringLiteral("fajr"));
        else if (times->contains(QStringLiteral("fajr")))
            followingFajr = times->value(QStringLiteral("fajr")).addSecs(24 * 3600);
        // One missing time drops the whole day, since the windows share their borders.
        if (times->size() < 6 || !followingFajr)
            continue;
        const QDateTime maghrib = times->value(QStringLiteral("maghrib"));
        // A window ends where the next one starts, except that Fajr ends at sunrise and Isha at
        // the Islamic midnight between Maghrib and the following Fajr.
        windowsByDay.insert(day, {
                                     {QStringLiteral("Fajr"), {times->value(QStringLiteral("fajr")), times->value(QStringLiteral("sunrise"))}},
                                     {QStringLiteral("Dhuhr"), {times->value(QStringLiteral("dhuhr")), times->value(QStringLiteral("asr"))}},
                                     {QStringLiteral("Asr"), {times->value(QStringLiteral("asr")), maghrib}},
                                     {QStringLiteral("Maghrib"), {maghrib, times->value(QStringLiteral("isha"))}},
                                     {QStringLiteral("Isha"), {times->value(QStringLiteral("isha")), islamicMidnightBetween(maghrib, *followingFajr)}},
                                 });
    }
    return windowsByDay;
}

} // namespace

QCoro::Task<QList<PlannedFollowUp>> SmartReminderRepository::planFollowUps(QDateTime now)
{
    // The same conversion as in planForWindows, so the first day here is the one whose completion
    // is looked up there.
    const PrayerWindowsByDay windowsByDay = cachedWindows(now.toTimeZone(AppClock::zone()).date());
    auto planTask = planForWindows(windowsByDay, now);
    const QList<PlannedFollowUp> planned = co_await planTask;
    co_return planned;
}
