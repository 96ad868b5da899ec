/*
 * Turns the button enums into qualified names by using each value as an index.
 */
#include "ui/core/widgets/app_button_style.h"

QString toString(AppButtonVariant value)
{
    // The order must match the enum's declaration, since danger, for example, is read at index 3.
    static const char* const names[] = {"primary", "secondary", "text", "danger"};
    return QStringLiteral("AppButtonVariant.") + QLatin1String(names[static_cast<int>(value)]);
}

QString toString(AppButtonSize value)
{
    static const char* const names[] = {"small", "medium", "large"};
    return QStringLiteral("AppButtonSize.") + QLatin1String(names[static_cast<int>(value)]);
}
