/*
 * Plans the phone-style notifications of several days from the day records cached in Preferences:
 * the alert at each prayer time, a reminder after it, warnings before the previous prayer's window
 * closes, and smart follow-ups. schedulePrayers decides whether a run is due, and
 * schedulePrayersForMultipleDays numbers the run and waits for the gate. runPhonePlan then
 * withdraws the pending phone ids and rebuilds the plan day by day, follow-ups last. The runs
 * share one state object, and a newer generation number makes an older run stop early.
 */
#include "data/services/phone_prayer_notification_scheduler.h"

#include "app/service_locator.h"
#include "data/repositories/notification_settings_repository.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/smart_reminder_repository.h"
#include "data/services/app_log.h"
#include "data/services/notification_service.h"
#include "data/services/user_profile_service.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_day_record.h"
#include "domain/models/prayer_names.h"
#include "domain/use_cases/follow_up_message_builder.h"
#include "engine/app_clock.h"
#include "engine/run_gate.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"
#include "utils/iso_time.h"
#include "utils/prayer_utils.h"

#include <array>
#include <exception>

namespace {

const QString phoneAlertChannel = QStringLiteral("channel_alerts_v1");

// One warning ahead of a deadline. `minutes` is the lead time and `offset` is added to the
// prayer's base id, so the 30-minute warning gets base + 2 and the 10-minute one base + 3.
struct PhoneWarning {
    bool on;
    int minutes;
    int offset;
    QString body;
};

// Built outside the coroutines: GCC 12 mishandles braced temporaries in them.
std::array<PhoneWarning, 2> phoneWarnings(bool on30, bool on10, const QString& body30, const QString& body10)
{
    return {PhoneWarning{on30, 30, 2, body30}, PhoneWarning{on10, 10, 3, body10}};
}

QList<NotificationAction> followUpActions(bool soft)
{
    QList<NotificationAction> actions;
    actions.append(NotificationAction{QStringLiteral("followup_prayed"), QStringLiteral("I've prayed"), true});
    if (!soft)
        actions.append(NotificationAction{QStringLiteral("followup_snooze"), QStringLiteral("Remind me in 10 min"), true});
    return actions;
}

// Shared by all runs. `activeRuns` also counts runs still waiting at the gate, and
// `lastScheduledAt` stays empty until a run has completed without being overtaken.
struct PhoneSchedulerState {
    std::optional<QDateTime> lastScheduledAt;
    int activeRuns = 0;
    RunGate gate;
    PhoneSchedulerHooks hooks;
};

PhoneSchedulerState& phoneState()
{
    static PhoneSchedulerState s;
    return s;
}

// Zero: not part of a multi-day run, never overtaken.
bool phoneRunOvertaken(quint64 generation) { return generation != 0 && phoneState().gate.generation != generation; }

// The record's text with every space removed, read as a local time.
std::optional<QDateTime> phoneRecordTime(const PrayerDayRecord& record, std::string_view key)
{
    QString text = record.text(key);
    if (text.isNull())
        return std::nullopt;
    text.remove(QLatin1Char(' '));
    const auto parsed = parseIsoDateTime(text);
    if (!parsed)
        return std::nullopt;
    // Converted here because callers compare the result with a `now` in the same zone and take
    // calendar dates from it.
    return parsed->time.toTimeZone(NotificationService::localZone());
}

// None means that nothing is stored for that city and day. A stored text that cannot be read
// surfaces as an exception, which both callers catch and log.
std::optional<PrayerDayRecord> cachedPhoneDay(const QString& city, QDate day)
{
    const auto text = Preferences::instance().getString(PrayerTimesRepository::dayCacheKey(city, day));
    if (!text)
        return std::nullopt;
    return PrayerDayRecord::fromJsonText(*text);
}

QString phoneLogTime(const QDateTime& t) { return formatLocalMinute(t); }

QCoro::Task<QMap<QString, bool>> phoneCompletionFor(QDateTime day)
{
    // Copied into this frame, so that a setHooks call during the wait cannot destroy the callable
    // whose coroutine is still running.
    const auto hook = phoneState().hooks.completionFor;
    if (hook) {
        auto task = hook(day);
        QMap<QString, bool> answer = co_await task;
        co_return answer;
    }
    auto task = WidgetUpdateService::getPrayerCompletionForDate(day);
    QMap<QString, bool> answer = co_await task;
    co_return answer;
}

std::shared_ptr<SmartReminderRepository> phoneSmartReminders()
{
    const auto hook = phoneState().hooks.smartReminders;
    if (hook)
        return hook();
    return sl.get<SmartReminderRepository>();
}

struct PhoneSwitches {
    bool sunnah = true;
    bool warning30 = true;
    bool warning10 = true;
    bool midnight = true;
};

// With streak tracking on, the stored settings are not consulted and all four switches keep their
// default of true. The individual settings count only when streak tracking is off.
QCoro::Task<PhoneSwitches> readPhoneSwitches()
{
    PhoneSwitches switches;
    const bool streaks = co_await UserProfileService::isStreakTrackingEnabled();
    if (streaks)
        co_return switches;
    NotificationSettingsRepository settings;
    const bool sunnah = co_await settings.isSunnahReminderEnabled();
    const bool warning30 = co_await settings.isQadha30mWarningEnabled();
    const bool warning10 = co_await settings.isQadha10mWarningEnabled();
    const bool midnight = co_await settings.isMidnightWarningEnabled();
    switches.sunnah = sunnah;
    switches.warning30 = warning30;
    switches.warning10 = warning10;
    switches.midnight = midnight;
    co_return switches;
}

// The previous evening's Maghrib for the Fajr key: yesterday's record, else
// this record's Maghrib a calendar day earlier.
std::optional<QDateTime> previousMaghrib(const QString& city, QDate day, const PrayerDayRecord& record)
{
    // An unreadable record for yesterday is logged and falls through to the estimate below, so it
    // does not cost this day its Fajr warnings.
    try {
        const auto yesterday = cachedPhoneDay(city, day.addDays(-1));
        if (yesterday) {
            if (auto maghrib = phoneRecordTime(*yesterday, "maghrib"))
                return maghrib;
        }
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("⚠️ Unreadable record for %1: %2")
                         .arg(dayKey(day.addDays(-1)), QString::fromUtf8(error.what())));
    }
    const auto maghrib = phoneRecordTime(record, "maghrib");
    if (!maghrib)
        return std::nullopt;
    // Moves the calendar date and keeps the clock time: 18:12 on the 5th becomes 18:12 on the 4th,
    // even across a clock change, where subtracting 24 hours would shift it.
    return maghrib->addDays(-1);
}

