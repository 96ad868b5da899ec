/*
 * Reaches the audio backend through a table of function pointers from a library loaded on demand.
 * createPlayer and canDecodeSoundFile both ask mediaEntry for that table; when it is null, the
 * first returns a player whose loads fail and the second throws, both with the library's error
 * text. One static library object serves the lookup and the error.
 */
#include "platform/audio/media_backend.h"

#include "engine/lazy_library.h"
#include "platform/audio/media_audio_player.h"
#include "platform/audio/sound_file_probe.h"

namespace {

LazyLibrary& mediaLibrary()
{
    static LazyLibrary library(QStringLiteral("velunor_media"));
    return library;
}

const MediaLibraryEntry* mediaEntry() { return mediaLibrary().entry<MediaLibraryEntry>("velunorMediaEntry"); }

QString unavailableReason()
{
    return QStringLiteral("The audio backend could not be loaded: ") + mediaLibrary().error();
}

// Stands in when the backend's library is missing: every load fails with the reason.
class UnavailableAudioPlayer final : public AudioPlayer {
public:
    QCoro::Task<> setPlaylist(QList<QUrl>) override
    {
        throw AudioPlayerError(unavailableReason().toStdString());
        // Makes this a coroutine, so the error reaches whoever awaits the task instead of leaving
        // the call itself.
        co_return;
    }
    void play() override { }
    void pause() override { }
    void stop() override { }
    void seek(qint64, std::optional<int>) override { }
    void setSpeed(double speed) override { _speed = speed; }
    void setLoopingCurrentItem(bool looping) override { _looping = looping; }
    AudioPlayerState state() const override { return {}; }
    qint64 positionUs() const override { return 0; }
    std::optional<qint64> durationUs() const override { return std::nullopt; }
    std::optional<int> currentIndex() const override { return std::nullopt; }
    double speed() const override { return _speed; }
    bool isLoopingCurrentItem() const override { return _looping; }

private:
    // Kept so that the getters return what the setters were given, even without a backend.
    double _speed = 1.0;
    bool _looping = false;
};

} // namespace

std::unique_ptr<AudioPlayer> MediaBackend::createPlayer(qint64 loadTimeLimitMs)
{
    if (const MediaLibraryEntry* entry = mediaEntry())
        return std::unique_ptr<AudioPlayer>(entry->createPlayer(loadTimeLimitMs));
    return std::make_unique<UnavailableAudioPlayer>();
}

QCoro::Task<bool> canDecodeSoundFile(QString path, qint64 timeLimitMs)
{
    const MediaLibraryEntry* entry = mediaEntry();
    // An exception rather than false, because false would say that the file itself cannot be
    // decoded.
    if (!entry)
        throw AudioPlayerError(unavailableReason().toStdString());
    co_return co_await entry->canDecodeSoundFile(std::move(path), timeLimitMs);
}
