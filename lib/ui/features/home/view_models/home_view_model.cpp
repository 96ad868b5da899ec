/*
 * Holds the home screen's state: it loads prayer days and history, counts down to the next time,
 * derives statistics and toggles marks. A load reads place, streak, cycle data, history, today and
 * the days ahead, then past days, and last starts the ticker. Ticks move the countdown, recompute
 * once the next time has passed and start a reload when the date, clock or zone shifts. Toggles
 * store through the collaborators, then reread the marks. While a coroutine waits, a newer load
 * may start or the object may go, so what it brings back is stored after a generation or QPointer
 * check.
 */
#include "ui/features/home/view_models/home_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/iqamah_repository.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/repositories/sri_lanka_timetable.h"
#include "data/repositories/streak_repository.h"
#include "data/services/app_log.h"
#include "data/services/notification_service.h"
#include "data/services/user_profile_service.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_exception.h"
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "utils/astronomy/calculation_method.h"
#include "utils/day_key.h"
#include "utils/iso_time.h"
#include "utils/prayer_utils.h"
#include "utils/sri_lanka_districts.h"
#include "utils/umm_al_qura.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace {

using namespace std::chrono;

constexpr qint64 clockJumpMs = 30'000;

// Rethrows the error to get at its text, so the pointer must hold an exception: rethrowing a null
// one is undefined. Every "Exception: " is cut out, wherever it stands, so "Exception: Timed out"
// becomes "Timed out". Something thrown that is not a std::exception gives "Unknown error".
QString failureText(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    return text.remove(QStringLiteral("Exception: "));
}

bool isAuthError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const BackendException& e) {
        return e.httpStatus() == 401;
    } catch (...) {
        return false;
    }
}

// Built outside coroutine bodies: GCC 12 miscompiles braced temporaries there.
MarkResult markAnswer(bool success, const QString& message, bool warning)
{
    MarkResult result;
    result.success = success;
    result.message = message;
    result.warning = success && warning;
    return result;
}

MarkResult noAnswer() { return MarkResult(); }

QPair<QString, int> countEntry(const QString& name, int count) { return qMakePair(name, count); }

// startOfDay returns the first moment that exists on the date, which is later than 00:00 where a
// daylight saving change skips midnight.
QDateTime midnightOf(QDate date) { return date.startOfDay(AppClock::zone()); }

// Goes through the daily list rather than the map, so a name outside the list adds nothing and an
// absent one counts as not done, just as in _historyPass.
int marked(const QMap<QString, bool>& marks)
{
    int count = 0;
    for (const QString& name : PrayerNames::dailyList())
        count += marks.value(name, false) ? 1 : 0;
    return count;
}

QString jsonScalar(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number() || value.is_boolean())
        return QString::fromStdString(value.dump());
    return {};
}

// The day's own Hijri label, when the record carries day, month and year.
std::optional<QString> recordHijri(const PrayerDayRecord& record)
{
    try {
        const auto& json = record.toJson();
        if (!json.contains("hijri") || !json["hijri"].is_object())
            return std::nullopt;
        const auto& hijri = json["hijri"];
        // The month may be a plain value or an object with an "en" name. Day 5, month {"en":
        // "Rajab"} and year 1446 give "5 Rajab 1446". An object without "en" becomes null, its
        // name comes out empty, and _parseDay falls back to the calculated label.
        nlohmann::ordered_json month = hijri.contains("month") ? hijri["month"] : nlohmann::ordered_json();
        if (month.is_object())
            month = month.contains("en") ? month["en"] : nlohmann::ordered_json();
        const QString day = hijri.contains("day") ? jsonScalar(hijri["day"]) : QString();
        const QString year = hijri.contains("year") ? jsonScalar(hijri["year"]) : QString();
        const QString monthName = jsonScalar(month);
        if (day.isEmpty() || monthName.isEmpty() || year.isEmpty())
            return std::nullopt;
        return day + u' ' + monthName + u' ' + year;
    } catch (...) {
        return std::nullopt;
    }
}

// Maps now from [start, end] onto [anchor, anchor + span] in a straight line. With 12:00 to 15:00,
// anchor 0.50 and span 0.16, 13:30 is halfway and gives 0.58. The clamp holds times outside the
// stretch at its ends, and a stretch shorter than a second, or reversed, gives the anchor instead
// of dividing by zero.
double stretch(const QDateTime& now, const QDateTime& start, const QDateTime& end, double anchor, double span)
{
    const qint64 length = start.secsTo(end);
    if (length < 1)
        return anchor;
    const double t = std::clamp(static_cast<double>(start.secsTo(now)) / static_cast<double>(length), 0.0, 1.0);
    return anchor + span * t;
}

