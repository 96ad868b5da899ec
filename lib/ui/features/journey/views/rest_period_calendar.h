#pragma once

#include "ui/features/journey/view_models/cycle_management_view_model.h"

#include <QDate>
#include <QWidget>

#include <functional>

// The month calendar of the rest-period page: Monday first, days of other
// months blank, days outside today ± 365 disabled. It draws the state its page
// hands it and reports taps and month changes; it keeps none of its own.
class RestPeriodCalendar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 48;
    static constexpr int weekdayHeight = 28;
    static constexpr int rowHeight = 44;
    static constexpr double dayDiameter = 36;

    RestPeriodCalendar(std::function<void(QDate)> onDayTapped, std::function<void(int)> onMonthStep,
        QWidget* parent = nullptr);

    void setState(const RestPeriods::DayContext& state);
    QDate shownMonth() const { return _state.shownMonth; }
    // The first day of the grid (a Monday) and the cell a day sits in.
    QDate firstGridDay() const;
    QRectF dayRect(QDate day) const;
    QRectF previousArrowRect() const;
    QRectF nextArrowRect() const;
    QString title() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {280, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(QDate)> _onDayTapped;
    std::function<void(int)> _onMonthStep;
    RestPeriods::DayContext _state;
    QPointF _pressAt;
};
