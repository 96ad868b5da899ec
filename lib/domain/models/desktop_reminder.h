#pragma once

#include <QDateTime>
#include <QString>

// One planned desktop reminder. The key says what it is ("Asr_after",
// "Maghrib_30", "Isha_previous_10", "followup_Dhuhr_2026-01-30"); the
// scheduler picks the reminder's switch and id from it.
struct DesktopReminder {
    QString key;
    QDateTime time;
    QString title;
    QString body;
    bool isFollowUp = false;

    bool operator==(const DesktopReminder&) const = default;
};
