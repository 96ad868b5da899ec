#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

// The Today page's small text rules.
namespace TodayFormat {

// "2h 05m" with an hour part, else the minutes alone clamped to 0..59: "59m", "0m".
QString _span(std::chrono::milliseconds duration);
// "HH:MM:SS" with at least two digits each; the hours may run past 99.
QString _hms(qint64 seconds);
// The label, then " · " and the meridiem in 12-hour mode.
QString _withMeridiem(const QString& label, const QDateTime& time);

} // namespace TodayFormat
