#pragma once

#include "domain/models/busy_block.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Reads an iCalendar feed and answers the busy intervals that meet a range:
// timed, opaque, not-cancelled events with recurrences expanded, exceptions
// removed and times resolved through IANA names, the feed's own VTIMEZONEs or
// the device zone. A broken feed answers an empty list, never throws.
class IcsCalendar {
public:
    static QList<BusyBlock> busyBlocks(const QString& text, const QDateTime& from, const QDateTime& to);
};
