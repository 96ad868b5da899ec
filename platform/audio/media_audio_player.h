#pragma once

#include "platform/audio/audio_player.h"
#include "platform/audio/media_backend.h"

#include <QCoro/QCoroTask>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// The audio player over Qt Multimedia on its GStreamer backend, in a library of
// its own (libvelunor_media) that the program loads on its first sound; code
// outside it asks platform/audio/media_backend.h. The playlist is
// ours: the next item is loaded when one ends. A seek given before playback has
// started is kept and applied once the backend reports playing, since the
// backend drops a seek issued while it is still loading.
class MediaAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    static constexpr qint64 loadTimeLimitMs = MediaBackend::defaultLoadTimeLimitMs;

    // A load that gives no answer within `loadTimeLimit` ms fails.
    explicit MediaAudioPlayer(QObject* parent = nullptr, qint64 loadTimeLimit = loadTimeLimitMs);
    ~MediaAudioPlayer() override;

    QCoro::Task<> setPlaylist(QList<QUrl> items) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 positionUs, std::optional<int> index = std::nullopt) override;
    void setSpeed(double speed) override;
    void setLoopingCurrentItem(bool looping) override;

    AudioPlayerState state() const override { return _state; }
    qint64 positionUs() const override;
    std::optional<qint64> durationUs() const override { return _duration; }
    std::optional<int> currentIndex() const override { return _index; }
    double speed() const override { return _speed; }
    bool isLoopingCurrentItem() const override { return _looping; }

private:
    void _load(int index);
    void _applyPendingSeek();
    void _onEndOfMedia();
    void _publishState();

    qint64 _loadTimeLimit;
    std::unique_ptr<QAudioOutput> _output;
    std::unique_ptr<QMediaPlayer> _player;
    QList<QUrl> _items;
    std::optional<int> _index;
    std::optional<qint64> _pendingSeekMs;
    std::optional<qint64> _duration;
    AudioPlayerState _state;
    bool _wantPlaying = false;
    bool _completed = false;
    double _speed = 1.0;
    bool _looping = false;
};

// What the media library gives the program, through its entry point `velunorMediaEntry`.
struct MediaLibraryEntry {
    AudioPlayer* (*createPlayer)(qint64 loadTimeLimitMs);
    QCoro::Task<bool> (*canDecodeSoundFile)(QString path, qint64 timeLimitMs);
};
