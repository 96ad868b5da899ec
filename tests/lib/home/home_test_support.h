/*
 * Sets up a complete home screen without network, real clock or stored data. HomeWorld hands the
 * view model lambdas that answer from its plain fields and log what was asked of them, so a test
 * sets fields, calls start(), acts, then reads the view model and the logs. Marks made through the
 * doubles change the same fields, so a later load sees them. The lambdas keep a pointer to the
 * world, which is why its destructor lets the view model go before the fields.
 */
#pragma once

#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/prayer_window_repository.h"
#include "domain/models/prayer_day_record.h"
#include "engine/completer.h"
#include "lib/notifications/notify_test_support.h"
#include "lib/today/today_test_support.h"
#include "platform/backend/backend_exception.h"
#include "support/fake_clock.h"
#include "support/shared_names.h"
#include "ui/features/home/view_models/home_view_model.h"
#include "utils/day_key.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace hometest {

using todaytest::finish;
using todaytest::settle;

using testnames::london;
using testnames::santiago;

// Wall-clock times of one day: Fajr, sunrise, Dhuhr, Asr, Maghrib, Isha.
struct DayTimes {
    QTime fajr{5, 0}, sunrise{6, 30}, dhuhr{12, 30}, asr{15, 45}, maghrib{18, 10}, isha{19, 30};
};

// The record is built through its JSON form, with local times that carry no offset, such as
// "2026-03-04T05:00". A test changes single times by passing its own DayTimes.
inline PrayerDayRecord dayRecord(QDate day, const DayTimes& t = {})
{
    const auto at = [&](QTime time) { return (day.toString(Qt::ISODate) + u'T' + time.toString("HH:mm")).toStdString(); };
    return PrayerDayRecord::fromJson({{"date", day.toString(Qt::ISODate).toStdString()},
                                      {"fajr", at(t.fajr)},
                                      {"sunrise", at(t.sunrise)},
                                      {"dhuhr", at(t.dhuhr)},
                                      {"asr", at(t.asr)},
                                      {"maghrib", at(t.maghrib)},
                                      {"isha", at(t.isha)}});
}

[[noreturn]] inline void throwAuthError()
{
    throw BackendException(BackendException::Kind::Backend, 401, QStringLiteral("PGRST301"), QStringLiteral("JWT expired"));
}

// Names left out are absent from the map rather than stored as false; readers must supply the
// default themselves, as streakWith() does.
inline QMap<QString, bool> marks(std::initializer_list<const char*> done)
{
    QMap<QString, bool> map;
    for (const char* name : done)
        map.insert(QString::fromLatin1(name), true);
    return map;
}

// Lists all five prayers in the order of the day whatever the map holds. A missing name becomes
// false, so marks({"Fajr"}) gives one true and four false entries.
inline PrayerStreak streakWith(const QMap<QString, bool>& today, int current = 3, int longest = 9)
{
    PrayerStreak streak;
    streak.currentStreak = current;
    streak.longestStreak = longest;
    for (const QString& name : {QStringLiteral("Fajr"), QStringLiteral("Dhuhr"), QStringLiteral("Asr"),
                                QStringLiteral("Maghrib"), QStringLiteral("Isha")})
        streak.todayPrayers.append({name, today.value(name, false)});
    return streak;
}

