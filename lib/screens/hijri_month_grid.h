#pragma once

#include "data/services/hijri_cache_service.h"
#include "screens/phone_calendar_logic.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QDate>
#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>

// One page of the phone-style Hijri calendar: the Monday-first week grid of a
// Gregorian month with each date's Hijri day, today, the selected day and the
// days with an Islamic event marked. A grid shows one month for its whole life;
// a later month gets a new grid, so a late answer never lands under another month.
class HijriMonthGrid final : public QWidget {
    Q_OBJECT
public:
    using OnDateSelected = std::function<void(QDate date)>;
    using OnHeaderInfo = std::function<void(const PhoneCalendar::HeaderTexts& texts)>;
    using MonthLoader = std::function<QCoro::Task<QMap<int, HijriDateInfo>>(QDate month, QString country)>;

    HijriMonthGrid(QDate month, QString country, QDate selectedDate, OnDateSelected onDateSelected,
                   OnHeaderInfo onHeaderInfo, double height, QWidget* parent = nullptr);

    // A new parameter set from the screen: reloads only when the country changed.
    void setParameters(const QString& country, QDate selectedDate);

    QDate month() const { return _month; }
    QString country() const { return _country; }
    bool isLoaded() const { return _monthData.has_value(); }

    // What a cell shows, for tests and accessibility.
    struct CellLook {
        QString text;
        QColor fill;
        QColor border; // invalid: none
        QColor textColor;
        QColor dot; // invalid: no event
        std::optional<IslamicEvent> event;
    };
    CellLook cellLook(int day) const;
    QRectF cellRect(int day) const;
    int leadingEmptyCells() const;

    // The month look-up of every grid; the Hijri date service unless a test set another.
    static void setMonthLoaderForTesting(MonthLoader loader);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> _refresh();
    QCoro::Task<QMap<int, HijriDateInfo>> _loadMonthData();

    QDate _month;
    QString _country;
    QDate _selectedDate;
    OnDateSelected _onDateSelected;
    OnHeaderInfo _onHeaderInfo;
    double _height;
    std::optional<QMap<int, HijriDateInfo>> _monthData;
    quint64 _loadGeneration = 0;
};
