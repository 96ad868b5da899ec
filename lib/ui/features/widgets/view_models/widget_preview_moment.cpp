/*
 * Works out what a widget preview shows at a given instant from the prayer times of two days, and
 * keeps that up to date. A source fetches today and tomorrow for the stored city, load() keeps
 * them and starts the ticker, and each tick recomputes the moment and tells listeners when it
 * differs. When the date moves past the loaded day, a tick starts another load. Without both days
 * complete there is no moment to show.
 */
#include "ui/features/widgets/view_models/widget_preview_moment.h"

#include "app/service_locator.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/services/app_log.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "ui/features/desktop/today/today_page_model.h"
#include "ui/features/desktop/view_models/today_view_model.h"
#include "utils/app_formatters.h"
#include "utils/prayer_utils.h"

#include <QLocale>
#include <QPointer>

#include <chrono>

namespace {

// The five times of a day record, in the app's zone; none when one is missing.
std::optional<std::array<QDateTime, 5>> previewFiveTimes(const PrayerDayRecord& record)
{
    // Filled by position, so PrayerNames::dailyKeys must not hold more than five keys.
    std::array<QDateTime, 5> times;
    for (size_t i = 0; i < PrayerNames::dailyKeys.size(); ++i) {
        const std::optional<QDateTime> time = record.localTime(PrayerNames::dailyKeys[i]);
        if (!time)
            return std::nullopt;
        times[i] = time->toTimeZone(AppClock::zone());
    }
    return times;
}

// Pairs each time with the name at the same index, so PrayerNames::daily and dailyKeys have to
// list the prayers in the same order.
QList<PrayerSlot> previewSlotsOf(const std::array<QDateTime, 5>& times)
{
    QList<PrayerSlot> daySlots;
    for (size_t i = 0; i < times.size(); ++i)
        daySlots.append(PrayerSlot{QString::fromLatin1(PrayerNames::daily[i]), times[i], false});
    return daySlots;
}

} // namespace

namespace WidgetPreviewText {

QString countdown(qint64 seconds) { return AppFormatters::countdown(seconds); }

// A negative span is shown as zero.
QString words(qint64 seconds) { return shortDuration(std::chrono::seconds(std::max<qint64>(0, seconds))); }

// Without the period the text is cut at the first space, so "5:07 PM" becomes "5:07".
QString clock(const QDateTime& time, bool withPeriod)
{
    // 12-hour either way: "h:mm" alone would be read as the 24-hour clock.
    const QString text = QLocale(QLocale::English).toString(time.time(), QStringLiteral("h:mm AP"));
    return withPeriod ? text : text.section(QLatin1Char(' '), 0, 0);
}

QString period(const QDateTime& time) { return time.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); }

QString hijriLine(const std::optional<HijriDateRecord>& hijri)
{
    // Day and month are required, while an empty year is not checked.
    if (!hijri || hijri->day.isEmpty() || hijri->monthEn.isEmpty())
        return QString();
    return QStringLiteral("%1 %2 %3").arg(hijri->day, hijri->monthEn, hijri->year);
}

} // namespace WidgetPreviewText

std::optional<WidgetPreviewMoment> widgetPreviewMomentAt(const WidgetPreviewDays& days, const QDateTime& now)
{
    const auto today = previewFiveTimes(days.today);
    const auto tomorrow = previewFiveTimes(days.tomorrow);
    if (!today || !tomorrow)
        return std::nullopt;
    const NextPrayer next = TodayViewModel::computeNext(previewSlotsOf(*today), tomorrow->front(), now, previewSlotsOf(*tomorrow));
    // After Isha the day shown is tomorrow, whose Fajr comes next.
    const bool nextIsTomorrow = !(now < today->back());
    // At the exact time of Isha the switch has already happened, because the test is "not before".
    // The Hijri date, sunrise and list of times then all come from tomorrow's record.
    const PrayerDayRecord& record = nextIsTomorrow ? days.tomorrow : days.today;
    const std::array<QDateTime, 5>& times = nextIsTomorrow ? *tomorrow : *today;

    WidgetPreviewMoment moment;
    moment.nextName = PrayerUtils::getPrayerDisplayName(next.name, next.time);
    moment.nextArabic = TodayPage::arabicPrayerName(moment.nextName, next.name);
    moment.nextTime = next.time;
    // Whole seconds, rounded down: 59,999 ms gives 59.
    moment.remainingSeconds = std::max<qint64>(0, now.msecsTo(next.time) / 1000);
    moment.times = times;
    // Looks up the plain name, since the display name may differ from the list's entry. A name not
    // in the list gives -1.
    moment.nextIndex = static_cast<int>(PrayerNames::dailyList().indexOf(next.name));
    // Ends as the latest of today's times that has been reached. With times at 5:00, 12:30 and
    // 15:45 and now at 13:00 it is 12:30; before Fajr it stays empty.
    std::optional<QDateTime> windowStart;
    for (const QDateTime& time : *today) {
        if (!(now < time))
            windowStart = time;
    }
    moment.elapsedPercent = qRound(ringProgress(windowStart, next.time, now) * 100);
    if (const auto sunrise = record.localTime("sunrise"))
        moment.sunrise = sunrise->toTimeZone(AppClock::zone());
    moment.place = days.place;
    moment.hijri = record.hijri();
    moment.date = times.front().date();
    return moment;
}

