/*
 * Exercises the asset bundle against real files in temporary folders: how keys map to paths, when
 * texts are cached, which keys are refused, how files are copied out, and how the shared bundle
 * follows its root. Each test writes its own files, and most build a bundle of their own; the last
 * one changes the process-wide root and resets it at the end.
 */
#include "engine/asset_bundle.h"

#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Returns a marker text on failure, so that a missing copy cannot pass for an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST(AssetBundle, LoadsByKeyWithOrWithoutTheAssetsPrefix)
{
    TempDir dir;
    // The explicit length of 7 keeps the trailing NUL, which a plain C string conversion would
    // drop.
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
    // Covers an absent file, paths that climb out of the root, an absolute path, and two spellings
    // of the root folder itself.
    for (const char* key : {"assets/missing.txt", "assets/../outside.txt", "../outside.txt", "/etc/hostname",
             "assets/", "assets/a.txt/.."}) {
        EXPECT_THROW(bundle.loadBytes(key), AssetLoadError) << key;
        EXPECT_THROW(bundle.loadString(key), AssetLoadError) << key;
        EXPECT_THROW(bundle.copyTo(key, dir.file("copy")), AssetLoadError) << key;
        // Also shows that a refused copy creates no target file.
        EXPECT_FALSE(QFile::exists(dir.file("copy"))) << key;
    }
    EXPECT_EQ(bundle.loadString("assets/./a.txt"), "a");
}

TEST(AssetBundle, CopiesWholeFilesBlockByBlock)
{
    TempDir dir;
    // Several copy blocks and a part of one, every byte value.
    QByteArray pack(3 * 64 * 1024 + 123, Qt::Uninitialized);
    // As 7 is odd, each run of 256 bytes holds every byte value; i / 256 shifts the next run by
    // one, so byte 0 is 0 and byte 256 is 1.
    for (qsizetype i = 0; i < pack.size(); ++i)
        pack[i] = char((i * 7 + i / 256) & 0xff);
    writeFile(dir.file("assets/content_packs/quran.sqlite"), pack);
    writeFile(dir.file("assets/empty.bin"), QByteArray());
    AssetBundle bundle(dir.file("assets"));

    bundle.copyTo("assets/content_packs/quran.sqlite", dir.file("copy.sqlite"));
    EXPECT_EQ(readAll(dir.file("copy.sqlite")), pack);
    bundle.copyTo("empty.bin", dir.file("copy.sqlite"));
    EXPECT_EQ(readAll(dir.file("copy.sqlite")), QByteArray()) << "a copy takes the place of an older file";

    // A target that cannot be written is an error that leaves nothing behind.
    writeFile(dir.file("not_a_folder"), "file");
    // The target's parent is a plain file, so no file can be created beneath it.
    EXPECT_THROW(bundle.copyTo("content_packs/quran.sqlite", dir.file("not_a_folder/copy.sqlite")), AssetLoadError);
    EXPECT_EQ(readAll(dir.file("not_a_folder")), "file");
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
    // An empty path does not leave the root empty; it also stops the shared bundle pointing at
    // this test's folder.
    AssetBundle::setRootDirectory({});
    EXPECT_FALSE(AssetBundle::rootDirectory().isEmpty());
}

} // namespace
