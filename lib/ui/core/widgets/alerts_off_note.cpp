/*
 * Builds an outlined card holding the fixed notice text, or returns null while alerts are enabled,
 * so callers must check the result. The state is read once per call; an existing card does not
 * follow later changes.
 */
#include "ui/core/widgets/alerts_off_note.h"

#include "data/services/windows_prayer_notification_service.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_card.h"
#include "ui/core/widgets/styled_text.h"

#include <QLabel>

QWidget* AlertsOffNote::make(const AppThemeColors& colors)
{
    if (WindowsPrayerNotificationService::alertsEnabled())
        return nullptr;
    QLabel* label = StyledText::label(text, AppTypography::_base(500, 14), colors.textPrimary, {}, true);
    auto* card = new AppCard(label, AppCardVariant::outlined);
    card->setPadding(QMargins(16, 14, 16, 14));
    card->setObjectName(QStringLiteral("alertsOffNote"));
    card->setAccessibleName(text);
    // The card has no parent yet: the caller has to place or delete it.
    return card;
}
