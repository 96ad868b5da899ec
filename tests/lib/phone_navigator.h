#pragma once

#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_themes.h"

#include "lib/screen_looks.h"

#include <QCoreApplication>

#include <memory>

// Shows `navigator` offscreen in `look`, with a first page on it so that the
// page under test has one to return to; answers the theme, which must outlive the navigator.
inline std::unique_ptr<ThemeProvider> showPhoneNavigator(Navigator& navigator, const Look& look, QSize size)
{
    auto theme = std::make_unique<ThemeProvider>();
    QCoreApplication::sendPostedEvents(theme.get());
    theme->setColorTheme(AppThemes::getThemeById(QString::fromLatin1(look.theme)));
    theme->setThemeMode(look.mode);
    ThemeProvider::provide(&navigator, theme.get());
    navigator.resize(size);
    navigator.setAttribute(Qt::WA_DontShowOnScreen);
    navigator.show();
    navigator.push(Route::page(new QWidget, {"Previous", {}}));
    return theme;
}

// Lets posted events and deferred deletions run, as after a rebuild.
inline void settlePage()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
