#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Hijri month names as the desktop screens show them; `fallback` outside 1 to 12.
QString hijriMonthName(int month, const QString& fallback = QString());
// Arabic month names, index 0 is month 1.
const QStringList& arabicHijriMonthNames();
// Tags of a Hijri day on the calendar: its Sunnah day, "White day", "Jumuʿah".
QStringList hijriDayTags(int month, int day, bool isFriday);

// One line of the almanac.
struct AlmanacEvent {
    QString title;
    QDate date;
    int daysAway = 0;
    // Outside the current Hijri month, so a moon sighting may still move it.
    bool isEstimate = false;
};

// The next notable Hijri dates as seen from one day. Pure arithmetic over
// today's Gregorian date and today's Hijri date, which the caller supplies.
// Any Hijri date is taken: a month outside 1 to 12 carries into the years
// (month 13 is Muharram of the next year) and a day is held within its month.
struct HijriAlmanac {
    QDate date;
    int hijriDay = 1;
    int hijriMonth = 1;
    int hijriYear = 1;

    // The next month start first, then the next Sunnah days; at most `count`.
    QList<AlmanacEvent> upcoming(int count = 2) const;
    // Days from today to a Hijri date; none when it is already past or too far to count.
    std::optional<int> daysUntil(int year, int month, int day) const;

private:
    // The same day with the month in 1 to 12 and the day within that month.
    HijriAlmanac _normalised() const;
    std::optional<int> _daysUntilNormalised(int year, int month, int day) const;
    QList<AlmanacEvent> _upcomingNormalised(int count) const;
    QDate _plusDays(int days) const;
    // Umm al-Qura month length; 30 where the table has no answer.
    static int _monthLength(int year, int month);
    // Days from the first of one month to the first of a later one; months
    // are counted as year * 12 + month - 1.
    static long long _daysBetweenMonthStarts(long long fromMonth, long long toMonth);
};
