#include "ui/core/widgets/desktop_page.h"
#include "ui/features/desktop/views/desktop_shell.h"

#include <QWidget>

// The Preferences section until its page exists: the page frame alone.
QWidget* buildDesktopSettingsPage(bool openAtAccount)
{
    Q_UNUSED(openAtAccount);
    auto* page = new DesktopPage(QStringLiteral("Preferences"),
        QStringLiteral("Settings for location, alerts and appearance arrive here soon."), new QWidget);
    page->setObjectName(QStringLiteral("preferencesPlaceholder"));
    page->setEyebrow(QStringLiteral("Preferences"));
    return page;
}
