#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <functional>

class Navigator;
class QWidget;
class TasbihCounterState;

// The sheet that lists the enabled dhikr with today's progress; a tap makes a
// dhikr current from 0.
namespace DhikrSelectorSheet {

inline constexpr double heightFraction = 0.6;

// "done/total" of the progress chip, and whether it shows in the success colour.
struct Progress {
    int done = 0;
    int total = 0;
    bool complete() const { return total > 0 && done == total; }
    QString text() const { return QString::number(done) + QLatin1Char('/') + QString::number(total); }
};
Progress progressOf(const TasbihCounterState& state, const QSet<QString>& completedIds);

// The sheet's panel in `context`'s theme; `onChosen` runs after a choice.
QWidget* build(QWidget* context, TasbihCounterState* state, QSet<QString> completedIds, std::function<void()> onChosen);

// Shows the sheet on `navigator` until a dhikr is chosen or it is dismissed.
QCoro::Task<> show(Navigator* navigator, TasbihCounterState* state, QSet<QString> completedIds);

} // namespace DhikrSelectorSheet
