#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The fixed date formats of storage keys and stored times, and the one way to
// format a date-time with a date pattern (English, wall-clock fields as given).
class AppFormatters {
public:
    // "yyyy-MM-dd" of the date-time's own calendar day (no zone conversion).
    static QString date(const QDateTime& t);
    static QString date(QDate day);
    // "yyyy-MM-dd'T'HH:mm" of the date-time's own wall-clock fields.
    static QString isoDateTime(const QDateTime& t);

    // Formats `t`'s wall-clock fields (no zone conversion) with a date pattern
    // such as "h:mm a" or "EEEE, d MMMM y", in English.
    static QString pattern(const QDateTime& t, const QString& datePattern);
    // Loads the date library's data (locale, calendar, zones) on a worker
    // thread, so that the first formatting on the main thread finds it ready.
    static void warmUpInBackground();

    // The shortest text that reads back as `value`, with ".0" on whole numbers
    // ("7.0", "0.5", "-0.1"), as the phone side and map links write decimals.
    static QString shortestDecimal(double value);

    // "H:MM:SS" of a countdown; a time already past reads "0:00:00".
    static QString countdown(qint64 seconds);
};
