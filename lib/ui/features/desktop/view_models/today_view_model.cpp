/*
 * Keeps one prayer day's schedule up to date and passes it on to the menu bar, the widgets and the
 * alert scheduler. load() waits for its turn on the shared store, fetches the day records, commits
 * them together, then starts alert planning and reads the Hijri date. After that, clock ticks
 * either recompute the next prayer from the committed slots or start another load once the
 * schedule no longer covers the current time. Much of the work is in coroutines that can outlive
 * their purpose, so after suspending they check a QPointer and a counter: _generation for loads,
 * _alertPlanGeneration for alert plans. Members may be touched only after those checks.
 */
#include "ui/features/desktop/view_models/today_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/iqamah_repository.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/smart_reminder_repository.h"
#include "data/services/app_log.h"
#include "data/services/crash_reporter.h"
#include "data/services/desktop_follow_ups.h"
#include "data/services/desktop_reminder_plan.h"
#include "data/services/mac_azan_service.h"
#include "data/services/notification_service.h"
#include "data/services/shared_store_turn.h"
#include "domain/models/prayer_day_start.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/services/widget_data_channel.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"
#include "utils/day_key.h"
#include "utils/iso_time.h"
#include "utils/moon_illumination.h"
#include "utils/prayer_utils.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// A gap between two handled ticks above this, in either direction, counts as a sleep or a clock
// change and makes _onClockTick plan the alerts again.
constexpr qint64 kClockJumpMs = 30 * 1000;
// Least time between the start of a failed load and the retry that an ordinary tick may start;
// returning to the app skips this wait.
constexpr qint64 kRetryGapMs = 60 * 1000;

QString latin(const char* text) { return QString::fromLatin1(text); }

// Local time of an ISO-8601 text, truncated to the minute; none when it does not parse.
std::optional<QDateTime> parseInstant(const QString& text)
{
    if (text.isNull())
        return std::nullopt;
    const auto parsed = parseIsoDateTime(text);
    if (!parsed)
        return std::nullopt;
    const QDateTime& t = parsed->time;
    // The record's own zone is kept, so only the seconds are lost: 05:12:40 becomes 05:12:00 in
    // the same zone.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()), t.timeZone());
}

// A prayer's time in the day's own record: the instant it names, whatever date
// it falls on here (a night's Isha past 00:00, a place in another zone).
QDateTime timeOf(const PrayerDayRecord& record, std::string_view key, QDate day)
{
    if (auto t = parseInstant(record.text(key)))
        return *t;
    // Thrown while _commit is still reading times, so no member has changed yet; load() catches it
    // and shows it as the error text.
    throw std::runtime_error(QStringLiteral("Prayer time \"%1\" for %2 is missing or invalid")
                                 .arg(QString::fromLatin1(key.data(), qsizetype(key.size())), day.toString(Qt::ISODate))
                                 .toStdString());
}

// Yesterday's Isha may still lie ahead only when this day's Isha, a day earlier, comes
// after now; three hours cover a clock change and the drift of the season.
bool lastNightMayBeOpen(const PrayerDayRecord& today, const QDateTime& now)
{
    const std::optional<QDateTime> fajr = parseInstant(today.text("fajr"));
    const std::optional<QDateTime> isha = parseInstant(today.text("isha"));
    // With a time missing, or once Fajr has come, the answer is no, and _fetchDays does without
    // the extra fetch of yesterday.
    if (!fajr || !isha || !(now < *fajr))
        return false;
    // With Isha at 21:30 the limit is 21 hours earlier, 00:30: at 00:10 last night may still be
    // open, at 00:45 it may not. With Isha at 20:00 the limit is 23:00 the evening before, so
    // nothing after midnight qualifies.
    return now < isha->addSecs(-(24 - 3) * 3600);
}

// An absent time becomes an empty string, which is also how _clearSchedule blanks a widget value.
QString iso(const std::optional<QDateTime>& t) { return t ? formatLocalMillis(*t) : QString(); }

QCoro::Task<PrayerDayRecord> defaultFetchDay(QString city, QString country, QDate date)
{
    QCoro::Task<PrayerDayRecord> fetching =
        sl.get<PrayerTimesRepository>()->fetchDay(std::move(city), std::move(country), date);
    PrayerDayRecord record = co_await fetching;
    co_return record;
}

QCoro::Task<std::optional<HijriDateInfo>> defaultHijriInfo(QDateTime date, QString country)
{
    QCoro::Task<HijriDateInfo> reading = HijriCacheService::getHijriForDate(date.date(), std::move(country));
    const HijriDateInfo info = co_await reading;
    co_return info;
}

QCoro::Task<std::optional<QString>> defaultHijriDate(QDateTime date, QString country)
{
    QCoro::Task<HijriDateInfo> reading = HijriCacheService::getHijriForDate(date.date(), std::move(country));
    const HijriDateInfo info = co_await reading;
    co_return QStringLiteral("%1 %2 %3").arg(info.day).arg(info.monthName).arg(info.year);
}

// Reports a failure of an un-awaited task as non-fatal under `reason`.
QCoro::Task<> reportingFailure(QCoro::Task<> task, QString reason)
{
    // co_await is not allowed inside a catch block, so the exception is carried out of the handler
    // and dealt with afterwards. The other coroutines here use the same pattern.
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QCoro::Task<> reporting = CrashReporter::recordNonFatal(failure, QString(), reason);
        co_await reporting;
    }
}

