/*
 * Keeps a running dhikr count with its target, loop and display settings, stores them in
 * preferences and times two moves, the bead's slide and the count's pulse. A tap enters through
 * _onAdd, which counts or, once the target is reached, moves on to the next dhikr; the setters
 * change the same fields directly. All of these finish by telling listeners and writing the state
 * with _saveState. One ticker serves both moves: _startMoves starts it, and _tick stops it when
 * neither move has a start time left. Until _loadTasbihs has run, the dhikr list is empty and taps
 * count against the default target.
 */
#include "ui/features/tasbih/view_models/tasbih_counter_state.h"

#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/services/app_log.h"
#include "data/services/widget_update_service.h"
#include "engine/app_clock.h"
#include "engine/curve.h"
#include "engine/guarded_zone.h"
#include "platform/haptics/haptics.h"
#include "platform/preferences/preferences.h"
#include "ui/features/tasbih/view_models/tasbih_view_model.h"
#include "utils/whole_number.h"

#include <QPointer>

#include <algorithm>

namespace {

// The names under which the state is stored. Renaming one makes the next load miss the old value
// and fall back to its default.
const QString kCountKey = QStringLiteral("tasbih_count");
const QString kTargetKey = QStringLiteral("tasbih_target");
const QString kLoopKey = QStringLiteral("tasbih_loop");
const QString kIndexKey = QStringLiteral("tasbih_index");
const QString kBeadModeKey = QStringLiteral("tasbih_bead_mode");
const QString kBeadStyleKey = QStringLiteral("tasbih_bead_style");
const QString kHapticKey = QStringLiteral("tasbih_haptic");

// The interval handed to the ticker: at 16 ms a bead move of 450 ms gets about 28 steps.
constexpr qint64 kFrameMs = 16;

} // namespace

TasbihCounterState::Services TasbihCounterState::Services::desktop()
{
    // The repository is looked up inside the lambda, so at the time of a completed cycle and not
    // when the services are put together.
    return Services{Haptics::desktop(), [] { return sl.get<ActivityTrackerRepository>()->incrementTasbihCycles(); },
                    [](qint64 count, qint64 target) { return WidgetUpdateService::updateTasbihWidget(count, target); }};
}

TasbihCounterState::TasbihCounterState(TasbihViewModel* viewModel, Services services, QObject* parent)
    : ChangeNotifier(parent)
    , _viewModel(viewModel)
    , _services(std::move(services))
    , _ticker(new ClockTicker(kFrameMs, this))
{
    // The feedback calls below use this pointer without a check, so a missing service is replaced
    // here once.
    if (!_services.haptics)
        _services.haptics = Haptics::desktop();
    connect(_ticker, &ClockTicker::tick, this, &TasbihCounterState::_tick);
}

// The view model is a plain pointer that is not deleted here. It has to outlive the taps, because
// _onAdd calls it without a check.
TasbihCounterState::~TasbihCounterState() = default;

QCoro::Task<> TasbihCounterState::_loadTasbihs()
{
    // Either object can be destroyed while the catalogue loads. A QPointer turns null when that
    // happens, so both are checked after the await, before a member is touched.
    const QPointer<TasbihCounterState> self(this);
    const QPointer<TasbihViewModel> model(_viewModel);
    co_await model->load();
    if (!self || !model)
        co_return;
    const QList<TasbihItem> items = model->enabledTasbihs();
    const QList<TasbihCategory> categories = model->categories();

    const Preferences& prefs = Preferences::instance();
    const qint64 storedIndex = prefs.getInt(kIndexKey, 0);
    // Fewer dhikr may be enabled now than when the index was stored: a stored 5 with three items
    // left falls back to 0.
    const int index = storedIndex >= 0 && storedIndex < items.size() ? int(storedIndex) : 0;
    const qint64 count = prefs.getInt(kCountKey, 0);
    const qint64 loop = prefs.getInt(kLoopKey, 1);
    const bool beadMode = prefs.getBool(kBeadModeKey, true);
    const qint64 storedStyle = prefs.getInt(kBeadStyleKey, 0);
    const bool haptic = prefs.getBool(kHapticKey, true);
    // Read without a default, so that a target never stored can be told from a stored one and the
    // dhikr's own count can stand in for it below.
    const std::optional<qint64> storedTarget = prefs.getInt(kTargetKey);

    // Every read is done before anything changes, so a failed read leaves the state whole.
    _enabledItems = items;
    _categories = categories;
    _index = index;
    _count = count;
    _loop = loop;
    _beadMode = beadMode;
    // A stored style outside 0 to 5 falls back to the first one; chooseBeadStyle takes the nearest
    // end instead.
    _beadStyleIndex = storedStyle >= 0 && storedStyle < beadStyleCount ? int(storedStyle) : 0;
    _haptic = haptic;
    // A stored target comes before the dhikr's own, since it may have been typed in through
    // setTargetFromText. 0 or less counts as not stored. With nothing stored and no dhikr enabled,
    // the target stays as it is.
    if (storedTarget && *storedTarget > 0)
        _target = *storedTarget;
    else if (!_enabledItems.isEmpty())
        _target = _enabledItems[_index].targetCount;
    notifyListeners();
}

