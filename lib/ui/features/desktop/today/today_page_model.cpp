/*
 * Turns the view model and one clock reading into a Snapshot of finished texts and states for the
 * Today page. snapshotOf() settles the page state first and returns early unless the schedule is
 * due; then it fills the header, hero, facts, countdown, prayer cards and info cards through the
 * smaller functions above it. Those take what they need as arguments and keep nothing between
 * calls. The exception is DayTexts, which remembers the date line and the almanac entries for as
 * long as their inputs stay the same.
 */
#include "ui/features/desktop/today/today_page_model.h"

#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/today/today_format.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"
#include "ui/features/desktop/widgets/living_sky.h"
#include "utils/app_formatters.h"
#include "utils/day_key.h"
#include "utils/moon_illumination.h"
#include "utils/prayer_utils.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using namespace TodayFormat;

namespace TodayPage {

namespace {

// Caps the countdown at 864000 / 3600 = 240 hours, so the longest text is "240:00:00".
constexpr qint64 kMaxCountdownSeconds = 864000;

const QHash<QString, QString>& arabicNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("Fajr"), QStringLiteral("الفجر")},     {QStringLiteral("Dhuhr"), QStringLiteral("الظهر")},
        {QStringLiteral("Jummah"), QStringLiteral("الجمعة")},  {QStringLiteral("Asr"), QStringLiteral("العصر")},
        {QStringLiteral("Maghrib"), QStringLiteral("المغرب")}, {QStringLiteral("Isha"), QStringLiteral("العشاء")},
    };
    return names;
}

QString hijriLine(const HijriDateInfo& hijri)
{
    return QStringLiteral("%1 %2 %3").arg(hijri.day).arg(hijriMonthName(hijri.month, hijri.monthName)).arg(hijri.year);
}

// The display name is asked for with a time as well; now stands in while the next time is unknown.
QString nextDisplayName(const TodayViewModel& vm, const QDateTime& now)
{
    return PrayerUtils::getPrayerDisplayName(vm.nextPrayerName, vm.nextPrayerTime.value_or(now));
}

// Signed: the result is negative when "to" lies before "from", which _span() shows as "0m" for
// gaps under an hour.
milliseconds between(const QDateTime& from, const QDateTime& to) { return milliseconds(from.msecsTo(to)); }

QList<ComingUp> comingUpOf(const HijriDateInfo& hijri, QDate today)
{
    QList<ComingUp> entries;
    for (const AlmanacEvent& event : HijriAlmanac{today, hijri.day, hijri.month, hijri.year}.upcoming()) {
        const QString date = AppFormatters::pattern(QDateTime(event.date, QTime(0, 0)), QStringLiteral("EEE, d MMM y"));
        // An estimated date is marked with "≈ "; an event 1 day away reads "tomorrow", one 5 days
        // away "5 days".
        entries.append(ComingUp{event.title, event.isEstimate ? QStringLiteral("≈ ") + date : date,
                                event.daysAway == 1 ? QStringLiteral("tomorrow")
                                                    : QString::number(event.daysAway) + QStringLiteral(" days")});
    }
    return entries;
}

} // namespace

State stateOf(const TodayViewModel& vm)
{
    // Loading shows only while there are no slots, so a reload keeps the present schedule on
    // screen. It is tested before the reconnect case, so a retry without slots shows as loading
    // even if the last attempt failed.
    if (vm.isLoading && vm.todaySlots.isEmpty())
        return State::loading;
    // A missing city wins even over existing slots, whereas an error counts only when there are
    // none to show.
    if (vm.needsCity || (vm.error && vm.todaySlots.isEmpty()))
        return State::reconnect;
    return State::schedule;
}

Layout layoutFor(QSize available)
{
    Layout layout;
    // A window 500 high gets a 600 high page that scrolls; from 600 up the page takes the full
    // height without scrolling.
    layout.pageHeight = std::max(available.height(), kMinPageHeight);
    layout.scrolls = available.height() < kMinPageHeight;
    layout.margin = available.width() >= 900 ? 40 : 28;
    // At 1300 wide the margins leave 1220, cut to 1200; at 900 they leave 820. The lower bound
    // keeps the width from going negative in an area narrower than its margins.
    layout.contentWidth = std::clamp(available.width() - 2 * layout.margin, 0, kMaxContentWidth);
    layout.showInfoRow = layout.pageHeight >= 760 && available.width() >= 760;
    return layout;
}

