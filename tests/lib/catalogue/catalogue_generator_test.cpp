// The shipped catalogue is exactly what the generator makes from the pinned package.
#include "platform/paths/app_paths.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, just like an empty file, so callers must check for
// that.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CatalogueGeneratorTest, RegeneratingGivesTheShippedFiles)
{
    TempDir out;
    QProcess generator;
    generator.start(QStringLiteral("python3"), { TestEnv::sourceDir() + QStringLiteral("/tools/gen_catalogue.py"), out.path() });
    // Also false when python3 cannot be started, not only after two minutes.
    ASSERT_TRUE(generator.waitForFinished(120'000)) << generator.errorString().toStdString();
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    for (const char* file : { "countries.json", "states.json", "cities.json" }) {
        const QByteArray shipped = readAll(AppPaths::assets() + QStringLiteral("/catalogue/") + QLatin1String(file));
        // Without this check, a file missing on both sides would compare as equal.
        ASSERT_FALSE(shipped.isEmpty()) << file;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
        EXPECT_TRUE(readAll(out.file(QLatin1String(file))) == shipped) << file << " differs from a fresh generation";
    }
}

} // namespace
