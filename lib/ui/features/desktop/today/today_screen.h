#pragma once

#include "ui/core/theme/desktop_palette.h"
#include "ui/features/desktop/today/today_page_model.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class TodaySchedule;
class TodayViewModel;

// The Today section: the day's prayers under the living sky. It keeps no state
// of its own; each notification of the view model updates the texts in place,
// and the widget tree is built again only when the page's shape changes (its
// state, the prayer states, which parts are present, the theme or clock format).
// Until the page is first shown the tree waits: at start-up the view model's
// first load runs between the page's construction and the window's showing,
// and the page is built once, in the shape it is shown in.
class TodayScreen final : public QWidget {
    Q_OBJECT
public:
    explicit TodayScreen(TodayViewModel* viewModel, QWidget* parent = nullptr);

    TodayPage::State state() const { return _snapshot.state; }
    const TodayPage::Snapshot& snapshot() const { return _snapshot; }
    // The current state's view; the schedule's only in that state. Built here
    // when the page has not been shown yet.
    QWidget* content() const;
    TodaySchedule* schedule() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What decides the widget tree; texts are not part of it.
    struct Shape {
        TodayPage::State state = TodayPage::State::loading;
        bool pillDot = false;
        QList<QString> factGlyphs;
        bool progress = false;
        QList<QString> cardNames;
        QList<TodayPage::CardState> cardStates;
        bool sunriseStats = false;
        bool moon = false;
        qsizetype comingUp = -1;
        bool use24 = false;
        double textScale = 1;
        DesktopPalette palette;
        bool operator==(const Shape&) const = default;
    };
    static Shape _shapeOf(const TodayPage::Snapshot& snapshot, const DesktopPalette& palette, bool use24);

    void _refresh();
    // Builds the tree for the current shape when it is out of date.
    void _build();
    void _rebuild(const TodayPage::Snapshot& snapshot);
    void _load();

    QPointer<TodayViewModel> _viewModel;
    TodayPage::Snapshot _snapshot;
    TodayPage::DayTexts _dayTexts;
    std::optional<Shape> _shape;
    // The tree does not show `_shape` yet.
    bool _stale = false;
    QWidget* _content = nullptr;
};