QString heroPill(const TodayViewModel& vm, const QDateTime& now)
{
    // The first match wins: the current prayer, then the morning with a known sunrise, then the
    // Hijri date. A morning without a sunrise time falls through to the later choices.
    if (const std::optional<PrayerSlot> current = vm.currentPrayer()) {
        return PrayerUtils::getPrayerDisplayName(current->name, current->time) + QStringLiteral(" now · began ")
            + _span(between(current->time, now)) + QStringLiteral(" ago");
    }
    if (vm.isMorning() && vm.sunrise)
        return QStringLiteral("Morning · sunrise was at ") + DesktopClock::time(*vm.sunrise);
    if (vm.hijri)
        return hijriLine(*vm.hijri);
    return QStringLiteral("Before dawn");
}

CardState cardStateOf(const PrayerSlot& slot, const QString& nextPrayerName, const std::optional<PrayerSlot>& current)
{
    // Tested before "passed", because after Isha the next prayer is Fajr, whose slot for today has
    // already passed; its card must still be marked as next.
    if (slot.name == nextPrayerName)
        return CardState::next;
    if (current && slot.name == current->name)
        return CardState::now;
    if (slot.passed)
        return CardState::passed;
    return CardState::upcoming;
}

QString chipText(CardState state, const PrayerSlot& slot, const std::optional<QDateTime>& nextPrayerTime,
                 const QDateTime& now)
{
    switch (state) {
    case CardState::upcoming:
        return QStringLiteral("in ") + _span(between(now, slot.time));
    case CardState::next: {
        // The view model's time is preferred to the slot's: after Isha the Fajr slot still holds
        // this morning's time, while the next prayer is tomorrow's.
        const QDateTime next = nextPrayerTime.value_or(slot.time);
        if (!sameCalendarDay(next, now))
            return QStringLiteral("Tomorrow");
        return QStringLiteral("in ") + _span(between(now, next));
    }
    case CardState::now:
        return QStringLiteral("Now");
    case CardState::passed:
        return QStringLiteral("Passed");
    }
    // No enumerator gets here; it only gives the path past the switch a result.
    return QString();
}

QDateTime cardTime(CardState state, const PrayerSlot& slot, const std::optional<QDateTime>& nextPrayerTime)
{
    // The next prayer falls on another day (Fajr after Isha): the card says "Tomorrow", so it shows tomorrow's time.
    if (state == CardState::next && nextPrayerTime && !sameCalendarDay(*nextPrayerTime, slot.time))
        return *nextPrayerTime;
    return slot.time;
}

std::optional<Progress> countdownProgress(const TodayViewModel& vm, const QDateTime& now)
{
    const std::optional<PrayerSlot> current = vm.currentPrayer();
    const std::optional<QDateTime> start = vm.currentWindowStart();
    // A window needs both ends in the right order; otherwise there is no progress at all, which is
    // different from progress at 0%.
    if (!start || !vm.nextPrayerTime || !(*start < *vm.nextPrayerTime))
        return std::nullopt;
    const qint64 total = start->msecsTo(*vm.nextPrayerTime) / 1000;
    const qint64 elapsed = start->msecsTo(now) / 1000;
    // A window shorter than a second truncates to a total of 0, and the test avoids dividing by
    // it. The clamp holds the fraction when now lies outside the window. From 6:30 to 12:30 is
    // 21600 s, so at 9:00 the fraction is 9000 / 21600 = 0.4167, shown as "42%".
    const double fraction = total > 0 ? std::clamp(double(elapsed) / double(total), 0.0, 1.0) : 0.0;
    // A window that starts without a current prayer is labelled as starting at sunrise.
    const QString startLabel =
        current ? PrayerUtils::getPrayerDisplayName(current->name, current->time) : QStringLiteral("Sunrise");
    return Progress{fraction, startLabel + QLatin1Char(' ') + DesktopClock::hm(*start),
                    QString::number(std::lround(fraction * 100)) + QLatin1Char('%'),
                    nextDisplayName(vm, now) + QLatin1Char(' ') + DesktopClock::hm(*vm.nextPrayerTime)};
}

int moonPercent(int day)
{
    return int(std::lround(moonIllumination(day) * 100.0));
}

