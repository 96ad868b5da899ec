#pragma once

#include <QString>

// The eight values the streak settings page shows, as it starts before the
// first read.
struct StreakSettingsValues {
    bool female = false;
    bool cycleTracking = false;
    bool streakTracking = true;
    QString strictness = QStringLiteral("strict");
    bool sunnahReminder = true;
    bool qadha30Warning = true;
    bool qadha10Warning = true;
    bool midnightWarning = true;

    bool operator==(const StreakSettingsValues&) const = default;

    bool showsStrictness() const { return streakTracking; }
    bool showsWarnings() const { return !streakTracking; }
    bool showsCycleSection() const { return female; }
    bool showsCycleManagement() const { return female && cycleTracking; }
};

namespace StreakSettingsTexts {

// The explanation under the strictness options for a stored level.
QString strictnessExplanation(const QString& level);
// The toast after choosing a level.
QString strictnessToast(const QString& level);

} // namespace StreakSettingsTexts
