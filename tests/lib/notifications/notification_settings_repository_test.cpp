/*
 * Checks how the settings repository stores notification choices and takes in a custom azan file.
 * A picked file has to pass a check of its extension, be readable and be playable according to a
 * probe; it is then copied to a fixed name, custom_azan plus the extension, and the preferences
 * and channel version move on. A refused file must leave the earlier file, name, voice and channel
 * as they were. The fixture replaces the probe with a list of bad names, so these tests need no
 * audio backend, and a separate test runs the real decoder.
 */
#include "data/repositories/notification_settings_repository.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/paths/app_paths.h"
#include "support/temp_dir.h"

#include "platform/audio/sound_file_probe.h"

#include <QAudioDecoder>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class NotificationSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copies lie in a folder on disk that the tests share, so files left by an earlier
        // test would upset the directory listings.
        QDir(NotificationSettingsRepository::_customAzanDirectory()).removeRecursively();
        // The audio backend's verdict: every file plays unless its name is listed.
        NotificationSettingsRepository::setSoundProbeForTesting([this](QString path) -> QCoro::Task<bool> {
            probed << QFileInfo(path).fileName();
            co_return !undecodable.contains(QFileInfo(path).fileName());
        });
    }
    // The probe captures this fixture and must not outlive it.
    void TearDown() override { NotificationSettingsRepository::setSoundProbeForTesting({}); }
    QStringList probed;
    QStringList undecodable;
    ScopedPreferences prefs;
    TempDir picked;
    NotificationSettingsRepository repo;
};

TEST_F(NotificationSettings, DefaultsWithNothingStored)
{
    const QList<QPair<QString, QString>> all{{"fajr", "azan"}, {"dhuhr", "azan"}, {"asr", "azan"}, {"maghrib", "azan"}, {"isha", "azan"}};
    EXPECT_EQ(run(repo.getAllSettings()), all);
    EXPECT_EQ(run(repo.getAzanVoice()), "default");
    EXPECT_FALSE(run(repo.getCustomAzanFilename()));
    EXPECT_EQ(run(repo.getAzanChannelId()), "channel_azan_v1");
    EXPECT_TRUE(run(repo.isSunnahReminderEnabled()) && run(repo.isQadha30mWarningEnabled())
                && run(repo.isQadha10mWarningEnabled()) && run(repo.isMidnightWarningEnabled()));
    // The prayer name is lowered before it becomes part of the key, so "Asr" and "asr" are one
    // setting.
    run(repo.setSoundSetting("Asr", "off"));
    EXPECT_EQ(run(repo.getSoundSetting("asr")), "off");
    EXPECT_EQ(prefs->getString("notification_sound_asr"), "off");
    run(repo.setQadha30mWarningEnabled(false));
    EXPECT_EQ(prefs->getBool("notif_qadha_30m_enabled"), false);
}

