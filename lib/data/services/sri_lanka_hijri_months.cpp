/*
 * Turns a few announced dates into a Hijri date for a requested Gregorian day. monthFromRows
 * parses rows into a sorted anchor map and asks deriveFromAnchors about each day of the month. An
 * exact anchor wins, a day with anchors on both sides goes to countBetween first, and a day with
 * anchors on one side is counted forward or backward. The counting starts from day 1 of an
 * anchor's month and steps by whole months whose lengths follow the converter. Nothing is kept
 * between calls.
 */
#include "data/services/sri_lanka_hijri_months.h"

#include "utils/day_key.h"
#include "utils/umm_al_qura.h"

#include <algorithm>
#include <cmath>

namespace {

// Mean length of a lunar month, to count the months between two month starts.
constexpr double kSynodicMonthDays = 29.53;

// Turns a date outside the table into an exception, so the helpers below can use the result
// unchecked.
HijriYmd converterDate(QDate date)
{
    const std::optional<HijriYmd> ymd = UmmAlQura::fromGregorian(date);
    if (!ymd)
        throw HijriError("no Umm al-Qura date for " + dayKey(date).toStdString());
    return *ymd;
}

bool isLibraryMonthStart(QDate date) { return converterDate(date).day == 1; }

// Length of a month starting at `start`, judged by the converter's day 29 days on.
int libraryMonthLength(QDate start) { return converterDate(start.addDays(29)).day > 15 ? 30 : 29; }

// For a start on the converter's day 1, going back 30 days lands on day 1 of a 30-day month, but
// on day 29 or 30 of the month before that when the previous month has 29 days.
int libraryPreviousMonthLength(QDate start) { return converterDate(start.addDays(-30)).day > 15 ? 29 : 30; }

int dayNumber(QDate start, QDate target) { return static_cast<int>(start.daysTo(target)) + 1; }

// A day of a month that starts at `start`, named after the converter's month around its middle.
HijriDateInfo dayInLibraryMonth(QDate target, QDate start)
{
    const HijriYmd middle = converterDate(start.addDays(14));
    return {dayNumber(start, target), middle.month, middle.year,
            HijriCacheService::sriLankaMonthName(middle.month, HijriDateRecord::ummAlQuraMonthName(middle.month))};
}

// Keeps the anchor's month, year and name, so the target must lie in the anchor's own month.
HijriDateInfo dayIn(QDate target, QDate start, const HijriDateInfo& anchor)
{
    return {dayNumber(start, target), anchor.month, anchor.year, anchor.monthName};
}

// An anchor on day 10 puts day 1 nine days earlier.
QDate monthStartOf(QDate anchorDate, const HijriDateInfo& anchor) { return anchorDate.addDays(1 - anchor.day); }

// Gives none for a missing field, a non-integer or a number outside the range; the range check
// keeps the cast to int lossless.
std::optional<int> integerField(const nlohmann::json& row, const char* name)
{
    const auto it = row.find(name);
    if (it == row.end() || !it->is_number_integer())
        return std::nullopt;
    const auto number = it->get<qint64>();
    if (number < -1'000'000 || number > 1'000'000)
        return std::nullopt;
    return static_cast<int>(number);
}

}  // namespace

QDate SriLankaHijriMonths::rowDate(const nlohmann::json& row)
{
    const auto it = row.is_object() ? row.find("date") : row.end();
    if (!row.is_object() || it == row.end() || !it->is_string())
        throw HijriError("sri_lanka_hijri row without a date");
    const QString text = QString::fromStdString(it->get<std::string>());
    // A date-time is accepted too; the calendar day is its first ten characters.
    const QDate date = dateFromDayKey(text.left(10));
    if (!date.isValid())
        throw HijriError("sri_lanka_hijri row with an invalid date: " + text.toStdString());
    return date;
}

HijriDateInfo SriLankaHijriMonths::rowToInfo(const nlohmann::json& row)
{
    if (!row.is_object())
        throw HijriError("sri_lanka_hijri row is not an object");
    const auto english = row.find("hijri_month_en");
    const std::optional<int> day = integerField(row, "hijri_day");
    const std::optional<int> year = integerField(row, "hijri_year");
    if (english == row.end() || !english->is_string() || !day || !year)
        throw HijriError("malformed sri_lanka_hijri row");
    const QString englishName = QString::fromStdString(english->get<std::string>());
    // The Arabic name is optional: if missing or not text it is passed on as none, while the other
    // fields are required.
    std::optional<QString> arabicName;
    if (const auto arabic = row.find("hijri_month_ar"); arabic != row.end() && arabic->is_string())
        arabicName = QString::fromStdString(arabic->get<std::string>());
    const int month = HijriDateInfo::parseMonthNumber(englishName, arabicName);
    return {*day, month, *year, HijriCacheService::sriLankaMonthName(month, englishName)};
}

QMap<int, HijriDateInfo> SriLankaHijriMonths::monthFromRows(int year, int month, const nlohmann::json& rows)
{
    if (!rows.is_array())
        throw HijriError("sri_lanka_hijri rows are not a list");
    HijriAnchorMap anchors;
    // When two rows carry the same date, the later one in the list wins.
    for (const nlohmann::json& row : rows)
        anchors.insert_or_assign(rowDate(row), rowToInfo(row));

    QMap<int, HijriDateInfo> days;
    const int length = QDate(year, month, 1).daysInMonth();
    for (int d = 1; d <= length; ++d) {
        // Only an empty anchor map gives none, so an empty row list yields an empty result and a
        // single row is enough to fill the month.
        if (std::optional<HijriDateInfo> info = deriveFromAnchors(QDate(year, month, d), anchors))
            days.insert(d, *info);
    }
    return days;
}