WidgetPreviewLive::Source WidgetPreviewLive::appSource()
{
    return [](QDate today) -> QCoro::Task<std::optional<WidgetPreviewDays>> {
        std::optional<WidgetPreviewDays> days;
        try {
            const Preferences& prefs = Preferences::instance();
            const std::optional<QString> city = prefs.getString(QStringLiteral("user_city"));
            const std::optional<QString> country = prefs.getString(QStringLiteral("user_country"));
            // A city is required, but a missing country is passed on as an empty string.
            if (!city || city->isEmpty() || !sl.isRegistered<PrayerTimesRepository>())
                co_return days;
            const auto repository = sl.get<PrayerTimesRepository>();
            const QString where = country.value_or(QString());
            QCoro::Task<PrayerDayRecord> fetchingToday = repository->fetchDay(*city, where, today);
            PrayerDayRecord first = co_await fetchingToday;
            QCoro::Task<PrayerDayRecord> fetchingTomorrow = repository->fetchDay(*city, where, today.addDays(1));
            PrayerDayRecord second = co_await fetchingTomorrow;
            // Filled after both fetches have succeeded, so a failure on either day returns no days
            // rather than half a result.
            days.emplace();
            days->place = *city;
            days->today = std::move(first);
            days->tomorrow = std::move(second);
        } catch (const std::exception& error) {
            // The previews keep their sample content.
            AppLog::w(QStringLiteral("Widget preview: no prayer times of the stored place"), error);
        }
        co_return days;
    };
}

WidgetPreviewLive::WidgetPreviewLive(Source source, QObject* parent)
    : ChangeNotifier(parent)
    , _source(std::move(source))
    , _ticker(new ClockTicker(1000, this))
{
    connect(_ticker, &ClockTicker::tick, this, &WidgetPreviewLive::_tick);
}

WidgetPreviewLive::~WidgetPreviewLive() = default;

QCoro::Task<> WidgetPreviewLive::load()
{
    // One load runs at a time, and without a source nothing is loaded.
    if (!_source || _loading)
        co_return;
    _loading = true;
    const quint64 generation = ++_generation;
    const QPointer<WidgetPreviewLive> self(this);
    const QDate today = AppClock::now().date();
    std::optional<WidgetPreviewDays> days;
    try {
        QCoro::Task<std::optional<WidgetPreviewDays>> loading = _source(today);
        days = co_await loading;
    } catch (const std::exception& error) {
        AppLog::w(QStringLiteral("Widget preview: no prayer times of the stored place"), error);
    }
    // The object may have been destroyed during the wait, so the guarded pointer is tested before
    // any member is read.
    if (!self || generation != _generation)
        co_return;
    // Cleared before the _tick() below, which starts another load if the date changed while this
    // one was running.
    _loading = false;
    _loadedFor = today;
    // A failed load stores no days, so the tick below clears an earlier moment.
    _days = std::move(days);
    if (_days)
        _ticker->start();
    _tick();
}

void WidgetPreviewLive::_tick()
{
    const QDateTime now = AppClock::now();
    // The old days stay in use while the new ones load. Past midnight their "tomorrow" is the
    // current day, so the preview still has times to show.
    if (_days && now.date() != _loadedFor && !_loading)
        detached(load(), QStringLiteral("widget preview after midnight"));
    std::optional<WidgetPreviewMoment> moment = _days ? widgetPreviewMomentAt(*_days, now) : std::nullopt;
    if (moment == _moment)
        return;
    _moment = std::move(moment);
    notifyListeners();
}