// Each change of sound raises the channel version by one, and going back to the default counts
// too: v1, v2 for the mp3, v3 for the wav, v4 for the reset.
TEST_F(NotificationSettings, CustomFilesMoveTheChannelOn)
{
    writeFile(picked.file("Adhan.MP3"), "mp3");
    writeFile(picked.file("adhan.wav"), "wav");
    // No phone system's format warning on this computer.
    EXPECT_EQ(run(repo.setCustomAzanFile(picked.file("Adhan.MP3"))), std::nullopt);
    EXPECT_EQ(run(repo.getCustomAzanFilename()), "custom_azan.mp3");
    EXPECT_EQ(run(repo.getAzanVoice()), "custom");
    EXPECT_EQ(run(repo.getAzanChannelId()), "channel_azan_v2");

    EXPECT_EQ(run(repo.setCustomAzanFile(picked.file("adhan.wav"))), std::nullopt);
    EXPECT_EQ(run(repo.getCustomAzanFilename()), "custom_azan.wav");
    EXPECT_EQ(run(repo.getAzanChannelId()), "channel_azan_v3");
    const QDir folder(NotificationSettingsRepository::_customAzanDirectory());
    // A different extension gives a different file, so the earlier copy stays; the stored name
    // tells which one is in use.
    EXPECT_EQ(folder.entryList(QDir::Files), (QStringList{"custom_azan.mp3", "custom_azan.wav"}));

    run(repo.resetToDefaultAzan());
    EXPECT_EQ(run(repo.getAzanChannelId()), "channel_azan_v4");
    EXPECT_EQ(run(repo.getAzanVoice()), "default");
    // The reset changes the voice only and still remembers the custom file.
    EXPECT_EQ(run(repo.getCustomAzanFilename()), "custom_azan.wav");

    // Choosing the same format again replaces the file.
    writeFile(picked.file("second.wav"), "second");
    // The target already exists here, and QFile::copy does not overwrite, so replacing takes more
    // than a plain copy.
    run(repo.setCustomAzanFile(picked.file("second.wav")));
    QFile copied(folder.filePath("custom_azan.wav"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "second");
}

TEST_F(NotificationSettings, TheNameNeverComesFromTheFoldersOfThePath)
{
    // A dot in a folder name once made the "extension" a path of its own.
    writeFile(picked.file("music.d/adhan"), "x");
    writeFile(picked.file("adhan.exe"), "x");
    // Taking the text after the last dot of the whole path would give "d/adhan" for the first and
    // third of these. The second resolves to a plain .exe, which is not a sound extension.
    const QString cases[] = {picked.file("music.d/adhan"), picked.file("music.d/../adhan.exe"),
                             picked.file("adhan.wav/../music.d/adhan")};
    for (const auto& path : cases) {
        EXPECT_THROW(run(repo.setCustomAzanFile(path)), AzanFileError) << path.toStdString();
    }
    EXPECT_FALSE(prefs->containsKey("azan_custom_filename"));
    EXPECT_EQ(run(repo.getAzanChannelId()), "channel_azan_v1");
    EXPECT_TRUE(QDir(NotificationSettingsRepository::_customAzanDirectory()).entryList(QDir::Files).isEmpty());
}

TEST_F(NotificationSettings, OnlySoundExtensionsFromTheFixedSetAreTaken)
{
    struct Case {
        const char* file;
        const char* stored; // nullptr: refused
        bool warning;
    };
    // Letter case is ignored and the last extension decides, so "call.wav.exe" is an .exe. A
    // trailing dot or an extension on the folder alone counts as none.
    const Case cases[] = {
        {"call.CAF", "custom_azan.caf", false},
        {"call.aif", "custom_azan.aif", false},
        {"call.Ogg", "custom_azan.ogg", false},
        {"call.flac", "custom_azan.flac", false},
        {"call.wav.exe", nullptr, false},
        {"call.sh", nullptr, false},
        {"call", nullptr, false},
        {"call.", nullptr, false},
        {"folder.wav/call", nullptr, false},
    };
    for (const auto& c : cases) {
        // Forgets the name stored by the row before, so that the key's absence after a refusal
        // proves nothing was written.
        prefs->remove("azan_custom_filename");
        const QString path = picked.file(QString::fromLatin1(c.file));
        writeFile(path, "sound");
        if (!c.stored) {
            EXPECT_THROW(run(repo.setCustomAzanFile(path)), AzanFileError) << c.file;
            EXPECT_FALSE(prefs->containsKey("azan_custom_filename")) << c.file;
            continue;
        }
        const auto warning = run(repo.setCustomAzanFile(path));
        EXPECT_EQ(warning.has_value(), c.warning) << c.file;
        EXPECT_EQ(run(repo.getCustomAzanFilename()), QString::fromLatin1(c.stored)) << c.file;
    }
    QStringList files = QDir(NotificationSettingsRepository::_customAzanDirectory()).entryList(QDir::Files);
    files.sort();
    // One copy for each accepted extension; the refused rows added none.
    EXPECT_EQ(files, (QStringList{"custom_azan.aif", "custom_azan.caf", "custom_azan.flac", "custom_azan.ogg"}));
}

TEST_F(NotificationSettings, AFileThatCannotBeReadChangesNothing)
{
    // The extension is acceptable but the file was never created, so it is the reading that fails.
    EXPECT_THROW(run(repo.setCustomAzanFile(picked.file("gone.wav"))), AzanFileError);
    EXPECT_EQ(run(repo.getAzanVoice()), "default");
    EXPECT_EQ(run(repo.getAzanChannelId()), "channel_azan_v1");
}

} // namespace

