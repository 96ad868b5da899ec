#include "engine/asset_bundle.h"

#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(AssetBundle, LoadsByKeyWithOrWithoutTheAssetsPrefix)
{
    TempDir dir;
    writeFile(dir.file("content_packs/duas.sqlite"), QByteArray("SQLite\0", 7));
    writeFile(dir.file(".env"), "SUPABASE_URL=http://127.0.0.1\n");
    AssetBundle bundle(dir.path());

    EXPECT_EQ(bundle.loadBytes("assets/content_packs/duas.sqlite"), QByteArray("SQLite\0", 7));
    EXPECT_EQ(bundle.loadBytes("content_packs/duas.sqlite"), QByteArray("SQLite\0", 7));
    EXPECT_EQ(bundle.loadString("assets/.env"), "SUPABASE_URL=http://127.0.0.1\n");
    EXPECT_EQ(bundle.filePath("assets/.env"), dir.file(".env"));
}

TEST(AssetBundle, TextIsCachedUntilEvicted)
{
    TempDir dir;
    writeFile(dir.file("notes.txt"), "first");
    AssetBundle bundle(dir.path());
    EXPECT_EQ(bundle.loadString("assets/notes.txt"), "first");
    writeFile(dir.file("notes.txt"), "second");
    EXPECT_EQ(bundle.loadString("assets/notes.txt"), "first");
    EXPECT_EQ(bundle.loadString("assets/notes.txt", false), "first") << "a cached text answers even uncached reads";
    bundle.evict("assets/notes.txt");
    EXPECT_EQ(bundle.loadString("assets/notes.txt", false), "second");
    writeFile(dir.file("notes.txt"), "third");
    EXPECT_EQ(bundle.loadString("assets/notes.txt"), "third") << "an uncached read stores nothing";
}

TEST(AssetBundle, MissingOrOutsideKeysAreErrors)
{
    TempDir dir;
    writeFile(dir.file("inside/a.txt"), "a");
    writeFile(dir.file("outside.txt"), "secret");
    AssetBundle bundle(dir.path() + "/inside");
    for (const char* key : {"assets/missing.txt", "assets/../outside.txt", "../outside.txt", "/etc/hostname",
             "assets/", "assets/a.txt/.."}) {
        EXPECT_THROW(bundle.loadBytes(key), AssetLoadError) << key;
        EXPECT_THROW(bundle.loadString(key), AssetLoadError) << key;
    }
    EXPECT_EQ(bundle.loadString("assets/./a.txt"), "a");
}

TEST(AssetBundle, AppBundleFollowsTheRootDirectory)
{
    TempDir first;
    TempDir second;
    writeFile(first.file("config.txt"), "one");
    writeFile(second.file("config.txt"), "two");

    AssetBundle::setRootDirectory(first.path());
    EXPECT_EQ(AssetBundle::instance().loadString("assets/config.txt"), "one");
    AssetBundle::setRootDirectory(second.path());
    EXPECT_EQ(AssetBundle::instance().loadString("assets/config.txt"), "two") << "a new root drops the old texts";
    AssetBundle::setRootDirectory({});
    EXPECT_FALSE(AssetBundle::rootDirectory().isEmpty());
}

} // namespace
