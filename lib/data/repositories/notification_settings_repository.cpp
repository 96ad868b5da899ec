/*
 * Reads and writes the notification preferences through the one Preferences instance; nothing is
 * cached here, so a getter asks the store at each call. Taking a custom sound runs in a fixed
 * order: check the extension, let the decoder try the file, copy it into the app's support
 * directory, and only then point the preferences at it. Both that and the return to the default
 * voice raise the channel version, and with it the channel id.
 */
#include "data/repositories/notification_settings_repository.h"

#include "platform/audio/sound_file_probe.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

namespace {

const QString voiceKey = QStringLiteral("azan_voice");
const QString customFileKey = QStringLiteral("azan_custom_filename");
const QString channelVersionKey = QStringLiteral("azan_channel_version");

// The sound formats a custom call to prayer may have; the extension becomes part
// of a file name, so nothing else from the chosen file's name is used.
const QSet<QString> soundExtensions{QStringLiteral("wav"),  QStringLiteral("aiff"), QStringLiteral("aif"),
                                    QStringLiteral("caf"),  QStringLiteral("mp3"),  QStringLiteral("m4a"),
                                    QStringLiteral("aac"),  QStringLiteral("ogg"),  QStringLiteral("oga"),
                                    QStringLiteral("opus"), QStringLiteral("flac")};

// Starts empty, which means the real decoder is used. The static is shared by the whole process,
// so a probe set by one test stays until it is cleared.
NotificationSettingsRepository::SoundProbe& soundProbe()
{
    static NotificationSettingsRepository::SoundProbe probe;
    return probe;
}

// Lowercasing makes "Fajr" and "fajr" meet at the same key, "notification_sound_fajr". Reading and
// writing must both build the key here.
QString soundKey(const QString& prayer) { return QStringLiteral("notification_sound_") + prayer.toLower(); }

Preferences& prefs() { return Preferences::instance(); }

} // namespace

AzanFileNotPlayable::AzanFileNotPlayable()
    : AzanFileError("This computer cannot play that file. Choose a sound file it can play, such as a .wav, .ogg or .mp3 recording.")
{
}

void NotificationSettingsRepository::setSoundProbeForTesting(SoundProbe probe) { soundProbe() = std::move(probe); }

const QString NotificationSettingsRepository::iosSoundWarning = QStringLiteral(
    "iOS needs a .wav or .aiff file to play a custom sound - this file may fall back to the default notification sound on iPhone.");

QCoro::Task<QString> NotificationSettingsRepository::getSoundSetting(QString prayer)
{
    co_return prefs().getString(soundKey(prayer), QStringLiteral("azan"));
}

QCoro::Task<> NotificationSettingsRepository::setSoundSetting(QString prayer, QString value)
{
    prefs().setString(soundKey(prayer), value);
    co_return;
}

QCoro::Task<QList<QPair<QString, QString>>> NotificationSettingsRepository::getAllSettings()
{
    QList<QPair<QString, QString>> all;
    const QStringList prayers = QStringLiteral("fajr dhuhr asr maghrib isha").split(QLatin1Char(' '));
    for (const QString& prayer : prayers) {
        auto soundTask = getSoundSetting(prayer);
        const QString sound = co_await soundTask;
        all.append(qMakePair(prayer, sound));
    }
    co_return all;
}

QCoro::Task<QString> NotificationSettingsRepository::getAzanVoice()
{
    co_return prefs().getString(voiceKey, QStringLiteral("default"));
}

QCoro::Task<std::optional<QString>> NotificationSettingsRepository::getCustomAzanFilename()
{
    co_return prefs().getString(customFileKey);
}

QCoro::Task<int> NotificationSettingsRepository::getAzanChannelVersion()
{
    co_return static_cast<int>(prefs().getInt(channelVersionKey, 1));
}

QCoro::Task<QString> NotificationSettingsRepository::getAzanChannelId()
{
    auto versionTask = getAzanChannelVersion();
    const int version = co_await versionTask;
    co_return QStringLiteral("channel_azan_v%1").arg(version);
}

// Starts from the same default of 1 as getAzanChannelVersion, so the first bump stores 2 and the
// id goes from "channel_azan_v1" to "channel_azan_v2". With a default of 0 here the first bump
// would store 1 and the id would not change.
QCoro::Task<int> NotificationSettingsRepository::_bumpChannelVersion()
{
    const int next = static_cast<int>(prefs().getInt(channelVersionKey, 1)) + 1;
    prefs().setInt(channelVersionKey, next);
    co_return next;
}

