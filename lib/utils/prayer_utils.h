#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Islamic midnight: Maghrib plus half the span to the following Fajr, the half
// truncated to whole milliseconds.
QDateTime islamicMidnightBetween(const QDateTime& maghrib, const QDateTime& followingFajr);

class PrayerUtils {
public:
    // "Jummah" for "Dhuhr" (exactly) on a Friday; otherwise the name unchanged.
    static QString getPrayerDisplayName(const QString& name, QDate date);
    // The same for the local date (AppClock's zone) of an instant.
    static QString getPrayerDisplayName(const QString& name, const QDateTime& date);
    static QString getPrayerDisplayNameNow(const QString& name);
};
