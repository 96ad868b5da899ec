#include "engine/lazy_library.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The media library is one the program loads on first use; it sits beside the engine.
TEST(LazyLibrary, LoadsAnEntryOnceAndSaysWhichPartIsMissing)
{
    EXPECT_TRUE(QFileInfo::exists(LazyLibrary::folder() + QStringLiteral("/libvelunor_engine.so")));

    LazyLibrary media(QStringLiteral("velunor_media"));
    const void* entry = media.entry<void>("velunorMediaEntry");
    ASSERT_NE(entry, nullptr) << media.error().toStdString();
    EXPECT_EQ(media.entry<void>("velunorMediaEntry"), entry);
    EXPECT_TRUE(media.error().isEmpty());

    LazyLibrary missing(QStringLiteral("velunor_nothing"));
    EXPECT_EQ(missing.entry<void>("velunorNothingEntry"), nullptr);
    EXPECT_TRUE(missing.error().contains(QStringLiteral("libvelunor_nothing.so"))) << missing.error().toStdString();

    LazyLibrary wrongEntry(QStringLiteral("velunor_media"));
    EXPECT_EQ(wrongEntry.entry<void>("velunorNoSuchEntry"), nullptr);
    EXPECT_TRUE(wrongEntry.error().contains(QStringLiteral("velunorNoSuchEntry"))) << wrongEntry.error().toStdString();
}

} // namespace
