/*
 * Starts the host in a fixed order: claim the instance name, build the application object and the
 * delegate, listen for later copies, then load the App library and run the event loop. A second
 * copy ends as soon as its arguments are handed over. Arguments from this start and from later
 * copies both end up in the delegate.
 */
#include "host/app_delegate.h"
#include "host/host_resources.h"
#include "host/single_instance.h"

#include "engine/guarded_zone.h"
#include "engine/startup_trace.h"

#include <QLibrary>
#include <QStringList>

#include <cstdio>

namespace {

using AppMain = int (*)();

// Skips argv[0], the program itself: "velunor a b" gives {a, b}. It reads argv directly because
// the first call comes before the application object exists, which QCoreApplication::arguments()
// needs.
QStringList handedArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    StartupTrace::mark(QStringLiteral("host main entered"));
    // Before anything else (no window, no status item, no engine): a copy that
    // is already running takes over, with this copy's arguments.
    const QString instanceName = SingleInstance::defaultServerName();
    if (instanceName.isEmpty()) {
        std::fprintf(stderr, "Velunor needs a private runtime folder (XDG_RUNTIME_DIR, owned by you and closed to "
                             "others) to make sure only one copy runs; none is usable.\n");
        return 1;
    }
    const SingleInstance::Claim claim = SingleInstance::claim(instanceName, handedArguments(argc, argv));
    if (claim.check == SingleInstance::Check::HandedOver)
        return 0;
    if (claim.check != SingleInstance::Check::First) {
        std::fprintf(stderr, "%s\n", qPrintable(claim.message));
        return 1;
    }
    StartupTrace::mark(QStringLiteral("no copy running"));

    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunor"));
    QApplication::setApplicationVersion(QStringLiteral(VELUNOR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("velunor"));
    // Must run before the window icon is set, whose path lies inside these resources.
    HostResources::ensureLoaded();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velunor/host/velunor.svg")));
    StartupTrace::mark(QStringLiteral("application object"));
    AppDelegate::registerFonts();
    StartupTrace::mark(QStringLiteral("host fonts"));
    AppDelegate delegate(AppDelegate::Options{});
    StartupTrace::mark(QStringLiteral("status item, popover and endpoints"));
    // A link the program was started with waits for the library like a handed-over one.
    delegate.openLinks(handedArguments(argc, argv));
    delegate.openPhoneShellIfAsked(handedArguments(argc, argv), true);
    // Declared after the delegate, so it is destroyed first and its callback's reference to the
    // delegate stays valid.
    SingleInstance instance(instanceName, [&delegate](const QStringList& arguments) { delegate.handleArguments(arguments); });
    if (!instance.listen())
        std::fprintf(stderr, "Single-instance socket unavailable: %s\n", qPrintable(instanceName));
    StartupTrace::mark(QStringLiteral("hand-over socket"));

    // App lives beside the program.
    QLibrary appLibrary(QCoreApplication::applicationDirPath() + QStringLiteral("/libApp.so"));
    if (!appLibrary.load()) {
        std::fprintf(stderr, "Cannot load App: %s\n", qPrintable(appLibrary.errorString()));
        return 1;
    }
    StartupTrace::mark(QStringLiteral("library loaded"));
    // The cast cannot check the signature: the library must export this exact, unmangled name as a
    // function that takes nothing and returns int.
    const auto appMain = reinterpret_cast<AppMain>(appLibrary.resolve("velunorAppMain"));
    if (!appMain) {
        std::fprintf(stderr, "App has no entry point: %s\n", qPrintable(appLibrary.errorString()));
        return 1;
    }
    // Zero means go on to the event loop; any other value ends the program with that status.
    if (const int status = appMain(); status != 0)
        return status;
    return app.exec();
}
