// Feeds arbitrary text to the iCalendar reader: it must answer a list (usually
// empty) for any input, never crash, hang or read out of bounds.
#include "data/services/calendar/ics_calendar.h"
#include "engine/app_clock.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>

// The reader only asks the clock for the device zone; the fuzz build links no
// clock, so the zone is fixed here.
QTimeZone AppClock::zone() { return QTimeZone("Europe/London"); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc());
    static const QDateTime to(QDate(2026, 4, 1), QTime(0, 0), QTimeZone::utc());
    const auto blocks = IcsCalendar::busyBlocks(text, from, to);
    for (const auto& block : blocks) {
        if (!(block.end > block.start))
            __builtin_trap();
    }
    return 0;
}