// Fills only the functions left empty, so a caller can replace one and keep the rest. The defaults
// that use the service locator ask it inside the lambda, when it runs, so building the model does
// not need the repositories registered yet.
HomeViewModel::Collaborators withDefaults(HomeViewModel::Collaborators c)
{
    if (!c.fetchDay)
        c.fetchDay = [](QString city, QString country, QDate date) {
            return sl.get<PrayerTimesRepository>()->fetchDay(city, country, date);
        };
    if (!c.officialSriLankaTimetable)
        c.officialSriLankaTimetable = &sriLankaTimetableSetUp;
    if (!c.getPrayerStreak)
        c.getPrayerStreak = [] { return sl.get<StreakRepository>()->getPrayerStreak(); };
    if (!c.completionForDate)
        c.completionForDate = [](QDateTime date) {
            return sl.get<StreakRepository>()->getPrayerCompletionForDate(date);
        };
    if (!c.isCycleTrackingEnabled)
        c.isCycleTrackingEnabled = [] { return UserProfileService::isCycleTrackingEnabled(); };
    if (!c.isTodayInCycle)
        c.isTodayInCycle = [] { return sl.get<CycleTrackingRepository>()->isTodayInCycle(); };
    if (!c.allCycleDates)
        c.allCycleDates = [] { return sl.get<CycleTrackingRepository>()->getAllCycleDates(); };
    if (!c.hasHistoryRecord)
        c.hasHistoryRecord = [](const QString& key) {
            const QVariant value = BoxStore::instance().box(QString::fromLatin1(WidgetUpdateService::boxName)).get(key);
            return value.isValid() && !value.isNull();
        };
    if (!c.canMarkPrayer)
        c.canMarkPrayer = [](QString prayer, QDateTime now) {
            return sl.get<PrayerWindowRepository>()->canMarkPrayer(prayer, now);
        };
    if (!c.canMarkPastPrayer)
        c.canMarkPastPrayer = [](QDateTime day) { return sl.get<PrayerWindowRepository>()->canMarkPastPrayer(day); };
    if (!c.markPrayerCompleted)
        c.markPrayerCompleted = [](QString prayer) { return sl.get<StreakRepository>()->markPrayerCompleted(prayer); };
    if (!c.unmarkPrayerCompleted)
        c.unmarkPrayerCompleted = [](QString prayer) { return sl.get<StreakRepository>()->unmarkPrayerCompleted(prayer); };
    if (!c.markPastPrayerCompleted)
        c.markPastPrayerCompleted = [](QString prayer, QDateTime day) {
            return sl.get<StreakRepository>()->markPastPrayerCompleted(prayer, day);
        };
    if (!c.unmarkPastPrayerCompleted)
        c.unmarkPastPrayerCompleted = [](QString prayer, QDateTime day) {
            return sl.get<StreakRepository>()->unmarkPastPrayerCompleted(prayer, day);
        };
    if (!c.cancelPrayerNotifications)
        c.cancelPrayerNotifications = [](QString prayer, QDateTime adhanTime) {
            return NotificationService::cancelPrayerNotifications(prayer, adhanTime.date());
        };
    if (!c.iqamahTime)
        c.iqamahTime = [](const QString& prayer, const QDateTime& adhanTime) -> std::optional<QDateTime> {
            // Read while the home draws: without the iqamah settings there is no iqamah.
            if (!sl.isRegistered<IqamahRepository>())
                return std::nullopt;
            return sl.get<IqamahRepository>()->getIqamahTime(prayer, adhanTime);
        };
    if (!c.console)
        c.console = [](const QString& line) { consolePrint(line); };
    return c;
}

} // namespace

QString homeSkyStateName(HomeSkyState state)
{
    static const char* names[] = {"fajr", "dhuhr", "asr", "maghrib", "isha"};
    return QStringLiteral("HomeSkyState.") + QString::fromLatin1(names[static_cast<int>(state)]);
}

HomeViewModel::HomeViewModel(Collaborators collaborators, QObject* parent)
    : ChangeNotifier(parent), _c(withDefaults(std::move(collaborators)))
{
}

HomeViewModel::~HomeViewModel() { _disposed = true; }

void HomeViewModel::dispose()
{
    _disposed = true;
    if (_ticker)
        _ticker->stop();
}

bool HomeViewModel::isTickerRunning() const { return _ticker && _ticker->isActive(); }

void HomeViewModel::_print(const QString& line) const { _c.console(line); }

QString HomeViewModel::dayKey(const QDateTime& date) { return ::dayKey(date.date()); }

std::optional<QString> HomeViewModel::timetableNoteFor(const QString& country, bool officialTimetable,
                                                       const QString& methodName)
{
    if (!isSriLankaCountry(country) || officialTimetable)
        return std::nullopt;
    return NotSetUp::sentence(QStringLiteral("The official Sri Lanka timetable"))
        + QStringLiteral(" Prayer times are calculated here with %1.").arg(methodName);
}

QString HomeViewModel::hijriLabel(const QDateTime& date) const
{
    const auto hijri = UmmAlQura::fromGregorian(date.date());
    if (!hijri)
        return {};
    return QStringLiteral("%1 %2 %3").arg(hijri->day).arg(HijriDateRecord::ummAlQuraMonthName(hijri->month)).arg(hijri->year);
}

// ---------------------------------------------------------------- loading

QCoro::Task<> HomeViewModel::load()
{
    // Each load takes the next number. If load 2 starts while load 1 waits, load 1 ends with 1
    // against 2 and leaves _loadRunning true, so the ticker does not start a third while load 2 is
    // still at work.
    const quint64 generation = ++_generation;
    QPointer<HomeViewModel> self(this);
    _loadRunning = true;
    co_await _load(generation);
    if (self && generation == _generation)
        _loadRunning = false;
}

