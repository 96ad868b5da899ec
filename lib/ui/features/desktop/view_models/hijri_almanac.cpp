/*
 * Names Hijri months, tags Hijri days and works out how many days lie between today's Hijri date
 * and coming ones. The public upcoming() and daysUntil() first bring the date into range with
 * _normalised() and then hand over to their counterparts, which rely on a month of 1 to 12 and a
 * day of 1 to 30. Distances are counted on a running month index, using Umm al-Qura lengths where
 * the table has them and 30 days elsewhere. Gregorian dates then follow by adding the distance to
 * today's date.
 */
#include "ui/features/desktop/view_models/hijri_almanac.h"

#include "ui/core/reference/islamic_events.h"
#include "utils/umm_al_qura.h"

#include <QSet>

#include <algorithm>
#include <climits>

QString hijriMonthName(int month, const QString& fallback)
{
    static const QStringList names = {
        QStringLiteral("Muharram"),       QStringLiteral("Safar"),
        QStringLiteral("Rabi al-Awwal"),  QStringLiteral("Rabi al-Thani"),
        QStringLiteral("Jumada al-Ula"),  QStringLiteral("Jumada al-Akhirah"),
        QStringLiteral("Rajab"),          QStringLiteral("Sha\u02BFban"),
        QStringLiteral("Ramadan"),        QStringLiteral("Shawwal"),
        QStringLiteral("Dhu al-Qa\u02BFdah"), QStringLiteral("Dhu al-Hijjah"),
    };
    return month >= 1 && month <= 12 ? names[month - 1] : fallback;
}

const QStringList& arabicHijriMonthNames()
{
    static const QStringList names = {
        QStringLiteral("محرم"),        QStringLiteral("صفر"),          QStringLiteral("ربيع الأول"),
        QStringLiteral("ربيع الآخر"),   QStringLiteral("جمادى الأولى"),  QStringLiteral("جمادى الآخرة"),
        QStringLiteral("رجب"),         QStringLiteral("شعبان"),        QStringLiteral("رمضان"),
        QStringLiteral("شوال"),        QStringLiteral("ذو القعدة"),     QStringLiteral("ذو الحجة"),
    };
    return names;
}

QStringList hijriDayTags(int month, int day, bool isFriday)
{
    QStringList tags;
    // Callers depend on these texts and their order: the Sunnah day comes first, then the white
    // day, then Friday. The calendar's event list recognises "White day" by its text, so a change
    // here must be made there too.
    if (const IslamicEvent* event = IslamicEventsData::find(month, day); event && event->isSunnah)
        tags << (event->title == QLatin1String("Ramadan Start") ? QStringLiteral("Ramadan") : event->title);
    if (day >= 13 && day <= 15)
        tags << QStringLiteral("White day");
    if (isFriday)
        tags << QStringLiteral("Jumu\u02BFah");
    return tags;
}

int HijriAlmanac::_monthLength(int year, int month)
{
    const int length = UmmAlQura::monthLength(year, month);
    return length > 0 ? length : 30;
}

namespace {

constexpr int kAlmanacLongestMonth = 30;
constexpr long long kAlmanacFarYear = 1'000'000;

long long almanacMonthIndex(long long year, long long month) { return year * 12 + month - 1; }
// Integer division rounds toward zero, so negative indexes are shifted to round down instead.
// Index -1 gives (-1 - 11) / 12 = year -1, and its month is then -1 + 12 + 1 = 12.
long long almanacYearOfMonthIndex(long long index) { return index >= 0 ? index / 12 : (index - 11) / 12; }
int almanacMonthOfMonthIndex(long long index) { return static_cast<int>(index - almanacYearOfMonthIndex(index) * 12) + 1; }

}  // namespace

long long HijriAlmanac::_daysBetweenMonthStarts(long long fromMonth, long long toMonth)
{
    // Only the table's months are walked; before and after it every month has 30 days.
    const long long tableStart = almanacMonthIndex(UmmAlQura::firstYear, 1);
    const long long tableEnd = almanacMonthIndex(UmmAlQura::lastYear + 1, 1);
    // Splits the range into the part before the table, the part inside it and the part after it. A
    // part the range does not touch adds nothing, because its length is held at zero or its loop
    // does not run. However far the target year, the loop takes no more steps than the table has
    // months.
    long long days = kAlmanacLongestMonth * std::max(0LL, std::min(toMonth, tableStart) - fromMonth);
    for (long long i = std::max(fromMonth, tableStart); i < std::min(toMonth, tableEnd); ++i)
        days += _monthLength(static_cast<int>(almanacYearOfMonthIndex(i)), almanacMonthOfMonthIndex(i));
    days += kAlmanacLongestMonth * std::max(0LL, toMonth - std::max(fromMonth, tableEnd));
    return days;
}

