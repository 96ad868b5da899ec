#pragma once

#include "lib/notifications/notify_test_support.h"
#include "providers/theme_provider.h"
#include "support/fake_clock.h"
#include "ui/core/theme/app_themes.h"

#include <QCoreApplication>
#include <QWidget>

#include <memory>

inline const QTimeZone calendarLondon("Europe/London");

// A preference store, a London clock and a theme for the phone calendars.
class CalendarWorld {
public:
    explicit CalendarWorld(const QDateTime& now) : clock(now, calendarLondon)
    {
        theme = std::make_unique<ThemeProvider>();
        QCoreApplication::sendPostedEvents(theme.get());
    }
    void useTheme(const char* id, ThemeMode mode)
    {
        theme->setColorTheme(AppThemes::getThemeById(QString::fromLatin1(id)));
        theme->setThemeMode(mode);
    }
    // A host that gives the screen its theme; laid out without a window.
    QWidget* host(QSize size)
    {
        _host = std::make_unique<QWidget>();
        ThemeProvider::provide(_host.get(), theme.get());
        _host->setAttribute(Qt::WA_DontShowOnScreen);
        _host->resize(size);
        return _host.get();
    }
    void drain()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    ScopedPreferences prefs;
    FakeClock clock;
    std::unique_ptr<ThemeProvider> theme;

private:
    std::unique_ptr<QWidget> _host;
};
