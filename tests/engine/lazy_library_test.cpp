#include "engine/lazy_library.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString besideTheEngine(const char* file) { return LazyLibrary::folder() + QLatin1Char('/') + QLatin1String(file); }

// The media library is one the program loads on first use; it sits beside the engine.
TEST(LazyLibrary, LoadsAnEntryOnceAndSaysWhichPartIsMissing)
{
    EXPECT_TRUE(QFileInfo::exists(besideTheEngine("libvelunor_engine.so")));

    LazyLibrary media(QStringLiteral("velunor_media"));
    const void* entry = media.entry<void>("velunorMediaEntry");
    ASSERT_NE(entry, nullptr) << media.error().toStdString();
    EXPECT_EQ(media.entry<void>("velunorMediaEntry"), entry);
    EXPECT_TRUE(media.error().isEmpty());

    LazyLibrary wrongEntry(QStringLiteral("velunor_media"));
    EXPECT_EQ(wrongEntry.entry<void>("velunorNoSuchEntry"), nullptr);
    EXPECT_TRUE(wrongEntry.error().contains(QStringLiteral("velunorNoSuchEntry"))) << wrongEntry.error().toStdString();
}

// A library that is missing, or left by another build (another stamp, or none),
// reads as unavailable: its entry is never called, and the error names the
// file the program looked for.
TEST(LazyLibrary, AMissingLibraryOrOneFromAnotherBuildIsUnavailable)
{
    struct Case {
        const char* baseName;
        const char* file;
        const char* why;
    };
    const Case cases[] = {
        {"velunor_nothing", "libvelunor_nothing.so", "No such file"},
        {"velunor_test_other_build", "libvelunor_test_other_build.so", "another build"},
        {"velunor_test_unstamped", "libvelunor_test_unstamped.so", "another build"},
    };
    for (const Case& c : cases) {
        LazyLibrary library{QString::fromLatin1(c.baseName)};
        EXPECT_EQ(library.entry<void>("velunorFixtureEntry"), nullptr) << c.baseName;
        const QString error = library.error();
        EXPECT_TRUE(error.contains(besideTheEngine(c.file))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.why))) << error.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(besideTheEngine("libvelunor_test_other_build.so")));
}

} // namespace
