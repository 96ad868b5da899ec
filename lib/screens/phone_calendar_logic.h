#pragma once

#include "data/services/hijri_cache_service.h"
#include "ui/core/reference/islamic_events.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class PrayerDayRecord;

// The decisions of the phone-style Hijri calendar, its month grid and the
// prayer calendar, apart from the widgets.
namespace PhoneCalendar {

// The page the pager starts on: the current month.
inline constexpr int todayPage = 1000;

const IslamicEvent& laylatAlQadrEvent();
const IslamicEvent& jumuahEvent();

// The fixed day, else an odd night of Ramadan's last ten, else a Friday; none otherwise.
std::optional<IslamicEvent> dayEvent(const HijriDateInfo& info, QDate date);

// Day 1 of the Gregorian month shown on a page, counted from the current month.
QDate monthOfPage(QDate today, int page);

// Empty cells before day 1 in a week that starts on Monday.
int mondayOffset(QDate firstOfMonth);

struct HeaderTexts {
    QString monthNames;
    QString arabicNames;
    QString years;
    bool operator==(const HeaderTexts&) const = default;
};

// From the dates a grid shows, in day order: each name, Arabic name and year once.
HeaderTexts headerFromDays(const QMap<int, HijriDateInfo>& days);
// From the Umm al-Qura converter: the first and last day of the Gregorian month.
HeaderTexts headerFromConverter(QDate month);

// Prayer calendar: the instant the record's time text names, to the minute, on
// whatever date it falls on the computer's clock (not moved onto `day`).
std::optional<QDateTime> timeOnDay(const QString& text, QDate day);
// "5:07 AM"; the text as stored when it does not parse.
QString formatRowTime(const QString& text, QDate day);
// The row under way: the last of Fajr..Isha (with Sunrise) already begun; only for today.
std::optional<QString> currentPrayerName(const PrayerDayRecord& record, QDate selectedDay, const QDateTime& now);
// Marked prayers of a day over five.
double completionFraction(const QMap<QString, bool>& flags);

} // namespace PhoneCalendar
