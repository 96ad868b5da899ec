/*
 * Declares an audio player without a backend, whose state follows its own commands and the report
 * methods that a test calls.
 */
#pragma once

#include "platform/audio/audio_player.h"

#include <QString>
#include <QVariantList>

#include <vector>

// The test double of AudioPlayer: records every call with its arguments, in
// order, and lets the test play the backend's part (positions, item changes,
// durations, a failing load).
class ScriptedAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    // Comparable as a whole, so a test can match a recorded call against an expected name and
    // argument list in one step.
    struct Call {
        QString name;
        QVariantList arguments;
        bool operator==(const Call&) const = default;
    };

    using AudioPlayer::AudioPlayer;

    QCoro::Task<> setPlaylist(QList<QUrl> items) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 positionUs, std::optional<int> index = std::nullopt) override;
    void setSpeed(double speed) override;
    void setLoopingCurrentItem(bool looping) override;
    void configureSession() override;

    AudioPlayerState state() const override { return _state; }
    qint64 positionUs() const override { return _positionUs; }
    std::optional<qint64> durationUs() const override { return _durationUs; }
    std::optional<int> currentIndex() const override { return _index; }
    double speed() const override { return _speed; }
    bool isLoopingCurrentItem() const override { return _looping; }

    // Script.
    std::vector<Call> calls;
    // Applies to one load only. An empty message arms nothing, because an empty _failure means
    // that the load succeeds.
    void failNextLoad(const QString& message) { _failure = message; }
    void reportPosition(qint64 positionUs);
    void reportDuration(std::optional<qint64> durationUs);
    // Emits only when the index differs from the current one; the other report methods emit on
    // every call.
    void reportIndex(std::optional<int> index);
    void reportState(AudioPlayerState state);
    // The items of the last load that succeeded; a failed load does not replace them.
    const QList<QUrl>& playlist() const { return _items; }

private:
    QList<QUrl> _items;
    QString _failure;
    AudioPlayerState _state;
    qint64 _positionUs = 0;
    std::optional<qint64> _durationUs;
    std::optional<int> _index;
    double _speed = 1.0;
    bool _looping = false;
};