// Schedules one day and returns the number of notifications, not of prayers; a missing or
// unreadable record gives 0. `completedToday` holds the marks of `day` itself, and
// `completedDayBefore` is consulted for Fajr alone. Generation 0 switches the overtaking checks
// off.
QCoro::Task<int> schedulePhoneDay(quint64 generation, QDate day, QString city, QMap<QString, bool> completedToday,
                                  QSet<QString> followUpPrayers, QMap<QString, bool> completedDayBefore)
{
    const QString key = PrayerTimesRepository::dayCacheKey(city, day);
    std::optional<PrayerDayRecord> record;
    try {
        record = cachedPhoneDay(city, day);
    } catch (const std::exception& error) {
        // One damaged day must not cost the days after it.
        consolePrint(QStringLiteral("⚠️ Unreadable data for date: %1 (%2)").arg(key, QString::fromUtf8(error.what())));
        co_return 0;
    }
    if (!record) {
        consolePrint(QStringLiteral("⚠️ No data found for date: %1").arg(key));
        co_return 0;
    }
    const QDateTime now = AppClock::now().toTimeZone(NotificationService::localZone());
    const PhoneSwitches switches = co_await readPhoneSwitches();
    NotificationSettingsRepository settings;
    int count = 0;

    for (std::size_t index = 0; index < PrayerNames::dailyKeys.size(); ++index) {
        const char* keyText = PrayerNames::dailyKeys[index];
        const QString prayer = QString::fromLatin1(keyText);
        if (record->text(keyText).isNull())
            continue;
        const QString sound = co_await settings.getSoundSetting(prayer);
        // "off" drops everything planned under this key, the reminder and both warnings included,
        // not just the alert at the prayer time.
        if (sound == QLatin1String("off")) {
            consolePrint(QStringLiteral("🔕 Skipping %1 notifications (turned off by user)").arg(prayer));
            continue;
        }
        QString channel = phoneAlertChannel;
        // Only the alert at the prayer time moves to the azan channel; the reminder and the
        // warnings below stay on phoneAlertChannel.
        if (sound == QLatin1String("azan")) {
            const QString azanChannel = co_await settings.getAzanChannelId();
            channel = azanChannel;
        }
        const auto parsed = phoneRecordTime(*record, keyText);
        if (!parsed) {
            consolePrint(QStringLiteral("⚠️ Skipping %1 on %2: unreadable time \"%3\"")
                             .arg(prayer, dayKey(day), record->text(keyText)));
            continue;
        }
        const QDateTime time = *parsed;
        // Ids are laid out from this base: +0 the alert, +1 the Sunnah reminder, +2 and +3 the
        // warnings, +5 the iqamah alert, +6 the smart follow-up. A new kind of notification needs
        // an offset of its own, or it would share an id with one of these.
        const int base = NotificationService::_getPrayerBaseId(prayer, day);
        const QString name = QString::fromLatin1(PrayerNames::daily[index]);
        const QString shown = PrayerUtils::getPrayerDisplayName(name, time.date());
        const QString previous = PhonePrayerNotificationScheduler::_getPreviousPrayerName(prayer);
        const QString shownPrevious = PrayerUtils::getPrayerDisplayName(previous, time.date());

        if (time > now) {
            // Asked again right before each request, because every wait since the last check may
            // have let a newer run start. The partial count goes back to runPhonePlan, which sees
            // the same condition and ends the run.
            if (phoneRunOvertaken(generation))
                co_return count;
            consolePrint(QStringLiteral("✅ Scheduling Azan for %1 at %2 (channel: %3)")
                             .arg(prayer, phoneLogTime(time), channel));
            auto task = NotificationService::_scheduleSingleNotification(
                base, QStringLiteral("Time for %1").arg(shown), QStringLiteral("It is now time for %1 prayer").arg(shown),
                time, channel, prayer);
            co_await task;
            ++count;
        }

        // Twenty minutes after the prayer: 12:10 gives 12:30. It is left out when the prayer is
        // marked, when a smart follow-up already covers it, or when the moment has passed. Marks
        // and follow-ups are looked up by `name`, not by the record key in `prayer`.
        const QDateTime sunnahAt = time.addSecs(20 * 60);
        if (switches.sunnah && !completedToday.value(name, false) && !followUpPrayers.contains(name) && sunnahAt > now) {
            if (phoneRunOvertaken(generation))
                co_return count;
            consolePrint(QStringLiteral("✅ Scheduling Sunnah for %1 at %2").arg(prayer, phoneLogTime(sunnahAt)));
            auto task = NotificationService::_scheduleSingleNotification(
                base + 1, QStringLiteral("Have you prayed %1?").arg(shown),
                QStringLiteral("The best deed is prayer on time. Mark it done to keep your streak!"), sunnahAt,
                phoneAlertChannel, prayer + QStringLiteral("_sunnah"));
            co_await task;
            ++count;
        }

        // The warnings under a key are about the prayer before it, whose window normally ends when
        // this one begins. With Asr at 15:30, the Dhuhr warnings come at 15:00 and 15:20. Two keys
        // can differ: Fajr's window ends at sunrise, not at Dhuhr, and Isha is warned against
        // Islamic midnight, not Fajr.
        QDateTime deadline = time;
        QString label = shown;
        QString body30 = QStringLiteral("Please pray %1 before it becomes Qada!").arg(shownPrevious);
        QString body10 = QStringLiteral("Don't miss %1! Only 10 minutes left.").arg(shownPrevious);
        if (prayer == QLatin1String("dhuhr") && !record->text("sunrise").isNull()) {
            const auto sunrise = phoneRecordTime(*record, "sunrise");
            if (sunrise) {
                deadline = *sunrise;
                label = QStringLiteral("Sunrise");
            } else {
                consolePrint(QStringLiteral("⚠️ Unreadable sunrise on %1: \"%2\"").arg(dayKey(day), record->text("sunrise")));
            }
        } else if (prayer == QLatin1String("fajr")) {
            const auto maghrib = previousMaghrib(city, day, *record);
            // Midnight is only worked out between a Maghrib and a later Fajr; otherwise the
            // deadline stays at Fajr with the general texts. It belongs to the night before `day`,
            // hence the earlier date in the log. A midnight of 23:50 on the 4th puts the warnings
            // at 23:20 and 23:40 on the 4th, though they are planned under the 5th.
            if (maghrib && *maghrib < time) {
                const QDateTime midnight = islamicMidnightBetween(*maghrib, time);
                deadline = midnight;
                label = QStringLiteral("Islamic Midnight");
                body30 = QStringLiteral("Please pray Isha before Islamic midnight!");
                body10 = QStringLiteral("Pray Isha now - only 10 minutes left until Islamic midnight.");
                consolePrint(QStringLiteral("🌙 Islamic Midnight for %1: %2").arg(dayKey(day.addDays(-1)), phoneLogTime(midnight)));
            }
        }

        // An entry in completedToday decides even when it is false. When tomorrow is planned that
        // map is empty and today's marks arrive as completedDayBefore, so marking Isha today
        // silences the Isha warnings kept under tomorrow's Fajr.
        bool previousDone = false;
        if (completedToday.contains(previous))
            previousDone = completedToday.value(previous);
        else if (prayer == QLatin1String("fajr"))
            previousDone = completedDayBefore.value(previous, false);

        const bool isFajr = prayer == QLatin1String("fajr");
        // For Fajr both warnings hang on the midnight switch, and the 30 and 10 minute switches
        // have no say.
        const auto warnings = phoneWarnings(isFajr ? switches.midnight : switches.warning30,
                                            isFajr ? switches.midnight : switches.warning10, body30, body10);
        for (const PhoneWarning& warning : warnings) {
            const QDateTime at = deadline.addSecs(-60 * warning.minutes);
            // Each warning is judged by its own time: 20 minutes before the deadline the 30-minute
            // warning has passed, but the 10-minute one is still planned.
            if (!warning.on || previousDone || !(at > now))
                continue;
            if (phoneRunOvertaken(generation))
                co_return count;
            auto task = NotificationService::_scheduleSingleNotification(
                base + warning.offset, QStringLiteral("Upcoming: %1 in %2m").arg(label).arg(warning.minutes),
                warning.body, at, phoneAlertChannel, prayer + QStringLiteral("_warning_%1").arg(warning.minutes));
            co_await task;
            ++count;
        }
    }
    co_return count;
}