void TasbihCounterState::_saveState()
{
    // One transaction: a crash never leaves one dhikr's index with another's count.
    // Counting goes on when the store refuses; the next save writes the whole state again.
    try {
        Preferences& prefs = Preferences::instance();
        prefs.transaction([&] {
            prefs.setInt(kCountKey, _count);
            prefs.setInt(kTargetKey, _target);
            prefs.setInt(kLoopKey, _loop);
            prefs.setInt(kIndexKey, _index);
            prefs.setBool(kBeadModeKey, _beadMode);
            prefs.setInt(kBeadStyleKey, _beadStyleIndex);
            prefs.setBool(kHapticKey, _haptic);
        });
    } catch (const std::exception& error) {
        AppLog::w(QStringLiteral("Could not save the tasbih counter"), error);
    }
}

bool TasbihCounterState::hapticsAvailable() const { return _services.haptics->isAvailable(); }

void TasbihCounterState::_feedback(HapticKind kind)
{
    if (_haptic)
        _services.haptics->perform(kind);
}

void TasbihCounterState::_onAdd()
{
    // A tap during a bead move still counts: the move under way is cut short and the next one starts.
    if (isAtTarget()) {
        // This tap is spent on moving on and is not counted: with a target of 33, tap 33 completes
        // the dhikr and tap 34 shows the next one at 0.
        _stopBeadMove();
        _advanceToNextDhikr();
        return;
    }
    _feedback(HapticKind::lightImpact);
    // Set before listeners are told, together with the start time and progress that _startMoves
    // sets, so they see a move that has fully begun.
    if (_beadMode)
        _animating = true;
    ++_count;
    // A tap that starts at the target has already returned above, so this branch runs only for the
    // tap that reaches it. The cycle and the completion are therefore recorded once per pass, not
    // again on later taps.
    if (isAtTarget()) {
        // Reaching the target is felt even with feedback switched off.
        _services.haptics->heavyImpact();
        // An empty std::function throws when called, hence the check. The tap does not await the
        // task; it is handed to detached with a label.
        if (_services.incrementCycles)
            detached(_services.incrementCycles(), QStringLiteral("tasbih cycle count"));
        // Without an enabled dhikr the cycle above still counts, but there is no id to mark as
        // completed.
        if (const std::optional<TasbihItem> dhikr = currentDhikr())
            detached(_viewModel->markCompletedToday(dhikr->id, dhikr->isAfterSalah()), QStringLiteral("tasbih completion"));
    }
    _saveState();
    // The pulse starts with every counted tap, the bead's slide only in bead mode.
    _startMoves(_beadMode);
    notifyListeners();
    if (_services.updateWidget)
        detached(_services.updateWidget(_count, _target), QStringLiteral("tasbih widget update"));
}

void TasbihCounterState::_advanceToNextDhikr()
{
    _feedback(HapticKind::mediumImpact);
    // An empty list counts as being on the last dhikr, so this branch always has a next item to
    // step to.
    if (!isOnLastDhikr()) {
        ++_index;
        _target = _enabledItems[_index].targetCount;
    } else {
        if (!_enabledItems.isEmpty()) {
            _index = 0;
            _target = _enabledItems[0].targetCount;
        }
        // Reached after the last dhikr and also with an empty list, where index and target stay
        // and the loop still goes up.
        ++_loop;
    }
    _count = 0;
    notifyListeners();
    _saveState();
    if (_services.updateWidget)
        detached(_services.updateWidget(_count, _target), QStringLiteral("tasbih widget update"));
}

void TasbihCounterState::_resetCount()
{
    _feedback(HapticKind::mediumImpact);
    _count = 0;
    _loop = 1;
    // Puts the bead back at rest along with the count. A pulse under way is left to run out in
    // _tick.
    _stopBeadMove();
    notifyListeners();
    _saveState();
    if (_services.updateWidget)
        detached(_services.updateWidget(_count, _target), QStringLiteral("tasbih widget update"));
}

void TasbihCounterState::setBeadMode(bool beadMode)
{
    _feedback(HapticKind::selectionClick);
    _beadMode = beadMode;
    // A slide under way ends with the switch, so animating does not stay set in the other mode.
    _stopBeadMove();
    notifyListeners();
    _saveState();
}