QCoro::Task<> HomeViewModel::_load(quint64 generation)
{
    QPointer<HomeViewModel> self(this);
    // self is tested first, as _isCurrent is a call on a model that may be gone. A run that fails
    // this test returns without touching isLoading or error, which a newer load may be using.
    const auto current = [&] { return self && _isCurrent(generation); };

    isLoading = true;
    error.reset();
    notifyListeners();

    try {
        const Preferences& prefs = Preferences::instance();
        const QString loadCity = prefs.getString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
        const QString loadCountry = prefs.getString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
        city = loadCity;
        country = loadCountry;
        const int method = static_cast<int>(prefs.getInt(QStringLiteral("prayer_calculation_method"), kDefaultCalculationMethodId));
        timetableNote = timetableNoteFor(loadCountry, _c.officialSriLankaTimetable(),
                                         PrayerTimesRepository::getCalculationMethodName(method));

        const PrayerStreak streak = co_await _c.getPrayerStreak();
        if (!current())
            co_return;
        currentStreak = streak.currentStreak;

        // Cycle data may fail on its own: an error here sets isTodayInCycle to false and the load
        // goes on with the streak, history and days.
        try {
            const bool tracking = co_await _c.isCycleTrackingEnabled();
            if (!current())
                co_return;
            bool inCycle = false;
            if (tracking)
                inCycle = co_await _c.isTodayInCycle();
            if (!current())
                co_return;
            isTodayInCycle = inCycle;
            const bool stillTracking = co_await _c.isCycleTrackingEnabled();
            if (!current())
                co_return;
            if (stillTracking) {
                const QList<QDateTime> dates = co_await _c.allCycleDates();
                if (!current())
                    co_return;
                QSet<QString> keys;
                for (const QDateTime& date : dates)
                    keys.insert(dayKey(date));
                cycleDays = keys;
            }
        } catch (...) {
            if (!current())
                co_return;
            isTodayInCycle = false;
        }
        longestStreak = streak.longestStreak;

        // Taken once, so history, coming days and past days count from the same date even when
        // midnight passes during a wait.
        const QDate today = AppClock::now().date();
        const PassResult pass = co_await _historyPass(today, streak, cycleDays);
        if (!current())
            co_return;
        dailyCounts = pass.dailyCounts;
        prayerCounts30 = pass.prayerCounts30;
        weekdayAverages = pass.weekdayAverages;

        QList<HomeDay> loaded;
        for (int offset = 0; offset < daysAhead; ++offset) {
            const QDateTime date = midnightOf(today.addDays(offset));
            // Today has no try of its own: if it cannot be fetched or parsed, the whole load
            // fails, because days.first() is read as today from here on. A later day that fails is
            // logged and left out. Marks come from the streak for today, while days ahead get an
            // empty map and so start unmarked.
            if (offset == 0) {
                const PrayerDayRecord record = co_await _c.fetchDay(loadCity, loadCountry, date.date());
                if (!current())
                    co_return;
                loaded.append(_parseDay(record, _todayMap(streak), date));
                continue;
            }
            try {
                const PrayerDayRecord record = co_await _c.fetchDay(loadCity, loadCountry, date.date());
                if (!current())
                    co_return;
                loaded.append(_parseDay(record, {}, date));
            } catch (...) {
                if (!current())
                    co_return;
                _print(QStringLiteral("Could not load day %1 ahead (e.g. offline): %2")
                           .arg(offset)
                           .arg(failureText(std::current_exception())));
            }
        }
        days = loaded;

        _writeCache(days.first());
        // The desktop alerts already plan this computer's prayer and iqamah
        // alerts; planning them again here would raise each one twice.
        _print(QStringLiteral("⏭️ Home alert scheduling skipped: the desktop alerts plan them"));

        const QDateTime now = AppClock::now();
        const bool beforeFajr = now < days.first().prayerSlots.first().adhanTime;
        const QList<HomeDay> past = co_await _loadPastDays(today, loadCity, loadCountry, beforeFajr);
        if (!current())
            co_return;
        pastDays = past;

        // pastDays must be set by now, as _recompute looks there for last night's prayers. It also
        // sets nextPrayerTime, without which _onTick returns at once, so it comes before the
        // ticker.
        _recompute(AppClock::now());
        _startTicker();
    } catch (...) {
        if (!current())
            co_return;
        const std::exception_ptr failure = std::current_exception();
        isLoading = false;
        // A 401 becomes a visible error only when there are no days to show; with days in hand
        // they stay and error remains empty. Any other failure sets error in both cases.
        if (isAuthError(failure)) {
            _print(QStringLiteral("⚠️ Auth hiccup during Home load (ignored): %1").arg(failureText(failure)));
            if (days.isEmpty())
                error = QString::fromLatin1(connectionError);
        } else {
            error = failureText(failure);
        }
        notifyListeners();
        co_return;
    }
    isLoading = false;
    notifyListeners();
}

QMap<QString, bool> HomeViewModel::_todayMap(const PrayerStreak& streak)
{
    QMap<QString, bool> map;
    for (const auto& [name, done] : streak.todayPrayers)
        map.insert(name, done);
    return map;
}

