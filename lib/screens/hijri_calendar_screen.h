#pragma once

#include "data/services/hijri_cache_service.h"
#include "screens/phone_calendar_logic.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class HijriMonthGrid;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A description cut to three lines with "Read More" / "Show Less" when long.
class ExpandableText final : public QWidget {
    Q_OBJECT
public:
    ExpandableText(const QString& text, const QColor& textColor, const QColor& toggleColor, QWidget* parent = nullptr);
    bool isExpanded() const { return _expanded; }
    // Empty when the text is 80 characters or shorter.
    QString toggleText() const;
    void toggle();
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int _textHeight(int width, bool drawing, class QPainter* painter) const;
    QString _text;
    QColor _textColor;
    QColor _toggleColor;
    bool _expanded = false;
};

namespace phone {

// The phone-style Hijri calendar: a pager of Gregorian months with the Hijri
// day of every date, the Hijri month names in a night-blue header, and the
// selected day's details in a bottom sheet. (The desktop Calendar page is a
// different screen of the same name.)
class HijriCalendarScreen final : public QWidget {
    Q_OBJECT
public:
    using DayLoader = std::function<QCoro::Task<HijriDateInfo>(QDate date, QString country)>;

    explicit HijriCalendarScreen(QWidget* parent = nullptr);
    ~HijriCalendarScreen() override;

    int page() const { return _page; }
    QDate focusedMonth() const { return _focusedMonth; }
    QDate selectedDate() const { return _selectedDate; }
    QString country() const { return _country; }
    const std::optional<HijriDateInfo>& selectedInfo() const { return _selectedInfo; }
    QString hijriMonthTitle() const { return _hijriMonthTitle; }
    QString arabicMonthTitle() const { return _arabicMonthTitle; }
    QString hijriYearTitle() const { return _hijriYearTitle; }
    HijriMonthGrid* grid() const { return _grid; }
    bool showsTodayPill() const;
    double sheetFraction() const { return _sheetFraction; }
    void setSheetFraction(double fraction);

    // Moves the pager; pages below 0 do not exist.
    void _onPageChanged(int index);
    void _jumpToToday();
    void _selectDate(QDate date);
    std::optional<IslamicEvent> _detectEvent(const HijriDateInfo& info, QDate date) const;

    // The day look-up of every screen; the Hijri date service unless a test set another.
    static void setDayLoaderForTesting(DayLoader loader);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _loadSelectedDayInfo();
    QCoro::Task<> _initUserLocation();
    void _updateHeaderInfo(QDate month);
    void _applyHeader(int page, const PhoneCalendar::HeaderTexts& texts);
    void _showHeader();
    void _buildGrid();
    void _buildSelectedDayDetails();
    void _layoutParts();
    double _headerHeight() const;
    double _gridHeight() const;

    int _page = PhoneCalendar::todayPage;
    QDate _today;
    QDate _focusedMonth;
    QDate _selectedDate;
    QString _country = QStringLiteral("Loading...");
    std::optional<HijriDateInfo> _selectedInfo;
    QString _hijriMonthTitle;
    QString _arabicMonthTitle;
    QString _hijriYearTitle;
    quint64 _selectionGeneration = 0;
    double _sheetFraction = 0.35;

    QWidget* _header;
    QLabel* _titleLabel;
    QLabel* _arabicLabel;
    QLabel* _gregorianLabel;
    QPushButton* _todayPill;
    QWidget* _pager;
    QPointer<HijriMonthGrid> _grid;
    QWidget* _sheet;
    QWidget* _sheetHandle;
    QWidget* _details;
    QVBoxLayout* _detailsLayout;
    QPointF _pressAt;
    bool _draggingSheet = false;
};

} // namespace phone
