#pragma once

#include "ui/features/journey/view_models/streak_dashboard_view_model.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class Haptics;
class QScrollArea;
class Route;
class QStackedLayout;
class QVBoxLayout;
class ShimmerPlaceholder;

// "Your Journey": the prayer run on a sky for the day's state, then the Today,
// Rhythm, Patterns and Achievements cards. F5 or Ctrl+R reloads.
class StreakDashboardScreen final : public QWidget {
    Q_OBJECT
public:
    // The registry's services and the desktop's (absent) haptics unless given.
    explicit StreakDashboardScreen(JourneySources sources = JourneySources::fromRegistry(),
        std::shared_ptr<Haptics> haptics = {}, QWidget* parent = nullptr);

    StreakDashboardViewModel* viewModel() const { return _viewModel; }
    QWidget* currentBody() const;
    ShimmerPlaceholder* placeholder() const { return _shimmer; }
    QWidget* errorBody() const { return _error; }
    QWidget* cardsBody() const { return _cardsPage; }
    // The weekday bars' heights as drawn (6 to 68), Monday first.
    QList<double> weekdayBarHeights() const;

    // Pull to refresh: a light tap, then a load.
    QCoro::Task<> refresh();
    void openDhikr();
    void openAchievements();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _rebuild();
    void _rebuildHero();
    void _rebuildCards();
    void _push(Route* route);

    StreakDashboardViewModel* _viewModel;
    std::shared_ptr<Haptics> _haptics;
    QWidget* _hero;
    QVBoxLayout* _heroLayout;
    QStackedLayout* _stack;
    ShimmerPlaceholder* _shimmer;
    QWidget* _error;
    QWidget* _cardsPage;
    QScrollArea* _scroll;
    QWidget* _cards;
    QVBoxLayout* _cardsLayout;
    QWidget* _patterns = nullptr;
};
