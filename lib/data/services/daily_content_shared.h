#pragma once

#include <QDate>
#include <QDateTime>

// The day number the daily pickers share: whole days of elapsed time since local
// midnight of 1 January, so 1 January is 0. It counts elapsed time, not calendar
// days, so across a daylight-saving change it can sit one off the calendar near
// midnight; callers cache the first choice of a date, which keeps the day stable.
inline qint64 dailyContentDayNumber(const QDateTime& localNow)
{
    const QDateTime newYear = QDate(localNow.date().year(), 1, 1).startOfDay(localNow.timeZone());
    const qint64 elapsedMicroseconds = newYear.msecsTo(localNow) * 1000;
    return elapsedMicroseconds / 86'400'000'000LL;
}

// The day's position in a table of `tableSize` entries, never negative.
inline int dailyContentIndex(const QDateTime& localNow, int tableSize)
{
    const qint64 index = dailyContentDayNumber(localNow) % tableSize;
    return static_cast<int>(index < 0 ? index + tableSize : index);
}

// Renderings that both pickers carry: the built-in entries and the backend fallbacks
// quote the same verses and hadith.
inline constexpr const char* kDailyTrustInAllahEnglish = "And whoever puts their trust in Allah, He is sufficient for them.";
inline constexpr const char* kDailyNoBurdenEnglish = "Allah does not burden a soul beyond what it can bear.";
inline constexpr const char* kDailyMostBeneficialEnglish = "The best of people are those who are most beneficial to people.";