// Stands for an absent part in the change-detection keys of _recompute, so that a missing value
// still compares as a definite one.
const QString kNull = QStringLiteral("null");

// Braced lists stay out of coroutine bodies: GCC 12 miscompiles some of them there.
QMap<QString, QString> hijriDateData(const QString& text) { return {{QStringLiteral("hijri_date"), text}}; }

} // namespace

// Drops what is left below a minute: 3 h 7 min 59 s gives "3h 7m", and 45 s gives "0m". Hours do
// not wrap at a day, so 25 hours stay "25h 0m".
QString shortDuration(milliseconds duration)
{
    const qint64 hours = duration_cast<std::chrono::hours>(duration).count();
    const qint64 minutes = duration_cast<std::chrono::minutes>(duration).count() % 60;
    if (hours < 1)
        return QString::number(minutes) + QLatin1Char('m');
    return QString::number(hours) + QLatin1String("h ") + QString::number(minutes) + QLatin1Char('m');
}

QString menubarTitle(MenubarTitleFormat format, const QString& displayName, const QDateTime& nextTime,
                     milliseconds remaining)
{
    switch (format) {
    case MenubarTitleFormat::nameCountdown:
        return displayName + QStringLiteral(" \u00B7 ") + shortDuration(remaining);
    case MenubarTitleFormat::countdown: {
        // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as "1:02:05"; the
        // hours are not padded.
        const qint64 totalSeconds = duration_cast<seconds>(remaining).count();
        const qint64 hours = totalSeconds / 3600;
        // The modulo that is never negative.
        const qint64 minutes = ((totalSeconds / 60) % 60 + 60) % 60;
        const qint64 secs = (totalSeconds % 60 + 60) % 60;
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secs, 2, 10, QLatin1Char('0'));
    }
    // Only the text is made here; the share that the ring shows comes from ringProgress and is
    // sent beside the title by _recompute.
    case MenubarTitleFormat::ring:
        return shortDuration(remaining);
    case MenubarTitleFormat::time:
        return displayName + QLatin1Char(' ') + DesktopClock::time(nextTime);
    }
    // Reached only if the value matches none of the enumerators; without it the function could end
    // with no return value.
    return shortDuration(remaining);
}

// Share of the current window that has passed, from 0.0 to 1.0 and rounded down to hundredths. For
// a window from 12:00 to 15:20 (12000 s), 12:58 is 3480 s in, and 348000 / 12000 = 29 gives 0.29.
// The coarse steps also keep the title key in _recompute unchanged between hundredths.
double ringProgress(const std::optional<QDateTime>& windowStart, const QDateTime& nextTime, const QDateTime& now)
{
    if (!windowStart)
        return 0.0;
    const qint64 span = windowStart->msecsTo(nextTime) / 1000;
    // A zero span would divide by zero below, and a negative one would give std::clamp an upper
    // bound under its lower one.
    if (span <= 0)
        return 0.0;
    const qint64 elapsed = std::clamp<qint64>(windowStart->msecsTo(now) / 1000, 0, span);
    // Whole hundredths in integers: a share of 0.29 must not come out as 0.28.
    return double(elapsed * 100 / span) / 100.0;
}

// Both branches fill the same nine keys, so saving the result for an absent date overwrites each
// value of an earlier one. A key added to one branch has to be added to the other as well, or
// _clearSchedule leaves it standing.
QMap<QString, QString> hijriWidgetData(const std::optional<HijriDateInfo>& hijri, QDate today)
{
    QMap<QString, QString> data;
    if (!hijri) {
        for (const char* key : {"hijri_day", "hijri_month", "hijri_month_name", "hijri_month_ar", "hijri_year",
                                "moon_illumination", "moon_waxing", "next_event_title", "next_event_days"})
            data.insert(latin(key), QString());
        return data;
    }
    const int d = hijri->day;
    const int m = hijri->month;
    // Guards the m - 1 index into the month names. A month outside 1 to 12 falls back to the name
    // in the record and leaves the Arabic name empty.
    const bool known = m >= 1 && m <= 12;
    const QList<AlmanacEvent> upcoming = HijriAlmanac{today, d, m, hijri->year}.upcoming(1);
    data.insert(QStringLiteral("hijri_day"), QString::number(d));
    data.insert(QStringLiteral("hijri_month"), QString::number(m));
    data.insert(QStringLiteral("hijri_year"), QString::number(hijri->year));
    data.insert(QStringLiteral("hijri_month_name"), known ? hijriMonthName(m) : hijri->monthName);
    data.insert(QStringLiteral("hijri_month_ar"), known ? arabicHijriMonthNames().at(m - 1) : QString());
    data.insert(QStringLiteral("moon_illumination"), QString::number(moonIllumination(d), 'f', 2));
    // Day 15 still counts as waxing; day 16 is the first that does not.
    data.insert(QStringLiteral("moon_waxing"), d <= 15 ? QStringLiteral("1") : QStringLiteral("0"));
    data.insert(QStringLiteral("next_event_title"), upcoming.isEmpty() ? QString() : upcoming.first().title);
    data.insert(QStringLiteral("next_event_days"),
                upcoming.isEmpty() ? QString() : QString::number(upcoming.first().daysAway));
    return data;
}

