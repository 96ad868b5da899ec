// The shipped packs are exactly what the generator makes from the pinned
// packages: regenerating gives the same bytes, so the assets are neither stale
// nor dependent on when or where they were made.
#include "platform/paths/app_paths.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

TEST(ContentPackGeneratorTest, RegeneratingGivesTheShippedBytes)
{
    TempDir out;
    QProcess generator;
    // The system Python carries fonttools (python3-fonttools), which the line numbers need.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    generator.start(python,
        { TestEnv::sourceDir() + QStringLiteral("/tools/gen_content_packs.py"), out.path() });
    ASSERT_TRUE(generator.waitForFinished(120'000)) << generator.errorString().toStdString();
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    for (const char* pack : { "quran.sqlite", "duas.sqlite" }) {
        const QByteArray shipped = sha256Of(AppPaths::assets() + QStringLiteral("/content_packs/") + QLatin1String(pack));
        ASSERT_FALSE(shipped.isEmpty()) << pack;
        EXPECT_EQ(sha256Of(out.file(QLatin1String(pack))), shipped) << pack << " differs from a fresh generation";
    }
}

} // namespace
