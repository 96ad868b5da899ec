/*
 * Turns the stored prayer times into today's schedule in the app clock's zone and derives what is
 * current, what comes next and how each row looks. load() builds the schedule and carried() copies
 * it for a later day; both move instants through onDay() before choosing display names. moment()
 * holds the rules for one instant, row() builds on it, and boundaries() lists the instants around
 * which its answer changes. With fewer than five prayers, moment() names no next prayer.
 */
#include "widget_extension/prayer_schedule.h"

#include "engine/app_clock.h"

#include <QLocale>

#include <algorithm>

// The positions matter as well as the names: load() fills prayers in this order, and moment()
// takes index 0 as Fajr and index 1 as Dhuhr.
const QStringList& prayerOrder()
{
    static const QStringList order{QStringLiteral("Fajr"), QStringLiteral("Dhuhr"), QStringLiteral("Asr"),
        QStringLiteral("Maghrib"), QStringLiteral("Isha")};
    return order;
}

QString prayerArabic(const QString& name)
{
    static const QHash<QString, QString> arabic{
        {QStringLiteral("Fajr"), QStringLiteral("الفجر")},
        {QStringLiteral("Dhuhr"), QStringLiteral("الظهر")},
        {QStringLiteral("Jummah"), QStringLiteral("الجمعة")},
        {QStringLiteral("Asr"), QStringLiteral("العصر")},
        {QStringLiteral("Maghrib"), QStringLiteral("المغرب")},
        {QStringLiteral("Isha"), QStringLiteral("العشاء")},
    };
    return arabic.value(name);
}

namespace {

QDate scheduleLocalDay(const QDateTime& instant) { return instant.toTimeZone(AppClock::zone()).date(); }

std::optional<QDateTime> scheduleMovedOnto(const std::optional<QDateTime>& date, const QDateTime& asOf)
{
    if (!date)
        return std::nullopt;
    return PrayerSchedule::onDay(*date, asOf);
}

} // namespace

// Moves forward only: an instant on asOf's day or later comes back untouched. A time stored for
// Monday 04:42 and asked for on Thursday moves three days, to Thursday 04:42.
QDateTime PrayerSchedule::onDay(const QDateTime& date, const QDateTime& asOf)
{
    const QDate from = scheduleLocalDay(date);
    const QDate to = scheduleLocalDay(asOf);
    if (from >= to)
        return date;
    // Whole calendar days keep the clock time across a daylight-saving change.
    return date.toTimeZone(AppClock::zone()).addDays(from.daysTo(to));
}

QString PrayerSchedule::displayName(const QString& name, const QDateTime& time)
{
    if (name == QLatin1String("Dhuhr") && scheduleLocalDay(time).dayOfWeek() == Qt::Friday)
        return QStringLiteral("Jummah");
    return name;
}

PrayerSchedule PrayerSchedule::load(const WidgetStore::Snapshot& store)
{
    const QDateTime now = AppClock::now();
    const QDate today = scheduleLocalDay(now);
    PrayerSchedule schedule;
    schedule.use24 = store.string(QStringLiteral("time_format_24h")) == QLatin1String("1");
    for (const QString& name : prayerOrder()) {
        const std::optional<QDateTime> stored = store.date(name.toLower() + QStringLiteral("_time_raw"));
        // A missing prayer is skipped, not filled in, which leaves fewer than five and makes
        // isComplete() false.
        if (!stored)
            continue;
        // A day ahead of the clock cannot be today's: carried back it would be wrong,
        // and planned forward to it the timeline would never end.
        if (scheduleLocalDay(*stored) > today)
            schedule.stale = true;
        // The display name below is chosen from the moved time, so a Dhuhr stored on Thursday
        // reads Jummah once it is carried onto Friday.
        const QDateTime time = onDay(*stored, now);
        schedule.prayers.push_back({name, displayName(name, time), time});
    }
    if (schedule.stale) {
        // Emptying the list makes isComplete() false; sunrise and the next Fajr stay unset because
        // this path returns before they are read.
        schedule.prayers.clear();
        schedule.city = store.string(QStringLiteral("user_city"));
        return schedule;
    }
    const std::optional<QDateTime> nextTime = store.date(QStringLiteral("next_prayer_time_raw"));
    const QString nextName = store.string(QStringLiteral("next_prayer_name"));
    schedule.sunrise = scheduleMovedOnto(store.date(QStringLiteral("sunrise_time_raw")), now);
    // Taken as stored: a stale value in the past gives way to Fajr plus one day in moment();
    // one beyond tomorrow cannot be the next Fajr.
    if (nextName == QLatin1String("Fajr") && nextTime && scheduleLocalDay(*nextTime) <= today.addDays(1))
        schedule.tomorrowFajr = nextTime;
    schedule.city = store.string(QStringLiteral("user_city"));
    return schedule;
}

