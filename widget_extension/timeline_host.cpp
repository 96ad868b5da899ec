/*
 * Plays a dated plan against the clock. reload() fetches a plan and arms the reload timer, then
 * _showDue() shows the entry that is due and arms a timer for the next date, which calls it again.
 * The constructor only stores the callbacks, so nothing is shown until the first reload().
 */
#include "widget_extension/timeline_host.h"

#include "engine/app_clock.h"

#include <algorithm>

TimelineHost::TimelineHost(std::function<Plan()> request, std::function<void(int)> show, QObject* parent)
    : QObject(parent), _request(std::move(request)), _show(std::move(show))
{
}

TimelineHost::~TimelineHost() { _cancelTimers(); }

void TimelineHost::_cancelTimers()
{
    for (quint64* timer : {&_entryTimer, &_reloadTimer}) {
        if (*timer != 0)
            AppClock::cancel(*timer);
        *timer = 0;
    }
}

void TimelineHost::reload()
{
    _cancelTimers();
    _plan = _request();
    ++_requests;
    // Forgetting the shown index makes _showDue() show the new plan's entry even when it has the
    // same index as the old one.
    _shown = -1;
    if (_plan.reloadAfter.isValid()) {
        // A reload date already past gives a delay of 0 instead of a negative one.
        _reloadTimer = AppClock::singleShot(std::max<qint64>(0, _plan.reloadAfter.toMSecsSinceEpoch() - AppClock::nowMs()), this, [this] {
            _reloadTimer = 0;
            reload();
        });
    }
    _showDue();
}

void TimelineHost::_showDue()
{
    _entryTimer = 0;
    if (_plan.dates.empty())
        return;
    const qint64 now = AppClock::nowMs();
    // The last entry whose date has come; before the first one, the first is shown.
    int due = 0;
    for (int i = 0; i < static_cast<int>(_plan.dates.size()); ++i) {
        if (_plan.dates[static_cast<size_t>(i)].toMSecsSinceEpoch() <= now)
            due = i;
    }
    if (due != _shown) {
        _shown = due;
        _show(due);
        emit entryShown(due);
    }
    const auto later = std::find_if(_plan.dates.begin(), _plan.dates.end(),
        [now](const QDateTime& date) { return date.toMSecsSinceEpoch() > now; });
    if (later != _plan.dates.end())
        _entryTimer = AppClock::singleShot(later->toMSecsSinceEpoch() - now, this, [this] { _showDue(); });
}
