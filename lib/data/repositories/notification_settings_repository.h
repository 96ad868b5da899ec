#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

// A custom call-to-prayer file that could not be taken.
class AzanFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A chosen file this computer cannot play: its what() is the sentence shown.
class AzanFileNotPlayable : public AzanFileError {
public:
    AzanFileNotPlayable();
};

// The phone-style notification preferences: each prayer's sound, the call-to-
// prayer voice and its custom file, the channel version, the reminder switches.
class NotificationSettingsRepository {
public:
    static const QString iosSoundWarning;

    QCoro::Task<QString> getSoundSetting(QString prayer);
    QCoro::Task<> setSoundSetting(QString prayer, QString value);
    // fajr..isha in that order.
    QCoro::Task<QList<QPair<QString, QString>>> getAllSettings();
    QCoro::Task<QString> getAzanVoice();
    QCoro::Task<std::optional<QString>> getCustomAzanFilename();
    QCoro::Task<int> getAzanChannelVersion();
    QCoro::Task<QString> getAzanChannelId();
    // Whether the audio backend can play a file; tests put a double in place
    // (an empty function restores the backend's probe).
    using SoundProbe = std::function<QCoro::Task<bool>(QString path)>;
    static void setSoundProbeForTesting(SoundProbe probe);

    // Copies the file to "azan_sounds/custom_azan.<ext>" and makes it the voice,
    // once the audio backend has shown it can play it. Answers no warning on this
    // computer (the value stays for callers). Throws AzanFileNotPlayable for a
    // file that does not play and AzanFileError when the file cannot be taken;
    // preferences and the stored file are then unchanged.
    QCoro::Task<std::optional<QString>> setCustomAzanFile(QString filePath);
    QCoro::Task<> resetToDefaultAzan();

    QCoro::Task<bool> isSunnahReminderEnabled();
    QCoro::Task<bool> isQadha30mWarningEnabled();
    QCoro::Task<bool> isQadha10mWarningEnabled();
    QCoro::Task<bool> isMidnightWarningEnabled();
    QCoro::Task<> setSunnahReminderEnabled(bool on);
    QCoro::Task<> setQadha30mWarningEnabled(bool on);
    QCoro::Task<> setQadha10mWarningEnabled(bool on);
    QCoro::Task<> setMidnightWarningEnabled(bool on);

    QCoro::Task<int> _bumpChannelVersion();
    static QString _customAzanDirectory();
};
