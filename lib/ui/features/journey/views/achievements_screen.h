/*
 * Declares the achievements page as one widget: the frame is built once in the constructor, and
 * the private _rebuild methods refill header, tabs and grid from the view model. The accessors let
 * a caller compare currentBody with the placeholder, error and grid bodies to learn which one is
 * showing.
 */
#pragma once

#include "ui/features/journey/view_models/achievements_view_model.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class Haptics;
class QGridLayout;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class ShimmerPlaceholder;

// "Achievements": every achievement in a two-column grid under ten category
// tabs, each with a detail sheet. F5 or Ctrl+R reloads.
class AchievementsScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb gold = 0xFFE3C666;
    // Width divided by height, so a card 176 px wide is 200 px tall. The loading tiles use it too.
    static constexpr double cellAspect = 0.88;

    explicit AchievementsScreen(AchievementsViewModel::Source source = {}, std::shared_ptr<Haptics> haptics = {},
        QWidget* parent = nullptr);

    AchievementsViewModel* viewModel() const { return _viewModel; }
    QWidget* currentBody() const;
    ShimmerPlaceholder* placeholder() const { return _shimmer; }
    QWidget* errorBody() const { return _error; }
    QWidget* gridBody() const { return _gridPage; }
    // The ids of the cards in the grid, in order.
    QStringList shownIds() const;

    QCoro::Task<> refresh();
    QCoro::Task<> _showAchievementDetail(Achievement achievement);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _rebuild();
    void _rebuildHeader();
    void _rebuildTabs();
    void _rebuildGrid();

    // A child of this widget, deleted with it; callers of viewModel() must not delete it.
    AchievementsViewModel* _viewModel;
    std::shared_ptr<Haptics> _haptics;
    QWidget* _header;
    QVBoxLayout* _headerLayout;
    QHBoxLayout* _tabsLayout;
    QStackedLayout* _stack;
    ShimmerPlaceholder* _shimmer;
    QWidget* _error;
    QScrollArea* _gridPage;
    QWidget* _grid;
    QGridLayout* _gridLayout;
    // Refilled by _rebuildGrid along with the cards.
    QStringList _shownIds;
};