// Runs with the gate held. Withdrawing comes first, so notifications from an earlier plan that no
// longer apply, such as a reminder for a prayer marked since, do not survive beside the new ones.
QCoro::Task<> runPhonePlan(quint64 generation)
{
    auto& plugin = NotificationService::plugin();
    // Only this scheduler's ids: the desktop alerts share the scheduler.
    const QList<PendingNotification> pending = co_await plugin.pendingNotificationRequests();
    for (const auto& notification : pending) {
        if (PhonePrayerNotificationScheduler::isPhoneId(notification.id))
            co_await plugin.cancel(notification.id);
    }
    consolePrint(QStringLiteral("🧹 Cleared all existing scheduled notifications"));

    const QString city = Preferences::instance().getString(QStringLiteral("user_city")).value_or(QStringLiteral("Colombo"));
    // Fixes the list of days for the whole run: one that crosses midnight still counts from the
    // date on which it began. schedulePhoneDay reads the clock again to tell which times have
    // passed.
    const QDateTime now = AppClock::now().toTimeZone(NotificationService::localZone());
    const QMap<QString, bool> completedToday = co_await phoneCompletionFor(now);

    QSet<QString> followUpPrayers;
    // If the follow-ups cannot be read the set stays empty, so the Sunnah reminders are planned as
    // though no follow-up existed, and the run goes on.
    try {
        const QStringList prayers = phoneSmartReminders()->prayersWithFollowUp();
        followUpPrayers = QSet<QString>(prayers.begin(), prayers.end());
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("⚠️ Could not check smart reminders: %1").arg(QString::fromUtf8(error.what())));
    }

    const QMap<QString, bool> none;
    const QSet<QString> noFollowUps;
    int total = 0;
    for (int i = 0; i < PhonePrayerNotificationScheduler::days; ++i) {
        // Calendar days, so a clock change neither skips nor repeats a day.
        const QDate day = now.date().addDays(i);
        // Marks exist for today only: day 0 gets them as its own, day 1 as those of the day
        // before, later days none. The follow-up prayers suppress Sunnah reminders on days 0 and
        // 1; from day 2 on the reminders are planned for them again.
        auto task = schedulePhoneDay(generation, day, city, i == 0 ? completedToday : none,
                                     i <= 1 ? followUpPrayers : noFollowUps, i == 1 ? completedToday : none);
        const int n = co_await task;
        if (phoneRunOvertaken(generation))
            co_return;
        if (n == 0)
            consolePrint(QStringLiteral("⚠️ Day %1: No cached data for %2").arg(i + 1).arg(dayKey(day)));
        else
            consolePrint(QStringLiteral("📅 Day %1: Scheduled %2 prayers for %3").arg(i + 1).arg(n).arg(dayKey(day)));
        total += n;
    }
    consolePrint(QStringLiteral("✅ Multi-Day Scheduling Complete: %1 total prayer notifications scheduled").arg(total));
    co_await PhonePrayerNotificationScheduler::_scheduleFollowUps(now);
    // Only a run that is still the newest restarts the throttle; an overtaken or failed one leaves
    // the earlier time in place. Trouble with the follow-ups does not count as failure here,
    // because _scheduleFollowUps catches and logs it.
    if (!phoneRunOvertaken(generation))
        phoneState().lastScheduledAt = AppClock::now();
}

} // namespace