namespace {

// Gives none both when no repository is registered and when reading throws, so
// refreshNotifications goes on to schedule the prayers and reminders without iqamah alerts.
std::optional<IqamahConfig> storedIqamahConfig()
{
    if (!sl.isRegistered<IqamahRepository>())
        return std::nullopt;
    try {
        return sl.get<IqamahRepository>()->getConfig();
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("⚠️ Iqamah settings unreadable; no iqamah alerts planned: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

} // namespace

// Each collaborator the caller left empty gets its standard implementation here, so the rest of
// the class calls them without checking, and a caller may replace just the ones it wants, such as
// the clock.
TodayViewModel::TodayViewModel(Collaborators collaborators, QObject* parent)
    : ChangeNotifier(parent), _collab(std::move(collaborators))
{
    if (!_collab.now)
        _collab.now = [] { return AppClock::now(); };
    if (!_collab.timeZoneSignature)
        _collab.timeZoneSignature = &TodayViewModel::defaultTimeZoneSignature;
    if (!_collab.fetchDay)
        _collab.fetchDay = &defaultFetchDay;
    if (!_collab.hijriText)
        _collab.hijriText = &defaultHijriDate;
    if (!_collab.hijriInfo)
        _collab.hijriInfo = &defaultHijriInfo;
    if (!_collab.scheduleAlerts)
        _collab.scheduleAlerts = &NotificationService::scheduleMacDesktopAlerts;
    if (!_collab.applyFollowUps) {
        _collab.applyFollowUps = [this](QDateTime now, QList<DesktopPrayerTime> prayerTimes,
                                        QList<DesktopReminder> reminders, std::optional<QDateTime> todaySunrise,
                                        std::optional<QDateTime> tomorrowSunrise) {
            return _applyStandardFollowUps(std::move(now), std::move(prayerTimes), std::move(reminders),
                                           std::move(todaySunrise), std::move(tomorrowSunrise));
        };
    }
    if (!_collab.iqamahConfig)
        _collab.iqamahConfig = &storedIqamahConfig;
    // The clock-format pair goes out on the same channel as the schedule.
    WidgetDataChannel::connectDesktopClock();
}

TodayViewModel::~TodayViewModel() { dispose(); }

// Joins abbreviation and offset, for example "CET|3600" against "CEST|7200". A daylight-saving
// change therefore alters the signature just as a move to another zone does, and _scheduleIsStale
// then asks for a new load.
QString TodayViewModel::defaultTimeZoneSignature(const QDateTime& time)
{
    return time.timeZoneAbbreviation() + QLatin1Char('|') + QString::number(time.offsetFromUtc());
}


// Called by each load(), so both parts are guarded: a second timer would double the ticks, and a
// second connection would run the resume handler twice.
void TodayViewModel::_startClock()
{
    if (!_clockTimer) {
        _clockTimer = new ClockTicker(1000, this);
        connect(_clockTimer, &ClockTicker::tick, this, [this] { _onClockTick(false); });
        _clockTimer->start();
    }
    // Without a GUI application there is nothing to observe; the flag then stays false and the
    // next load tries again.
    if (!_observing && qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &TodayViewModel::didChangeAppLifecycleState);
        _observing = true;
    }
}

// Becoming active runs a tick at once rather than waiting for the timer, and passing true lets a
// failed load be retried without the retry gap.
void TodayViewModel::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        _onClockTick(true);
}

void TodayViewModel::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    // Loads still suspended hold an older number, so the bump makes them out of date when they
    // next compare it.
    ++_generation;
    if (_clockTimer)
        _clockTimer->stop();
    // The null method removes this object's connections to that one signal only; its other
    // connections stay.
    if (_observing && qGuiApp)
        disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    _observing = false;
}

