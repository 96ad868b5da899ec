#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

// A custom call-to-prayer file that could not be taken.
class AzanFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
    // Copies the file to "azan_sounds/custom_azan.<ext>" and makes it the voice.
    // Answers a warning for formats other than wav/aiff/aif/caf. Throws
    // AzanFileError when the file cannot be taken; preferences are then unchanged.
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
