/*
 * Turns the strings of the shared store into a Hijri date with moon phase and next event, and
 * wraps it in timeline entries. HijriInfo::load does the reading and fills gaps: the date from a
 * combined string, the moon from the day number. HijriProvider stamps the result with the current
 * time and names the moment for the next load, while arabicLine and eventLine build display text
 * from the loaded fields.
 */
#include "widget_extension/hijri_info.h"

#include "engine/app_clock.h"

#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace {

constexpr double kSynodicMonthDays = 29.53;

// A decimal integer with an optional sign and nothing else.
std::optional<qint64> hijriSignedInteger(const QString& text)
{
    // The pattern refuses blanks around the digits, which toLongLong would accept; ok then catches
    // a number too large for 64 bits.
    static const QRegularExpression form(QStringLiteral("^[+-]?\\d+$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

HijriInfo HijriInfo::load(const WidgetStore::Snapshot& store)
{
    HijriInfo info;
    info.day = store.string(QStringLiteral("hijri_day"));
    info.month = store.string(QStringLiteral("hijri_month_name"));
    info.year = store.string(QStringLiteral("hijri_year"));
    // The combined string replaces all three parts, not just the day. "21 Rabi al-Thani 1448"
    // gives day 21 and year 1448, and the pieces between them are joined again as the month. With
    // fewer than three pieces the day stays empty.
    if (info.day.isEmpty()) {
        const QStringList pieces = store.string(QStringLiteral("hijri_date")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.size() >= 3) {
            info.day = pieces.front();
            info.year = pieces.back();
            info.month = pieces.mid(1, pieces.size() - 2).join(QLatin1Char(' '));
        }
    }
    const std::optional<qint64> parsedDay = hijriSignedInteger(info.day);
    // A day that is no number, or does not fit an int, counts as 0 and gives a dark moon below.
    const qint64 n = parsedDay && *parsedDay >= INT_MIN && *parsedDay <= INT_MAX ? *parsedDay : 0;

    bool numeric = false;
    const double stored = store.string(QStringLiteral("moon_illumination")).toDouble(&numeric);
    // A cosine over the month: day 0 gives 0, day 15 almost 1, and day 21 is 256 degrees, which
    // gives 0.62. A stored number is taken as it is.
    info.illumination = numeric ? stored : (1 - std::cos(n * 2 * std::numbers::pi / kSynodicMonthDays)) / 2;
    const QString waxing = store.string(QStringLiteral("moon_waxing"));
    // Without a stored flag the moon waxes through day 15; a stored value other than "1" means
    // waning.
    info.waxing = waxing.isEmpty() ? n < 16 : waxing == QLatin1String("1");
    info.monthArabic = store.string(QStringLiteral("hijri_month_ar"));
    info.nextEvent = store.string(QStringLiteral("next_event_title"));
    info.nextEventDays = hijriSignedInteger(store.string(QStringLiteral("next_event_days")));
    return info;
}

HijriInfo HijriInfo::sample()
{
    HijriInfo info;
    info.day = QStringLiteral("21");
    info.month = QStringLiteral("Rabi al-Thani");
    info.monthArabic = QStringLiteral("ربيع الآخر");
    info.year = QStringLiteral("1448");
    info.illumination = 0.62;
    info.waxing = false;
    info.nextEvent = QStringLiteral("1 Jumada al-Ula");
    info.nextEventDays = 10;
    return info;
}

QString HijriInfo::arabicLine() const
{
    // Western digits move to the Arabic-Indic block, so '4' becomes U+0664; other characters of
    // the year pass unchanged.
    if (!monthArabic.isEmpty()) {
        QString digits;
        for (const QChar c : year)
            digits += c >= QLatin1Char('0') && c <= QLatin1Char('9') ? QChar(0x0660 + (c.unicode() - '0')) : c;
        return monthArabic + QLatin1Char(' ') + digits + QStringLiteral(" هـ");
    }
    if (!year.isEmpty())
        return year + QStringLiteral(" AH");
    return {};
}

std::optional<QString> HijriInfo::eventLine() const
{
    if (nextEvent.isEmpty() || !nextEventDays)
        return std::nullopt;
    if (*nextEventDays == 0)
        return nextEvent + QStringLiteral(" today");
    if (*nextEventDays == 1)
        return nextEvent + QStringLiteral(" tomorrow");
    return nextEvent + QStringLiteral(" · ") + QString::number(*nextEventDays) + QStringLiteral(" days");
}

HijriEntry HijriProvider::placeholder() const { return HijriEntry{AppClock::now(), HijriInfo::sample()}; }

HijriEntry HijriProvider::snapshot(bool preview, const WidgetStore::Snapshot& store) const
{
    HijriInfo info = HijriInfo::load(store);
    // The sample replaces missing data in a preview alone; elsewhere the empty day goes through
    // and the view shows its invitation.
    if (info.day.isEmpty() && preview)
        return placeholder();
    return HijriEntry{AppClock::now(), std::move(info)};
}

QDateTime HijriProvider::nextReload(const QDateTime& now)
{
    const QTimeZone zone = AppClock::zone();
    const QDate today = now.toTimeZone(zone).date();
    // The comparison is strict: at 00:03 today's 00:05 is chosen, at exactly 00:05 tomorrow's.
    // This way a reload at the appointed time does not ask for the same moment again. A candidate
    // that is not valid in the zone is passed over.
    for (int offset = 0; offset <= 2; ++offset) {
        const QDateTime candidate(today.addDays(offset), QTime(0, 5), zone);
        if (candidate.isValid() && candidate > now)
            return candidate;
    }
    return now.addSecs(86400);
}

Timeline<HijriEntry> HijriProvider::timeline(const WidgetStore::Snapshot& store) const
{
    // Read once, so the entry's date and the reload time start from the same instant.
    const QDateTime now = AppClock::now();
    return {{HijriEntry{now, HijriInfo::load(store)}}, nextReload(now)};
}
