#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/motion.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Every benchmark program runs in an offscreen application with a home folder
// of its own, so no run reads or writes the user's stores.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QApplication app(argc, argv);
    AppFonts::registerAll();
    Motion::setEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
