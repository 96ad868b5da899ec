/*
 * Turns a planned follow-up into a title and body, with one wording per kind of alert. Times are
 * formatted first, then the kind picks the template.
 */
#include "domain/use_cases/follow_up_message_builder.h"

#include "engine/app_clock.h"
#include "utils/app_formatters.h"

namespace {

QString clockText(const QDateTime& t)
{
    return AppFormatters::pattern(t.toTimeZone(AppClock::zone()), QStringLiteral("h:mm a"));
}

} // namespace

FollowUpMessage FollowUpMessageBuilder::build(const FollowUpAlert& alert, const QString& displayName)
{
    const QString& p = displayName;
    const QString end = clockText(alert.windowEnd);
    // Blank when the alert has no free end. The planner leaves it out for noFreeSlot and
    // softReminder, whose texts don't use it.
    const QString free = alert.freeUntil ? clockText(*alert.freeUntil) : QString();
    switch (alert.kind) {
    case FollowUpKind::freeUntilBusy:
        // The two-argument arg() fills both places in one pass, so a "%1" inside a value is not
        // replaced again.
        return {QStringLiteral("Pray %1 now").arg(p),
                QStringLiteral("You're free until %1, then busy. Now is your best time to pray %2.").arg(free, p)};
    case FollowUpKind::nextFreeSlot:
        // The slot lasts until the window closes, so "free until 5:10 PM" and "before 5:10 PM"
        // would name the same time twice.
        if (alert.freeUntil && *alert.freeUntil >= alert.windowEnd)
            return {QStringLiteral("A free slot for %1").arg(p),
                    QStringLiteral("You're free now. %1 ends at %2, so pray before then.").arg(p, end)};
        return {QStringLiteral("A free slot for %1").arg(p),
                QStringLiteral("You're free now until %1. A good time to pray %2 before %3.").arg(free, p, end)};
    case FollowUpKind::noFreeSlot:
        return {QStringLiteral("%1 is closing").arg(p),
                QStringLiteral("Your calendar is full until %1 ends at %2. Pray as soon as you can, even briefly.")
                    .arg(p, end)};
    // Leaves the switch for the general wording below.
    case FollowUpKind::softReminder:
        break;
    }
    return {QStringLiteral("Have you prayed %1?").arg(p),
            QStringLiteral("%1 is still open until %2. A good moment to pray.").arg(p, end)};
}
