/*
 * Turns thirty days of prayer marks into the numbers and sentences of the dashboard. Figures start
 * from empty, take one addDay call per window day and are closed by finish, which turns the
 * private weekday sums into averages. The queries then read the counts, the averages and the
 * rest-day total, so the weekday answers mean nothing before finish has run.
 */
#include "ui/features/journey/view_models/journey_figures.h"

#include "domain/models/prayer_names.h"
#include "utils/day_key.h"

#include <cmath>

JourneyFigures JourneyFigures::empty()
{
    JourneyFigures figures;
    // Seeding each name with zero fixes the order that ties are settled by. addDay only raises
    // names found here, so marks under other names are ignored.
    for (const QString& prayer : PrayerNames::dailyList())
        figures.prayerCounts.append({prayer, 0});
    return figures;
}

void JourneyFigures::addDay(QDate today, int offset, const QMap<QString, bool>& marks, const QSet<QString>& restKeys)
{
    const QDate day = windowDay(today, offset);
    int marked = 0;
    for (auto& [prayer, count] : prayerCounts) {
        if (marks.value(prayer, false)) {
            ++count;
            ++marked;
        }
    }
    // Rest days are tested before the offset, so today can count as a rest day. Otherwise today
    // stays out of the weekday sums, since it is still in progress.
    if (restKeys.contains(dayKey(day))) {
        ++restDaysInWindow;
    } else if (offset >= 1) {
        // Qt numbers Monday as 1, while the arrays start at 0.
        const int weekday = day.dayOfWeek() - 1;
        _weekdayTotals[weekday] += marked;
        _weekdayDays[weekday] += 1;
    }
}

void JourneyFigures::finish()
{
    // A weekday without counted days gets 0 instead of a division by zero. Twelve marks over four
    // Mondays give 3.0.
    for (int i = 0; i < 7; ++i)
        weekdayAverages[i] = _weekdayDays[i] == 0 ? 0.0 : double(_weekdayTotals[i]) / _weekdayDays[i];
}

int JourneyFigures::countOf(const QString& prayer) const
{
    for (const auto& [name, count] : prayerCounts)
        if (name == prayer)
            return count;
    return 0;
}

int JourneyFigures::completion30Percent() const
{
    int sum = 0;
    for (const auto& entry : prayerCounts)
        sum += entry.second;
    // With 4 rest days, 26 × 5 = 130 marks are possible, and 91 marks give 70 percent. Marks made
    // on rest days still enter the sum, which is why the result is capped at 100.
    const int possible = (windowDays - restDaysInWindow) * 5;
    if (possible <= 0)
        return 0;
    // std::round rounds halves away from zero.
    return qBound(0, int(std::round(double(sum) / possible * 100)), 100);
}

double JourneyFigures::prayerFraction(const QString& prayer) const
{
    // The lower bound of 1 keeps the division valid when the whole window is rest days.
    const int days = qBound(1, windowDays - restDaysInWindow, windowDays);
    return double(countOf(prayer)) / days;
}

std::optional<QString> JourneyFigures::strongestPrayer() const
{
    std::optional<std::pair<QString, int>> best;
    for (const auto& entry : prayerCounts)
        if (!best || entry.second > best->second)
            best = entry;
    if (!best || best->second <= 0)
        return std::nullopt;
    return best->first;
}

std::optional<QString> JourneyFigures::weakestPrayer() const
{
    // A strongest prayer implies a non-empty list, so least is set when it is read below.
    if (!strongestPrayer())
        return std::nullopt;
    std::optional<std::pair<QString, int>> least;
    for (const auto& entry : prayerCounts)
        if (!least || entry.second < least->second)
            least = entry;
    return least->first;
}

bool JourneyFigures::hasWeekdayPattern() const
{
    for (double average : weekdayAverages)
        if (average > 0)
            return true;
    return false;
}

int JourneyFigures::bestWeekday() const
{
    int best = 0;
    for (int i = 1; i < 7; ++i)
        if (weekdayAverages[i] > weekdayAverages[best])
            best = i;
    return best;
}

std::optional<QString> JourneyFigures::anchorSentence() const
{
    const std::optional<QString> strongest = strongestPrayer();
    const std::optional<QString> weakest = weakestPrayer();
    // When all counts are equal, both searches settle on the first prayer, and no sentence is
    // made.
    if (!strongest || !weakest || *strongest == *weakest)
        return std::nullopt;
    return *strongest + QStringLiteral(" is your anchor - give ") + *weakest + QStringLiteral(" a little care.");
}

std::optional<QString> JourneyFigures::restLine() const
{
    if (restDaysInWindow <= 0)
        return std::nullopt;
    return QString::number(restDaysInWindow) + QStringLiteral(" rest day") + (restDaysInWindow == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" protected in this window");
}

std::optional<QString> JourneyFigures::strongestDaysSentence() const
{
    static const char* const plurals[] = {"Mondays", "Tuesdays", "Wednesdays", "Thursdays", "Fridays", "Saturdays", "Sundays"};
    // bestWeekday answers Monday even when all averages are zero, so this check has to come first.
    if (!hasWeekdayPattern())
        return std::nullopt;
    return QString::fromLatin1(plurals[bestWeekday()]) + QStringLiteral(" are your strongest days.");
}
