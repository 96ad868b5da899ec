#pragma once

#include "data/repositories/cycle_tracking_repository.h"
#include "ui/features/journey/view_models/cycle_management_view_model.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <memory>

class AppHeaderBand;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class RestPeriodCalendar;

// The "Cycle" page: rest periods recorded on a month calendar, the period
// that covers today with its adjustment, and the history with deletion.
class CycleManagementScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb dialogCard = 0xFF141A2F;

    // The registry's repository unless one is given.
    explicit CycleManagementScreen(std::shared_ptr<CycleTrackingRepository> repository = {}, QWidget* parent = nullptr);

    CycleManagementViewModel* viewModel() const { return _viewModel; }
    RestPeriodCalendar* calendar() const { return _calendar; }
    const RestPeriods::RangeSelection& range() const { return _range; }
    QDate focusedDay() const { return _focusedDay; }
    bool showsProgress() const;

    // What a tap on a calendar day and a month step do.
    void tapDay(QDate day);
    void stepMonth(int months);

    QCoro::Task<> _saveCyclePeriod();
    QCoro::Task<> _adjustCurrentCycle();
    QCoro::Task<> _deleteCycle(int index);
    QCoro::Task<> _showInfoDialog();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _rebuild();
    void _syncCalendar();

    CycleManagementViewModel* _viewModel;
    AppHeaderBand* _header;
    QStackedLayout* _stack;
    QWidget* _progress;
    QScrollArea* _scroll;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    RestPeriodCalendar* _calendar;
    RestPeriods::RangeSelection _range;
    QDate _focusedDay;
    bool _started = false;
};