// Walks back from today one day at a time and fills three results with different reach: daily
// counts over historyDays, counts per prayer over the last 30 days with today, and weekday
// averages over days 1 to 29. Today's marks come from the streak, older ones from
// completionForDate. The arguments are copies, so they stay valid and unchanged while the
// coroutine waits.
QCoro::Task<HomeViewModel::PassResult> HomeViewModel::_historyPass(QDate today, PrayerStreak streak,
                                                                  QSet<QString> restDays)
{
    PassResult result;
    QMap<QString, int> counts30;
    double sums[7] = {};
    int dayCounts[7] = {};
    for (int i = 0; i < historyDays; ++i) {
        const QDate date = today.addDays(-i);
        QMap<QString, bool> marks;
        if (i == 0)
            marks = _todayMap(streak);
        else
            marks = co_await _c.completionForDate(midnightOf(date));
        int count = 0;
        for (const QString& name : PrayerNames::dailyList()) {
            if (marks.value(name, false)) {
                ++count;
                if (i < 30)
                    counts30[name] += 1;
            }
        }
        const QString key = ::dayKey(date);
        result.dailyCounts.insert(key, count);
        // Today is left out of the averages, being still under way, and so are cycle days. Mondays
        // with 5, 4, 5 and 4 marks give 18 / 4 = 4.5.
        if (i >= 1 && i <= 29 && !restDays.contains(key)) {
            sums[date.dayOfWeek() - 1] += count;
            dayCounts[date.dayOfWeek() - 1] += 1;
        }
    }
    // Built from the daily list, so a prayer without a mark appears with 0 and the order is fixed;
    // _pickPrayer settles ties by it.
    for (const QString& name : PrayerNames::dailyList())
        result.prayerCounts30.append(countEntry(name, counts30.value(name, 0)));
    for (int w = 0; w < 7; ++w)
        result.weekdayAverages.append(dayCounts[w] == 0 ? 0.0 : sums[w] / dayCounts[w]);
    co_return result;
}

QCoro::Task<QList<HomeDay>> HomeViewModel::_loadPastDays(QDate today, QString placeCity, QString placeCountry,
                                                         bool beforeFajr)
{
    const QPointer<HomeViewModel> self(this);
    QList<HomeDay> past;
    // Goes from the oldest day to yesterday, so the list is in date order and _recompute can take
    // last() as the most recent day.
    for (int n = pastDaysShown; n >= 1; --n) {
        const QDateTime date = midnightOf(today.addDays(-n));
        // Before Fajr last night's Isha is still open: yesterday is listed to mark it.
        const bool lastNight = n == 1 && beforeFajr;
        try {
            if (!lastNight && !_c.hasHistoryRecord(dayKey(date)))
                continue;
        } catch (...) {
            co_return QList<HomeDay>();
        }
        try {
            const PrayerDayRecord record = co_await _c.fetchDay(placeCity, placeCountry, date.date());
            if (!self)
                co_return QList<HomeDay>();
            const QMap<QString, bool> marks = co_await _c.completionForDate(date);
            if (!self)
                co_return QList<HomeDay>();
            past.append(_parseDay(record, marks, date));
        } catch (...) {
        }
    }
    co_return past;
}

// Turns a record into a day with five slots, throwing when a time is absent or unreadable. The
// callers decide what that costs: for today the load fails, for another day only that day is
// dropped.
HomeDay HomeViewModel::_parseDay(const PrayerDayRecord& record, const QMap<QString, bool>& completion,
                                 const QDateTime& date) const
{
    const auto timeOf = [&](const char* key) {
        const QString text = record.text(key);
        if (text.isNull())
            throw std::runtime_error(std::string("The day has no ") + key + " time");
        const auto parsed = parseIsoDateTime(text);
        if (!parsed)
            throw std::runtime_error(std::string("The day's ") + key + " time does not parse");
        // The instant the record names, on whatever date it falls here: a night's
        // Isha past 00:00, or a place kept on another zone's clock.
        const QDateTime local = parsed->time.toTimeZone(AppClock::zone());
        // Seconds are cut off, so 04:52:40 becomes 04:52:00 and each slot begins on a full minute.
        return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), AppClock::zone());
    };
    HomeDay day;
    day.date = date;
    day.sunrise = timeOf("sunrise");
    // i picks the name from dailyList and the time from dailyKeys, so the two must keep the same
    // order. The fixed indexes elsewhere, 0 for Fajr to 4 for Isha, rest on it.
    for (int i = 0; i < 5; ++i) {
        HomePrayerSlot slot;
        slot.name = PrayerNames::dailyList().at(i);
        slot.displayName = PrayerUtils::getPrayerDisplayName(slot.name, date.date());
        slot.adhanTime = timeOf(PrayerNames::dailyKeys[static_cast<size_t>(i)]);
        slot.completed = completion.value(slot.name, false);
        day.prayerSlots.append(slot);
    }
    day.hijri = recordHijri(record).value_or(hijriLabel(date));
    return day;
}

// Stores today's times as one JSON text under cacheKey. Writing it is a side job of the load: an
// incomplete day is not written, and an exception is swallowed so that it cannot reach the load's
// own catch and become an error on screen.
void HomeViewModel::_writeCache(const HomeDay& today) const
{
    try {
        if (today.prayerSlots.size() != 5 || !today.sunrise.isValid())
            return;
        nlohmann::ordered_json json;
        json["fajr"] = formatLocalMillis(today.prayerSlots[0].adhanTime).toStdString();
        json["sunrise"] = formatLocalMillis(today.sunrise).toStdString();
        json["dhuhr"] = formatLocalMillis(today.prayerSlots[1].adhanTime).toStdString();
        json["asr"] = formatLocalMillis(today.prayerSlots[2].adhanTime).toStdString();
        json["maghrib"] = formatLocalMillis(today.prayerSlots[3].adhanTime).toStdString();
        json["isha"] = formatLocalMillis(today.prayerSlots[4].adhanTime).toStdString();
        Preferences::instance().setString(QString::fromLatin1(cacheKey), QString::fromStdString(json.dump()));
    } catch (...) {
    }
}