// One store call as the double received it.
struct StoreCall {
    QString operation;
    QString prayer;
    QDate date;
    // Member-wise equality lets a test compare the whole call log, order included, with one
    // expected list.
    bool operator==(const StoreCall&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StoreCall for failures to print readable calls.
inline void PrintTo(const StoreCall& call, std::ostream* os)
{
    *os << call.operation.toStdString() << "(" << call.prayer.toStdString() << ", "
        << call.date.toString(Qt::ISODate).toStdString() << ")";
}

// Preferences, a fake clock in a zone, and doubles for every collaborator of
// the home: a timetable, a streak store with a per-day history, rest days, and
// the real window rules on the cache the home writes.
class HomeWorld {
public:
    // The zone comes from the start moment itself, so a test chooses both by passing one
    // QDateTime. The stored place keeps loads away from the default city unless a test removes it.
    explicit HomeWorld(const QDateTime& start) : clock(start, start.timeZone())
    {
        prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
        prefs->setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
    }
    // The order matters: dispose() first, then settle() lets waiting coroutines run while the
    // fields they refer to still exist, then the view model goes. Left to member order, the fields
    // declared after vm would be destroyed before it.
    ~HomeWorld()
    {
        if (vm)
            vm->dispose();
        settle();
        vm.reset();
    }

    HomeViewModel::Collaborators collaborators()
    {
        HomeViewModel::Collaborators c;
        c.fetchDay = [this](QString city, QString country, QDate date) -> QCoro::Task<PrayerDayRecord> {
            // Logged before any wait or failure, so the list counts attempts, not successes.
            fetched << qMakePair(city + u'/' + country, date);
            // The gate works once: it is taken out before waiting, so a second fetch of the same
            // day passes straight through. Overlapping loads depend on this.
            if (heldFetch && date == heldFetch->first) {
                Completer<void> gate = heldFetch->second;
                heldFetch.reset();
                QCoro::Task<> waiting = gate.future();
                co_await waiting;
            }
            // First match wins: a failing day, then the expired session (today only), then
            // fetchAnswer, then the day's own times, then the default times.
            if (failingDays.contains(date))
                throw std::runtime_error(failingDays.value(date).toStdString());
            if (authFailure && date == AppClock::today())
                throwAuthError();
            if (fetchAnswer)
                co_return fetchAnswer(date);
            co_return times.contains(date) ? dayRecord(date, times.value(date)) : dayRecord(date, defaultTimes);
        };
        // The marks are read at the time of the call, so a reload reflects earlier toggles; the
        // streak numbers stay at 3 and 9.
        c.getPrayerStreak = [this]() -> QCoro::Task<PrayerStreak> { co_return streakWith(today, 3, 9); };
        c.completionForDate = [this](QDateTime date) -> QCoro::Task<QMap<QString, bool>> {
            historyReads << date.date();
            co_return history.value(date.date());
        };
        c.isCycleTrackingEnabled = [this]() -> QCoro::Task<bool> { co_return tracksCycles; };
        c.isTodayInCycle = [this]() -> QCoro::Task<bool> { co_return restDays.contains(AppClock::today()); };
        c.allCycleDates = [this]() -> QCoro::Task<QList<QDateTime>> {
            QList<QDateTime> dates;
            // A QSet has no fixed order, so the dates reach the view model unsorted.
            for (QDate day : restDays)
                dates << day.startOfDay(AppClock::zone());
            co_return dates;
        };
        // The key alone counts: a day stored with an empty map is still a record.
        c.hasHistoryRecord = [this](const QString& key) { return history.contains(dateFromDayKey(key)); };
        c.canMarkPrayer = [this](QString prayer, QDateTime now) { return windows.canMarkPrayer(prayer, now); };
        c.canMarkPastPrayer = [this](QDateTime day) { return windows.canMarkPastPrayer(day); };
        c.markPrayerCompleted = [this](QString prayer) -> QCoro::Task<> {
            // Recorded before the gate and the refusal, so a refused mark still appears in calls
            // while today stays unchanged.
            record(QStringLiteral("mark"), prayer, AppClock::today());
            if (heldMark) {
                Completer<void> gate = *heldMark;
                heldMark.reset();
                QCoro::Task<> waiting = gate.future();
                co_await waiting;
            }
            if (storeRefusal)
                throw CycleRefusal(storeRefusal->toStdString());
            today.insert(prayer, true);
        };
        c.unmarkPrayerCompleted = [this](QString prayer) -> QCoro::Task<> {
            record(QStringLiteral("unmark"), prayer, AppClock::today());
            today.insert(prayer, false);
            co_return;
        };
        c.markPastPrayerCompleted = [this](QString prayer, QDateTime day) -> QCoro::Task<> {
            record(QStringLiteral("markPast"), prayer, day.date());
            // The subscript creates the day when it is missing, so a past mark also gives that day
            // a history record.
            history[day.date()].insert(prayer, true);
            co_return;
        };
        c.unmarkPastPrayerCompleted = [this](QString prayer, QDateTime day) -> QCoro::Task<> {
            record(QStringLiteral("unmarkPast"), prayer, day.date());
            history[day.date()].insert(prayer, false);
            co_return;
        };
        c.cancelPrayerNotifications = [this](QString prayer, QDateTime adhan) -> QCoro::Task<> {
            // The date is that of the adhan, not of the clock. Last night's Isha, marked after
            // midnight, is therefore logged under yesterday.
            record(QStringLiteral("cancel"), prayer, adhan.date());
            if (cancelFails)
                throw std::runtime_error("alerts unavailable");
            co_return;
        };
        c.iqamahTime = [this](const QString& prayer, const QDateTime& adhan) -> std::optional<QDateTime> {
            if (!iqamahMinutes.contains(prayer))
                return std::nullopt;
            return adhan.addSecs(60 * iqamahMinutes.value(prayer));
        };
        c.console = [this](const QString& line) { console << line; };
        c.officialSriLankaTimetable = [this] { return officialSriLankaTimetable; };
        return c;
    }

    // Outside the doubles' coroutine bodies: GCC 12 miscompiles braced temporaries there.
    void record(const QString& operation, const QString& prayer, QDate date)
    {
        StoreCall call;
        call.operation = operation;
        call.prayer = prayer;
        call.date = date;
        calls << call;
    }

    // Runs a whole load before returning, so fields that shape loading must be set earlier. It
    // cannot be used while a gate holds that load, because finish() would wait for it.
    HomeViewModel& start()
    {
        vm = std::make_unique<HomeViewModel>(collaborators());
        finish(vm->load());
        settle();
        return *vm;
    }

    // Uses the zone the clock has at the call, which may differ from the starting one after a zone
    // change.
    QDateTime at(QDate day, int h, int m, int s = 0) const { return QDateTime(day, QTime(h, m, s), clock.zone()); }

    ScopedPreferences prefs;
    FakeClock clock;
    PrayerWindowRepository windows;
    std::unique_ptr<HomeViewModel> vm;

    DayTimes defaultTimes;
    // Days missing here fall back to defaultTimes.
    QMap<QDate, DayTimes> times;
    // When set, answers every day in place of the times above.
    std::function<PrayerDayRecord(QDate)> fetchAnswer;
    // The value becomes the text of the exception thrown for that day.
    QMap<QDate, QString> failingDays;
    bool authFailure = false;
    bool officialSriLankaTimetable = false; // no backend, as on a computer without its set-up
    // Holds the next fetch of the given date until the test completes its copy of the gate;
    // cleared once used.
    std::optional<QPair<QDate, Completer<void>>> heldFetch;
    QMap<QString, bool> today;
    // Presence of a date means a record exists, even with no marks in it.
    QMap<QDate, QMap<QString, bool>> history;
    QSet<QDate> restDays;
    bool tracksCycles = false;
    std::optional<Completer<void>> heldMark;
    // When set, marking today throws a CycleRefusal with this text.
    std::optional<QString> storeRefusal;
    bool cancelFails = false;
    // Minutes from adhan to iqamah; a prayer not listed has no iqamah.
    QMap<QString, int> iqamahMinutes;

    // Each entry is "city/country" with the requested date, in the order of the requests.
    QList<QPair<QString, QDate>> fetched;
    QList<QDate> historyReads;
    QList<StoreCall> calls;
    QStringList console;
};

} // namespace hometest
