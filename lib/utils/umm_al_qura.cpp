/*
 * Converts between Gregorian dates and Hijri year, month and day through a table of month starts
 * in ascending order. One direction searches for the month holding a day; the other indexes the
 * month directly and adds the day. Lengths are differences of neighbouring starts, so the table
 * needs a closing entry after the last month.
 */
#include "utils/umm_al_qura.h"

#include "utils/umm_al_qura_table.h"

#include <algorithm>
#include <iterator>

namespace {

// The table counts days as Julian day number minus this offset.
constexpr qint64 kTableDayOffset = 2400000;
constexpr int kMonthCount = kUmmAlQuraMonthStartCount - 1;

// Index of (year, month) in the table, or -1 outside it.
int monthIndex(int year, int month)
{
    if (year < UmmAlQura::firstYear || year > UmmAlQura::lastYear || month < 1 || month > 12)
        return -1;
    // Twelve entries a year from firstYear: month 2 of 1357 is index 12 + 1 = 13.
    return (year - UmmAlQura::firstYear) * 12 + (month - 1);
}

}  // namespace

bool UmmAlQura::inRange(QDate date)
{
    if (!date.isValid())
        return false;
    const qint64 day = date.toJulianDay() - kTableDayOffset;
    return day >= kUmmAlQuraMonthStarts[0] && day < kUmmAlQuraMonthStarts[kMonthCount];
}

std::optional<HijriYmd> UmmAlQura::fromGregorian(QDate date)
{
    if (!inRange(date))
        return std::nullopt;
    const auto day = static_cast<int>(date.toJulianDay() - kTableDayOffset);
    const int* begin = std::begin(kUmmAlQuraMonthStarts);
    const int* next = std::upper_bound(begin, begin + kMonthCount, day);
    // upper_bound finds the first start after the day, so the month is one step back; inRange has
    // ensured that step stays inside the table.
    const auto index = static_cast<int>(next - begin) - 1;
    return HijriYmd{firstYear + index / 12, index % 12 + 1, day - kUmmAlQuraMonthStarts[index] + 1};
}

int UmmAlQura::monthLength(int year, int month)
{
    const int index = monthIndex(year, month);
    if (index < 0)
        return 0;
    return kUmmAlQuraMonthStarts[index + 1] - kUmmAlQuraMonthStarts[index];
}

QDate UmmAlQura::toGregorian(int year, int month, int day)
{
    const int length = monthLength(year, month);
    // Length 0 also stands for a year or month outside the table, so monthIndex below cannot be
    // -1.
    if (length == 0 || day < 1 || day > length)
        return {};
    return QDate::fromJulianDay(kUmmAlQuraMonthStarts[monthIndex(year, month)] + kTableDayOffset + day - 1);
}
