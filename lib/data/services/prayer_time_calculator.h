#pragma once

#include "domain/models/prayer_day_record.h"
#include "utils/astronomy/calculation_method.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

// A day and place for which prayer times do not exist (polar day or night, or a
// sun too low for the Asr shadow).
class PrayerCalculationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A date outside the Umm al-Qura table (before 1356 AH or after 1500 AH).
class HijriDateOutOfRangeException : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

class PrayerTimeCalculator {
public:
    // The day's record for the calendar day (year, month, day) of `date`, with
    // times as local wall-clock text of AppClock::zone() rounded to the minute.
    // A missing city is written as "Local". Throws PrayerCalculationException
    // when the day has no prayer times at that place, and
    // HijriDateOutOfRangeException outside the Umm al-Qura table.
    static PrayerDayRecord calculatePrayerTimes(const std::optional<QString>& city, QDate date, double latitude,
                                                double longitude, int methodId, bool hanafiAsr = false);
    static PrayerDayRecord calculatePrayerTimes(const std::optional<QString>& city, const QDateTime& date,
                                                double latitude, double longitude, int methodId,
                                                bool hanafiAsr = false);

    // The Umm al-Qura date of the calendar day; throws HijriDateOutOfRangeException outside the table.
    static HijriDateRecord getHijriDate(QDate date);
    static HijriDateRecord getHijriDate(const QDateTime& date) { return getHijriDate(date.date()); }

    // Display name of a method id, "Unknown Method" for ids without a row.
    static QString methodDisplayName(int methodId);
    // The parameters a stored method id calculates with (unknown ids and 6 give id 2's).
    static CalculationParameters parametersForMethod(int methodId) { return _getMethodFromId(methodId); }

private:
    static CalculationParameters _getMethodFromId(int id);
    static CalculationParameters _angles(double fajrAngle, double ishaAngle);
};
