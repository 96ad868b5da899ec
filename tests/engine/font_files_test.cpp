/*
 * Checks that registering one font file twice, even through a path containing "..", yields the
 * same font id.
 */
#include "engine/font_files.h"

#include "support/test_env.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace {

TEST(FontFiles, AFileIsRegisteredOnceHoweverItsPathIsWritten)
{
    const QString dir = TestEnv::sourceDir() + QStringLiteral("/assets/fonts/noto_sans");
    const QString file = dir + QStringLiteral("/noto-sans-latin-400-italic.ttf");
    const int id = registerFontFileOnce(file);
    // Qt reports a failed font load as -1, and the checks below need a usable id.
    ASSERT_GE(id, 0);
    EXPECT_FALSE(QFontDatabase::applicationFontFamilies(id).isEmpty());
    EXPECT_EQ(registerFontFileOnce(file), id);
    EXPECT_EQ(registerFontFileOnce(dir + QStringLiteral("/../noto_sans/noto-sans-latin-400-italic.ttf")), id);
}

} // namespace
