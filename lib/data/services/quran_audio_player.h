#pragma once

#include "domain/models/quran_audio.h"
#include "platform/audio/audio_player.h"

#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// One surah's recitation on a platform audio player, with the answers the
// readers need while it plays: the verse and the word at a position, and where
// a verse starts. Each reader screen owns one (the registry makes a new one per
// look-up) and disposes of it.
class QuranAudioPlayer : public QObject {
    Q_OBJECT
public:
    explicit QuranAudioPlayer(std::unique_ptr<AudioPlayer> player, QObject* parent = nullptr);
    ~QuranAudioPlayer() override;

    // Loads the surah: one source, or one playlist item per ayah URL. Every URL
    // must pass the remote address rule. A failed load leaves no audio loaded.
    QCoro::Task<> loadChapterAudio(ChapterAudioFile file, int chapter);
    void play();
    void pause();
    void stop();
    void seek(qint64 positionMs);
    void togglePlayPause();
    void seekToVerse(const QString& verseKey);

    std::optional<QString> verseKeyForPosition(qint64 positionMs) const;
    std::optional<ActiveWordInfo> getActiveWordInfo(qint64 positionMs) const;

    void setSpeed(double speed);
    void setLooping(bool looping);
    qint64 currentPositionMs() const;
    std::optional<qint64> durationMs() const;
    bool isPlaying() const;
    bool isLooping() const;
    double speed() const;
    AudioPlayerState playerState() const;

    const std::optional<ChapterAudioFile>& loadedAudio() const { return _loaded; }
    const QStringList& playlistKeys() const { return _keys; }
    bool isSessionConfigured() const { return _sessionConfigured; }

    // Calls `receiver` with the latest known duration at once (when there is
    // one), then with every change, while `context` lives.
    QMetaObject::Connection subscribeDurationMs(QObject* context, std::function<void(std::optional<qint64>)> receiver);

    // Releases the platform player; the object must not be used afterwards.
    void dispose();

signals:
    void playerStateChanged(AudioPlayerState state);
    void positionChangedMs(qint64 positionMs);
    void durationChangedMs(std::optional<qint64> durationMs);

private:
    int _currentItem() const;

    std::unique_ptr<AudioPlayer> _player;
    std::optional<ChapterAudioFile> _loaded;
    QStringList _keys;
    bool _sessionConfigured = false;
};