QString moonPhaseName(int day)
{
    // Both ends of the month are taken first, so the checks below need only upper bounds: days 14
    // to 16 are full, and what remains for the last return is 24 to 28.
    if (day < 2 || day > 28)
        return QStringLiteral("New crescent");
    if (day <= 6)
        return QStringLiteral("Waxing crescent");
    if (day <= 8)
        return QStringLiteral("First quarter");
    if (day <= 13)
        return QStringLiteral("Waxing gibbous");
    if (day <= 16)
        return QStringLiteral("Full moon");
    if (day <= 21)
        return QStringLiteral("Waning gibbous");
    if (day <= 23)
        return QStringLiteral("Last quarter");
    return QStringLiteral("Waning crescent");
}

QString arabicPrayerName(const QString& displayName, const QString& name)
{
    const QHash<QString, QString>& names = arabicNames();
    // The display name goes first so that a renamed prayer gets its own Arabic: name "Dhuhr" shown
    // as "Jummah" finds the entry for "Jummah". A name missing from both lookups gives an empty
    // string.
    if (const auto it = names.constFind(displayName); it != names.cend())
        return *it;
    return names.value(name);
}

const QString& DayTexts::dateLine(QDate day)
{
    // An empty optional differs from any day, so the first call formats the text. The returned
    // reference shows the new text after a call with another day, so copy it to keep the old one.
    if (_dateLineDay != day) {
        _dateLineDay = day;
        _dateLine = AppFormatters::pattern(QDateTime(day, QTime(12, 0)), QStringLiteral("EEEE, d MMMM y"));
    }
    return _dateLine;
}

const QList<ComingUp>& DayTexts::comingUp(QDate day, const HijriDateInfo& hijri)
{
    // The key holds the whole Hijri date beside the day, so a changed Hijri date on the same day
    // also recomputes the entries.
    const std::pair<QDate, HijriDateInfo> key{day, hijri};
    if (_comingUpKey != key) {
        _comingUpKey = key;
        _comingUp = comingUpOf(hijri, day);
    }
    return _comingUp;
}