namespace {

// Consulted by schedulePrayers alone. The other scheduling methods do not look at it, so their
// callers decide for themselves.
bool g_desktopOwnsAlerts = false;

} // namespace

void PhonePrayerNotificationScheduler::setDesktopOwnsAlerts(bool owns) { g_desktopOwnsAlerts = owns; }
bool PhonePrayerNotificationScheduler::desktopOwnsAlerts() { return g_desktopOwnsAlerts; }

// The everyday way in, which may decide to do nothing. `force` overrides the throttle only, not
// the desktop's ownership or a run already active. A call that finds an active run returns at
// once, neither waiting for it nor queueing another.
QCoro::Task<> PhonePrayerNotificationScheduler::schedulePrayers(bool force)
{
    if (g_desktopOwnsAlerts) {
        consolePrint(QStringLiteral("⏭️ Skipping notification scheduling (the desktop alerts own this computer's alerts)"));
        co_return;
    }
    auto& s = phoneState();
    if (!force && s.lastScheduledAt) {
        const qint64 elapsed = s.lastScheduledAt->secsTo(AppClock::now());
        if (elapsed < throttleSeconds) {
            consolePrint(QStringLiteral("⏭️ Skipping notification scheduling (throttled - last scheduled %1s ago)").arg(elapsed));
            co_return;
        }
    }
    if (s.activeRuns > 0) {
        consolePrint(QStringLiteral("⏭️ Skipping notification scheduling (already in progress)"));
        co_return;
    }
    co_await schedulePrayersForMultipleDays();
}

