/*
 * Turns theme enumeration values into text by using each value as an index into a table of names.
 */
#include "ui/core/theme/app_theme.h"

QString toString(AppTypographyTrack value)
{
    // Must follow the enumerators' order and length: scholarly is 2 and picks the third name.
    static const char* const names[] = {"standard", "modernist", "scholarly", "commissioned"};
    return QStringLiteral("AppTypographyTrack.") + QLatin1String(names[static_cast<int>(value)]);
}

QString toString(AppFeelRadius value)
{
    static const char* const names[] = {"sharp", "rounded"};
    return QStringLiteral("AppFeelRadius.") + QLatin1String(names[static_cast<int>(value)]);
}

QString toString(AppFeelShadow value)
{
    static const char* const names[] = {"crisp", "ambient", "none"};
    return QStringLiteral("AppFeelShadow.") + QLatin1String(names[static_cast<int>(value)]);
}
