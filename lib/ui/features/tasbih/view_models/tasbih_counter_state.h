#pragma once

#include "domain/models/tasbih_models.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class ClockTicker;
class Haptics;
enum class HapticKind;
class TasbihViewModel;

// Where the counter stands: the dhikr, its count and target, the loop, the
// display mode and the moves in progress. Every rule of counting lives here;
// the screen lays it out. Moves follow the app clock.
class TasbihCounterState final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 beadMoveMs = 450;
    static constexpr qint64 pulseMs = 150;
    static constexpr double pulseScale = 1.15;
    static constexpr qint64 defaultTarget = 33;
    // The bead styles' table has six entries; the stored index points into it.
    static constexpr int beadStyleCount = 6;

    // What the counter calls besides the catalogue.
    struct Services {
        std::shared_ptr<Haptics> haptics;
        // One more completed cycle for the achievements.
        std::function<QCoro::Task<>()> incrementCycles;
        // The widgets' copy of count and target.
        std::function<QCoro::Task<>(qint64 count, qint64 target)> updateWidget;

        static Services desktop();
    };

    TasbihCounterState(TasbihViewModel* viewModel, Services services, QObject* parent = nullptr);
    ~TasbihCounterState() override;

    // Reads the catalogue and the stored state; a failure reaches the caller
    // and leaves the state as it was.
    QCoro::Task<> _loadTasbihs();
    // Writes the seven keys in one transaction.
    void _saveState();

    // A tap or quick swipe on the body.
    void _onAdd();
    void _advanceToNextDhikr();
    void _resetCount();
    void setBeadMode(bool beadMode);
    void chooseBeadStyle(int index);
    void toggleHaptic();
    // The selector's choice: starts the dhikr at `index` from 0.
    void chooseDhikr(int index);
    // The target dialog's "Set": a whole number above 0 starts over with it;
    // anything else changes nothing. Answers whether it changed.
    bool setTargetFromText(const QString& text);

    const QList<TasbihItem>& enabledItems() const { return _enabledItems; }
    const QList<TasbihCategory>& categories() const { return _categories; }
    int index() const { return _index; }
    qint64 count() const { return _count; }
    qint64 target() const { return _target; }
    qint64 loop() const { return _loop; }
    int beadStyleIndex() const { return _beadStyleIndex; }
    bool beadMode() const { return _beadMode; }
    bool haptic() const { return _haptic; }
    // This computer can give haptic feedback at all.
    bool hapticsAvailable() const;
    bool animating() const { return _animating; }
    // The bead move's eased progress, 0 to 1.
    double beadProgress() const { return _beadProgress; }
    // The count row's and disc's scale, 1 to 1.15.
    double pulse() const { return _pulse; }

    std::optional<TasbihItem> currentDhikr() const;
    bool isAtTarget() const { return _target >= 1 && _count >= _target; }
    bool isOnLastDhikr() const { return _enabledItems.isEmpty() || _index >= _enabledItems.size() - 1; }
    // At least two digits: 7 reads 07.
    QString countText() const;
    QString hintText() const;
    QString advanceLabel() const;
    QString dhikrTitle() const;
    // Count over target, clamped to 0..1; empty when the target is below 1.
    double ringProgress() const;

private:
    void _startMoves(bool bead);
    void _tick();
    void _stopBeadMove();
    // Feedback that follows the haptic switch.
    void _feedback(HapticKind kind);

    TasbihViewModel* _viewModel;
    Services _services;
    QList<TasbihItem> _enabledItems;
    QList<TasbihCategory> _categories;
    int _index = 0;
    qint64 _count = 0;
    qint64 _target = defaultTarget;
    qint64 _loop = 1;
    int _beadStyleIndex = 0;
    bool _beadMode = true;
    bool _haptic = true;
    bool _animating = false;
    double _beadProgress = 0;
    double _pulse = 1;
    std::optional<qint64> _beadStartMs;
    std::optional<qint64> _pulseStartMs;
    ClockTicker* _ticker;
};
