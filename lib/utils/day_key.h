#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The one routine for day and month keys: a local calendar date as "yyyy-MM-dd" / "yyyy-MM".
inline QString dayKey(QDate date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
inline QString monthKey(QDate date) { return date.toString(QStringLiteral("yyyy-MM")); }
inline QDate dateFromDayKey(const QString& key) { return QDate::fromString(key, QStringLiteral("yyyy-MM-dd")); }
// The same calendar day, each instant read in its own zone.
inline bool sameCalendarDay(const QDateTime& a, const QDateTime& b) { return a.date() == b.date(); }