// ---------------------------------------------------------------- countdown, sky and sun

HomeSkyState HomeViewModel::skyStateAt(const QDateTime& now, const HomeDay& today)
{
    // The tests run in time order and the first match wins, so the slots must be ascending. Before
    // Fajr it is still isha, and dhuhr begins at sunrise, not at the Dhuhr slot. A time equal to a
    // boundary belongs to the later state: with sunrise at 06:10, 06:09 is fajr and 06:10 is
    // dhuhr.
    if (now < today.prayerSlots[0].adhanTime)
        return HomeSkyState::isha;
    if (now < today.sunrise)
        return HomeSkyState::fajr;
    if (now < today.prayerSlots[2].adhanTime)
        return HomeSkyState::dhuhr;
    if (now < today.prayerSlots[3].adhanTime)
        return HomeSkyState::asr;
    if (now < today.prayerSlots[4].adhanTime)
        return HomeSkyState::maghrib;
    return HomeSkyState::isha;
}

// From Fajr to Isha the pieces join, at 0.06, 0.14, 0.50, 0.66, 0.86 and 0.95, so a changed anchor
// or span needs its neighbour changed too. With sunrise at 06:10 and Dhuhr at 12:10, 09:10 is
// halfway and gives 0.14 + 0.18 = 0.32. The night runs separately from 0.12 to 0.88, so the value
// drops at Isha and again at Fajr.
double HomeViewModel::sunProgressAt(const QDateTime& now, const HomeDay& today, const std::optional<HomeDay>& next)
{
    const QDateTime& fajr = today.prayerSlots[0].adhanTime;
    const QDateTime& dhuhr = today.prayerSlots[1].adhanTime;
    const QDateTime& asr = today.prayerSlots[2].adhanTime;
    const QDateTime& maghrib = today.prayerSlots[3].adhanTime;
    const QDateTime& isha = today.prayerSlots[4].adhanTime;
    // Last night's Isha is not passed in, so today's Isha less 24 hours takes its place as the
    // start.
    if (now < fajr)
        return stretch(now, isha.addSecs(-24 * 3600), fajr, 0.12, 0.76);
    if (now < today.sunrise)
        return stretch(now, fajr, today.sunrise, 0.06, 0.08);
    if (now < dhuhr)
        return stretch(now, today.sunrise, dhuhr, 0.14, 0.36);
    if (now < asr)
        return stretch(now, dhuhr, asr, 0.50, 0.16);
    if (now < maghrib)
        return stretch(now, asr, maghrib, 0.66, 0.20);
    if (now < isha)
        return stretch(now, maghrib, isha, 0.86, 0.09);
    const QDateTime end = next ? next->prayerSlots[0].adhanTime : fajr.addSecs(24 * 3600);
    return stretch(now, isha, end, 0.12, 0.76);
}

void HomeViewModel::_recompute(const QDateTime& now)
{
    if (days.isEmpty())
        return;
    const HomeDay& today = days.first();
    currentIndex = -1;
    for (int i = 0; i < today.prayerSlots.size(); ++i) {
        if (today.prayerSlots[i].adhanTime < now)
            currentIndex = i;
    }
    // The window is taken as closed only between sunrise and Dhuhr, when Fajr is still the latest
    // slot. With currentIndex -1 this is true as well, so readers must test the index too.
    currentWindowOpen = !(currentIndex == 0 && now > today.sunrise);

    struct Entry {
        bool isSunrise;
        QString name;
        QDateTime time;
    };
    const QList<Entry> timeline{{false, today.prayerSlots[0].name, today.prayerSlots[0].adhanTime},
                                {true, QStringLiteral("Sunrise"), today.sunrise},
                                {false, today.prayerSlots[1].name, today.prayerSlots[1].adhanTime},
                                {false, today.prayerSlots[2].name, today.prayerSlots[2].adhanTime},
                                {false, today.prayerSlots[3].name, today.prayerSlots[3].adhanTime},
                                {false, today.prayerSlots[4].name, today.prayerSlots[4].adhanTime}};
    // The next time of all the home knows: last night's prayers still to begin
    // (an Isha past 00:00), today's, then the next day's (a place east of the
    // clock's zone may have begun it before midnight here).
    QList<Entry> ahead;
    // pastDays leaves out days without a record, so its last entry may be older than yesterday;
    // the date check keeps such a day out.
    if (!pastDays.isEmpty() && pastDays.last().date.date() == today.date.date().addDays(-1)) {
        for (const HomePrayerSlot& slot : pastDays.last().prayerSlots)
            ahead.append(Entry{false, slot.name, slot.adhanTime});
    }
    ahead += timeline;
    if (days.size() >= 2) {
        const HomeDay& following = days[1];
        ahead.append(Entry{false, following.prayerSlots[0].name, following.prayerSlots[0].adhanTime});
        ahead.append(Entry{true, QStringLiteral("Sunrise"), following.sunrise});
        for (int i = 1; i < following.prayerSlots.size(); ++i)
            ahead.append(Entry{false, following.prayerSlots[i].name, following.prayerSlots[i].adhanTime});
    }
    std::optional<Entry> next;
    // The list is not assumed to be in time order, so the earliest time after now is searched for
    // through all of it. With yesterday's Isha at 00:20 and Fajr at 04:50, 00:05 gives Isha, not
    // Fajr.
    for (const Entry& entry : std::as_const(ahead)) {
        if (entry.time > now && (!next || entry.time < next->time))
            next = entry;
    }
    if (next) {
        nextPrayerName = next->name;
        nextIsSunrise = next->isSunrise;
        nextPrayerTime = next->time;
        countdown = std::max(milliseconds(0), milliseconds(now.msecsTo(next->time)));
    }
    skyState = skyStateAt(now, today);
    sunProgress = sunProgressAt(now, today, days.size() >= 2 ? std::optional<HomeDay>(days[1]) : std::nullopt);
}

