#include "support/test_env.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Test programs run without ctest's environment during discovery.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keep the user's folders out of reach: every program gets its own home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("TZ", "UTC");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunor"));
    testing::InitGoogleMock(&argc, argv);
    TestEnv::installDefaults(home.path());
    return RUN_ALL_TESTS();
}
