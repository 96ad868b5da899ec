/*
 * Starts the desktop widgets: it reads the command line, settles store, fonts and appearance,
 * builds the bundle and hands control to the event loop. The bundle's shown signal feeds both the
 * optional report on standard output and the use counter. Listeners are connected before the
 * widgets are shown and their timelines loaded, so the first entries are reported too.
 */
#include "platform/paths/app_paths.h"
#include "platform/preferences/preferences.h"
#include "widget_extension/widget_bundle.h"
#include "widget_extension/widget_look.h"
#include "widget_extension/widget_store.h"
#include "widget_extension/widget_use_reporter.h"
#include "widget_extension/widget_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QPalette>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunor Widgets"));
    QApplication::setQuitOnLastWindowClosed(true);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velunor's desktop widgets: next prayer, day ring and Hijri date."));
    parser.addHelpOption();
    const QCommandLineOption widgetsOption(QStringLiteral("widgets"),
        QStringLiteral("Widgets to show, separated by commas: next-prayer[:small|medium|large], day-ring, hijri-date."),
        QStringLiteral("list"), QStringLiteral("next-prayer:small,day-ring,hijri-date"));
    const QCommandLineOption appearanceOption(QStringLiteral("appearance"),
        QStringLiteral("dark, light or auto (follow the desktop's colours)."), QStringLiteral("mode"), QStringLiteral("auto"));
    const QCommandLineOption storeOption(QStringLiteral("store"),
        QStringLiteral("The shared store to read instead of the one the app writes."), QStringLiteral("path"));
    const QCommandLineOption reportOption(QStringLiteral("report"),
        QStringLiteral("Print a line on standard output whenever a widget shows a new entry."));
    parser.addOptions({widgetsOption, appearanceOption, storeOption, reportOption});
    // Handles --help and unknown options itself and ends the program there, before a widget
    // exists.
    parser.process(app);

    QString error;
    const auto choices = parseWidgetChoices(parser.value(widgetsOption), &error);
    // Bad values for the widgets or the appearance end with exit code 2 and a line on standard
    // error.
    if (!choices) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const QString appearance = parser.value(appearanceOption);
    if (appearance != QLatin1String("auto") && appearance != QLatin1String("dark") && appearance != QLatin1String("light")) {
        std::fprintf(stderr, "The appearance must be dark, light or auto.\n");
        return 2;
    }
    // Must come before the bundle is built and loads its timelines, or the first entries could
    // come from the default store.
    if (parser.isSet(storeOption))
        WidgetStore::setPath(parser.value(storeOption));

    WidgetLook::registerFonts();
    // Lightness runs from 0 to 255, so a window colour in the lower half counts as a dark desktop.
    // The palette needs the QApplication made above.
    const bool dark = appearance == QLatin1String("auto") ? QApplication::palette().color(QPalette::Window).lightness() < 128
                                                          : appearance == QLatin1String("dark");
    // Where the user placed each widget: the program's own file, never the shared store.
    const std::unique_ptr<Preferences> places = openWidgetPlaces(AppPaths::support() + QStringLiteral("/widgets.sqlite"));
    // The bundle gets a bare pointer to places, which main owns; declared earlier, places is
    // destroyed after the bundle.
    VelunorWidgetBundle bundle(*choices, dark, places.get());
    if (parser.isSet(reportOption)) {
        QObject::connect(&bundle, &VelunorWidgetBundle::shown, [](const QString& kind, WidgetFamily family, const QString& says) {
            std::fprintf(stdout, "%s %s: %s\n", qPrintable(kind), qPrintable(familyName(family)), says.toUtf8().constData());
            // Standard output is buffered in blocks when it goes to a pipe; the flush lets a
            // reader see the line at once.
            std::fflush(stdout);
        });
    }
    // Each widget shown counts as a use in the app (its achievements).
    WidgetUseReporter uses(QDBusConnection::sessionBus());
    QObject::connect(&bundle, &VelunorWidgetBundle::shown,
        [&uses](const QString& kind, WidgetFamily, const QString&) { uses.report(kind); });
    // An explicit dark or light stays fixed; auto alone keeps tracking the desktop after the
    // start.
    if (appearance == QLatin1String("auto"))
        bundle.followDesktopAppearance();
    bundle.listenForReloads();
    bundle.showAll();
    bundle.reloadAllTimelines();
    return app.exec();
}
