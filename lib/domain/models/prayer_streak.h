#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

// How many days in a row count as prayer days, the longest run, and the five
// done flags of the calendar day the record belongs to. Immutable in use: a
// change builds a new record and stores it whole.
struct PrayerStreak {
    static constexpr int typeId = 0;

    int currentStreak = 0;
    int longestStreak = 0;
    // The moment that set the record's day; the flags belong to its local date.
    QDateTime lastPrayerDate;
    // Prayer name -> done: the five prayers in the order of the day, then any other key.
    QList<QPair<QString, bool>> todayPrayers;
    // The days counted in the present run.
    QList<QDateTime> streakHistory;

    int completedToday() const;
    // The flag of one prayer; false when absent.
    bool isDone(const QString& prayer) const;

    // 0 / 0, all five flags false, no history, dated one day (86,400 s) before `now`.
    static PrayerStreak empty(const QDateTime& now);

    // {"currentStreak", "longestStreak", "lastPrayerDate", "todayPrayers", "streakHistory"},
    // dates as local ISO-8601 text with milliseconds.
    nlohmann::ordered_json toJson() const;
    QString toJsonText() const;
    // The inverse, lenient about missing values (see the defaults in the .cpp);
    // throws std::runtime_error for a value of the wrong kind or a date that does not parse.
    static PrayerStreak fromJson(const nlohmann::json& json, const QDateTime& now);

    bool operator==(const PrayerStreak&) const = default;
};

Q_DECLARE_METATYPE(PrayerStreak)
