/*
 * Checks how .env text becomes keys and values. A table of short texts goes through DotEnv::parse,
 * each row naming a key and the value it must give, or none. Two further tests load from disk: one
 * reads a fixture through an overridden assets folder, the other expects a missing file to throw.
 * Both the assets folder and the current configuration are process-wide, so the tests that change
 * them put them back.
 */
#include "platform/env/dotenv.h"

#include "platform/paths/app_paths.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    const char* key;
    // No value here means the key must be absent, which differs from an empty value: "A=" expects
    // empty text, "# A=1" expects no key.
    std::optional<const char*> expected;
};

class DotEnvParse : public testing::TestWithParam<ParseCase> {};

TEST_P(DotEnvParse, ReadsTheValue)
{
    const ParseCase& c = GetParam();
    const DotEnv env = DotEnv::parse(QString::fromUtf8(c.text));
    const std::optional<QString> value = env.get(QString::fromLatin1(c.key));
    // In the else branch the value is read for the message only when the check fails, which is
    // just when there is one.
    if (c.expected)
        EXPECT_EQ(value, QString::fromUtf8(*c.expected));
    else
        EXPECT_FALSE(value.has_value()) << value->toStdString();
}

// The closing lambda turns each row's name into the test name, so names must be unique and made of
// letters and digits. Raw strings show the backslashes as the parser receives them.
INSTANTIATE_TEST_SUITE_P(
    Lines, DotEnvParse,
    testing::Values(
        ParseCase{"Plain", "A=1", "A", "1"},
        ParseCase{"SpacesAroundBoth", "  A  =  some value  ", "A", "some value"},
        ParseCase{"EqualsInValue", "URL=https://x.invalid/?a=b", "URL", "https://x.invalid/?a=b"},
        ParseCase{"DoubleQuotesKeepSpacesAndHash", "A=\" x # y \"", "A", " x # y "},
        ParseCase{"DoubleQuotesUnescape", R"(A="line\nnext \"q\" \\")", "A", "line\nnext \"q\" \\"},
        ParseCase{"SingleQuotesAreLiteral", R"(A='a\nb "c"')", "A", R"(a\nb "c")"},
        ParseCase{"TrailingCommentDropped", "A=value # note", "A", "value"},
        ParseCase{"HashInsideWordKept", "A=abc#def", "A", "abc#def"},
        ParseCase{"EmptyValue", "A=", "A", ""},
        ParseCase{"ExportPrefix", "export A=1", "A", "1"},
        ParseCase{"CrLfLines", "A=1\r\nB=2\r\n", "B", "2"},
        ParseCase{"LaterLineWins", "A=1\nA=2", "A", "2"},
        ParseCase{"UnclosedQuoteKeptAsWritten", "A=\"open", "A", "\"open"},
        ParseCase{"CommentLineIgnored", "# A=1", "A", std::nullopt},
        ParseCase{"LineWithoutEqualsIgnored", "A", "A", std::nullopt},
        ParseCase{"KeyWithSpaceIgnored", "A B=1", "A B", std::nullopt},
        ParseCase{"EmptyKeyIgnored", "=1", "", std::nullopt}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(DotEnv, LoadsTheAssetAndTellsMissingKeys)
{
    // The override wants a folder, so path() strips the file name from the fixture's location.
    const QString fixtures = QFileInfo(TestEnv::fixture(QStringLiteral("stores/sample.env"))).path();
    AppPaths::overrideAssets(fixtures);
    const DotEnv env = DotEnv::loadAsset(QStringLiteral("sample.env"));
    // Undone straight after loading, since the checks below need only env.
    AppPaths::overrideAssets(QString());
    EXPECT_EQ(env.value(QStringLiteral("SUPABASE_URL")), QStringLiteral("https://example.invalid"));
    EXPECT_EQ(env.value(QStringLiteral("SUPABASE_ANON_KEY")), QStringLiteral("public-anon-key"));
    EXPECT_EQ(env.value(QStringLiteral("GOOGLE_PLACES_API_KEY")), QStringLiteral("places key"));
    EXPECT_EQ(env.values().size(), 3);
    EXPECT_FALSE(env.has(QStringLiteral("MISSING")));
    EXPECT_EQ(env.value(QStringLiteral("MISSING"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    // An empty value counts as not set for has, although get returns it as empty text in the
    // EmptyValue row.
    EXPECT_FALSE(DotEnv::parse(QStringLiteral("A=")).has(QStringLiteral("A")));
}

TEST(DotEnv, AMissingFileFailsAndTheCurrentConfigurationStaysEmpty)
{
    TempDir dir;
    try {
        // The temporary folder is new, so the file cannot exist. The error text must name it.
        DotEnv::load(dir.file(QStringLiteral(".env")));
        FAIL() << "expected DotEnvError";
    } catch (const DotEnvError& error) {
        EXPECT_NE(std::string(error.what()).find(".env"), std::string::npos);
    }
    // A failed load leaves the current configuration untouched.
    EXPECT_TRUE(DotEnv::current().isEmpty());
    DotEnv::setCurrent(DotEnv::parse(QStringLiteral("SUPABASE_URL=u")));
    EXPECT_EQ(DotEnv::current().value(QStringLiteral("SUPABASE_URL")), QStringLiteral("u"));
    // Puts back the empty configuration for tests that run later in the same process.
    DotEnv::setCurrent(DotEnv());
}

} // namespace
