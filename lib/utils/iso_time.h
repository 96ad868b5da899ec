#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The one ISO-8601 reader and writer for prayer times and bridge values.
// "Local" always means the zone of AppClock::zone().

struct IsoDateTime {
    QDateTime time;   // in AppClock::zone()
    bool hadZone;     // the text carried Z or an offset: it named a UTC instant
};

// Reads "yyyy-MM-dd", "yyyy-MM-dd'T'HH:mm[:ss[.fraction]]" (a blank may stand for
// the T) with an optional "Z", "±hh", "±hhmm" or "±hh:mm". Text with a zone
// designator is an instant turned into local time; text without one is local
// wall-clock time. Digits of the fraction beyond milliseconds are dropped.
std::optional<IsoDateTime> parseIsoDateTime(QStringView text);

// "yyyy-MM-dd'T'HH:mm" of the instant in local time.
QString formatLocalMinute(const QDateTime& time);
// "yyyy-MM-dd'T'HH:mm:ss.SSS" of the instant in local time (the bridge form).
QString formatLocalMillis(const QDateTime& time);
// "yyyy-MM-dd'T'HH:mm:ss.SSSZ" of the instant in UTC.
QString formatUtcMillis(const QDateTime& time);

// "yyyy-MM-dd'T'HH:mm" of a wall-clock reading given as seconds since
// 1970-01-01 00:00 of that wall clock (UTC seconds plus the zone offset).
QString formatWallClockMinute(std::int64_t wallClockSeconds);
