#pragma once

#include <QDate>
#include <QDateTime>

// The day number the daily pickers share: the local calendar date's day of the
// year less one, so 1 January is 0 whatever daylight saving did to that day's length.
inline qint64 dailyContentDayNumber(const QDateTime& localNow) { return localNow.date().dayOfYear() - 1; }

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