std::optional<HijriDateInfo> SriLankaHijriMonths::deriveFromAnchors(QDate date, const HijriAnchorMap& anchors)
{
    // upper_bound finds the first anchor after the date, so the one just before it is either the
    // date itself or the nearest earlier anchor.
    const auto after = anchors.upper_bound(date);
    if (after != anchors.begin()) {
        const auto atOrBefore = std::prev(after);
        if (atOrBefore->first == date)
            return atOrBefore->second;
    }
    const bool hasAfter = after != anchors.end();
    const bool hasBefore = after != anchors.begin();
    if (!hasBefore && !hasAfter)
        return std::nullopt;
    if (!hasAfter) {
        const auto before = std::prev(after);
        return countForward(date, before->first, before->second);
    }
    if (!hasBefore)
        return countBackward(date, after->first, after->second);

    const auto before = std::prev(after);
    if (std::optional<HijriDateInfo> joined =
            countBetween(date, before->first, before->second, after->first, after->second))
        return joined;
    // The anchors disagree with whole months: trust the nearer one (the earlier on a tie).
    if (date.daysTo(after->first) < before->first.daysTo(date))
        return countBackward(date, after->first, after->second);
    return countForward(date, before->first, before->second);
}

HijriDateInfo SriLankaHijriMonths::countForward(QDate target, QDate anchorDate, const HijriDateInfo& anchor)
{
    const QDate start = monthStartOf(anchorDate, anchor);
    // The anchor can lengthen its month: on day 30, with a converter length of 29, the larger
    // value 30 puts the cursor on the day after the anchor.
    QDate cursor = start.addDays(std::max(anchor.day, libraryMonthLength(start)));
    if (target < cursor)
        return dayIn(target, start, anchor);
    for (int i = 0; i < maxCountedMonths; ++i) {
        // Once a month start matches the converter's, the converter answers directly.
        if (isLibraryMonthStart(cursor))
            break;
        const int length = libraryMonthLength(cursor);
        if (target < cursor.addDays(length))
            return dayInLibraryMonth(target, cursor);
        cursor = cursor.addDays(length);
    }
    // Reached when the cursor met a converter month start, or when maxCountedMonths months passed
    // without that.
    return HijriCacheService::libraryInfo(target, true);
}

HijriDateInfo SriLankaHijriMonths::countBackward(QDate target, QDate anchorDate, const HijriDateInfo& anchor)
{
    QDate start = monthStartOf(anchorDate, anchor);
    // The target must not lie beyond the anchor's month, as this test sets no upper limit.
    if (target >= start)
        return dayIn(target, start, anchor);
    for (int i = 0; i < maxCountedMonths; ++i) {
        // Tested before stepping back, so an aligned start hands over to the converter at once.
        if (isLibraryMonthStart(start))
            break;
        start = start.addDays(-libraryPreviousMonthLength(start));
        if (target >= start)
            return dayInLibraryMonth(target, start);
    }
    return HijriCacheService::libraryInfo(target, true);
}

std::optional<HijriDateInfo> SriLankaHijriMonths::countBetween(QDate target, QDate beforeDate,
                                                               const HijriDateInfo& before, QDate afterDate,
                                                               const HijriDateInfo& after)
{
    const QDate first = monthStartOf(beforeDate, before);
    const QDate last = monthStartOf(afterDate, after);
    // The later anchor names its whole month: if it is day 5, the four days before it are answered
    // here.
    if (target >= last)
        return dayIn(target, last, after);

    // Rounding absorbs the mix of lengths: 59 days give 2 months, and so do 58 and 60.
    const auto months = static_cast<int>(std::lround(static_cast<double>(first.daysTo(last)) / kSynodicMonthDays));
    QDate cursor = first;
    for (int remaining = months; remaining >= 1; --remaining) {
        const bool firstMonth = cursor == first;
        const auto left = static_cast<int>(cursor.daysTo(last));
        // Every month still to place must get 29 or 30 days, and the first holds the anchor's day.
        int lowest = std::max(29, left - 30 * (remaining - 1));
        if (firstMonth)
            lowest = std::max(lowest, before.day);
        const int highest = std::min(30, left - 29 * (remaining - 1));
        // std::clamp needs ordered bounds, so this comes first. For 61 days over two months lowest
        // is 31 and highest 30, and the anchors cannot be joined.
        if (lowest > highest)
            return std::nullopt;
        // The converter's length is only a preference within the bounds. With 59 days and two
        // months left either length fits; if it takes 30, the last month has both bounds at 29 and
        // ends exactly on `last`.
        const int length = std::clamp(libraryMonthLength(cursor), lowest, highest);
        if (target < cursor.addDays(length))
            return firstMonth ? dayIn(target, cursor, before) : dayInLibraryMonth(target, cursor);
        cursor = cursor.addDays(length);
    }
    // Reached only when rounding gave no month, as for month starts 14 days apart.
    return std::nullopt;
}
