#include "host/single_instance.h"

#include "engine/guarded_zone.h"

#include <QLibrary>
#include <QWidget>

#include <cstdio>

namespace {

using AppMain = int (*)();

// Brings the app's window forward when a later copy hands over.
void activateMainWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isWindow() || (window->windowFlags() & Qt::Popup) == Qt::Popup)
            continue;
        if (window->objectName() != QLatin1String("velunorRoot") && !window->isVisible())
            continue;
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything else: a copy that is already running takes over.
    const QString instanceName = SingleInstance::defaultServerName();
    if (SingleInstance::handOver(instanceName) == SingleInstance::Check::HandedOver)
        return 0;

    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunor"));
    SingleInstance instance(instanceName, activateMainWindow);
    if (!instance.listen())
        std::fprintf(stderr, "Single-instance socket unavailable: %s\n", qPrintable(instanceName));

    // App lives beside the program.
    QLibrary appLibrary(QCoreApplication::applicationDirPath() + QStringLiteral("/libApp.so"));
    if (!appLibrary.load()) {
        std::fprintf(stderr, "Cannot load App: %s\n", qPrintable(appLibrary.errorString()));
        return 1;
    }
    const auto appMain = reinterpret_cast<AppMain>(appLibrary.resolve("velunorAppMain"));
    if (!appMain) {
        std::fprintf(stderr, "App has no entry point: %s\n", qPrintable(appLibrary.errorString()));
        return 1;
    }
    if (const int status = appMain(); status != 0)
        return status;
    return app.exec();
}
