#pragma once

#include "domain/models/prayer_day_record.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class PrayerMonthCard;

// The phone-style prayer calendar: a month in which every past day shows how
// much of its five prayers was marked and rest days are tinted, and below it
// the prayer times of the selected day with the prayer under way highlighted.
class PrayerCalendarScreen final : public QWidget {
    Q_OBJECT
public:
    // Where the screen reads; tests replace them.
    struct Sources {
        std::function<QCoro::Task<PrayerDayRecord>(QDate day)> loadDay;
        std::function<QCoro::Task<QMap<QString, bool>>(QDate day)> completionFor;
    };
    static void setSourcesForTesting(Sources sources);

    static inline const QString errorText = QStringLiteral("Prayer times not available for this date");

    explicit PrayerCalendarScreen(QWidget* parent = nullptr);

    QDate selectedDate() const { return _selectedDate; }
    QDate displayedMonth() const { return _displayedMonth; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& error() const { return _error; }
    const std::optional<PrayerDayRecord>& dayRecord() const { return _dayRecord; }
    const QSet<QString>& restDays() const { return _restDays; }
    const QMap<QString, QMap<QString, bool>>& completionByDay() const { return _completionByDay; }
    bool _isToday() const;
    bool _selectedIsRestDay() const;
    std::optional<QString> _currentPrayerName() const;
    bool showsTodayPill() const;

    void _selectDay(QDate date);
    void _changeMonth(int delta);
    void _goToday();

    // The cell of a day, as the grid paints it.
    struct DayCellLook {
        QColor fill;   // invalid: none
        QColor border; // invalid: none
        QColor textColor;
        bool bold = false;
        double completion = 0; // 0: no bar
        QColor bar;
    };
    DayCellLook cellLook(QDate day) const;

private:
    QCoro::Task<> _load(QDate date);
    QCoro::Task<> _loadCycleDays();
    QCoro::Task<> _loadCompletionForMonth(QDate month);
    void _rebuild();
    void _buildTimesCard();

    QDate _selectedDate;
    QDate _displayedMonth;
    std::optional<PrayerDayRecord> _dayRecord;
    bool _isLoading = true;
    std::optional<QString> _error;
    QSet<QString> _restDays;
    QMap<QString, QMap<QString, bool>> _completionByDay;
    std::optional<QDate> _completionMonth;
    quint64 _loadGeneration = 0;

    PrayerMonthCard* _monthCard;
    QStackedLayout* _dayArea;
    QWidget* _loadingCard;
    QWidget* _errorCard;
    QLabel* _errorLabel;
    QWidget* _timesHolder;
    QVBoxLayout* _timesLayout;
    QWidget* _nothing;

    friend class PrayerMonthCard;
};
