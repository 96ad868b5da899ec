#pragma once

#include "ui/features/tasbih/view_models/tasbih_counter_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class AppHeaderBand;
class QStackedLayout;
class TasbihRepository;
class TasbihViewModel;

// The counter body's gestures: a click counts, and so does a horizontal
// swipe released faster than 100 px/s in either direction.
namespace TasbihGesture {
inline constexpr double slop = 18;
inline constexpr double minSwipeSpeed = 100;
// A release after moving by `delta` at `velocityX` px/s: whether it counts.
bool counts(QPointF delta, double velocityX);
} // namespace TasbihGesture

// The tasbih counter: counts a dhikr towards its target on a bead string or a
// plain ring, walks the enabled dhikr in loops and remembers where it stopped.
class TasbihScreen final : public QWidget {
    Q_OBJECT
public:
    // The registry's repository unless one is given.
    explicit TasbihScreen(std::shared_ptr<TasbihRepository> repository = {},
                          TasbihCounterState::Services services = TasbihCounterState::Services::desktop(),
                          QWidget* parent = nullptr);
    ~TasbihScreen() override;

    TasbihViewModel* viewModel() const { return _viewModel; }
    TasbihCounterState* state() const { return _state; }
    // The one touch area of the counter; its inner controls take their own clicks.
    QWidget* counterBody() const { return _body; }
    QWidget* errorView() const { return _error; }
    bool isShowingError() const;

    // Loads and restores; a failure shows the error view with "Try again".
    QCoro::Task<> _loadTasbihs();
    QCoro::Task<> _showDhikrSelector();
    QCoro::Task<> _showTargetDialog();
    QCoro::Task<> _openManagement();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Parts;
    void _refresh();

    std::unique_ptr<Parts> _parts;
    std::shared_ptr<TasbihRepository> _repository;
    TasbihViewModel* _viewModel;
    TasbihCounterState* _state;
    AppHeaderBand* _header;
    QStackedLayout* _stack;
    QWidget* _body;
    QWidget* _error;
    QWidget* _hapticChip = nullptr;
    bool _backChecked = false;
};