TEST_F(NotificationSettings, AFileTheAudioBackendCannotDecodeIsRefusedAndChangesNothing)
{
    writeFile(picked.file("adhan.wav"), "first");
    run(repo.setCustomAzanFile(picked.file("adhan.wav")));
    writeFile(picked.file("notes.mp3"), "just some text, not a recording");
    undecodable << "notes.mp3";
    // Drops what the first, accepted file recorded.
    probed.clear();
    try {
        run(repo.setCustomAzanFile(picked.file("notes.mp3")));
        ADD_FAILURE() << "the file was taken";
    } catch (const AzanFileNotPlayable& refused) {
        EXPECT_STREQ(refused.what(), "This computer cannot play that file. Choose a sound file it can play, "
                                     "such as a .wav, .ogg or .mp3 recording.");
    }
    // The probe saw the picked file's own name and not custom_azan.mp3, so the verdict falls
    // before the file takes its stored name.
    EXPECT_EQ(probed, QStringList{"notes.mp3"});
    EXPECT_EQ(run(repo.getCustomAzanFilename()), "custom_azan.wav");
    EXPECT_EQ(run(repo.getAzanVoice()), "custom");
    // Still the version that the first file brought.
    EXPECT_EQ(run(repo.getAzanChannelId()), "channel_azan_v2");
    EXPECT_EQ(QDir(NotificationSettingsRepository::_customAzanDirectory()).entryList(QDir::Files),
        QStringList{"custom_azan.wav"});
}

namespace {

// A short mono 16-bit PCM WAV file of a quiet tone.
void writeWav(const QString& path)
{
    // A quarter of a second: 8000 / 4 = 2000 samples of two bytes, so 4000 bytes of sound.
    const qint32 rate = 8000;
    const qint32 samples = rate / 4;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    // WAV fields are little-endian, while QDataStream writes big-endian by default. The tags go
    // through writeRawData because << on a C string would put a length in front.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus 4000 of
    // data gives 4036.
    out << qint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // The format chunk: 16 bytes long, PCM, one channel, 8000 samples and 16000 bytes a second, 2
    // bytes a sample, 16 bits.
    out << qint32(16) << qint16(1) << qint16(1) << rate << qint32(rate * 2) << qint16(2) << qint16(16);
    out.writeRawData("data", 4);
    out << qint32(samples * 2);
    // A square wave with a period of 40 samples, which is 200 Hz at this rate.
    for (qint32 i = 0; i < samples; ++i)
        out << qint16((i % 40 < 20) ? 800 : -800);
}

} // namespace

// Calls the real decoder check directly, without the fixture's replacement probe. Contents decide
// and not the name, and a missing file gives false instead of an exception.
TEST(SoundFileProbe, TheBackendDecodesARecordingAndRefusesTextWithASoundName)
{
    if (!QAudioDecoder().isSupported())
        GTEST_SKIP() << "no audio decoder backend here";
    TempDir dir;
    writeWav(dir.file("tone.wav"));
    writeFile(dir.file("notes.mp3"), "just some text, not a recording");
    EXPECT_TRUE(run(canDecodeSoundFile(dir.file("tone.wav"))));
    EXPECT_FALSE(run(canDecodeSoundFile(dir.file("notes.mp3"))));
    EXPECT_FALSE(run(canDecodeSoundFile(dir.file("missing.ogg"))));
}

TEST_F(NotificationSettings, AFailedReplacementKeepsTheChosenCallToPrayer)
{
    writeFile(picked.file("adhan.wav"), "first");
    run(repo.setCustomAzanFile(picked.file("adhan.wav")));
    const QDir folder(NotificationSettingsRepository::_customAzanDirectory());

    // The new file cannot be read (gone since it was picked, or a folder).
    QDir().mkpath(picked.file("folder.wav"));
    // Both names end in .wav, so each attempt aims at the copy already in use. Its old contents
    // have to survive, which means the new file must prove readable before the old one is given
    // up.
    for (const QString& unreadable : {picked.file("vanished.wav"), picked.file("folder.wav")}) {
        SCOPED_TRACE(unreadable.toStdString());
        EXPECT_THROW(run(repo.setCustomAzanFile(unreadable)), AzanFileError);
        QFile kept(folder.filePath("custom_azan.wav"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "first");
        EXPECT_EQ(run(repo.getCustomAzanFilename()), "custom_azan.wav");
        EXPECT_EQ(run(repo.getAzanChannelId()), "channel_azan_v2");
        EXPECT_EQ(folder.entryList(QDir::Files), QStringList {"custom_azan.wav"}) << "no partial copy is left";
    }
}