HijriAlmanac HijriAlmanac::_normalised() const
{
    // Month 13 of 1446 has index 1446 * 12 + 12, which reads back as month 1 of 1447; month 0
    // reads back as month 12 of 1445.
    const long long index = almanacMonthIndex(hijriYear, hijriMonth);
    HijriAlmanac normalised = *this;
    // Years far beyond any calendar are held where a year after them still counts.
    normalised.hijriYear = static_cast<int>(std::clamp<long long>(almanacYearOfMonthIndex(index), -kAlmanacFarYear, kAlmanacFarYear));
    normalised.hijriMonth = almanacMonthOfMonthIndex(index);
    // Announced months may run a day past the table's, so only the 30 days any month can have bound the day.
    normalised.hijriDay = std::clamp(hijriDay, 1, kAlmanacLongestMonth);
    return normalised;
}

QDate HijriAlmanac::_plusDays(int days) const { return date.addDays(days); }

std::optional<int> HijriAlmanac::daysUntil(int year, int month, int day) const
{
    return _normalised()._daysUntilNormalised(year, month, day);
}

std::optional<int> HijriAlmanac::_daysUntilNormalised(int year, int month, int day) const
{
    const long long today = almanacMonthIndex(hijriYear, hijriMonth);
    const long long target = almanacMonthIndex(year, month);
    // Past months must be turned away before the day count, since _daysBetweenMonthStarts()
    // expects the later month second.
    if (target < today)
        return std::nullopt;
    const int targetDay = std::clamp(day, 1, kAlmanacLongestMonth);
    if (target == today && targetDay < hijriDay)
        return std::nullopt;
    // Goes back to the first of this month, across to the first of the target month, then on to
    // the target day. From day 10 of a 29-day month to day 5 of the next: 29 - 9 + 4 = 24 days.
    const long long days = _daysBetweenMonthStarts(today, target) - (hijriDay - 1) + (targetDay - 1);
    if (days > INT_MAX)
        return std::nullopt;
    return static_cast<int>(days);
}

QList<AlmanacEvent> HijriAlmanac::upcoming(int count) const
{
    return _normalised()._upcomingNormalised(count);
}

QList<AlmanacEvent> HijriAlmanac::_upcomingNormalised(int count) const
{
    const int nextMonth = hijriMonth == 12 ? 1 : hijriMonth + 1;
    const int nextYear = hijriMonth == 12 ? hijriYear + 1 : hijriYear;
    const int toMonthStart = _daysUntilNormalised(nextYear, nextMonth, 1).value_or(0);
    const AlmanacEvent monthStart{QStringLiteral("1 ") + hijriMonthName(nextMonth), _plusDays(toMonthStart),
                                  toMonthStart, false};

    QList<AlmanacEvent> events;
    QSet<QString> seenTitles;
    for (const KeyedIslamicEvent& entry : IslamicEventsData::fixedEvents()) {
        if (!entry.event.isSunnah || entry.event.isWeekly)
            continue;
        // Titles repeat (Days of Tashreeq); only the first entry of a title counts.
        if (seenTitles.contains(entry.event.title))
            continue;
        seenTitles.insert(entry.event.title);

        // The key holds the month and then the day, so "9-1" reads as month 9, day 1. A missing
        // part becomes 0 rather than failing.
        const QStringList parts = entry.key.split(QLatin1Char('-'));
        const int month = parts.value(0).toInt();
        const int day = parts.value(1).toInt();
        int year = hijriYear;
        std::optional<int> days = _daysUntilNormalised(year, month, day);
        // An event falling today is listed with next year's date.
        if (!days || *days == 0) {
            // The year is changed along with the distance because the Ramadan title and the
            // estimate flag below both use it. On day 10 of month 1, 1447, an event of that same
            // day is listed for 1448 as an estimate.
            year = hijriYear + 1;
            days = _daysUntilNormalised(year, month, day);
        }
        if (!days)
            continue;
        const QString title = entry.event.title == QLatin1String("Ramadan Start")
                                  ? QStringLiteral("Ramadan %1 begins").arg(year)
                                  : entry.event.title;
        const bool estimate = !(month == hijriMonth && year == hijriYear);
        events.append({title, _plusDays(*days), *days, estimate});
    }
    // The stable sort keeps events of equal distance in the order of the events table.
    std::stable_sort(events.begin(), events.end(),
                     [](const AlmanacEvent& a, const AlmanacEvent& b) { return a.daysAway < b.daysAway; });

    QList<AlmanacEvent> result{monthStart};
    for (const AlmanacEvent& event : events) {
        // An event on the first of next month would repeat the month-start line, so it is dropped:
        // during month 8 the line "1 Ramadan" stands in for an event on day 1 of month 9.
        if (event.daysAway != monthStart.daysAway)
            result.append(event);
    }
    // mid() takes a length of -1 as "everything to the end", so a negative count is raised to 0 to
    // give an empty list.
    return result.mid(0, std::max(count, 0));
}
