#pragma once

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// "Daily reading goal": answers a goal of 1..100, none when cancelled or
// dismissed. "Save" (or Enter) with anything else leaves the dialog open and says why.
QCoro::Task<std::optional<int>> showQuranGoalDialog(QWidget* context, int currentGoal);