// The ticker is created and connected once, since a second connect would run _onTick twice per
// tick. _lastTick is set to now on each start, so the time since an earlier tick is not taken for
// a clock jump.
void HomeViewModel::_startTicker()
{
    if (!_ticker) {
        _ticker = new ClockTicker(1000, this);
        connect(_ticker, &ClockTicker::tick, this, &HomeViewModel::_onTick);
    }
    _ticker->stop();
    _lastTick = AppClock::now();
    if (!_disposed)
        _ticker->start();
}

void HomeViewModel::_onTick()
{
    if (_disposed || days.isEmpty() || !nextPrayerTime)
        return;
    const QDateTime now = AppClock::now();
    // abs catches a clock set back as well as one set forward or a sleep. Ten minutes asleep is
    // 600000 ms against 30000 and counts as a jump.
    const bool jumped = _lastTick && std::abs(_lastTick->msecsTo(now)) > clockJumpMs;
    _lastTick = now;
    // A new local date, or a clock that jumped (sleep, a change of the clock), needs
    // the new day's times; until they arrive the countdown rests at zero.
    // A new zone on the computer's clock shows the same instants at other clock times.
    const bool zoneChanged = days.first().date.timeZone() != now.timeZone();
    // _loadRunning holds back further reloads while one waits; without it the unchanged
    // days.first() would start another each second.
    if ((now.date() != days.first().date.date() || jumped || zoneChanged) && !_loadRunning)
        detached(load(), QStringLiteral("home reload"));
    if (now > *nextPrayerTime)
        _recompute(now);
    else
        countdown = milliseconds(now.msecsTo(*nextPrayerTime));
    countdown = std::max(milliseconds(0), countdown);
    notifyListeners();
}

// countdown runs to the next time, which after Fajr is sunrise, so it stands for what is left of
// the current window. Whole seconds are compared: 29:59 is soon, 30:00 is not, and less than one
// second left counts as none. A marked slot or a cycle day gives false.
bool HomeViewModel::windowClosingSoon() const
{
    if (isTodayInCycle || days.isEmpty() || currentIndex < 0 || !currentWindowOpen)
        return false;
    if (days.first().prayerSlots[currentIndex].completed)
        return false;
    const auto seconds = duration_cast<std::chrono::seconds>(countdown).count();
    return seconds > 0 && seconds < 30 * 60;
}

// Gives nullopt when no slot is current, its window is closed, no iqamah is known or the iqamah
// has begun. With Dhuhr at 12:10 and iqamah at 12:25, 12:15 gives 10 minutes. The clock is read
// afresh here, so the result does not wait for a tick.
std::optional<IqamahCountdown> HomeViewModel::iqamahCountdown() const
{
    if (currentIndex < 0 || !currentWindowOpen || days.isEmpty())
        return std::nullopt;
    const HomePrayerSlot& slot = days.first().prayerSlots[currentIndex];
    const auto time = _c.iqamahTime(slot.name, slot.adhanTime);
    const QDateTime now = AppClock::now();
    if (!time || !(now < *time))
        return std::nullopt;
    return IqamahCountdown{slot.displayName, milliseconds(now.msecsTo(*time))};
}

QString HomeViewModel::nextPrayerDisplay() const
{
    if (nextIsSunrise)
        return QStringLiteral("Sunrise");
    return PrayerUtils::getPrayerDisplayName(nextPrayerName, nextPrayerTime.value_or(AppClock::now()));
}

// ---------------------------------------------------------------- statistics

int HomeViewModel::_sumDays(QDate from, int count) const
{
    // Counts backwards with from included: 7 from a Sunday covers it and the six days before, back
    // to Monday. A day without an entry adds 0.
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += dailyCounts.value(::dayKey(from.addDays(-i)), 0);
    return sum;
}

// 150 is 30 days of 5 prayers, so 90 marks give 0.6.
double HomeViewModel::completion30() const
{
    if (dailyCounts.isEmpty())
        return 0.0;
    return _sumDays(AppClock::now().date(), 30) / 150.0;
}

bool HomeViewModel::hasInsights() const
{
    int sum = 0;
    for (const auto& [name, count] : prayerCounts30)
        sum += count;
    return sum > 4;
}

