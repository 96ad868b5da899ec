#pragma once

#include "data/services/hijri_cache_service.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

struct DesktopPalette;

// The decisions of the desktop Calendar page and its day panel, as pure
// functions over the shown days; the widgets only lay them out.
namespace HijriCalendar {

enum class Mode { hijri, gregorian };

// One day of the grid: the date and its Hijri date when the service had one.
struct Day {
    QDate date;
    std::optional<HijriDateInfo> info;
    bool operator==(const Day&) const = default;
};

// A load that failed with a sentence for the page body.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const QString chooseLocationMessage = QStringLiteral("Choose your location in Preferences.");
inline const QString monthUnavailableMessage = QStringLiteral("This month is unavailable.");
inline const QString tryLaterMessage = QStringLiteral("Please try again in a moment.");

struct Month {
    QList<Day> days;
    std::optional<HijriDateInfo> focusHijri; // Hijri mode only
};

// The days of the shown month for `focus` in `mode`. Throws LoadError with
// one of the two fixed messages; other failures pass through.
QCoro::Task<Month> loadMonth(Mode mode, QDate focus, QString country);

// The focus's Hijri month from the days of three Gregorian months: sorted,
// started at the last day 1 and cut where the Hijri day stops growing.
QList<Day> trimHijriMonth(QList<Day> kept);

// The new focus for the previous (−1) or next (+1) month.
QDate stepFocus(Mode mode, const QList<Day>& days, QDate focus, int delta);

QString title(Mode mode, QDate focus, const std::optional<HijriDateInfo>& focusHijri);
QString subtitle(Mode mode, const QList<Day>& days);

// Widths of the body: the day panel, the gap and a grid cell, by the body's width
// (the panel widened by a text scale above 1).
struct BodyLayout {
    int panelWidth;
    int gap;
    double cellWidth;
    bool compact; // cells under 64 wide
};
BodyLayout bodyLayout(int width, double textScale = 1.0);

// Empty cells before the first day (weeks start on Sunday).
int leadingBlanks(const QList<Day>& days);

// The cells after the last day of a Hijri month, to the end of its row.
struct OutsideDay {
    QDate date;
    int number;
    QString label; // the next month's name on the first only
};
QList<OutsideDay> outsideDays(const QList<Day>& days);

struct CellTexts {
    QString number;
    QString second;
    QStringList tags; // "Today" first when it is today
    QString accessibleName;
};
CellTexts cellTexts(const Day& day, Mode mode, bool compact, QDate today);

// One entry of the day panel's month list.
struct MonthEvent {
    QString title;
    QString subtitle;
    QColor color;
    bool operator==(const MonthEvent&) const = default;
};
QList<MonthEvent> monthEvents(const QList<Day>& days, Mode mode, const DesktopPalette& palette);

// Texts of the day panel's heading.
struct PanelTexts {
    QString weekday; // "WEDNESDAY · TODAY"
    QString hijriDay; // empty without a Hijri date
    QString hijriMonth;
    QString gregorianLine; // "4 March 2026 · 1447 AH"
    QString arabicLine; // empty outside months 1 to 12
    QString note;
};
PanelTexts panelTexts(const Day& day, QDate today, const QString& country);

// The five prayers of a day record, read as local times. Throws when one is
// missing or unreadable.
QList<QPair<QString, QDateTime>> recordTimes(const class PrayerDayRecord& record);

} // namespace HijriCalendar