void TasbihCounterState::chooseBeadStyle(int index)
{
    _feedback(HapticKind::selectionClick);
    // An index outside the table moves to the nearest end: 9 becomes 5 and -1 becomes 0.
    _beadStyleIndex = std::clamp(index, 0, beadStyleCount - 1);
    notifyListeners();
    _saveState();
}

void TasbihCounterState::toggleHaptic()
{
    _haptic = !_haptic;
    notifyListeners();
    _saveState();
    // Comes after the flip so that it follows the new setting: switching on is felt, switching off
    // is not.
    _feedback(HapticKind::selectionClick);
}

void TasbihCounterState::chooseDhikr(int index)
{
    // The index is used on the list right below, so one that no longer fits changes nothing, not
    // even the count.
    if (index < 0 || index >= _enabledItems.size())
        return;
    _index = index;
    _target = _enabledItems[index].targetCount;
    _count = 0;
    _loop = 1;
    notifyListeners();
    _saveState();
}

bool TasbihCounterState::setTargetFromText(const QString& text)
{
    const std::optional<qint64> target = parseWholeNumber(text);
    if (!target || *target <= 0)
        return false;
    _target = *target;
    _count = 0;
    _loop = 1;
    notifyListeners();
    _saveState();
    return true;
}

std::optional<TasbihItem> TasbihCounterState::currentDhikr() const
{
    // With an empty list the index is 0 and still points at nothing, so callers have to handle an
    // empty answer.
    if (_index < 0 || _index >= _enabledItems.size())
        return std::nullopt;
    return _enabledItems[_index];
}

// Padding only adds digits and never cuts: 7 gives 07, 100 stays 100.
QString TasbihCounterState::countText() const { return QString::number(_count).rightJustified(2, QLatin1Char('0')); }

QString TasbihCounterState::hintText() const
{
    return _beadMode ? QStringLiteral("Tap or swipe to count") : QStringLiteral("Tap anywhere to count");
}

QString TasbihCounterState::advanceLabel() const
{
    return isOnLastDhikr() ? QStringLiteral("Complete Set ✓") : QStringLiteral("Next Dhikr →");
}

QString TasbihCounterState::dhikrTitle() const
{
    const std::optional<TasbihItem> dhikr = currentDhikr();
    return dhikr ? dhikr->name : QStringLiteral("Start Dhikr");
}

double TasbihCounterState::ringProgress() const
{
    // Keeps a target of 0 out of the division below.
    if (_target < 1)
        return 0;
    // A count restored above its target, say 40 of 33, still gives a full ring and no more.
    return std::clamp(double(_count) / double(_target), 0.0, 1.0);
}

// Both moves take the same start time and so run in step. A call during a move overwrites that
// time: a tap 200 ms into the slide starts the next slide from 0, and the ticker that is already
// running serves it too.
void TasbihCounterState::_startMoves(bool bead)
{
    const qint64 now = AppClock::nowMs();
    if (bead) {
        _beadStartMs = now;
        _beadProgress = 0;
    }
    _pulseStartMs = now;
    if (!_ticker->isActive())
        _ticker->start();
}

// Leaves the ticker alone, because a pulse may still need it; _tick stops it once both moves are
// over.
void TasbihCounterState::_stopBeadMove()
{
    _animating = false;
    _beadStartMs.reset();
    _beadProgress = 0;
}

void TasbihCounterState::_tick()
{
    // Progress follows from the time passed and not from the number of ticks, so a late tick skips
    // ahead instead of slowing the move.
    const qint64 now = AppClock::nowMs();
    if (_beadStartMs) {
        const qint64 elapsed = now - *_beadStartMs;
        if (elapsed >= beadMoveMs)
            _stopBeadMove(); // the string stands at rest again
        else
            _beadProgress = Curve::cubic(0.42, 0.0, 0.58, 1.0).transform(double(elapsed) / beadMoveMs);
    }
    if (_pulseStartMs) {
        const qint64 elapsed = now - *_pulseStartMs;
        if (elapsed >= 2 * pulseMs) {
            _pulseStartMs.reset();
            _pulse = 1;
        } else {
            // Rises for the first 150 ms and falls for the next 150: 75 ms gives 0.5, 150 ms gives
            // 1 and 225 ms gives 0.5 again. At 1 the eased scale is the full 1.15.
            const double forward = elapsed < pulseMs ? double(elapsed) / pulseMs : double(2 * pulseMs - elapsed) / pulseMs;
            _pulse = 1 + (pulseScale - 1) * Curve::easeOut().transform(forward);
        }
    }
    if (!_beadStartMs && !_pulseStartMs)
        _ticker->stop();
    // Also sent on the tick that stops the ticker, so listeners get to draw the state at rest.
    notifyListeners();
}
