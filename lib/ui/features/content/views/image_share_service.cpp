/*
 * Shares a text and reports the outcome in a snack bar, with a false result and an exception
 * ending in the same logged error.
 */
#include "ui/features/content/views/image_share_service.h"

#include "data/services/app_log.h"
#include "data/services/share_sheet.h"
#include "engine/guarded_zone.h"
#include "ui/core/widgets/snack_bar.h"

#include <QPointer>
#include <QWidget>

#include <stdexcept>

QCoro::Task<> ImageShareService::shareAsText(QWidget* context, QString text)
{
    // Reads null once the widget is destroyed, so no bar is shown on it.
    const QPointer<QWidget> screen(context);
    try {
        if (!ShareSheet::instance().share(text))
            throw std::runtime_error("the clipboard is not available");
        if (screen)
            SnackBar::show(screen, copiedMessage);
    } catch (...) {
        consolePrint(QStringLiteral("Error sharing text: ") + GuardedZone::describe(std::current_exception()));
        if (screen)
            SnackBar::show(screen, failedMessage, QColor(0xE5, 0x39, 0x35), true);
    }
    // With no co_await above, this is what makes the function a coroutine.
    co_return;
}