PrayerSchedule PrayerSchedule::carried(const QDateTime& to) const
{
    PrayerSchedule moved;
    for (const PrayerTime& prayer : prayers) {
        const QDateTime time = onDay(prayer.time, to);
        moved.prayers.push_back({prayer.name, displayName(prayer.name, time), time});
    }
    moved.sunrise = scheduleMovedOnto(sunrise, to);
    moved.tomorrowFajr = scheduleMovedOnto(tomorrowFajr, to);
    moved.city = city;
    moved.use24 = use24;
    return moved;
}

PrayerSchedule::Moment PrayerSchedule::moment(const QDateTime& at) const
{
    // Also guards the code below, which reads prayers[1] and prayers.front() without a further
    // check.
    if (!isComplete())
        return Moment{std::nullopt, std::nullopt, QStringLiteral("Isha"), std::nullopt};
    const PrayerTime* current = nullptr;
    for (const PrayerTime& prayer : prayers) {
        if (prayer.time <= at)
            current = &prayer;
    }
    // Both ends are exclusive: at sunrise itself Fajr is still current, and at Dhuhr's own time
    // Dhuhr takes over. With sunrise at 05:58 and Dhuhr at 12:01, 08:00 gives Dhuhr as next, a
    // window from 05:58, Dhuhr's scene and no current prayer.
    const bool morning = sunrise && at > *sunrise && at < prayers[1].time;

    Moment m;
    const auto upcoming = std::find_if(prayers.begin(), prayers.end(), [&](const PrayerTime& p) { return p.time > at; });
    if (upcoming != prayers.end()) {
        m.next = *upcoming;
    } else {
        const QDateTime fajr = tomorrowFajr && *tomorrowFajr > at
            ? *tomorrowFajr
            : prayers.front().time.toTimeZone(AppClock::zone()).addDays(1);
        m.next = PrayerTime{QStringLiteral("Fajr"), QStringLiteral("Fajr"), fajr};
    }
    if (morning) {
        m.windowStart = sunrise;
        m.scene = QStringLiteral("Dhuhr");
    } else if (current) {
        m.windowStart = current->time;
        m.scene = current->name;
        m.current = current->name;
    } else {
        m.scene = QStringLiteral("Isha");
    }
    return m;
}

// Gives at most seven instants, in time order: five prayers, sunrise and the next Fajr. One equal
// to `after` is left out, and equal instants are not merged.
std::vector<QDateTime> PrayerSchedule::boundaries(const QDateTime& after) const
{
    std::vector<QDateTime> all;
    for (const PrayerTime& prayer : prayers)
        all.push_back(prayer.time);
    if (sunrise)
        all.push_back(*sunrise);
    if (!prayers.empty())
        all.push_back(tomorrowFajr ? *tomorrowFajr : prayers.front().time.toTimeZone(AppClock::zone()).addDays(1));
    std::vector<QDateTime> later;
    std::copy_if(all.begin(), all.end(), std::back_inserter(later), [&](const QDateTime& d) { return d > after; });
    std::stable_sort(later.begin(), later.end());
    return later;
}

RowState PrayerSchedule::row(const PrayerTime& prayer, const QDateTime& at) const
{
    const Moment m = moment(at);
    // The day is compared as well as the name: after Isha the next prayer is tomorrow's Fajr, and
    // today's Fajr row must read passed, not next.
    if (m.next && m.next->name == prayer.name && scheduleLocalDay(m.next->time) == scheduleLocalDay(prayer.time))
        return RowState::next;
    if (m.current && *m.current == prayer.name)
        return RowState::current;
    return prayer.time <= at ? RowState::passed : RowState::upcoming;
}

QString PrayerSchedule::clockText(const QDateTime& time) const
{
    // A fixed pattern, not the locale's short form: that one carries seconds in the C locale.
    return QLocale::c().toString(time.toTimeZone(AppClock::zone()), use24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
}
