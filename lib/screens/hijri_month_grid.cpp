/*
 * Paints one Gregorian month as a grid starting on Monday, with the Hijri day number in the cells,
 * and reports the day that is tapped. A load starts in the constructor and again on a refresh
 * signal or a change of country: _loadMonthData fetches a map keyed by day of the month and hands
 * header texts to the owner, and _refresh stores the map unless a newer load has begun. Until a
 * first map is stored, painting shows a spinner. Painting and hit testing share cellRect, so taps
 * match what is drawn.
 */
#include "screens/hijri_month_grid.h"

#include "data/services/refresh_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/theme_binding.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

constexpr double gridSideInset = 16;
constexpr double weekdayRowHeight = 40;

HijriMonthGrid::MonthLoader& gridMonthLoader()
{
    static HijriMonthGrid::MonthLoader loader;
    return loader;
}

} // namespace

void HijriMonthGrid::setMonthLoaderForTesting(MonthLoader loader) { gridMonthLoader() = std::move(loader); }

HijriMonthGrid::HijriMonthGrid(QDate month, QString country, QDate selectedDate, OnDateSelected onDateSelected,
                               OnHeaderInfo onHeaderInfo, double height, QWidget* parent)
    : QWidget(parent)
    , _month(QDate(month.year(), month.month(), 1))
    , _country(std::move(country))
    , _selectedDate(selectedDate)
    , _onDateSelected(std::move(onDateSelected))
    , _onHeaderInfo(std::move(onHeaderInfo))
    , _height(height)
{
    setAccessibleName(_month.toString(QStringLiteral("yyyy-MM")));
    // The owning screen compares this minimum with the height it would give now to decide whether
    // to rebuild the grid.
    setMinimumHeight(static_cast<int>(height));
    new ThemeBinding(this);
    connect(RefreshService::instance().getRefreshStream(QString::fromLatin1(RefreshTopics::hijriCalendar)),
            &RefreshStream::refreshRequested, this, [this] { detached(_refresh(), QStringLiteral("month grid refresh")); });
    // Starts inside the constructor, so a loader that answers without suspending calls the header
    // callback before the owner has its pointer to this grid.
    detached(_refresh(), QStringLiteral("month grid load"));
}

// A new selection only needs a repaint; the month is loaded again only when the country differs.
void HijriMonthGrid::setParameters(const QString& country, QDate selectedDate)
{
    _selectedDate = selectedDate;
    update();
    if (country == _country)
        return;
    _country = country;
    detached(_refresh(), QStringLiteral("month grid load"));
}

QCoro::Task<> HijriMonthGrid::_refresh()
{
    QPointer<HijriMonthGrid> self(this);
    const quint64 generation = ++_loadGeneration;
    try {
        auto task = _loadMonthData();
        QMap<int, HijriDateInfo> data = co_await task;
        // Only the newest load of a grid still shown lands.
        if (!self || self->_loadGeneration != generation)
            co_return;
        self->_monthData = std::move(data);
        self->update();
    } catch (const std::exception&) {
        // A failed load keeps what is shown (the progress indicator at first).
    }
}

QCoro::Task<QMap<int, HijriDateInfo>> HijriMonthGrid::_loadMonthData()
{
    // Guards the header callback below, as the grid can be deleted while the load is suspended.
    QPointer<HijriMonthGrid> self(this);
    const QDate month = _month;
    // Only this exact name takes its own path; other values, a placeholder included, load as
    // "Global".
    const bool sriLanka = _country == QLatin1String("Sri Lanka");
    const QString path = sriLanka ? QStringLiteral("Sri Lanka") : QStringLiteral("Global");
    QMap<int, HijriDateInfo> data;
    if (gridMonthLoader()) {
        auto task = gridMonthLoader()(month, path);
        QMap<int, HijriDateInfo> loaded = co_await task;
        data = std::move(loaded);
    } else {
        auto task = HijriCacheService::getHijriForMonth(month, path);
        QMap<int, HijriDateInfo> loaded = co_await task;
        data = std::move(loaded);
    }
    // The Sri Lanka path keeps the previous header for an empty month.
    if (self && self->_onHeaderInfo && (!sriLanka || !data.isEmpty()))
        self->_onHeaderInfo(PhoneCalendar::headerFromDays(data));
    co_return data;
}