Snapshot snapshotOf(const TodayViewModel& vm, const QDateTime& now, DayTexts* dayTexts)
{
    // Stands in for the cache when the caller passes none; its texts are copied into the snapshot
    // before it goes out of scope.
    DayTexts fresh;
    DayTexts& day = dayTexts ? *dayTexts : fresh;
    Snapshot s;
    s.state = stateOf(vm);
    s.refreshEnabled = !vm.isLoading;
    if (s.state == State::reconnect) {
        s.reconnectMessage = vm.needsCity ? QStringLiteral("Choose your city in Preferences.")
                                          : QStringLiteral("Your times are unavailable. Please try again.");
    }
    // The remaining fields keep their defaults here, so repeated updates in these states give
    // equal snapshots and the screen has nothing to change.
    if (s.state != State::schedule)
        return s;

    s.dateLine = day.dateLine(now.date());
    QStringList place;
    for (const QString& part : {vm.userCity, vm.userCountry}) {
        // Skipping empty parts avoids a stray comma when only the city or the country is known.
        if (!part.isEmpty())
            place << part;
    }
    s.place = place.join(QStringLiteral(", "));

    const std::optional<PrayerSlot> current = vm.currentPrayer();
    const bool morning = vm.isMorning();
    // Morning borrows the Dhuhr scene; otherwise the current prayer names the scene, and with
    // neither the name is empty.
    s.sceneName = morning ? QStringLiteral("Dhuhr") : current ? current->name : QString();
    s.horizonLight = skyHorizonIsLight(skySceneFor(s.sceneName));
    s.skyLabel = QStringLiteral("Living sky for the ") + (current ? current->name : QStringLiteral("night"))
        + QStringLiteral(" window");
    s.pill = heroPill(vm, now);
    s.pillDot = current.has_value();

    const QString next = nextDisplayName(vm, now);
    s.eyebrow = vm.nextPrayerTime && !sameCalendarDay(*vm.nextPrayerTime, now) ? QStringLiteral("NEXT PRAYER · TOMORROW")
                                                                        : QStringLiteral("NEXT PRAYER");
    s.nextName = next.isEmpty() ? QStringLiteral("—") : next;
    s.nextArabic = arabicPrayerName(next, vm.nextPrayerName);
    s.begins = vm.nextPrayerTime ? QStringLiteral("Begins at ") + DesktopClock::time(*vm.nextPrayerTime)
                                 : QStringLiteral("Waiting for your times");

    // Maghrib is read by position, at index 3, which is done only for a full day of five slots.
    const bool fiveSlots = vm.todaySlots.size() == 5;
    if (vm.sunrise)
        s.facts.append(Fact{QStringLiteral("sun-horizon"), QStringLiteral("Sunrise ") + DesktopClock::time(*vm.sunrise)});
    if (fiveSlots)
        s.facts.append(Fact{QStringLiteral("sun"), QStringLiteral("Maghrib ") + DesktopClock::time(vm.todaySlots[3].time)});
    if (vm.hijri) {
        const int d = vm.hijri->day;
        // Day 15 still counts as waxing and day 16 is the first waning one.
        s.facts.append(Fact{QStringLiteral("moon-stars"), QString::number(moonPercent(d)) + QStringLiteral("% ")
                                                              + (d > 15 ? QStringLiteral("waning") : QStringLiteral("waxing"))
                                                              + QStringLiteral(" moon")});
    }

    // The countdown follows the view model's remaining time, not now, and stops at zero. 7500
    // seconds gives "02:05:00" and, in the accessible label, 2 hours and 3 minutes' worth of text
    // replaced by its own figures: 7500 / 3600 = 2 and 300 / 60 = 5.
    const qint64 seconds = std::clamp<qint64>(duration_cast<std::chrono::seconds>(vm.remaining).count(), 0,
                                              kMaxCountdownSeconds);
    s.countdown.hms = _hms(seconds);
    s.countdown.until = vm.nextPrayerTime
        ? QStringLiteral("until %1 at %2").arg(next, DesktopClock::time(*vm.nextPrayerTime))
        : QStringLiteral("until the next prayer");
    s.countdown.progress = countdownProgress(vm, now);
    s.countdown.accessibleLabel =
        QStringLiteral("%1 in %2 hours and %3 minutes").arg(next).arg(seconds / 3600).arg(seconds % 3600 / 60);

    for (const PrayerSlot& slot : vm.todaySlots) {
        Card card;
        card.name = slot.name;
        card.displayName = PrayerUtils::getPrayerDisplayName(slot.name, slot.time);
        card.arabic = arabicPrayerName(card.displayName, slot.name);
        card.state = cardStateOf(slot, vm.nextPrayerName, current);
        card.chip = chipText(card.state, slot, vm.nextPrayerTime, now);
        // The digits, the meridiem and the accessible label all use this one time, so they agree
        // when the card shows tomorrow's.
        const QDateTime shown = cardTime(card.state, slot, vm.nextPrayerTime);
        card.hm = DesktopClock::hm(shown);
        card.meridiem = DesktopClock::meridiem(shown);
        card.accessibleLabel = card.displayName + QStringLiteral(" at ") + DesktopClock::time(shown);
        if (card.state == CardState::next)
            card.accessibleLabel += QStringLiteral(", next prayer");
        else if (card.state == CardState::now)
            card.accessibleLabel += QStringLiteral(", current prayer");
        s.cards.append(card);
    }

    // Daylight needs both ends, so the card is left unset if either is missing; 6:30 to 18:45
    // reads "12h 15m".
    if (vm.sunrise && fiveSlots) {
        const QDateTime& sunrise = *vm.sunrise;
        const QDateTime& maghrib = vm.todaySlots[3].time;
        s.sunriseStats = QList<Stat>{
            {DesktopClock::hm(sunrise), _withMeridiem(QStringLiteral("Sunrise"), sunrise)},
            {DesktopClock::hm(maghrib), _withMeridiem(QStringLiteral("Maghrib"), maghrib)},
            {_span(between(sunrise, maghrib)), QStringLiteral("Daylight")},
        };
    }
    // Without a Hijri date both stay unset, which the screen tells apart from a list of events
    // that is set but empty.
    if (vm.hijri) {
        const HijriDateInfo& hijri = *vm.hijri;
        s.moon = Moon{hijri.day, moonPhaseName(hijri.day),
                      QStringLiteral("%1% lit · night %2 of %3")
                          .arg(moonPercent(hijri.day))
                          .arg(hijri.day)
                          .arg(hijriMonthName(hijri.month, hijri.monthName))};
        s.comingUp = day.comingUp(now.date(), hijri);
    }
    return s;
}

} // namespace TodayPage
