/*
 * Spells the two reading enums as qualified text, choosing the ayah action's name by its numeric
 * value.
 */
#include "domain/models/quran_reading_mode.h"

QString toString(QuranReadingMode mode)
{
    return mode == QuranReadingMode::free ? QStringLiteral("QuranReadingMode.free") : QStringLiteral("QuranReadingMode.tracked");
}

QString toString(QuranAyahToolAction action)
{
    // The enumerator's value is the index, so this order must match the declaration: copy is 2.
    static const char* const names[] = { "tafsir", "note", "copy", "share", "bookmark", "stop" };
    return QStringLiteral("QuranAyahToolAction.") + QLatin1String(names[static_cast<int>(action)]);
}