// Runs one complete load and may be called again while another is pending: the newest call wins
// and older ones stop at their next generation check. Failures are not passed to the caller but
// end up in the error text.
QCoro::Task<> TodayViewModel::load()
{
    if (_disposed)
        co_return;
    _startClock();
    const quint64 generation = ++_generation;
    // The object can be destroyed while this coroutine is suspended, so the pointer is tested
    // after an await before any member is used.
    const QPointer<TodayViewModel> self(this);
    const QDateTime start = _collab.now();
    const QString startZone = _collab.timeZoneSignature(start);
    _beginLoad(start);

    // The day cache is shared with the background refresh: never both at once.
    std::exception_ptr failure;
    {
        QCoro::Task<> waitingTurn = SharedStoreTurn::acquireForeground();
        co_await waitingTurn;
        // The hold is released at the end of this block, before the failure is handled, listeners
        // are told or the closing tick can start anything new.
        const SharedStoreTurn::ForegroundHold turn;
        if (!self)
            co_return;
        try {
            QCoro::Task<> loading = _loadSchedule(generation, start, startZone);
            co_await loading;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A superseded load leaves isLoading and error alone, since they now belong to the newer one.
    if (!self || !_isCurrent(generation))
        co_return;
    if (failure) {
        error = GuardedZone::describe(failure);
        // A failed load does not by itself take the old schedule away: it stays on show as long as
        // it still covers the present time, with the error beside it.
        if (_scheduleIsStale(_collab.now()))
            _clearSchedule();
    }
    isLoading = false;
    notifyListeners();
    // Has to follow the reset of isLoading, because a tick returns at once while a load is
    // running. It brings the countdown up to date after the time spent waiting.
    _onClockTick(false);
}

void TodayViewModel::_beginLoad(const QDateTime& start)
{
    // Recorded at the start rather than at the failure, so the retry gap in _canRetry includes the
    // time the load itself took.
    _lastLoadStartedAt = start;
    isLoading = true;
    error.reset();
    if (_scheduleIsStale(start))
        _clearSchedule();
    notifyListeners();
}

// Both values must hold more than white space, or the place counts as not set. Trimming is only
// for the test; the stored texts are returned as they are.
std::optional<std::pair<QString, QString>> TodayViewModel::_storedPlace()
{
    const std::optional<QString> city = Preferences::instance().getString(QStringLiteral("user_city"));
    const std::optional<QString> country = Preferences::instance().getString(QStringLiteral("user_country"));
    if (!city || !country || city->trimmed().isEmpty() || country->trimmed().isEmpty())
        return std::nullopt;
    return std::make_pair(*city, *country);
}

QCoro::Task<> TodayViewModel::_loadSchedule(quint64 generation, QDateTime start, QString startZone)
{
    const QPointer<TodayViewModel> self(this);
    const std::optional<std::pair<QString, QString>> place = _storedPlace();
    if (!place) {
        // While this is set, ticks do nothing, so a further call of load() is needed once a city
        // has been stored.
        needsCity = true;
        userCity.clear();
        userCountry.clear();
        _clearSchedule();
        co_return;
    }
    const QString city = place->first;
    const QString country = place->second;
    needsCity = false;
    // Cleared before the fetch, so the old place's times and alerts do not linger while the new
    // place is loading.
    if (_scheduleDay && (city != userCity || country != userCountry))
        _clearSchedule();

    QCoro::Task<std::optional<FetchedDays>> fetching = _fetchDays(generation, city, country, start);
    const std::optional<FetchedDays> days = co_await fetching;
    if (!days || !self || !_isCurrent(generation))
        co_return;

    // The day or the zone moved while the days were fetched: the load starts over.
    const QDateTime now = _collab.now();
    // Example: a load begun at 23:59:58 whose fetch ends at 00:00:01 has picked its records for
    // the wrong date, so nothing of it is committed.
    if (now.date() != start.date() || !(now < days->nextStart) || _collab.timeZoneSignature(now) != startZone) {
        // A QCoro task runs at once up to its first suspension, so the new load has already taken
        // the next generation when this one returns. The outer load() then sees that it is
        // superseded and leaves isLoading to its successor.
        detached(load(), QStringLiteral("TodayViewModel::load"));
        co_return;
    }

    // Must come before _startRefresh, which copies the prayer times and reminders that _commit has
    // just planned.
    _commit(*days, now, city, country, startZone);
    _startRefresh(QStringLiteral("Could not schedule desktop prayer alerts"));
    QCoro::Task<> sendingHijri = _sendHijri(generation, now);
    co_await sendingHijri;
}

// Decides which record serves as the current prayer day, since that day need not match the
// calendar date. There are three outcomes: the day after the clock's date, the day before it, or
// the date itself. None means the load was superseded or the object is gone; a failed fetch of a
// record that is needed comes out as an exception.
QCoro::Task<std::optional<TodayViewModel::FetchedDays>> TodayViewModel::_fetchDays(quint64 generation, QString city,
                                                                                    QString country, QDateTime now)
{
    const QPointer<TodayViewModel> self(this);
    const auto current = [&] { return self && _isCurrent(generation); };
    const QTimeZone zone = now.timeZone();
    const QDate date = now.date();
    QCoro::Task<PrayerDayRecord> fetchingToday = _collab.fetchDay(city, country, date);
    const PrayerDayRecord dateMap = co_await fetchingToday;
    if (!current())
        co_return std::nullopt;
    QCoro::Task<PrayerDayRecord> fetchingTomorrow = _collab.fetchDay(city, country, date.addDays(1));
    const PrayerDayRecord nextMap = co_await fetchingTomorrow;
    if (!current())
        co_return std::nullopt;

    FetchedDays days;
    const QDateTime nextStart = prayerDayStart(date.addDays(1), nextMap, &dateMap, zone);
    if (!(now < nextStart)) {
        // A place east of the clock's zone: its next day began before this midnight.
        QCoro::Task<PrayerDayRecord> fetchingAfter = _collab.fetchDay(city, country, date.addDays(2));
        const PrayerDayRecord afterMap = co_await fetchingAfter;
        if (!current())
            co_return std::nullopt;
        // All records move on by one day. If the clock says the 10th at 23:00 but the next prayer
        // day began at 22:00, the 11th becomes today, the 12th tomorrow and the 10th the previous
        // day.
        days.day = date.addDays(1);
        days.today = nextMap;
        days.tomorrow = afterMap;
        days.previous = dateMap;
        days.start = nextStart;
        days.nextStart = prayerDayStart(date.addDays(2), afterMap, &nextMap, zone);
        co_return days;
    }

    if (lastNightMayBeOpen(dateMap, now)) {
        // Yesterday's record is optional: if it cannot be had, the failure is reported and the
        // load goes on with the calendar date as its day.
        std::exception_ptr previousFailure;
        try {
            QCoro::Task<PrayerDayRecord> fetchingPrevious = _collab.fetchDay(city, country, date.addDays(-1));
            const PrayerDayRecord previousMap = co_await fetchingPrevious;
            days.previous = previousMap;
        } catch (...) {
            previousFailure = std::current_exception();
        }
        if (previousFailure)
            detached(CrashReporter::recordNonFatal(previousFailure, QString(),
                                                   QStringLiteral("Previous prayer day unavailable")));
        if (!current())
            co_return std::nullopt;
    }
    const QDateTime dateStart =
        prayerDayStart(date, dateMap, days.previous ? &*days.previous : nullptr, zone);
    // Example: at 00:10 on the 11th, with the Isha of the 10th at 00:30, the 10th is still today
    // and the 11th is tomorrow.
    if (days.previous && now < dateStart) {
        // Last night's Isha has not begun yet: the clock is still in yesterday's prayer day.
        days.day = date.addDays(-1);
        days.today = *days.previous;
        days.tomorrow = dateMap;
        // Must follow the copy into today. _planAlerts reads previous as the day before days.day,
        // and here that record has just become the day itself.
        days.previous.reset();
        days.start = prayerDayStart(date.addDays(-1), days.today, nullptr, zone);
        // The schedule turns stale when the calendar date's own prayer day begins, and the load
        // that follows moves on to it.
        days.nextStart = dateStart;
        co_return days;
    }
    days.day = date;
    days.today = dateMap;
    days.tomorrow = nextMap;
    days.start = dateStart;
    days.nextStart = nextStart;
    co_return days;
}

// Text and details are read in separate try blocks, so a failure of one does not cost the other.
// Neither failure leaves this method, so a schedule that is already committed does not turn into a
// failed load.
QCoro::Task<> TodayViewModel::_sendHijri(quint64 generation, QDateTime now)
{
    const QPointer<TodayViewModel> self(this);
    const auto current = [&] { return self && _isCurrent(generation); };
    {
        std::exception_ptr hijriFailure;
        try {
            QCoro::Task<std::optional<QString>> readingText = _collab.hijriText(now, userCountry);
            const std::optional<QString> text = co_await readingText;
            // If midnight passed during the reading, the text belongs to the day before and is not
            // sent.
            if (current() && text && sameCalendarDay(_collab.now(), now))
                detached(WidgetDataChannel::save(hijriDateData(*text)));
        } catch (...) {
            hijriFailure = std::current_exception();
        }
        if (hijriFailure)
            consolePrint(QStringLiteral("Hijri date unavailable: ") + GuardedZone::describe(hijriFailure));
    }
    if (!current())
        co_return;
    std::exception_ptr hijriFailure;
    try {
        QCoro::Task<std::optional<HijriDateInfo>> readingInfo = _collab.hijriInfo(now, userCountry);
        const std::optional<HijriDateInfo> info = co_await readingInfo;
        if (current() && info) {
            // No listener is told here; load() does that once this method has returned.
            hijri = info;
            detached(WidgetDataChannel::save(hijriWidgetData(info, now.date())));
        }
    } catch (...) {
        hijriFailure = std::current_exception();
    }
    if (hijriFailure)
        consolePrint(QStringLiteral("Hijri details unavailable: ") + GuardedZone::describe(hijriFailure));
}

// Replaces the schedule in one go. The times are read into local arrays first, so one missing time
// throws while the old schedule is still whole.
void TodayViewModel::_commit(const FetchedDays& days, const QDateTime& now, const QString& city,
                             const QString& country, const QString& startZone)
{
    const QDate today = days.day;
    const QDate tomorrow = today.addDays(1);
    // Every needed time is read before anything is committed.
    std::array<QDateTime, 5> todayTimes;
    std::array<QDateTime, 5> tomorrowTimes;
    for (size_t i = 0; i < PrayerNames::dailyKeys.size(); ++i) {
        todayTimes[i] = timeOf(days.today, PrayerNames::dailyKeys[i], today);
        tomorrowTimes[i] = timeOf(days.tomorrow, PrayerNames::dailyKeys[i], tomorrow);
    }

    userCity = city;
    userCountry = country;
    todaySlots.clear();
    tomorrowSlots.clear();
    // Names and keys are parallel lists in one order. Other methods rely on it by index: 0 is
    // Fajr, 1 Dhuhr, 3 Maghrib and 4 Isha.
    for (size_t i = 0; i < PrayerNames::daily.size(); ++i) {
        todaySlots.append(PrayerSlot{latin(PrayerNames::daily[i]), todayTimes[i], !(now < todayTimes[i])});
        tomorrowSlots.append(PrayerSlot{latin(PrayerNames::daily[i]), tomorrowTimes[i], false});
    }
    // Unlike the five prayers, a missing sunrise does not fail the load; isMorning then simply
    // answers false.
    sunrise = parseInstant(days.today.text("sunrise"));
    _tomorrowSunrise = parseInstant(days.tomorrow.text("sunrise"));
    tomorrowFajr = tomorrowTimes[0];
    _scheduleDay = today;
    _dayStart = days.start;
    _nextDayStart = days.nextStart;
    _scheduleZone = startZone;
    // Forgetting the last sent keys makes the _recompute below send title, next prayer and scene
    // again, even if they equal those of the previous schedule.
    _lastTitleKey.reset();
    _lastNextPrayerMs.reset();
    _lastSceneKey.reset();

    _sendDayData();
    _recompute(*tomorrowFajr, now);
    // Uses the slots, sunrise and day set above, so it cannot move ahead of them.
    _planAlerts(days.previous);
}

void TodayViewModel::_sendDayData()
{
    QMap<QString, QString> dayData{{QStringLiteral("user_city"), userCity},
                                   {QStringLiteral("sunrise_time_raw"), iso(sunrise)}};
    for (const PrayerSlot& slot : std::as_const(todaySlots)) {
        // The lower-cased slot name forms the key, giving "fajr_time_raw" for Fajr. _clearSchedule
        // builds the same keys from PrayerNames::dailyKeys, so the two spellings have to agree or
        // old times would stay in the widgets.
        const QString key = slot.name.toLower();
        dayData.insert(key + QLatin1String("_display_name"),
                       PrayerUtils::getPrayerDisplayName(slot.name, slot.time.date()));
        dayData.insert(key + QLatin1String("_time_raw"), formatLocalMillis(slot.time));
    }
    detached(WidgetDataChannel::save(std::move(dayData)));
}

// Fills _prayerTimes and _reminders for both days but schedules nothing; refreshNotifications
// later works from these two lists.
void TodayViewModel::_planAlerts(const std::optional<PrayerDayRecord>& previous)
{
    QList<DesktopPrayerTime> todayPrayers;
    for (const PrayerSlot& slot : std::as_const(todaySlots))
        todayPrayers.append(DesktopPrayerTime{slot.name, slot.time});
    QList<DesktopPrayerTime> tomorrowPrayers;
    for (const PrayerSlot& slot : std::as_const(tomorrowSlots))
        tomorrowPrayers.append(DesktopPrayerTime{slot.name, slot.time});
    // Last night's Islamic midnight is counted from yesterday's Maghrib; without
    // yesterday's record, today's times a day earlier stand for it.
    DesktopReminderPlanOptions tonight;
    tonight.day = _scheduleDay;
    tonight.tomorrowFajr = tomorrowFajr;
    tonight.yesterdayMaghrib = todaySlots[3].time.addDays(-1);
    tonight.yesterdayIsha = todaySlots[4].time.addDays(-1);
    if (previous) {
        if (const auto maghrib = parseInstant(previous->text("maghrib")))
            tonight.yesterdayMaghrib = maghrib;
        if (const auto isha = parseInstant(previous->text("isha")))
            tonight.yesterdayIsha = isha;
    }
    // Five slots of today followed by five of tomorrow: the ten entries that
    // _remindersWithFollowUps requires.
    _prayerTimes = todayPrayers + tomorrowPrayers;
    DesktopReminderPlanOptions tomorrow;
    tomorrow.day = _scheduleDay->addDays(1);
    _reminders = planDesktopReminders(todayPrayers, sunrise, tonight)
        + planDesktopReminders(tomorrowPrayers, _tomorrowSunrise, tomorrow);
}

// Starts the refresh without waiting for it, so a slow or failing scheduler does not hold up a
// load or a tick; a failure is reported under the given reason.
void TodayViewModel::_startRefresh(QString failureReason)
{
    detached(reportingFailure(refreshNotifications(), std::move(failureReason)));
}

QCoro::Task<> TodayViewModel::refreshNotifications()
{
    const QPointer<TodayViewModel> self(this);
    // Each call takes a new number, so when several refreshes overlap only the latest goes on to
    // the scheduler. _clearSchedule raises it too, which stops a plan still in progress from
    // bringing back alerts that were just removed.
    const quint64 plan = ++_alertPlanGeneration;
    // The times and the reminders handed on come from one load, whatever loads while follow-ups are planned.
    const QList<DesktopPrayerTime> prayerTimes = _prayerTimes;
    QCoro::Task<QList<DesktopReminder>> planning =
        _remindersWithFollowUps(prayerTimes, _reminders, sunrise, _tomorrowSunrise);
    QList<DesktopReminder> reminders = co_await planning;
    // A newer plan was handed on (or the schedule cleared) meanwhile: this one is out of date.
    if (!self || plan != _alertPlanGeneration)
        co_return;
    // The pending notifications are shared with the background refresh.
    QCoro::Task<> waitingTurn = SharedStoreTurn::acquireForeground();
    co_await waitingTurn;
    // Held to the end of the method, so it covers both the scheduling and the timer refresh. The
    // plan number is tested again after it, because the wait for the turn is one more point where
    // a newer plan can overtake this one.
    const SharedStoreTurn::ForegroundHold turn;
    if (!self || plan != _alertPlanGeneration)
        co_return;
    // Read at each plan, so a saved iqamah change is in the next one.
    if (const std::optional<IqamahConfig> iqamah = _collab.iqamahConfig())
        reminders += planIqamahAlerts(prayerTimes, *iqamah);
    QCoro::Task<> scheduling = _collab.scheduleAlerts(prayerTimes, reminders);
    co_await scheduling;
    QCoro::Task<> timers = MacAzanService::instance().refresh(prayerTimes);
    co_await timers;
}

// Returns the reminders with follow-ups where possible and unchanged otherwise, so a failure here
// costs the follow-ups but not the basic reminders.
QCoro::Task<QList<DesktopReminder>> TodayViewModel::_remindersWithFollowUps(QList<DesktopPrayerTime> prayerTimes,
                                                                            QList<DesktopReminder> reminders,
                                                                            std::optional<QDateTime> todaySunrise,
                                                                            std::optional<QDateTime> tomorrowSunrise)
{
    // Follow-ups need both days' windows.
    if (prayerTimes.size() < 10)
        co_return reminders;
    std::exception_ptr failure;
    try {
        // The lists are passed without std::move because the original reminders are still needed
        // if this call fails.
        QCoro::Task<QList<DesktopReminder>> applying =
            _collab.applyFollowUps(_collab.now(), prayerTimes, reminders, todaySunrise, tomorrowSunrise);
        const QList<DesktopReminder> withFollowUps = co_await applying;
        co_return withFollowUps;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after a failure, since success returns from within the try block.
    QCoro::Task<> reporting = CrashReporter::recordNonFatal(failure, QString(), QStringLiteral("Smart reminders unavailable"));
    co_await reporting;
    co_return reminders;
}

QCoro::Task<QList<DesktopReminder>> TodayViewModel::_applyStandardFollowUps(QDateTime now,
                                                                            QList<DesktopPrayerTime> prayerTimes,
                                                                            QList<DesktopReminder> reminders,
                                                                            std::optional<QDateTime> todaySunrise,
                                                                            std::optional<QDateTime> tomorrowSunrise)
{
    // Made at the first use and kept for later calls, so the repository is looked up only if this
    // standard implementation is really used.
    if (!_followUps)
        _followUps = std::make_unique<DesktopFollowUps>(sl.get<SmartReminderRepository>());
    QCoro::Task<QList<DesktopReminder>> applying = _followUps->apply(
        std::move(now), std::move(prayerTimes), std::move(reminders), std::move(todaySunrise), std::move(tomorrowSunrise));
    const QList<DesktopReminder> withFollowUps = co_await applying;
    co_return withFollowUps;
}

// Runs on each timer tick, on resume and at the end of a load. It picks at most one of three
// actions: reload a stale schedule, recompute a valid one, or retry after an error.
void TodayViewModel::_onClockTick(bool afterResume)
{
    if (_disposed || isLoading || needsCity)
        return;
    const QDateTime t = _collab.now();
    const std::optional<QDateTime> previous = _lastTick;
    _lastTick = t;
    // The absolute value also catches a clock that was set back. Ticks during a load return before
    // _lastTick is stored, so a load longer than 30 seconds counts as a jump too and leads to one
    // more alert refresh.
    if (previous && std::abs(previous->msecsTo(t)) > kClockJumpMs && _scheduleDay)
        _startRefresh(QStringLiteral("Could not reset prayer alerts after sleep"));

    if (_scheduleIsStale(t)) {
        detached(load(), QStringLiteral("TodayViewModel::load"));
    } else if (_scheduleDay) {
        if (tomorrowFajr)
            _recompute(*tomorrowFajr, t);
    } else if (error) {
        if (afterResume || _canRetry(t))
            detached(load(), QStringLiteral("TodayViewModel::load"));
    }
}

// No schedule is not a stale one: the tick then goes to its retry branch, and _beginLoad has
// nothing to clear.
bool TodayViewModel::_scheduleIsStale(const QDateTime& time) const
{
    if (!_scheduleDay)
        return false;
    // The prayer day ends where the next one takes over, not at the local midnight.
    if ((_dayStart && time < *_dayStart) || (_nextDayStart && !(time < *_nextDayStart)))
        return true;
    // The slots may still be in the future, but a changed zone or offset means the day was chosen
    // by another local clock.
    if (_collab.timeZoneSignature(time) != _scheduleZone)
        return true;
    return tomorrowFajr && !(time < *tomorrowFajr);
}

bool TodayViewModel::_canRetry(const QDateTime& time) const
{
    // After a start at 10:00:00 a retry is refused at 10:00:59 and allowed at 10:01:00. A time
    // before the recorded start means the clock was set back; it is allowed at once, or the wait
    // would last until the clock had caught up.
    if (_lastLoadStartedAt && !(time < *_lastLoadStartedAt) && _lastLoadStartedAt->msecsTo(time) < kRetryGapMs)
        return false;
    return true;
}

// Drops the schedule together with what was derived from it: pending alerts, menu bar title and
// widget values. The userCity, userCountry, error and isLoading members are left to the callers.
void TodayViewModel::_clearSchedule()
{
    MacAzanService::instance().cancelPending();
    _scheduleDay.reset();
    _dayStart.reset();
    _nextDayStart.reset();
    _scheduleZone.reset();
    tomorrowFajr.reset();
    _tomorrowSunrise.reset();
    tomorrowSlots.clear();
    _prayerTimes.clear();
    _reminders.clear();
    // Raised before the empty lists are handed over, so that a refresh still waiting with the old
    // times gives up instead of scheduling them afterwards.
    ++_alertPlanGeneration;
    detached(_collab.scheduleAlerts({}, {}), QStringLiteral("scheduleMacDesktopAlerts"));
    todaySlots.clear();
    nextPrayerName.clear();
    nextPrayerTime.reset();
    remaining = milliseconds(0);
    sunrise.reset();
    hijri.reset();
    // The title and widget values are blanked below, so the remembered keys no longer match what
    // is on show; without the reset an equal value would later be skipped.
    _lastTitleKey.reset();
    _lastNextPrayerMs.reset();
    _lastSceneKey.reset();
    detached(MenubarChannel::updateTitle(QString(), std::nullopt));

    QMap<QString, QString> cleared = hijriWidgetData(std::nullopt, QDate());
    for (const char* key : {"next_prayer_name", "next_prayer_time_raw", "hijri_date", "sunrise_time_raw",
                            "current_prayer", "window_start_time_raw"})
        cleared.insert(latin(key), QString());
    for (const char* key : PrayerNames::dailyKeys)
        cleared.insert(latin(key) + QLatin1String("_time_raw"), QString());
    detached(WidgetDataChannel::save(std::move(cleared)));
    notifyListeners();
}

// Takes the earliest slot after now from both days, comparing times rather than trusting list
// order, since a time may fall on another date. At 13:00, with Dhuhr at 12:30 and Asr at 16:00, it
// gives Asr with 10800000 ms left. A slot exactly at now is no longer next.
NextPrayer TodayViewModel::computeNext(const QList<PrayerSlot>& today, const QDateTime& tomorrowFajr,
                                       const QDateTime& now, const QList<PrayerSlot>& tomorrow)
{
    const PrayerSlot* best = nullptr;
    for (const QList<PrayerSlot>* list : {&today, &tomorrow}) {
        for (const PrayerSlot& slot : *list) {
            if (now < slot.time && (!best || slot.time < best->time))
                best = &slot;
        }
    }
    if (best)
        return {best->name, milliseconds(now.msecsTo(best->time)), best->time};
    // Used when no slot lies ahead. The remaining time is not clamped, so it is zero or negative
    // if that Fajr has been reached.
    return {QStringLiteral("Fajr"), milliseconds(now.msecsTo(tomorrowFajr)), tomorrowFajr};
}

// Picks the latest slot marked as passed. The marks are only as fresh as the last _commit or
// _recompute, so _recompute renews them before it calls this. None is returned in the morning gap
// and before the day's first prayer.
std::optional<PrayerSlot> TodayViewModel::currentPrayer() const
{
    if (isMorning())
        return std::nullopt;
    const PrayerSlot* latest = nullptr;
    for (const PrayerSlot& slot : todaySlots) {
        if (slot.passed && (!latest || latest->time < slot.time))
            latest = &slot;
    }
    return latest ? std::optional<PrayerSlot>(*latest) : std::nullopt;
}

// The time after sunrise and before Dhuhr, when no prayer's window is open. Both ends are
// excluded: at the instant of sunrise Fajr is still current, and at Dhuhr's own time Dhuhr is.
bool TodayViewModel::isMorning() const
{
    if (!sunrise || todaySlots.size() < 2)
        return false;
    const QDateTime now = _collab.now();
    return *sunrise < now && now < todaySlots[1].time;
}

// Sunrise in the morning gap, otherwise the time of the current prayer. Before the first prayer of
// the day there is none, and ringProgress then shows 0.0.
std::optional<QDateTime> TodayViewModel::currentWindowStart() const
{
    if (isMorning())
        return sunrise;
    if (const std::optional<PrayerSlot> current = currentPrayer())
        return current->time;
    return std::nullopt;
}

// Derives what is on show from the committed slots and a given time. It runs on each ordinary
// tick, so the title, the next prayer and the scene are each sent only if their key differs from
// the one sent last.
void TodayViewModel::_recompute(const QDateTime& tomorrowFajrTime, const QDateTime& now)
{
    const NextPrayer next = computeNext(todaySlots, tomorrowFajrTime, now, tomorrowSlots);
    nextPrayerName = next.name;
    nextPrayerTime = next.time;
    remaining = next.remaining;

    QList<PrayerSlot> refreshed;
    refreshed.reserve(todaySlots.size());
    // A prayer whose time has come is passed, so the second it begins is
    // already its window (computeNext no longer offers it either).
    for (const PrayerSlot& slot : std::as_const(todaySlots))
        refreshed.append(PrayerSlot{slot.name, slot.time, !(now < slot.time)});
    todaySlots = std::move(refreshed);
    notifyListeners();

    // Uses the date of the prayer rather than the clock's, as the next prayer may fall on
    // tomorrow.
    const QString displayName = PrayerUtils::getPrayerDisplayName(next.name, next.time.date());
    const bool morning = isMorning();
    const std::optional<PrayerSlot> current = morning ? std::nullopt : currentPrayer();
    const std::optional<QDateTime> windowStart = currentWindowStart();

    const MenubarTitleFormat format = MenubarChannel::format();
    const QString title = menubarTitle(format, displayName, next.time, next.remaining);
    std::optional<double> progress;
    // In the other formats progress stays empty, and the title goes out without a ring.
    if (format == MenubarTitleFormat::ring)
        progress = ringProgress(windowStart, next.time, now);
    const QString titleKey = title + QLatin1Char('|')
        + (progress ? QString::number(*progress, 'g', QLocale::FloatingPointShortest) : kNull);
    // How often this sends depends on the format: the countdown changes each second, the short
    // duration about once a minute, and the ring also at each new hundredth.
    if (titleKey != _lastTitleKey) {
        _lastTitleKey = titleKey;
        detached(MenubarChannel::updateTitle(title, progress));
    }

    const qint64 nextMs = next.time.toMSecsSinceEpoch();
    if (nextMs != _lastNextPrayerMs) {
        _lastNextPrayerMs = nextMs;
        detached(WidgetDataChannel::save({{QStringLiteral("next_prayer_name"), displayName},
                                          {QStringLiteral("next_prayer_time_raw"), formatLocalMillis(next.time)}}));
    }

    // The morning gap already shows the Dhuhr scene although no prayer is current. Before the
    // day's first prayer the scene is Isha, as the night before still lasts.
    const QString scene = morning ? QStringLiteral("Dhuhr") : current ? current->name : QStringLiteral("Isha");
    const QString sceneKey = scene + QLatin1Char('|') + (current ? current->name : kNull) + QLatin1Char('|')
        + (windowStart ? QString::number(windowStart->toMSecsSinceEpoch()) : kNull);
    // This return ends the method, so anything that must run on each tick has to stand above it.
    if (sceneKey == _lastSceneKey)
        return;
    _lastSceneKey = sceneKey;
    detached(WidgetDataChannel::save({{QStringLiteral("sky_scene"), scene},
                                      {QStringLiteral("current_prayer"), current ? current->name : QString()},
                                      {QStringLiteral("window_start_time_raw"), iso(windowStart)}}));
}
