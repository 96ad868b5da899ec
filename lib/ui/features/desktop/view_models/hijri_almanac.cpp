#include "ui/features/desktop/view_models/hijri_almanac.h"

#include "ui/core/reference/islamic_events.h"
#include "utils/umm_al_qura.h"

#include <QSet>

#include <algorithm>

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

QDate HijriAlmanac::_plusDays(int days) const { return date.addDays(days); }

std::optional<int> HijriAlmanac::daysUntil(int year, int month, int day) const
{
    if (year < hijriYear || (year == hijriYear && month < hijriMonth))
        return std::nullopt;
    if (year == hijriYear && month == hijriMonth) {
        if (day < hijriDay)
            return std::nullopt;
        return day - hijriDay;
    }
    // Rest of this month from tomorrow, then every whole month up to the target month.
    int days = _monthLength(hijriYear, hijriMonth) - hijriDay + 1;
    int y = hijriYear;
    int m = hijriMonth;
    for (;;) {
        if (++m > 12) {
            m = 1;
            ++y;
        }
        if (y == year && m == month)
            break;
        days += _monthLength(y, m);
    }
    return days + day - 1;
}

QList<AlmanacEvent> HijriAlmanac::upcoming(int count) const
{
    const int nextMonth = hijriMonth == 12 ? 1 : hijriMonth + 1;
    const int nextYear = hijriMonth == 12 ? hijriYear + 1 : hijriYear;
    const int toMonthStart = daysUntil(nextYear, nextMonth, 1).value_or(0);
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

        const QStringList parts = entry.key.split(QLatin1Char('-'));
        const int month = parts.value(0).toInt();
        const int day = parts.value(1).toInt();
        int year = hijriYear;
        std::optional<int> days = daysUntil(year, month, day);
        // An event falling today is listed with next year's date.
        if (!days || *days == 0) {
            year = hijriYear + 1;
            days = daysUntil(year, month, day);
        }
        if (!days)
            continue;
        const QString title = entry.event.title == QLatin1String("Ramadan Start")
                                  ? QStringLiteral("Ramadan %1 begins").arg(year)
                                  : entry.event.title;
        const bool estimate = !(month == hijriMonth && year == hijriYear);
        events.append({title, _plusDays(*days), *days, estimate});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const AlmanacEvent& a, const AlmanacEvent& b) { return a.daysAway < b.daysAway; });

    QList<AlmanacEvent> result{monthStart};
    for (const AlmanacEvent& event : events) {
        if (event.daysAway != monthStart.daysAway)
            result.append(event);
    }
    return result.mid(0, std::max(count, 0));
}
