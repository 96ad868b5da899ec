/*
 * Formats durations and labels for the Today page; it keeps no state, and only the meridiem
 * depends on DesktopClock.
 */
#include "ui/features/desktop/today/today_format.h"

#include "ui/features/desktop/services/desktop_clock.h"

#include <algorithm>

namespace TodayFormat {

QString _span(std::chrono::milliseconds duration)
{
    using namespace std::chrono;
    const qint64 hours = duration_cast<std::chrono::hours>(duration).count();
    const qint64 minutes = duration_cast<std::chrono::minutes>(duration).count();
    if (hours != 0) {
        // Adding 60 keeps the remainder within 0..59 whatever the sign; 125 minutes gives 2 and 5,
        // so "2h 05m".
        const qint64 rest = (minutes % 60 + 60) % 60;
        return QStringLiteral("%1h %2m").arg(hours).arg(rest, 2, 10, QLatin1Char('0'));
    }
    // Less than an hour either way: 59 minutes reads "59m", and -5 is raised to "0m".
    return QString::number(std::clamp<qint64>(minutes, 0, 59)) + QLatin1Char('m');
}

QString _hms(qint64 seconds)
{
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds % 3600 / 60) + QLatin1Char(':') + two(seconds % 60);
}

QString _withMeridiem(const QString& label, const QDateTime& time)
{
    const QString meridiem = DesktopClock::meridiem(time);
    return meridiem.isEmpty() ? label : label + QStringLiteral(" · ") + meridiem;
}

} // namespace TodayFormat
