/*
 * Swaps the fixed after-prayer reminders for planned follow-ups, for the prayers that have
 * follow-ups enabled. The ten prayer times are split into two days, each day becomes a set of
 * windows saying when a prayer can still be prayed, and the repository plans follow-ups from those
 * windows. The remaining reminders are then joined with the planned ones into one list.
 */
#include "data/services/desktop_follow_ups.h"

#include "data/services/desktop_reminder_plan.h"
#include "domain/models/prayer_names.h"
#include "domain/use_cases/follow_up_message_builder.h"
#include "engine/app_clock.h"
#include "utils/app_formatters.h"
#include "utils/prayer_utils.h"

#include <QHash>

namespace {


// Adds the windows of the five prayers starting at index `first`, or nothing at all when fewer
// than five remain or an expected name is absent. Prayers are found by name, so their order within
// the five does not matter.
void addHalf(PrayerWindowsByDay& out, const QList<DesktopPrayerTime>& all, qsizetype first,
             const std::optional<QDateTime>& sunrise)
{
    if (all.size() < first + 5)
        return;
    QHash<QString, QDateTime> byName;
    for (qsizetype i = first; i < first + 5; ++i)
        byName.insert(all[i].name, all[i].time);
    for (const QString& name : PrayerNames::dailyList()) {
        if (!byName.contains(name))
            return;
    }
    const QDateTime fajr = byName.value(QStringLiteral("Fajr"));
    // The entry after the five is taken as the next Fajr by position. With ten times this serves
    // today; tomorrow has no following entry, so its own Fajr plus 24 hours stands in, for example
    // 05:00 to 05:00.
    const QDateTime followingFajr = all.size() > first + 5 ? all[first + 5].time : fajr.addSecs(24 * 3600);
    const QDateTime maghrib = byName.value(QStringLiteral("Maghrib"));
    QMap<QString, PrayerWindow> windows;
    // Fajr ends at sunrise, not at Dhuhr, so without a sunrise it gets no window while the other
    // four still do.
    if (sunrise)
        windows.insert(QStringLiteral("Fajr"), PrayerWindow{fajr, *sunrise});
    windows.insert(QStringLiteral("Dhuhr"), PrayerWindow{byName.value(QStringLiteral("Dhuhr")), byName.value(QStringLiteral("Asr"))});
    windows.insert(QStringLiteral("Asr"), PrayerWindow{byName.value(QStringLiteral("Asr")), maghrib});
    windows.insert(QStringLiteral("Maghrib"), PrayerWindow{maghrib, byName.value(QStringLiteral("Isha"))});
    windows.insert(QStringLiteral("Isha"),
                   PrayerWindow{byName.value(QStringLiteral("Isha")), islamicMidnightBetween(maghrib, followingFajr)});
    // The day is the date of Fajr in the app clock's zone, whatever zone the time itself carries.
    out.insert(fajr.toTimeZone(AppClock::zone()).date(), windows);
}

} // namespace

DesktopFollowUps::DesktopFollowUps(std::shared_ptr<SmartReminderRepository> repository)
    : _repository(std::move(repository))
{
}

PrayerWindowsByDay DesktopFollowUps::windowsFor(const QList<DesktopPrayerTime>& prayerTimes,
                                                const std::optional<QDateTime>& todaySunrise,
                                                const std::optional<QDateTime>& tomorrowSunrise)
{
    PrayerWindowsByDay windows;
    addHalf(windows, prayerTimes, 0, todaySunrise);
    addHalf(windows, prayerTimes, 5, tomorrowSunrise);
    return windows;
}

QCoro::Task<QList<DesktopReminder>> DesktopFollowUps::apply(QDateTime now, QList<DesktopPrayerTime> prayerTimes,
                                                            QList<DesktopReminder> reminders,
                                                            std::optional<QDateTime> todaySunrise,
                                                            std::optional<QDateTime> tomorrowSunrise)
{
    const QStringList prayers = _repository->prayersWithFollowUp();
    // With no prayer switched on, the list goes back untouched and no planning is done.
    if (prayers.isEmpty())
        co_return reminders;
    const PrayerWindowsByDay windows = windowsFor(prayerTimes, todaySunrise, tomorrowSunrise);
    auto planTask = _repository->planForWindows(windows, now);
    const QList<PlannedFollowUp> planned = co_await planTask;

    QList<DesktopReminder> result;
    for (const auto& reminder : std::as_const(reminders)) {
        const QString suffix = QStringLiteral("_after");
        // "Asr_after" without its six-letter suffix is "Asr". Removal depends on the switch alone,
        // even if the planner returned no follow-up for that prayer.
        if (reminder.key.endsWith(suffix) && prayers.contains(reminder.key.chopped(suffix.size())))
            continue;
        result.append(reminder);
    }
    for (const auto& followUp : planned) {
        const FollowUpMessage message = FollowUpMessageBuilder::build(
            followUp.alert, PrayerUtils::getPrayerDisplayName(followUp.alert.prayer, followUp.day));
        // The day in the key tells today's follow-up from tomorrow's for the same prayer.
        // Follow-ups go after the kept reminders, so the result is not sorted by time.
        result.append(DesktopReminder{
            QStringLiteral("followup_%1_%2").arg(followUp.alert.prayer, AppFormatters::date(followUp.day)),
            followUp.alert.time, message.title, message.body, true, followUp.alert.prayer, followUp.day});
    }
    co_return result;
}
