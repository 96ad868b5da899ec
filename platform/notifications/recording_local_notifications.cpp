/*
 * Keeps scheduled notifications in a map by id and immediate shows in a list, without touching a
 * desktop. Scheduling, showing and cancelling first pass a gate that can suspend them; they log
 * and act only after it opens, so the log follows the order of resumption, not of calling.
 * Initialising and asking for permission log at once, and the two queries answer at once without a
 * log entry.
 */
#include "platform/notifications/recording_local_notifications.h"

#include "engine/app_clock.h"

#include <QCoro/QCoroSignal>

// The flag is read once, on entry. A call already waiting resumes only when the signal fires, even
// if the flag has been cleared meanwhile, and releasing leaves the flag set, so later calls wait
// again.
QCoro::Task<> RecordingLocalNotifications::_maybeHold()
{
    if (holdCalls)
        co_await qCoro(this, &RecordingLocalNotifications::released);
}

void RecordingLocalNotifications::releaseHeld() { emit released(); }

void RecordingLocalNotifications::respond(const NotificationResponse& response)
{
    if (_onResponse)
        _onResponse(response);
}

QCoro::Task<> RecordingLocalNotifications::initialize(QList<NotificationCategory> newCategories,
                                                      NotificationResponseHandler onResponse)
{
    ++initializeCount;
    calls << QStringLiteral("initialize");
    categories = std::move(newCategories);
    _onResponse = std::move(onResponse);
    co_return;
}

QCoro::Task<> RecordingLocalNotifications::zonedSchedule(NotificationRequest request)
{
    co_await _maybeHold();
    calls << QStringLiteral("schedule %1").arg(request.id);
    // The attempt is already logged, so a refused schedule still shows in the call list. An empty
    // optional equals no id.
    if (failScheduleOf == request.id)
        throw NotificationError("schedule refused");
    // A time equal to the clock's current millisecond is refused too.
    if (!request.when.isValid() || request.when.toMSecsSinceEpoch() <= AppClock::nowMs())
        throw NotificationError("the scheduled time must be in the future");
    pending.insert(request.id, std::move(request));
}

QCoro::Task<> RecordingLocalNotifications::show(NotificationRequest request)
{
    co_await _maybeHold();
    calls << QStringLiteral("show %1").arg(request.id);
    shown.append(std::move(request));
}

QCoro::Task<> RecordingLocalNotifications::cancel(int id)
{
    co_await _maybeHold();
    calls << QStringLiteral("cancel %1").arg(id);
    pending.remove(id);
}

QCoro::Task<> RecordingLocalNotifications::cancelAll()
{
    co_await _maybeHold();
    calls << QStringLiteral("cancelAll");
    pending.clear();
}

QCoro::Task<QList<PendingNotification>> RecordingLocalNotifications::pendingNotificationRequests()
{
    QList<PendingNotification> out;
    for (const auto& r : std::as_const(pending))
        out.append({r.id, r.title, r.body, r.payload});
    co_return out;
}

QCoro::Task<NotificationLaunchDetails> RecordingLocalNotifications::launchDetails()
{
    // A copy: QCoro moves from a returned lvalue.
    co_return NotificationLaunchDetails(launch);
}

QCoro::Task<std::optional<bool>> RecordingLocalNotifications::requestPermissions(bool, bool, bool)
{
    calls << QStringLiteral("requestPermissions");
    co_return std::optional<bool>(permissionAnswer);
}
