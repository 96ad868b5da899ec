#pragma once

#include "domain/models/busy_block.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

enum class CalendarAccess { granted, notDetermined, unsupported };

// Where the follow-up planner learns when the user is busy.
class BusyTimeSource {
public:
    virtual ~BusyTimeSource() = default;
    virtual CalendarAccess access() = 0;
    // Busy intervals between `from` and `to`, limited to `calendarIds` when given.
    virtual QCoro::Task<QList<BusyBlock>> busyBlocks(QDateTime from, QDateTime to,
                                                     std::optional<QSet<QString>> calendarIds = std::nullopt) = 0;
};

class UnsupportedBusyTimeSource final : public BusyTimeSource {
public:
    CalendarAccess access() override { return CalendarAccess::unsupported; }
    QCoro::Task<QList<BusyBlock>> busyBlocks(QDateTime, QDateTime, std::optional<QSet<QString>>) override { co_return {}; }
};

// Keeps the link of the subscribed calendar feed.
class CalendarLinkStore {
public:
    virtual ~CalendarLinkStore() = default;
    virtual std::optional<QString> read() = 0;
};

// This build has nowhere to keep a link.
class UnsupportedCalendarLinkStore final : public CalendarLinkStore {
public:
    std::optional<QString> read() override { return std::nullopt; }
};