QString HomeViewModel::_pickPrayer(bool strongest) const
{
    if (prayerCounts30.isEmpty())
        return QString::fromLatin1(strongest ? "Fajr" : "Isha");
    // Strict comparison keeps the earlier prayer on a tie. With 20, 25, 25, 22 and 18 from Fajr to
    // Isha, the strongest is Dhuhr and the weakest Isha.
    auto kept = prayerCounts30.first();
    for (const auto& entry : prayerCounts30) {
        if (strongest ? entry.second > kept.second : entry.second < kept.second)
            kept = entry;
    }
    return PrayerUtils::getPrayerDisplayName(kept.first, AppClock::now());
}

QString HomeViewModel::weakestPrayer() const { return _pickPrayer(false); }
QString HomeViewModel::strongestPrayer() const { return _pickPrayer(true); }

// The names follow the Monday-first indexes filled by _historyPass. The earlier weekday wins a
// tie, and with no averages, or all at 0, the result is Mondays.
QString HomeViewModel::bestWeekday() const
{
    static const char* names[] = {"Mondays", "Tuesdays", "Wednesdays", "Thursdays", "Fridays", "Saturdays", "Sundays"};
    int best = 0;
    for (int i = 1; i < weekdayAverages.size() && i < 7; ++i) {
        if (weekdayAverages[i] > weekdayAverages[best])
            best = i;
    }
    return QString::fromLatin1(names[best]);
}

// Compares today and the six days before it with the seven before those. A difference of one mark
// is treated as level: 30 against 28 gives 1, 29 against 28 gives 0.
int HomeViewModel::weeklyTrend() const
{
    const QDate today = AppClock::now().date();
    const int thisWeek = _sumDays(today, 7);
    const int lastWeek = _sumDays(today.addDays(-7), 7);
    if (thisWeek - lastWeek >= 2)
        return 1;
    if (lastWeek - thisWeek >= 2)
        return -1;
    return 0;
}

// ---------------------------------------------------------------- marking

HomeDay HomeViewModel::_withMarks(const HomeDay& day, const QMap<QString, bool>& marks)
{
    // marks must cover the whole day, because a slot whose name is absent is set to not done.
    HomeDay rebuilt = day;
    for (HomePrayerSlot& slot : rebuilt.prayerSlots)
        slot.completed = marks.value(slot.name, false);
    return rebuilt;
}

bool HomeViewModel::isPastMarkable(int pastDayIndex) const
{
    return pastDayIndex >= 0 && pastDayIndex < pastDays.size()
        && !cycleDays.contains(dayKey(pastDays[pastDayIndex].date));
}

QCoro::Task<MarkResult> HomeViewModel::toggleMark(int slotIndex)
{
    if (days.isEmpty() || slotIndex < 0 || slotIndex >= days.first().prayerSlots.size())
        co_return noAnswer();
    // Built before the wait, because a reload may put another day first meanwhile and the key
    // removed must be the one inserted. A second tap on the same slot finds the key and changes
    // nothing.
    const QString key = dayKey(days.first().date) + u'/' + QString::number(slotIndex);
    if (_busySlots.contains(key))
        co_return noAnswer();
    QPointer<HomeViewModel> self(this);
    _busySlots.insert(key);
    const MarkResult result = co_await _toggleMark(slotIndex);
    // Reached after a failed mark too, since _toggleMark turns collaborator errors into an answer.
    // The key has to go, or the slot would stay blocked.
    if (self)
        _busySlots.remove(key);
    co_return result;
}

QCoro::Task<MarkResult> HomeViewModel::togglePastMark(int pastDayIndex, int slotIndex)
{
    if (pastDayIndex < 0 || pastDayIndex >= pastDays.size() || slotIndex < 0
        || slotIndex >= pastDays[pastDayIndex].prayerSlots.size())
        co_return noAnswer();
    const QString key = dayKey(pastDays[pastDayIndex].date) + u'/' + QString::number(slotIndex);
    if (_busySlots.contains(key))
        co_return noAnswer();
    QPointer<HomeViewModel> self(this);
    _busySlots.insert(key);
    const MarkResult result = co_await _togglePastMark(pastDayIndex, slotIndex);
    if (self)
        _busySlots.remove(key);
    co_return result;
}

QCoro::Task<MarkResult> HomeViewModel::_toggleMark(int slotIndex)
{
    QPointer<HomeViewModel> self(this);
    const HomePrayerSlot slot = days.first().prayerSlots[slotIndex];
    MarkResult answer;
    try {
        if (slot.completed) {
            co_await _c.unmarkPrayerCompleted(slot.name);
            answer = markAnswer(true, slot.displayName + QStringLiteral(" marked as incomplete"), true);
        } else {
            answer = co_await _markNow(slot);
        }
    } catch (...) {
        co_return markAnswer(false, failureText(std::current_exception()), false);
    }
    // Outside the try, so trouble with rereading does not turn a stored mark into a failed answer.
    // -1 stands for today.
    if (self && answer.success)
        co_await _refreshAfterMark(-1, QDateTime());
    co_return answer;
}

