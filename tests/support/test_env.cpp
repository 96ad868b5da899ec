/*
 * Builds the paths that tests read and write from folders fixed at compile time, and points the
 * application's root into a given home.
 */
#include "support/test_env.h"

#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

void TestEnv::installDefaults(const QString& home)
{
    AppPaths::overrideRoot(home + QStringLiteral("/app"));
}

QString TestEnv::fixture(const QString& relative)
{
    return QStringLiteral(VELUNOR_TEST_FIXTURES) + QLatin1Char('/') + relative;
}

QString TestEnv::fixtureText(const QString& relative)
{
    QFile file(fixture(relative));
    // EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure the
    // text is empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
    return QString::fromUtf8(file.readAll());
}

QString TestEnv::outputDir(const QString& sub)
{
    const QString dir = QStringLiteral(VELUNOR_TEST_OUTPUT) + QLatin1Char('/') + sub;
    QDir().mkpath(dir);
    return dir;
}

QString TestEnv::sourceDir() { return QStringLiteral(VELUNOR_SOURCE_DIR); }
