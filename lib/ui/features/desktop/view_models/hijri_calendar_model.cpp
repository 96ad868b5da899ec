/*
 * Loads one calendar month, Gregorian or Hijri, and turns its days into the texts and measures the
 * calendar screen shows. loadMonth() fetches the Hijri dates and, in Hijri mode, uses
 * trimHijriMonth() to leave a single run of days; the other functions are plain calculations over
 * that day list. They expect the days in date order, because the first and last entries give the
 * grid's offset, the subtitle and the next focus. A day may lack its Hijri date, so each text that
 * needs one checks for it.
 */
#include "ui/features/desktop/view_models/hijri_calendar_model.h"

#include "domain/models/prayer_day_record.h"
#include "domain/models/prayer_names.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"
#include "utils/app_formatters.h"
#include "utils/arabic_digits.h"

#include <algorithm>
#include <cmath>

namespace HijriCalendar {

namespace {

constexpr int kPanelWide = 320;
constexpr int kPanelMedium = 260;
constexpr int kPanelNarrow = 220;
constexpr double kCompactCell = 64;

QString formatDay(QDate date, const char* pattern)
{
    // Midnight only fills the time that the formatter's argument needs; the patterns used in this
    // namespace print date parts alone.
    return AppFormatters::pattern(QDateTime(date, QTime(0, 0)), QString::fromLatin1(pattern));
}

// Prefers the app's own spelling and falls back to the name delivered with the date when the month
// number is outside 1 to 12.
QString monthNameOf(const HijriDateInfo& info) { return hijriMonthName(info.month, info.monthName); }

int nextHijriMonth(int month) { return month == 12 ? 1 : month + 1; }

// Sunday = 0 .. Saturday = 6.
int weekdayFromSunday(QDate date) { return date.dayOfWeek() % 7; }

} // namespace

QCoro::Task<Month> loadMonth(Mode mode, QDate focus, QString country)
{
    if (country.trimmed().isEmpty())
        throw LoadError(chooseLocationMessage.toStdString());
    Month month;
    if (mode == Mode::gregorian) {
        const QDate first(focus.year(), focus.month(), 1);
        const QMap<int, HijriDateInfo> map = co_await HijriCacheService::getHijriForMonth(first, country);
        for (int d = 1; d <= first.daysInMonth(); ++d) {
            // A day is added even when no Hijri date came back for it, so a Gregorian grid keeps
            // its full length.
            Day day{QDate(focus.year(), focus.month(), d), std::nullopt};
            if (map.contains(d))
                day.info = map.value(d);
            month.days << day;
        }
        co_return month;
    }
    const HijriDateInfo focusHijri = co_await HijriCacheService::getHijriForDate(focus, country);
    QList<Day> kept;
    // The focused Hijri month can begin in the Gregorian month before or end in the one after, so
    // all three are searched. A 30-day month starting on 31 January even touches three in a common
    // year: one day in January, 28 in February and one in March.
    for (const int offset : {-1, 0, 1}) {
        const QDate first = QDate(focus.year(), focus.month(), 1).addMonths(offset);
        const QMap<int, HijriDateInfo> map = co_await HijriCacheService::getHijriForMonth(first, country);
        // Year and month must both match the focused date; days of the neighbouring Hijri months
        // are left out.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (it.value().month == focusHijri.month && it.value().year == focusHijri.year)
                kept << Day{QDate(first.year(), first.month(), it.key()), it.value()};
    }
    month.days = trimHijriMonth(std::move(kept));
    // Trimming does not empty a list that had days, so this is reached when none of the three
    // months held a matching day.
    if (month.days.isEmpty())
        throw LoadError(monthUnavailableMessage.toStdString());
    month.focusHijri = focusHijri;
    co_return month;
}

QList<Day> trimHijriMonth(QList<Day> kept)
{
    std::stable_sort(kept.begin(), kept.end(), [](const Day& a, const Day& b) { return a.date < b.date; });
    qsizetype start = -1;
    // The loop runs on past the first match, so the last day 1 wins: 1, 1, 2, 3 starts at the
    // second 1. If there is no day 1, start stays -1 and the list keeps its beginning.
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (kept[i].info && kept[i].info->day == 1)
            start = i;
    if (start > 0)
        kept = kept.mid(start);
    const auto hijriDay = [](const Day& day) { return day.info ? day.info->day : 0; };
    for (qsizetype i = 1; i < kept.size(); ++i) {
        // Cuts at the first day whose number does not rise, so 28, 29, 29 ends after the first 29.
        // A day without a Hijri date counts as 0 and also ends the run. A gap such as 5, 7 is
        // kept, because the numbers still rise.
        if (hijriDay(kept[i]) <= hijriDay(kept[i - 1])) {
            kept = kept.first(i);
            break;
        }
    }
    return kept;
}

QDate stepFocus(Mode mode, const QList<Day>& days, QDate focus, int delta)
{
    // Only the sign of delta counts in Hijri mode: the new focus is the day just outside the shown
    // month, which lies in the neighbouring Hijri month whatever its length. With no days loaded,
    // the Gregorian step below is used instead.
    if (mode == Mode::hijri && !days.isEmpty())
        return delta < 0 ? days.first().date.addDays(-1) : days.last().date.addDays(1);
    // Starting from the first avoids the shortening addMonths() applies to late days: 31 January
    // plus one month gives 1 February.
    return QDate(focus.year(), focus.month(), 1).addMonths(delta);
}

QString title(Mode mode, QDate focus, const std::optional<HijriDateInfo>& focusHijri)
{
    if (mode == Mode::gregorian)
        return formatDay(focus, "MMMM");
    if (focusHijri && focusHijri->month >= 1 && focusHijri->month <= 12)
        return hijriMonthName(focusHijri->month);
    return QStringLiteral("Hijri calendar");
}

QString subtitle(Mode mode, const QList<Day>& days)
{
    if (days.isEmpty())
        return QStringLiteral("A different way to mark the passing days.");
    const Day& first = days.first();
    const Day& last = days.last();
    if (mode == Mode::gregorian) {
        // Both ends need a Hijri date to name the range. The year printed is that of the last day,
        // so a month crossing a Hijri new year shows the later one.
        if (first.info && last.info)
            return monthNameOf(*first.info) + QStringLiteral(" – ") + monthNameOf(*last.info) + QLatin1Char(' ')
                + QString::number(last.info->year) + QStringLiteral(" AH");
        return formatDay(first.date, "y");
    }
    return formatDay(first.date, "d MMMM") + QStringLiteral(" – ") + formatDay(last.date, "d MMMM y")
        + QStringLiteral(" · ") + QString::number(days.size()) + QStringLiteral(" days");
}

BodyLayout bodyLayout(int width, double textScale)
{
    BodyLayout layout{kPanelNarrow, 16, 0, false};
    if (width >= 860)
        layout = {kPanelWide, 24, 0, false};
    else if (width >= 600)
        layout = {kPanelMedium, 16, 0, false};
    // The day panel's lines need more room at a larger text size; the grid gives it.
    layout.panelWidth = static_cast<int>(std::lround(layout.panelWidth * std::max(1.0, textScale)));
    layout.cellWidth = (width - layout.panelWidth - layout.gap) / 7.0;
    layout.compact = layout.cellWidth < kCompactCell;
    return layout;
}

int leadingBlanks(const QList<Day>& days) { return days.isEmpty() ? 0 : weekdayFromSunday(days.first().date); }

QList<OutsideDay> outsideDays(const QList<Day>& days)
{
    QList<OutsideDay> cells;
    if (days.isEmpty())
        return cells;
    // Counts the cells taken in the last week. A 30-day month that starts on a Wednesday has 3
    // blanks, and (3 + 30) % 7 = 5 leaves 2 cells to fill; a remainder of 0 means the last row is
    // already full.
    const int used = (leadingBlanks(days) + static_cast<int>(days.size())) % 7;
    if (used == 0)
        return cells;
    const Day& last = days.last();
    const int nextMonth = last.info ? nextHijriMonth(last.info->month) : 1;
    // Only the first of these cells carries the month's name; the others show just their number.
    for (int i = 0; i < 7 - used; ++i)
        cells << OutsideDay{last.date.addDays(i + 1), i + 1, i == 0 ? hijriMonthName(nextMonth) : QString()};
    return cells;
}

CellTexts cellTexts(const Day& day, Mode mode, bool compact, QDate today)
{
    CellTexts texts;
    const std::optional<HijriDateInfo>& info = day.info;
    if (mode == Mode::hijri) {
        texts.number = info ? QString::number(info->day) : QString();
        texts.second = formatDay(day.date, compact ? "d" : "d MMM");
    } else {
        texts.number = QString::number(day.date.day());
        if (info)
            texts.second = info->day == 1
                ? QStringLiteral("1 ") + hijriMonthName(std::clamp(info->month, 1, 12))
                : QString::number(info->day);
    }
    if (day.date == today)
        texts.tags << QStringLiteral("Today");
    if (info)
        texts.tags << hijriDayTags(info->month, info->day, day.date.dayOfWeek() == Qt::Friday);
    // Built last because it repeats the tags, so they must be complete by now. It spells out the
    // weekday and both dates, which the cell itself shows in short form.
    texts.accessibleName = formatDay(day.date, "EEEE d MMMM");
    if (info)
        texts.accessibleName += QStringLiteral(", ") + QString::number(info->day) + QLatin1Char(' ') + monthNameOf(*info)
            + QLatin1Char(' ') + QString::number(info->year);
    if (!texts.tags.isEmpty())
        texts.accessibleName += QStringLiteral(", ") + texts.tags.join(QStringLiteral(", "));
    return texts;
}

QList<MonthEvent> monthEvents(const QList<Day>& days, Mode mode, const DesktopPalette& palette)
{
    QList<MonthEvent> events;
    QList<Day> white;
    for (const Day& day : days)
        if (day.info && day.info->day >= 13 && day.info->day <= 15)
            white << day;
    if (white.size() == 3)
        events << MonthEvent{QStringLiteral("Ayyām al-Bīḍ · White days"),
            QStringLiteral("13–15 ") + monthNameOf(*white.first().info) + QStringLiteral(" · ")
                + formatDay(white.first().date, "d MMM") + QStringLiteral("–") + formatDay(white.last().date, "d MMM"),
            palette.positive};
    for (const Day& day : days) {
        if (!day.info)
            continue;
        const HijriDateInfo& info = *day.info;
        // Friday is passed as false so that weekly Fridays do not fill the list, and the white-day
        // tag is skipped because those days have their own combined entry above.
        for (const QString& tag : hijriDayTags(info.month, info.day, false)) {
            if (tag == QLatin1String("White day"))
                continue;
            events << MonthEvent{tag,
                QString::number(info.day) + QLatin1Char(' ') + monthNameOf(info) + QStringLiteral(" · ")
                    + formatDay(day.date, "EEE, d MMM"),
                palette.highlight};
        }
        if (mode == Mode::gregorian && info.day == 1)
            events << MonthEvent{monthNameOf(info) + QStringLiteral(" begins"), formatDay(day.date, "EEE, d MMM"),
                palette.highlight};
    }
    // A Hijri month's list stops before the next month's first day, so that start is derived as
    // the day after the last one. In Gregorian mode the loop above meets day 1 itself.
    if (mode == Mode::hijri && !days.isEmpty() && days.last().info)
        events << MonthEvent{hijriMonthName(nextHijriMonth(days.last().info->month)) + QStringLiteral(" begins"),
            formatDay(days.last().date.addDays(1), "EEEE, d MMM"), palette.highlight};
    return events;
}

PanelTexts panelTexts(const Day& day, QDate today, const QString& country)
{
    PanelTexts texts;
    texts.weekday = formatDay(day.date, "EEEE").toUpper();
    if (day.date == today)
        texts.weekday += QStringLiteral(" · TODAY");
    texts.gregorianLine = formatDay(day.date, "d MMMM y");
    if (day.info) {
        const HijriDateInfo& info = *day.info;
        texts.hijriDay = QString::number(info.day);
        texts.hijriMonth = monthNameOf(info);
        texts.gregorianLine += QStringLiteral(" · ") + QString::number(info.year) + QStringLiteral(" AH");
        // The range check protects the list access: at() requires a valid index, and month 0 would
        // ask for -1. Without a valid month the Arabic line stays empty while the other lines are
        // still filled.
        if (info.month >= 1 && info.month <= 12)
            texts.arabicLine = toArabicDigits(info.day) + QLatin1Char(' ') + arabicHijriMonthNames().at(info.month - 1)
                + QLatin1Char(' ') + toArabicDigits(info.year);
    }
    texts.note = QStringLiteral("Calculated for ") + country
        + QStringLiteral(". Local moon sighting may shift a date by one day.");
    return texts;
}

QList<QPair<QString, QDateTime>> recordTimes(const PrayerDayRecord& record)
{
    QList<QPair<QString, QDateTime>> times;
    for (const char* name : PrayerNames::daily) {
        const QString prayer = QString::fromLatin1(name);
        // Records are looked up by the lower-case name, while the returned pair keeps the name as
        // written for display.
        const std::optional<QDateTime> time = record.localTime(prayer.toLower().toStdString());
        if (!time)
            throw std::runtime_error("no readable time for " + prayer.toStdString());
        times << qMakePair(prayer, *time);
    }
    return times;
}

} // namespace HijriCalendar
