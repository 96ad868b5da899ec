#pragma once

#include "data/repositories/auto_location_repository.h"

#include <QCoro/QCoroTask>
#include <QWidget>

// The question asked before a detected place is stored: true for "Use this
// location", false for "Keep current", Escape or a click outside. It stores nothing.
QCoro::Task<bool> confirmDetectedLocation(QWidget* context, DetectedLocationChange change);

// After a detected place outside Sri Lanka was stored: the calculation method
// dialog for it, whose answer is not used. Sri Lanka (in any letter case) uses
// the hosted timetable and asks nothing.
QCoro::Task<> chooseMethodForDetectedLocation(QWidget* context, DetectedLocationChange change);

// The card of the question; exposed for its screenshot.
class DetectedLocationCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 440;

    explicit DetectedLocationCard(const DetectedLocationChange& change, QWidget* parent = nullptr);

signals:
    void answered(bool useLocation);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _build();

    DetectedLocationChange _change;
};
