/*
 * Works out what the Hijri and prayer calendars show, as functions without changing state. Dates
 * go in and come out as events, page months, grid offsets and header texts; a prayer record's time
 * texts become instants, from which the row under way is picked. The two header builders give the
 * same kind of texts from different sources, the days of a grid or the converter.
 */
#include "screens/phone_calendar_logic.h"

#include "domain/models/prayer_day_record.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"
#include "utils/app_formatters.h"
#include "utils/iso_time.h"
#include "utils/umm_al_qura.h"

#include <array>

namespace {

void appendOnce(QStringList& list, const QString& value)
{
    if (!list.contains(value))
        list.append(value);
}

// Hijri months count from 1 and the list from 0, so month 9 reads index 8. Any other month gives
// an empty string, which headerFromConverter() tests for.
QString arabicMonthName(int month)
{
    return month >= 1 && month <= 12 ? arabicHijriMonthNames().at(month - 1) : QString();
}

} // namespace

namespace PhoneCalendar {

const IslamicEvent& laylatAlQadrEvent()
{
    static const IslamicEvent event{
        QStringLiteral("Laylat al-Qadr (Potential)"),
        QStringLiteral("Night of Decree, better than 1000 months. Search for it in the odd nights of the last 10 "
                       "days (Bukhari)."),
        QColor(0xFF673AB7), true, false};
    return event;
}

const IslamicEvent& jumuahEvent()
{
    static const IslamicEvent event{
        QStringLiteral("Jumu'ah (Friday)"),
        QStringLiteral("The best day on which the sun has risen. Contains an hour where du'a is accepted (Sahih "
                       "Muslim)."),
        QColor(0xFF3F51B5), true, true};
    return event;
}

// The first match wins, so a day carries one event at most. In month 9 the days 21, 23, 25, 27 and
// 29 qualify as odd nights, and a Friday among them shows the night, not Jumu'ah.
std::optional<IslamicEvent> dayEvent(const HijriDateInfo& info, QDate date)
{
    if (const IslamicEvent* fixed = IslamicEventsData::find(info.month, info.day))
        return *fixed;
    if (info.month == 9 && info.day > 20 && info.day % 2 == 1)
        return laylatAlQadrEvent();
    if (date.dayOfWeek() == Qt::Friday)
        return jumuahEvent();
    return std::nullopt;
}

// Counting from day 1 keeps addMonths() from shortening the day: on 31 March, page 1001 gives 1
// April and page 999 gives 1 February.
QDate monthOfPage(QDate today, int page)
{
    return QDate(today.year(), today.month(), 1).addMonths(page - todayPage);
}

// Qt numbers Monday 1 to Sunday 7, so a month starting on Wednesday has 2 empty cells.
int mondayOffset(QDate firstOfMonth) { return firstOfMonth.dayOfWeek() - 1; }

// The map iterates by its day key, so names come out in calendar order: a grid running from month
// 8 into month 9 gives the two names joined by a slash.
HeaderTexts headerFromDays(const QMap<int, HijriDateInfo>& days)
{
    QStringList names;
    QStringList arabic;
    QStringList years;
    for (const HijriDateInfo& info : days) {
        appendOnce(names, info.monthName);
        if (info.month >= 1 && info.month <= 12)
            appendOnce(arabic, arabicMonthName(info.month));
        appendOnce(years, QString::number(info.year));
    }
    const QString joiner = QStringLiteral(" / ");
    return {names.join(joiner), arabic.join(joiner), years.join(joiner)};
}

HeaderTexts headerFromConverter(QDate month)
{
    const QDate first(month.year(), month.month(), 1);
    const auto a = UmmAlQura::fromGregorian(first);
    // The last day of the month, reached by going to the next month's first day and one day back.
    const auto b = UmmAlQura::fromGregorian(first.addMonths(1).addDays(-1));
    // If either end has no conversion, all three texts stay empty.
    if (!a || !b)
        return {};
    const QString joiner = QStringLiteral(" / ");
    HeaderTexts texts;
    texts.monthNames = HijriDateRecord::ummAlQuraMonthName(a->month);
    if (a->month != b->month)
        texts.monthNames += joiner + HijriDateRecord::ummAlQuraMonthName(b->month);
    texts.years = QString::number(a->year);
    if (a->year != b->year)
        texts.years += joiner + QString::number(b->year);
    texts.arabicNames = arabicMonthName(a->month);
    if (!texts.arabicNames.isEmpty() && b->month != a->month && !arabicMonthName(b->month).isEmpty())
        texts.arabicNames += joiner + arabicMonthName(b->month);
    return texts;
}

std::optional<QDateTime> timeOnDay(const QString& text, QDate)
{
    const auto parsed = parseIsoDateTime(text.trimmed());
    if (!parsed)
        return std::nullopt;
    // The instant itself: a night's Isha past 00:00 stays after that day's Maghrib.
    const QTime time = parsed->time.time();
    // Seconds are cut off, not rounded: 05:07:45 becomes 05:07. The time zone of the parsed text
    // is kept, so comparing with the current time stays correct.
    return QDateTime(parsed->time.date(), QTime(time.hour(), time.minute()), parsed->time.timeZone());
}

QString formatRowTime(const QString& text, QDate day)
{
    const auto time = timeOnDay(text, day);
    return time ? AppFormatters::pattern(*time, QStringLiteral("h:mm a")) : text;
}

// The rows are in the order of the day and later matches overwrite earlier ones. With Dhuhr at
// 12:15 and Asr at 15:30, 13:00 gives Dhuhr; before Fajr there is no current row. Missing or
// unreadable times are skipped.
std::optional<QString> currentPrayerName(const PrayerDayRecord& record, QDate selectedDay, const QDateTime& now)
{
    if (selectedDay != now.date())
        return std::nullopt;
    static const std::array<std::pair<const char*, const char*>, 6> rows{{{"Fajr", "fajr"},
                                                                          {"Sunrise", "sunrise"},
                                                                          {"Dhuhr", "dhuhr"},
                                                                          {"Asr", "asr"},
                                                                          {"Maghrib", "maghrib"},
                                                                          {"Isha", "isha"}}};
    std::optional<QString> current;
    for (const auto& [label, key] : rows) {
        const QString text = record.text(key);
        if (text.isNull())
            continue;
        const auto time = timeOnDay(text, selectedDay);
        if (time && *time < now)
            current = QString::fromLatin1(label);
    }
    return current;
}

// The divisor is fixed, so prayers without an entry count as not done: three marked give 0.6 and
// an empty map gives 0.
double completionFraction(const QMap<QString, bool>& flags)
{
    int done = 0;
    for (bool flag : flags)
        done += flag ? 1 : 0;
    return done / 5.0;
}

} // namespace PhoneCalendar
