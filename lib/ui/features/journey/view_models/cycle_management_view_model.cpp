/*
 * Holds the loading logic of the rest-period page and the date arithmetic behind its calendar and
 * adjust dialog. Each change goes to the repository first and then runs load, which fetches the
 * list and the active period and publishes them together. The free functions in RestPeriods keep
 * no state: a tap shapes the range, durationDays measures it and canSave judges it, while dayLook
 * combines that range, the stored periods and today into one look per day.
 */
#include "ui/features/journey/view_models/cycle_management_view_model.h"

#include <QPointer>
#include <QTimeZone>

#include <cstdlib>

CycleManagementViewModel::CycleManagementViewModel(std::shared_ptr<CycleTrackingRepository> repository, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(repository))
{
}

QCoro::Task<> CycleManagementViewModel::load()
{
    const QPointer<CycleManagementViewModel> self(this);
    const std::shared_ptr<CycleTrackingRepository> repository = _repository;
    // Each load takes a new number, and one that finds a higher number after its awaits drops its
    // results. If load 2 starts while load 1 waits, load 1 publishes nothing even when it finishes
    // first, and load 2 clears the loading flag.
    const quint64 generation = ++_generation;
    _isLoading = true;
    notifyListeners();
    QList<CyclePeriod> periods = co_await repository->getAllCycles();
    std::optional<CyclePeriod> active = co_await repository->getActiveCycle();
    // The pointer must be tested first: reading _generation goes through this, which may have been
    // destroyed during the awaits.
    if (!self || generation != _generation)
        co_return;
    _periods = std::move(periods);
    _activeCycle = std::move(active);
    _isLoading = false;
    notifyListeners();
}

QCoro::Task<> CycleManagementViewModel::addCycle(CyclePeriod period)
{
    const QPointer<CycleManagementViewModel> self(this);
    // The temporary shared pointer lives until the awaited call has finished, so the repository
    // survives even if the view model is destroyed meanwhile.
    co_await std::shared_ptr<CycleTrackingRepository>(_repository)->addCycle(std::move(period));
    if (self)
        co_await load();
}

QCoro::Task<> CycleManagementViewModel::adjustCurrentCycle(int days)
{
    const QPointer<CycleManagementViewModel> self(this);
    co_await std::shared_ptr<CycleTrackingRepository>(_repository)->adjustCurrentCycle(days);
    if (self)
        co_await load();
}

QCoro::Task<> CycleManagementViewModel::deleteCycle(int index)
{
    const QPointer<CycleManagementViewModel> self(this);
    co_await std::shared_ptr<CycleTrackingRepository>(_repository)->deleteCycle(index);
    if (self)
        co_await load();
}

namespace RestPeriods {

QDateTime calendarDay(QDate day) { return QDateTime(day, QTime(0, 0), QTimeZone::utc()); }

QString dayText(const QDateTime& day)
{
    const QDate date = day.date();
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

void RangeSelection::tap(QDate day)
{
    if (!start || end) {
        start = day;
        end.reset();
        return;
    }
    if (day == *start)
        return;
    if (day > *start) {
        end = day;
    } else {
        // The pending day has to move to end before start is overwritten. Tapping the 10th and
        // then the 7th gives 7 to 10.
        end = start;
        start = day;
    }
}

int RangeSelection::durationDays() const { return isComplete() ? int(start->daysTo(*end)) + 1 : 0; }

bool RangeSelection::canSave() const
{
    const int days = durationDays();
    // An unfinished range counts 0 days and so fails the lower bound without a check of its own.
    return days >= 1 && days <= CyclePeriod::maximumDays;
}

QString durationText(int days)
{
    return QStringLiteral("Duration: %1%2").arg(days).arg(days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

int activeDayNumber(const CyclePeriod& period, QDate today) { return int(period.startDate.date().daysTo(today)) + 1; }

double activeProgress(const CyclePeriod& period, QDate today)
{
    const int length = period.durationInDays();
    if (length <= 0)
        return 0;
    // Day 3 of a 5-day period gives 0.6. The bounds hold the bar at 0 before the start and at 1
    // once the period has run over.
    return qBound(0.0, double(activeDayNumber(period, today)) / length, 1.0);
}

QString offsetText(int offset)
{
    // A negative number brings its own minus sign from QString::number, so only zero and above
    // need one added.
    const QString sign = offset >= 0 ? QStringLiteral("+") : QString();
    const QString unit = std::abs(offset) == 1 ? QStringLiteral(" day") : QStringLiteral(" days");
    return sign + QString::number(offset) + unit;
}

// Widening the offset before the multiplication keeps the product out of int range limits.
QDateTime adjustedEnd(const CyclePeriod& period, int offset) { return period.endDate.addSecs(qint64(offset) * 86'400); }

int adjustedSpanDays(const CyclePeriod& period, int offset)
{
    // Floor division: an end a day before the start is -1, not 0.
    const qint64 seconds = period.startDate.secsTo(adjustedEnd(period, offset));
    // Integer division truncates toward zero, so the negative branch rounds the magnitude up:
    // -86,401 seconds becomes 172,800 / 86,400 = 2, hence -2.
    return int(seconds >= 0 ? seconds / 86'400 : -((-seconds + 86'399) / 86'400));
}

QString adjustedDurationText(const CyclePeriod& period, int offset)
{
    const int span = adjustedSpanDays(period, offset);
    if (span < 0)
        return QStringLiteral("The end would come before the start");
    return QStringLiteral("Duration: %1 %2 (max 15)").arg(span + 1).arg(span == 0 ? QStringLiteral("day") : QStringLiteral("days"));
}

bool isStoredDay(const QList<CyclePeriod>& periods, QDate day)
{
    const QDateTime asStored = calendarDay(day);
    for (const CyclePeriod& period : periods)
        if (period.containsDate(asStored))
            return true;
    return false;
}

bool isSelectable(QDate day, QDate today)
{
    // Both limits are included: with today at 10 March 2025, the days from 10 March 2024 to 10
    // March 2026 can be chosen.
    return day >= today.addDays(-selectableSpanDays) && day <= today.addDays(selectableSpanDays);
}

DayLook dayLook(const DayContext& context)
{
    const QDate day = context.day;
    if (day.year() != context.shownMonth.year() || day.month() != context.shownMonth.month())
        return DayLook::otherMonth;
    if (!isSelectable(day, context.today))
        return DayLook::disabled;
    // An empty optional equals no date, so a missing end needs no check here. Because this test
    // precedes the one for today, a range that starts or ends today is drawn as a range end.
    if (day == context.range.start || day == context.range.end)
        return DayLook::rangeEnd;
    if (day == context.today)
        return DayLook::today;
    if (context.range.isComplete() && day > *context.range.start && day < *context.range.end)
        return DayLook::inRange;
    if (isStoredDay(context.periods, day))
        return DayLook::stored;
    return DayLook::plain;
}

} // namespace RestPeriods
