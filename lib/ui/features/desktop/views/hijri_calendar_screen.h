#pragma once

#include "domain/models/prayer_day_record.h"
#include "ui/core/widgets/block_accessibility.h"
#include "ui/features/desktop/view_models/hijri_calendar_model.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ColorTween;
class DesktopPage;
class QLabel;
class QVBoxLayout;
class TodayViewModel;

// A day's prayer record for a place (the prayer day repository by default).
using CalendarFetchDay = std::function<QCoro::Task<PrayerDayRecord>(QString city, QString country, QDate date)>;

// Where a day's tag chip sits in its cell and the lines it shows: one line
// beside the cell's padding when it fits there, else as wide as the cell allows
// and wrapped at spaces (in a face down to 8 when a word needs it), so that a
// word is not cut.
struct CalendarChip {
    QRectF box;
    QStringList lines;
    double fontSize = 10;

    // A chip whose bottom is at `bottom` unless that is above `lowestTop`.
    static CalendarChip layout(const QString& label, double cellWidth, double pad, double bottom, double lowestTop);
};

// One day of the month grid.
class CalendarDayCell final : public QWidget, public AccessibleBlock {
    Q_OBJECT
public:
    CalendarDayCell(const HijriCalendar::Day& day, HijriCalendar::Mode mode, bool selected, bool compactGrid,
        std::function<void()> onTap, QWidget* parent = nullptr);

    const HijriCalendar::Day& day() const { return _day; }
    bool isSelected() const { return _selected; }
    // The grid is compact or the cell is under 64 high.
    bool isCompact() const;
    HijriCalendar::CellTexts texts() const;
    // The tag chip as painted; none in a compact cell, without a tag, or when only a dot has room.
    std::optional<CalendarChip> chip() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QAccessible::State accessibleState() const override;
    void accessiblePress() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor _backgroundTarget() const;

    HijriCalendar::Day _day;
    HijriCalendar::Mode _mode;
    bool _selected;
    bool _compactGrid;
    bool _hovered = false;
    std::function<void()> _onTap;
    ColorTween* _background;
};

// The month grid: weekday header, then rows of seven.
class CalendarMonthGrid final : public QWidget {
    Q_OBJECT
public:
    CalendarMonthGrid(const QList<HijriCalendar::Day>& days, HijriCalendar::Mode mode, QDate selected, bool compact,
        std::function<void(QDate)> onSelect, QWidget* parent = nullptr);

    QList<CalendarDayCell*> cells() const { return _cells; }
    QStringList weekdayLabels() const;
    int outsideCount() const { return _outside.size(); }
    int rowCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<HijriCalendar::Day> _days;
    HijriCalendar::Mode _mode;
    bool _compact;
    QList<CalendarDayCell*> _cells;
    QList<HijriCalendar::OutsideDay> _outside;
    int _blanks = 0;
};

// The card beside the grid: the selected day in both calendars, its prayer
// times, the notable days of the month and where the dates come from.
class CalendarDayPanel final : public QWidget {
    Q_OBJECT
public:
    CalendarDayPanel(TodayViewModel* viewModel, CalendarFetchDay fetchDay, QWidget* parent = nullptr);

    // A new day fetches its times again only when it is another calendar day.
    void setInputs(const HijriCalendar::Day& day, const QList<HijriCalendar::Day>& days, HijriCalendar::Mode mode,
        const QString& city, const QString& country);

    const HijriCalendar::Day& day() const { return _day; }
    const std::optional<QList<QPair<QString, QDateTime>>>& times() const { return _times; }
    bool timesFailed() const { return _timesFailed; }
    // The rows as shown: (name, time text, current).
    struct TimeRow {
        QString name;
        QString time;
        bool current;
    };
    QList<TimeRow> timeRows() const;
    QString timesPlaceholder() const;
    QList<HijriCalendar::MonthEvent> monthEvents() const;

private:
    QCoro::Task<> _loadTimes();
    void _rebuild();

    QPointer<TodayViewModel> _viewModel;
    CalendarFetchDay _fetchDay;
    HijriCalendar::Day _day;
    QList<HijriCalendar::Day> _days;
    HijriCalendar::Mode _mode = HijriCalendar::Mode::hijri;
    QString _city;
    QString _country;
    bool _hasDay = false;
    std::optional<QList<QPair<QString, QDateTime>>> _times;
    bool _timesFailed = false;
    quint64 _timesGeneration = 0;
    QWidget* _content = nullptr;
};

// The Calendar section: a Hijri or Gregorian month with the selected day beside it.
class HijriCalendarScreen final : public QWidget {
    Q_OBJECT
public:
    explicit HijriCalendarScreen(TodayViewModel* viewModel, CalendarFetchDay fetchDay = {}, QWidget* parent = nullptr);

    HijriCalendar::Mode mode() const { return _mode; }
    QDate focus() const { return _focus; }
    QDate selected() const { return _selected; }
    const QList<HijriCalendar::Day>& days() const { return _days; }
    bool isLoading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    QString country() const { return _country; }
    DesktopPage* page() const { return _page; }
    CalendarMonthGrid* grid() const { return _grid; }
    CalendarDayPanel* dayPanel() const { return _panel; }

    // Starts a new load of the shown month; an older load's answer is dropped.
    void load();
    void step(int delta);
    void goToday();
    void setMode(HijriCalendar::Mode mode);
    void selectDay(QDate date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _load(quint64 generation, QDate focus, HijriCalendar::Mode mode);
    void _rebuildHeader();
    void _rebuildBody();
    void _arrangeBody();

    QPointer<TodayViewModel> _viewModel;
    CalendarFetchDay _fetchDay;
    HijriCalendar::Mode _mode = HijriCalendar::Mode::hijri;
    QDate _focus;
    QDate _selected;
    QList<HijriCalendar::Day> _days;
    std::optional<HijriDateInfo> _focusHijri;
    QString _country;
    QString _city;
    bool _loading = true;
    quint64 _loadGeneration = 0;
    std::optional<QString> _error;

    DesktopPage* _page;
    QWidget* _body;
    QWidget* _bodyContent = nullptr;
    CalendarMonthGrid* _grid = nullptr;
    CalendarDayPanel* _panel;
    std::optional<bool> _builtCompact;
};
