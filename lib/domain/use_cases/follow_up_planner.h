#pragma once

#include "domain/models/busy_block.h"
#include "domain/models/prayer_window.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

enum class FollowUpKind {
    freeUntilBusy, // free now, busy later in the window
    nextFreeSlot,  // busy now, a free slot comes later
    noFreeSlot,    // busy for the rest of the window
    softReminder,  // no busy time in the window at all
};

struct FollowUpAlert {
    QString prayer;
    FollowUpKind kind = FollowUpKind::softReminder;
    QDateTime time;
    std::optional<QDateTime> freeUntil;
    QDateTime windowEnd;

    bool operator==(const FollowUpAlert&) const = default;
};

struct PlannedFollowUp {
    QDate day;
    FollowUpAlert alert;

    bool operator==(const PlannedFollowUp&) const = default;
};

// Places one follow-up inside a prayer window, after `delay`, at the first
// free stretch of at least `minFreeGap` between the user's busy blocks.
class FollowUpPlanner {
public:
    FollowUpPlanner(qint64 delaySecs, qint64 minFreeGapSecs = 10 * 60)
        : _delaySecs(delaySecs), _minFreeGapSecs(minFreeGapSecs) {}

    std::optional<FollowUpAlert> plan(bool completed, const QList<BusyBlock>& busy, const QString& prayer,
                                      bool travelMode, const PrayerWindow& window) const;

    qint64 delaySecs() const { return _delaySecs; }

private:
    qint64 _delaySecs;
    qint64 _minFreeGapSecs;
};