int HijriMonthGrid::leadingEmptyCells() const { return PhoneCalendar::mondayOffset(_month); }

QRectF HijriMonthGrid::cellRect(int day) const
{
    const double cellWidth = (width() - 2 * gridSideInset) / 7;
    // Six rows are enough for any month: at most 6 empty cells and 31 days make 37 of the 42
    // places. A height of 352 gives rows of (352 - 40) / 6 = 52.
    const double cellHeight = (_height - weekdayRowHeight) / 6;
    // With two leading empty cells, day 1 has index 2, the third column of the first row, and day
    // 31 has index 32, the fifth column of the fifth row.
    const int index = leadingEmptyCells() + day - 1;
    return QRectF(gridSideInset + (index % 7) * cellWidth, weekdayRowHeight + (index / 7) * cellHeight, cellWidth,
                  cellHeight);
}

// Selection outranks today, and today outranks an event, for the border. The event's dot is
// independent of that order, so a selected day keeps it.
HijriMonthGrid::CellLook HijriMonthGrid::cellLook(int day) const
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    const QDate date(_month.year(), _month.month(), day);
    const bool isToday = date == AppClock::today();
    const bool isSelected = date == _selectedDate;
    std::optional<HijriDateInfo> info;
    if (_monthData && _monthData->contains(day))
        info = _monthData->value(day);
    CellLook look;
    if (info)
        look.event = PhoneCalendar::dayEvent(*info, date);
    look.fill = isSelected ? colors.primary : colors.backgroundCard;
    if (!isSelected) {
        if (isToday)
            look.border = colors.primary;
        else if (look.event)
            look.border = look.event->color;
    }
    // A day absent from the loaded map shows a dash but can still be selected.
    look.text = info ? QString::number(info->day) : QStringLiteral("-");
    look.textColor = isSelected ? QColor(Qt::white)
                     : !info    ? colors.textTertiary
                     : isToday  ? colors.primary
                                : colors.textPrimary;
    if (look.event)
        look.dot = look.event->color;
    return look;
}

void HijriMonthGrid::paintEvent(QPaintEvent*)
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cellWidth = (width() - 2 * gridSideInset) / 7;

    p.setPen(colors.textTertiary);
    p.setFont(AppTypography::_base(600, 12).font());
    static const char* weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(gridSideInset + i * cellWidth, 8, cellWidth, weekdayRowHeight - 16), Qt::AlignCenter,
                   QString::fromLatin1(weekdays[i]));

    // An empty map that was loaded is not this case: it draws the cells with dashes.
    if (!_monthData) {
        const QRectF spin(width() / 2.0 - 14, _height / 2.0 - 14, 28, 28);
        Painting::spinner(p, spin, colors.primary, 3, 0.1);
        return;
    }
    p.setFont(AppTypography::_base(600, 15).font());
    for (int day = 1; day <= _month.daysInMonth(); ++day) {
        const CellLook look = cellLook(day);
        // The box is 3 smaller on each side than the cell, while hit testing uses the whole cell,
        // so a tap in the gap between boxes still counts.
        const QRectF box = cellRect(day).adjusted(3, 3, -3, -3);
        Painting::roundedBox(p, box, 12, look.fill, look.border, look.border.isValid() ? 1.5 : 0);
        p.setPen(look.textColor);
        p.drawText(box, Qt::AlignCenter, look.text);
        if (look.dot.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(look.dot);
            p.drawEllipse(QPointF(box.right() - 8, box.top() + 8), 3, 3);
            p.setBrush(Qt::NoBrush);
        }
    }
}

// Releases over the weekday row, the side margins or empty cells match no day and go to the base
// class. The screen's event filter has already taken out swipes.
void HijriMonthGrid::mouseReleaseEvent(QMouseEvent* event)
{
    for (int day = 1; day <= _month.daysInMonth(); ++day) {
        if (cellRect(day).contains(event->position())) {
            if (_onDateSelected)
                _onDateSelected(QDate(_month.year(), _month.month(), day));
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}
