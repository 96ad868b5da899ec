/*
 * Chooses the wording for a prayer-time strictness level, as a full explanation and as a short
 * toast. Both functions recognise the same two level names and answer any other value with neutral
 * text, so a new level needs a branch in each.
 */
#include "ui/features/journey/view_models/streak_settings_values.h"

namespace StreakSettingsTexts {

QString strictnessExplanation(const QString& level)
{
    // The comparison is case-sensitive, so "Flexible" would get the general text at the end.
    if (level == QLatin1String("flexible"))
        return QStringLiteral("You'll see warnings when marking prayers outside their time windows, but marking is still "
                              "allowed. Isha can be marked after midnight (attributed to previous day). Grace period "
                              "notifications enabled.");
    if (level == QLatin1String("strict"))
        return QStringLiteral("Prayers can only be marked during their designated time windows (e.g., Fajr: Fajr–Sunrise, "
                              "Isha: Isha–Midnight). Isha cannot be marked after midnight. Grace period notifications enabled.");
    return QStringLiteral("Prayers can only be marked during their designated time windows.");
}

QString strictnessToast(const QString& level)
{
    if (level == QLatin1String("flexible"))
        return QStringLiteral("Flexible mode - warnings shown but marking allowed");
    if (level == QLatin1String("strict"))
        return QStringLiteral("Strict mode - prayers only within time windows");
    // Unknown levels still get a confirmation, one that names no mode.
    return QStringLiteral("Prayer time strictness updated");
}

} // namespace StreakSettingsTexts