QString NotificationSettingsRepository::_customAzanDirectory()
{
    return AppPaths::support() + QStringLiteral("/azan_sounds");
}

QCoro::Task<std::optional<QString>> NotificationSettingsRepository::setCustomAzanFile(QString filePath)
{
    // suffix() is the text after the last dot: "call.v2.MP3" gives "mp3", and a name without a dot
    // gives an empty text, which the set rejects.
    const QString extension = QFileInfo(filePath).suffix().toLower();
    if (!soundExtensions.contains(extension))
        throw AzanFileError("not a sound file: " + filePath.toStdString());
    // A name is no promise: the backend must decode the file before it is taken.
    QCoro::Task<bool> probing = soundProbe() ? soundProbe()(filePath) : canDecodeSoundFile(filePath);
    // filePath is taken by value and so lives in the coroutine frame, still valid for the copy
    // after this suspension.
    const bool playable = co_await probing;
    if (!playable)
        throw AzanFileNotPlayable();
    const QString directory = _customAzanDirectory();
    if (!QDir().mkpath(directory))
        throw AzanFileError("cannot create " + directory.toStdString());
    const QString name = QStringLiteral("custom_azan.") + extension;
    const QString target = directory + QLatin1Char('/') + name;
    // The new file is copied whole beside the old one first and then renamed over
    // it: a copy that fails leaves the chosen call to prayer as it was.
    const QString part = target + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a part file left by an interrupted run would make the
    // copy fail.
    QFile::remove(part);
    if (!QFile::copy(filePath, part)) {
        QFile::remove(part);
        throw AzanFileError("cannot copy " + filePath.toStdString());
    }
    // std::rename replaces an existing target on POSIX systems, where QFile::rename would refuse.
    // Both names are in one directory, so no second copy is needed.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        throw AzanFileError("cannot replace " + target.toStdString());
    }
    // Written only once the file is in place, so a throw above leaves the preferences as they
    // were. Only the bare name is stored, such as "custom_azan.mp3"; the directory comes from
    // _customAzanDirectory.
    prefs().setString(customFileKey, name);
    prefs().setString(voiceKey, QStringLiteral("custom"));
    co_await _bumpChannelVersion();
    // The phone systems' format warning does not apply here: this computer plays what it decoded.
    co_return std::nullopt;
}

// Switches the voice only: the copied file and its stored name remain, so a stored name does not
// show that the custom voice is active.
QCoro::Task<> NotificationSettingsRepository::resetToDefaultAzan()
{
    prefs().setString(voiceKey, QStringLiteral("default"));
    co_await _bumpChannelVersion();
}

// The four reminder switches are on until false is stored. Getter and setter each spell out the
// key, so a change to one must be made in the other, or saved choices are no longer found.
QCoro::Task<bool> NotificationSettingsRepository::isSunnahReminderEnabled()
{
    co_return prefs().getBool(QStringLiteral("notif_sunnah_reminder_enabled"), true);
}
QCoro::Task<bool> NotificationSettingsRepository::isQadha30mWarningEnabled()
{
    co_return prefs().getBool(QStringLiteral("notif_qadha_30m_enabled"), true);
}
QCoro::Task<bool> NotificationSettingsRepository::isQadha10mWarningEnabled()
{
    co_return prefs().getBool(QStringLiteral("notif_qadha_10m_enabled"), true);
}
QCoro::Task<bool> NotificationSettingsRepository::isMidnightWarningEnabled()
{
    co_return prefs().getBool(QStringLiteral("notif_midnight_warning_enabled"), true);
}
// QCoro tasks start at once, so the value reaches Preferences during the call, even before the
// caller awaits the task.
QCoro::Task<> NotificationSettingsRepository::setSunnahReminderEnabled(bool on)
{
    prefs().setBool(QStringLiteral("notif_sunnah_reminder_enabled"), on);
    co_return;
}
QCoro::Task<> NotificationSettingsRepository::setQadha30mWarningEnabled(bool on)
{
    prefs().setBool(QStringLiteral("notif_qadha_30m_enabled"), on);
    co_return;
}
QCoro::Task<> NotificationSettingsRepository::setQadha10mWarningEnabled(bool on)
{
    prefs().setBool(QStringLiteral("notif_qadha_10m_enabled"), on);
    co_return;
}
QCoro::Task<> NotificationSettingsRepository::setMidnightWarningEnabled(bool on)
{
    prefs().setBool(QStringLiteral("notif_midnight_warning_enabled"), on);
    co_return;
}
