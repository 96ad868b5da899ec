/*
 * Derives reminder lists from one day's prayer times, without reading a clock or keeping state.
 * The main plan first adds a reminder after each prayer, then a pair of warnings before each
 * following deadline, and last the pairs before Islamic midnight, which close the Isha of last
 * night and of tonight. Each of these carries the prayer and day whose mark can silence it. Iqamah
 * alerts are built separately and carry no such owner.
 */
#include "data/services/desktop_reminder_plan.h"

#include "utils/prayer_utils.h"

#include <QHash>

namespace {

constexpr qint64 afterPrayerSecs = 20 * 60;
constexpr qint64 thirtyMinutesSecs = 30 * 60;
constexpr qint64 tenMinutesSecs = 10 * 60;

QString displayName(const DesktopPrayerTime& prayer)
{
    return PrayerUtils::getPrayerDisplayName(prayer.name, prayer.time);
}

// Whose mark silences a reminder.
struct Owner {
    QString prayer;
    QDate day;
};

// Adds two reminders counted back from one deadline: for 12:00 they come at 11:30 with key suffix
// "_30" and at 11:50 with "_10". The prefix must differ for each deadline in a plan, or the keys
// would collide.
void appendWarningPair(QList<DesktopReminder>& out, const QString& keyPrefix, const QDateTime& deadline,
                       const QString& label, const QString& body30, const QString& body10, const Owner& owner)
{
    out.append({keyPrefix + QStringLiteral("_30"), deadline.addSecs(-thirtyMinutesSecs),
                QStringLiteral("Upcoming: %1 in 30m").arg(label), body30, false, owner.prayer, owner.day});
    out.append({keyPrefix + QStringLiteral("_10"), deadline.addSecs(-tenMinutesSecs),
                QStringLiteral("Upcoming: %1 in 10m").arg(label), body10, false, owner.prayer, owner.day});
}

void appendMidnightPair(QList<DesktopReminder>& out, const QString& keyPrefix, const QDateTime& midnight, QDate ishaDay,
                        const std::optional<QDateTime>& isha)
{
    // Isha begins only at or after midnight: there is no time left to warn about.
    if (isha && !(*isha < midnight))
        return;
    // The pair is built aside and then filtered, as Isha may begin between the two warnings. With
    // midnight at 23:55 and Isha at 23:40, the 23:25 warning is dropped and the 23:45 one kept. A
    // warning exactly at Isha stays, and with Isha unknown both do.
    QList<DesktopReminder> pair;
    appendWarningPair(pair, keyPrefix, midnight, QStringLiteral("Islamic Midnight"),
                      QStringLiteral("Please pray Isha before Islamic midnight!"),
                      QStringLiteral("Pray Isha now - only 10 minutes left until Islamic midnight."),
                      Owner{QStringLiteral("Isha"), ishaDay});
    for (const DesktopReminder& reminder : std::as_const(pair)) {
        if (!isha || !(reminder.time < *isha))
            out.append(reminder);
    }
}

} // namespace

QList<DesktopReminder> planDesktopReminders(const QList<DesktopPrayerTime>& prayerTimes,
                                            const std::optional<QDateTime>& sunrise,
                                            const DesktopReminderPlanOptions& options)
{
    QHash<QString, QDateTime> byName;
    for (const auto& prayer : prayerTimes)
        byName.insert(prayer.name, prayer.time);

    // An explicit day wins over the first prayer's date; with neither, the date is invalid, but
    // then there is no prayer to attach it to.
    const QDate day = options.day ? *options.day : prayerTimes.isEmpty() ? QDate() : prayerTimes.first().time.date();
    QList<DesktopReminder> reminders;
    for (const auto& prayer : prayerTimes) {
        reminders.append({prayer.name + QStringLiteral("_after"), prayer.time.addSecs(afterPrayerSecs),
                          QStringLiteral("Have you prayed %1?").arg(displayName(prayer)),
                          QStringLiteral("The best deed is prayer on time. Take a moment while there is still time."),
                          false, prayer.name, day});
    }

    // Each prayer's window ends where the next entry begins, so the list must be in time order.
    // The last entry has no successor and gets no warnings here; Isha is covered by the midnight
    // pairs below.
    for (qsizetype i = 0; i + 1 < prayerTimes.size(); ++i) {
        const auto& current = prayerTimes[i];
        const auto& next = prayerTimes[i + 1];
        QDateTime deadline;
        QString label;
        // The prayer before Dhuhr ends at sunrise, well before Dhuhr begins. Without a sunrise
        // time its warnings are left out rather than tied to the wrong deadline.
        if (next.name == QLatin1String("Dhuhr")) {
            if (!sunrise)
                continue;
            deadline = *sunrise;
            label = QStringLiteral("Sunrise");
        } else {
            deadline = next.time;
            label = next.name;
        }
        const QString shown = displayName(current);
        appendWarningPair(reminders, current.name, deadline, label,
                          QStringLiteral("Please pray %1 before it becomes Qada!").arg(shown),
                          QStringLiteral("Don't miss %1! Only 10 minutes left.").arg(shown), Owner{current.name, day});
    }

    // Last night's Isha can still be open in this day's small hours. Its midnight lies between
    // yesterday's Maghrib and today's Fajr, it belongs to the day before, and its own prefix keeps
    // "Isha_previous_30" apart from tonight's "Isha_30".
    if (options.yesterdayMaghrib && byName.contains(QStringLiteral("Fajr")))
        appendMidnightPair(reminders, QStringLiteral("Isha_previous"),
                           islamicMidnightBetween(*options.yesterdayMaghrib, byName.value(QStringLiteral("Fajr"))),
                           day.addDays(-1), options.yesterdayIsha);
    // Tonight's midnight needs tomorrow's Fajr. If the list has no Isha, an empty option is passed
    // and neither warning is filtered out.
    if (options.tomorrowFajr && byName.contains(QStringLiteral("Maghrib")))
        appendMidnightPair(reminders, QStringLiteral("Isha"),
                           islamicMidnightBetween(byName.value(QStringLiteral("Maghrib")), *options.tomorrowFajr), day,
                           byName.contains(QStringLiteral("Isha")) ? std::optional<QDateTime>(byName.value(QStringLiteral("Isha")))
                                                                   : std::nullopt);
    return reminders;
}

QList<DesktopReminder> planIqamahAlerts(const QList<DesktopPrayerTime>& prayerTimes, const IqamahConfig& config)
{
    QList<DesktopReminder> alerts;
    if (!config.notificationEnabled)
        return alerts;
    for (const auto& prayer : prayerTimes) {
        const std::optional<QDateTime> iqamah = config.iqamahTime(prayer.name, prayer.time);
        // A prayer for which the configuration gives no time simply gets no alert.
        if (!iqamah)
            continue;
        const QString shown = displayName(prayer);
        alerts.append({prayer.name + QStringLiteral("_iqamah"), *iqamah, QStringLiteral("%1 Iqamah").arg(shown),
                       QStringLiteral("Iqamah for %1 is starting now. Rush to the masjid!").arg(shown), false});
    }
    return alerts;
}