// The newest call wins. Say run 1 holds the gate while runs 2 and 3 wait: run 1 notices it is
// overtaken and stops, run 2 finds generation 3 and leaves without planning, and run 3 builds the
// plan. An overtaken call returns normally, possibly before the newer plan is complete.
QCoro::Task<> PhonePrayerNotificationScheduler::schedulePrayersForMultipleDays()
{
    auto& s = phoneState();
    ++s.activeRuns;
    // Raised before the wait below, so that the run holding the gate can notice it is overtaken
    // and finish early.
    const quint64 generation = ++s.gate.generation;
    std::exception_ptr failure;
    try {
        if (!NotificationService::isInitialized()) {
            consolePrint(QStringLiteral("⚠️ NotificationService not initialized yet, initializing now..."));
            co_await NotificationService::init();
        }
        // A loop, because another waiting run may take the gate before this one resumes.
        while (s.gate.busy)
            co_await s.gate.untilOpen();
        // Overtaken while waiting: the newer run rebuilds the whole plan.
        if (s.gate.generation == generation) {
            s.gate.busy = true;
            consolePrint(QStringLiteral("🔔 Starting Multi-Day Prayer Scheduling (7 days)..."));
            // The exception is held until the gate has been opened; leaving directly would keep
            // the gate busy and later runs would wait forever.
            try {
                co_await runPhonePlan(generation);
            } catch (...) {
                failure = std::current_exception();
            }
            s.gate.open();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached on failure too. Otherwise isScheduling would stay true and schedulePrayers would
    // skip every later call as already in progress.
    --s.activeRuns;
    if (failure)
        std::rethrow_exception(failure);
}

// Plans one day outside any multi-day run: it passes generation 0, does not take the gate and
// withdraws nothing beforehand.
QCoro::Task<int> PhonePrayerNotificationScheduler::_scheduleForDate(QDate day, QString city,
                                                                    QMap<QString, bool> completedToday,
                                                                    QSet<QString> followUpPrayers,
                                                                    QMap<QString, bool> completedDayBefore)
{
    auto task = schedulePhoneDay(0, day, city, completedToday, followUpPrayers, completedDayBefore);
    const int n = co_await task;
    co_return n;
}

// Accepts any letter case. The capitalised result is also used as a key into the completion marks,
// so its spelling must match theirs. Fajr wraps round to Isha, and an unknown name gives the
// neutral word "Prayer".
QString PhonePrayerNotificationScheduler::_getPreviousPrayerName(const QString& prayer)
{
    const QString lower = prayer.toLower();
    if (lower == QLatin1String("dhuhr"))
        return QStringLiteral("Fajr");
    if (lower == QLatin1String("asr"))
        return QStringLiteral("Dhuhr");
    if (lower == QLatin1String("maghrib"))
        return QStringLiteral("Asr");
    if (lower == QLatin1String("isha"))
        return QStringLiteral("Maghrib");
    if (lower == QLatin1String("fajr"))
        return QStringLiteral("Isha");
    return QStringLiteral("Prayer");
}

// Adds the smart follow-ups, then puts the kept snoozes back. Standard exceptions end in the log
// and do not reach the caller, so the prayer notifications already planned still count as a
// completed run.
QCoro::Task<> PhonePrayerNotificationScheduler::_scheduleFollowUps(QDateTime now)
{
    try {
        const auto reminders = phoneSmartReminders();
        if (!reminders->isEnabled()) {
            // Kept snoozes go as well, so switching smart reminders on again does not bring old
            // ones back.
            NotificationService::_clearSnoozes();
            co_return;
        }
        auto planTask = reminders->planFollowUps(now);
        const QList<PlannedFollowUp> plan = co_await planTask;
        for (const PlannedFollowUp& planned : plan) {
            const QString shown = PrayerUtils::getPrayerDisplayName(planned.alert.prayer, planned.day);
            const FollowUpMessage message = FollowUpMessageBuilder::build(planned.alert, shown);
            const bool soft = planned.alert.kind == FollowUpKind::softReminder;
            const QList<NotificationAction> actions = followUpActions(soft);
            const QString category = soft ? QStringLiteral("follow_up_soft_category") : QStringLiteral("follow_up_category");
            // Built from the follow-up's own day, not from today. There is one id per prayer and
            // day, so a second follow-up for the same pair would share it.
            const int id = NotificationService::_getPrayerBaseId(planned.alert.prayer, planned.day) + 6;
            const QString payload = QStringLiteral("followup:%1:%2").arg(planned.alert.prayer, dayKey(planned.day));
            const QDateTime at = planned.alert.time.toTimeZone(NotificationService::localZone());
            auto task = NotificationService::_scheduleSingleNotification(id, message.title, message.body, at,
                                                                         phoneAlertChannel, payload, actions, category);
            co_await task;
        }
        // Throws on a malformed record. The follow-ups scheduled above stay in place; only the
        // remaining restoring and the summary line are lost.
        auto restoreTask = NotificationService::_restoreSnoozes(now);
        co_await restoreTask;
        consolePrint(QStringLiteral("📅 Scheduled %1 smart-reminder follow-ups").arg(plan.size()));
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("⚠️ Smart-reminder scheduling failed: %1").arg(QString::fromUtf8(error.what())));
    }
}

// Does nothing before the notification service is initialised or when the time is not in the
// future. Unlike a multi-day run, it does not start the service itself.
QCoro::Task<> PhonePrayerNotificationScheduler::scheduleIqamahNotification(QDateTime iqamahTime, QString label,
                                                                           QString prayer)
{
    if (!NotificationService::isInitialized() || !(iqamahTime > AppClock::now()))
        co_return;
    const QDateTime at = iqamahTime.toTimeZone(NotificationService::localZone());
    // The day comes from the converted time: 20:00 UTC on the 4th is already the 5th in a zone
    // five hours ahead, and the id must follow the local date.
    const int id = NotificationService::_getPrayerBaseId(prayer, at.date()) + 5;
    auto task = NotificationService::_scheduleSingleNotification(
        id, QStringLiteral("%1 Iqamah").arg(label),
        QStringLiteral("Iqamah for %1 is starting now. Rush to the masjid!").arg(label), at, phoneAlertChannel,
        QStringLiteral("iqamah_") + prayer);
    co_await task;
}

std::optional<QDateTime> PhonePrayerNotificationScheduler::lastScheduledAt() { return phoneState().lastScheduledAt; }
bool PhonePrayerNotificationScheduler::isScheduling() { return phoneState().activeRuns > 0; }
// Replaces the hooks as a whole; one left unset falls back to the app's own source.
void PhonePrayerNotificationScheduler::setHooks(PhoneSchedulerHooks hooks) { phoneState().hooks = std::move(hooks); }

// Call this with no run in progress: a run still suspended would later lower activeRuns from 0 to
// -1, and its generation number could be handed out again.
void PhonePrayerNotificationScheduler::resetForTesting()
{
    auto& s = phoneState();
    s.lastScheduledAt.reset();
    s.activeRuns = 0;
    s.gate.busy = false;
    s.gate.generation = 0;
    s.hooks = {};
    g_desktopOwnsAlerts = false;
}