QCoro::Task<MarkResult> HomeViewModel::_togglePastMark(int pastDayIndex, int slotIndex)
{
    QPointer<HomeViewModel> self(this);
    const HomeDay day = pastDays[pastDayIndex];
    const HomePrayerSlot slot = day.prayerSlots[slotIndex];
    // With today's Fajr at 04:50, an unmarked Isha of yesterday goes through _markNow at 02:00 and
    // through the past-day check at 05:00.
    const QDateTime now = AppClock::now();
    // Before today's Fajr last night's Isha is still inside its window: it goes
    // through the window check of the night and the store books it on yesterday.
    const bool lastNightIsha = slot.name == QLatin1String("Isha") && day.date.date() == now.date().addDays(-1)
        && !days.isEmpty() && days.first().date.date() == now.date() && now < days.first().prayerSlots[0].adhanTime;
    MarkResult answer;
    try {
        if (slot.completed) {
            co_await _c.unmarkPastPrayerCompleted(slot.name, day.date);
            answer = markAnswer(true, slot.displayName + QStringLiteral(" unmarked"), true);
        } else if (lastNightIsha) {
            answer = co_await _markNow(slot);
        } else {
            // A copy: the mark completes even when the model closes meanwhile.
            const Collaborators c = _c;
            const PrayerWindowValidation check = co_await c.canMarkPastPrayer(day.date);
            if (!check.isAllowed)
                co_return markAnswer(false, check.message, false);
            co_await c.markPastPrayerCompleted(slot.name, day.date);
            answer = markAnswer(true, slot.displayName + QStringLiteral(" marked retroactively"), check.isOutsideWindow);
        }
    } catch (...) {
        co_return markAnswer(false, failureText(std::current_exception()), false);
    }
    if (self && answer.success)
        co_await _refreshAfterMark(pastDayIndex, day.date);
    co_return answer;
}

QCoro::Task<MarkResult> HomeViewModel::_markNow(HomePrayerSlot slot)
{
    // A copy: a mark under way completes even when the model closes meanwhile.
    const Collaborators c = _c;
    // The moment checked is now, not the slot's time, which lets the same path serve today's slots
    // and last night's Isha. The check precedes the store call, so a refused prayer stays
    // unmarked.
    const PrayerWindowValidation check = co_await c.canMarkPrayer(slot.name, AppClock::now());
    if (!check.isAllowed)
        co_return markAnswer(false, check.message, false);
    co_await c.markPrayerCompleted(slot.name);
    // The mark is stored: clearing its alerts is tidying, logged when it fails.
    try {
        co_await c.cancelPrayerNotifications(slot.name, slot.adhanTime);
    } catch (...) {
        // c.console is used rather than _print, which is a member call on a model that may be
        // gone.
        c.console(QStringLiteral("Could not clear the alerts of %1: %2").arg(slot.name, failureText(std::current_exception())));
    }
    if (check.isOutsideWindow)
        co_return markAnswer(true, slot.displayName + QStringLiteral(" marked (outside window)"), true);
    co_return markAnswer(true, slot.displayName + QStringLiteral(" marked as completed!"), false);
}

QCoro::Task<> HomeViewModel::_refreshAfterMark(int pastDayIndex, QDateTime date)
{
    // Errors end here, so the toggles still return their answer when the reread fails; the lists
    // then keep the old marks until a later reread or load.
    QPointer<HomeViewModel> self(this);
    try {
        if (pastDayIndex < 0)
            co_await _refreshToday();
        else
            co_await _refreshPastDay(pastDayIndex, date);
    } catch (...) {
        if (self)
            _print(QStringLiteral("Could not reread the marks after marking: %1").arg(failureText(std::current_exception())));
    }
}

QCoro::Task<> HomeViewModel::_refreshToday()
{
    QPointer<HomeViewModel> self(this);
    const PrayerStreak streak = co_await _c.getPrayerStreak();
    if (!self || _disposed || days.isEmpty())
        co_return;
    const QMap<QString, bool> marks = _todayMap(streak);
    QList<HomeDay> rebuilt = days;
    rebuilt[0] = _withMarks(days.first(), marks);
    days = rebuilt;
    currentStreak = streak.currentStreak;
    longestStreak = streak.longestStreak;
    // Keeps completion30 and weeklyTrend in step with the new mark, since both sum dailyCounts;
    // prayerCounts30 and weekdayAverages are left as they were loaded.
    dailyCounts.insert(dayKey(days.first().date), marked(marks));
    notifyListeners();
}

QCoro::Task<> HomeViewModel::_refreshPastDay(int index, QDateTime date)
{
    QPointer<HomeViewModel> self(this);
    const QMap<QString, bool> marks = co_await _c.completionForDate(date);
    if (!self || _disposed)
        co_return;
    // A reload meanwhile may have moved the day; find it by its date.
    if (index >= pastDays.size() || pastDays[index].date.date() != date.date()) {
        // -1 means the day is no longer listed: the list is then left alone, while the count for
        // its date and the streaks are still updated below.
        index = -1;
        for (int i = 0; i < pastDays.size(); ++i) {
            if (pastDays[i].date.date() == date.date())
                index = i;
        }
    }
    if (index >= 0) {
        QList<HomeDay> rebuilt = pastDays;
        rebuilt[index] = _withMarks(pastDays[index], marks);
        pastDays = rebuilt;
    }
    const PrayerStreak streak = co_await _c.getPrayerStreak();
    if (!self || _disposed)
        co_return;
    currentStreak = streak.currentStreak;
    longestStreak = streak.longestStreak;
    dailyCounts.insert(::dayKey(date.date()), marked(marks));
    notifyListeners();
}
