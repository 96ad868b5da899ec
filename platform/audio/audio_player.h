#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

// What the player is doing.
enum class AudioProcessingState { idle, loading, buffering, ready, completed };

struct AudioPlayerState {
    bool playing = false;
    AudioProcessingState processingState = AudioProcessingState::idle;
    bool operator==(const AudioPlayerState&) const = default;
};

// A player of streamed or local audio over a playlist of one or more items.
// Positions are microseconds within the current item. It starts paused, at
// speed 1.0, without looping.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Replaces the playlist and prepares its first item; fails when the first
    // item cannot be loaded.
    virtual QCoro::Task<> setPlaylist(QList<QUrl> items) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Moves to `positionUs` of item `index` (the current item when none).
    virtual void seek(qint64 positionUs, std::optional<int> index = std::nullopt) = 0;
    virtual void setSpeed(double speed) = 0;
    // Repeats the current item, or nothing.
    virtual void setLoopingCurrentItem(bool looping) = 0;
    // Prepares the platform's audio session for music playback (nothing to do on some platforms).
    virtual void configureSession() { }

    virtual AudioPlayerState state() const = 0;
    virtual qint64 positionUs() const = 0;
    virtual std::optional<qint64> durationUs() const = 0;
    // The playlist index playing, or none while nothing is loaded.
    virtual std::optional<int> currentIndex() const = 0;
    virtual double speed() const = 0;
    virtual bool isLoopingCurrentItem() const = 0;

signals:
    void stateChanged(AudioPlayerState state);
    void positionChanged(qint64 positionUs);
    void durationChanged(std::optional<qint64> durationUs);
    void currentIndexChanged(std::optional<int> index);
};

// A failed load or an unsupported source.
class AudioPlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
