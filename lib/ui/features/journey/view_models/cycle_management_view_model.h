#pragma once

#include "data/repositories/cycle_tracking_repository.h"
#include "domain/models/cycle_period.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>

#include <memory>
#include <optional>

// The rest periods as the management page shows them. Changes go through the
// store and reload; a refusal passes to the caller and skips the reload, so
// the page keeps what it showed.
class CycleManagementViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit CycleManagementViewModel(std::shared_ptr<CycleTrackingRepository> repository, QObject* parent = nullptr);

    bool isLoading() const { return _isLoading; }
    QList<CyclePeriod> cycles() const { return _periods; }
    const std::optional<CyclePeriod>& activeCycle() const { return _activeCycle; }

    QCoro::Task<> load();
    QCoro::Task<> addCycle(CyclePeriod period);
    QCoro::Task<> adjustCurrentCycle(int days);
    QCoro::Task<> deleteCycle(int index);

private:
    std::shared_ptr<CycleTrackingRepository> _repository;
    bool _isLoading = true;
    QList<CyclePeriod> _periods;
    std::optional<CyclePeriod> _activeCycle;
    // A reload that an earlier one overtakes never replaces the newer lists.
    quint64 _generation = 0;
};

// The page's decisions, free of widgets.
namespace RestPeriods {

inline constexpr QRgb restBlue = 0xFF6FA8DC;
inline constexpr QRgb softBlue = 0xFF9BC7F5;
inline constexpr int selectableSpanDays = 365;

// The day the calendar hands out: its UTC midnight, as periods are stored.
QDateTime calendarDay(QDate day);
// 4 March 2025 reads 4/3/2025; the date as stored (in the value's own zone).
QString dayText(const QDateTime& day);

// The range chosen on the calendar.
struct RangeSelection {
    std::optional<QDate> start;
    std::optional<QDate> end;

    // A tap: starts a new range unless one end is pending; a later day ends
    // it, an earlier one becomes the start with the pending day as the end;
    // the pending day itself changes nothing.
    void tap(QDate day);
    void clear() { start.reset(), end.reset(); }
    bool isComplete() const { return start && end; }
    // Days from start to end plus one; 0 while an end is missing.
    int durationDays() const;
    bool canSave() const;
};

// "Duration: 4 days", "Duration: 1 day".
QString durationText(int days);
// Day N of the active period (its first day is day 1) and M, its length.
int activeDayNumber(const CyclePeriod& period, QDate today);
double activeProgress(const CyclePeriod& period, QDate today);

// The adjust dialog: "+0 days", "+1 day", "-1 day", "-3 days".
QString offsetText(int offset);
QDateTime adjustedEnd(const CyclePeriod& period, int offset);
// Whole days from the start to the adjusted end; negative when the end would come before the start.
int adjustedSpanDays(const CyclePeriod& period, int offset);
// Only an end on or after the start, at most 15 days in all: the store refuses anything else.
inline bool canApplyAdjustment(const CyclePeriod& period, int offset)
{
    const int span = adjustedSpanDays(period, offset);
    return span >= 0 && span <= 14;
}
// "Duration: 5 days (max 15)", or what is wrong when the end would come before the start.
QString adjustedDurationText(const CyclePeriod& period, int offset);

// The first matching row decides how the calendar draws a day.
enum class DayLook { otherMonth, disabled, rangeEnd, today, inRange, stored, plain };
struct DayContext {
    QDate day;
    QDate shownMonth; // any day of the month on show
    QDate today;
    RangeSelection range;
    QList<CyclePeriod> periods;
};
DayLook dayLook(const DayContext& context);
bool isStoredDay(const QList<CyclePeriod>& periods, QDate day);
bool isSelectable(QDate day, QDate today);

} // namespace RestPeriods
