#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// One planned desktop reminder. The key says what it is ("Asr_after",
// "Maghrib_30", "Isha_previous_10", "followup_Dhuhr_2026-01-30"); the
// scheduler picks the reminder's switch and id from it. `prayer` and `day`
// name the prayer whose mark makes the reminder pointless; an empty `prayer`
// is kept whatever is marked.
struct DesktopReminder {
    QString key;
    QDateTime time;
    QString title;
    QString body;
    bool isFollowUp = false;
    QString prayer;
    QDate day;

    bool operator==(const DesktopReminder&) const = default;
};
