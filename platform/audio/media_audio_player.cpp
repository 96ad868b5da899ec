/*
 * Plays a playlist through a Qt media player that is given one source at a time. Control goes
 * through _load, which setPlaylist, play, seek and the end-of-item handler use to switch items.
 * The player's signals come back through lambdas that turn milliseconds into microseconds and fold
 * its status into one AudioPlayerState. _wantPlaying holds what the caller asked for, apart from
 * what the backend is doing, so playback carries on across item changes; _completed marks the end
 * of the last item. A decoding check and the library's exported entry point complete it.
 */
#include "platform/audio/media_audio_player.h"

#include "engine/app_clock.h"
#include "engine/completer.h"

#include <QAudioDecoder>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>

MediaAudioPlayer::MediaAudioPlayer(QObject* parent, qint64 loadTimeLimit)
    : AudioPlayer(parent)
    , _loadTimeLimit(loadTimeLimit)
    , _output(std::make_unique<QAudioOutput>())
    , _player(std::make_unique<QMediaPlayer>())
{
    _player->setAudioOutput(_output.get());
    connect(_player.get(), &QMediaPlayer::positionChanged, this, [this](qint64 ms) { emit positionChanged(ms * 1000); });
    connect(_player.get(), &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        // A length of 0 is passed on as none; 2500 ms becomes 2500000.
        _duration = ms > 0 ? std::optional<qint64>(ms * 1000) : std::nullopt;
        emit durationChanged(_duration);
    });
    connect(_player.get(), &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState playback) {
        if (playback == QMediaPlayer::PlayingState)
            _applyPendingSeek();
        _publishState();
    });
    connect(_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // Handled before publishing, so the published state already reflects _completed or the
        // next item's load.
        if (status == QMediaPlayer::EndOfMedia)
            _onEndOfMedia();
        _publishState();
    });
}

MediaAudioPlayer::~MediaAudioPlayer()
{
    // Signals of the player must not reach a half-destroyed wrapper.
    _player->disconnect(this);
}

qint64 MediaAudioPlayer::positionUs() const { return _player->position() * 1000; }

// Waits for whichever comes first: a usable status, an error, the time limit or the destruction of
// this player. Only the first item is checked here; later ones load when their turn comes.
QCoro::Task<> MediaAudioPlayer::setPlaylist(QList<QUrl> items)
{
    if (items.isEmpty())
        throw AudioPlayerError("Nothing to play");
    _items = items;
    _completed = false;
    _pendingSeekMs.reset();
    _load(0);

    Completer<bool> loaded;
    // Lives in the coroutine frame, so the connections below end with the wait.
    QObject guard;
    auto settle = [this, loaded]() mutable {
        switch (_player->mediaStatus()) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::BufferingMedia:
            loaded.complete(true);
            break;
        case QMediaPlayer::InvalidMedia:
            loaded.complete(false);
            break;
        default:
            if (_player->error() != QMediaPlayer::NoError)
                loaded.complete(false);
        }
    };
    connect(_player.get(), &QMediaPlayer::mediaStatusChanged, &guard, settle);
    connect(_player.get(), &QMediaPlayer::errorOccurred, &guard, settle);
    const quint64 timer = AppClock::singleShot(_loadTimeLimit, &guard, [loaded]() mutable { loaded.complete(false); });
    // A player destroyed meanwhile ends the wait at once, and with it the time limit.
    connect(this, &QObject::destroyed, &guard, [loaded]() mutable { loaded.complete(false); });
    // The status may have settled inside _load, before the connections existed; without this call
    // that answer would be missed.
    settle();
    QPointer<MediaAudioPlayer> self(this);
    const bool ok = co_await loaded.future();
    AppClock::cancel(timer);
    // After a destruction during the wait the members are gone, so nothing below may touch them.
    if (!self)
        co_return;
    if (!ok) {
        const QString reason = _player->errorString().isEmpty() ? QStringLiteral("the source did not load in time")
                                                                : _player->errorString();
        // The address enters the message without its user info and query, which can carry
        // credentials.
        throw AudioPlayerError(QStringLiteral("Could not load %1: %2")
                                   .arg(items.first().toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery), reason)
                                   .toStdString());
    }
}

// The index must lie within _items. With _wantPlaying set, the new item starts without another
// call to play.
void MediaAudioPlayer::_load(int index)
{
    _index = index;
    _completed = false;
    _player->setSource(_items.at(index));
    emit currentIndexChanged(_index);
    if (_wantPlaying)
        _player->play();
}

void MediaAudioPlayer::play()
{
    _wantPlaying = true;
    // Once the last item has ended, play starts over from item 0.
    if (_completed && !_items.isEmpty())
        _load(0);
    _player->play();
}

void MediaAudioPlayer::pause()
{
    _wantPlaying = false;
    _player->pause();
}

void MediaAudioPlayer::stop()
{
    _wantPlaying = false;
    _pendingSeekMs.reset();
    _player->stop();
}

void MediaAudioPlayer::seek(qint64 positionUs, std::optional<int> index)
{
    // Whole milliseconds, never below 0: 1500999 gives 1500 and -5000 gives 0.
    const qint64 ms = std::max<qint64>(0, positionUs / 1000);
    // An index outside the playlist is ignored, and the position then applies to the current item.
    if (index && *index >= 0 && *index < _items.size() && index != _index)
        _load(*index);
    if (_player->playbackState() == QMediaPlayer::PlayingState && _player->mediaStatus() != QMediaPlayer::LoadingMedia) {
        _player->setPosition(ms);
        return;
    }
    // Held until the backend plays; it is also asked now for a paused, loaded item.
    _pendingSeekMs = ms;
    _player->setPosition(ms);
}

void MediaAudioPlayer::_applyPendingSeek()
{
    if (!_pendingSeekMs)
        return;
    const qint64 ms = *_pendingSeekMs;
    // Cleared first, so a signal raised by setPosition cannot apply the same seek twice.
    _pendingSeekMs.reset();
    _player->setPosition(ms);
}

// Looping wins over moving on. Otherwise the next item loads and, as _wantPlaying is still set,
// starts; only the end of the last item sets _completed.
void MediaAudioPlayer::_onEndOfMedia()
{
    if (!_index)
        return;
    if (_looping) {
        _player->setPosition(0);
        _player->play();
        return;
    }
    if (*_index + 1 < _items.size()) {
        _load(*_index + 1);
        return;
    }
    _completed = true;
    _wantPlaying = false;
}

void MediaAudioPlayer::setSpeed(double speed)
{
    _speed = speed;
    _player->setPlaybackRate(speed);
}

void MediaAudioPlayer::setLoopingCurrentItem(bool looping) { _looping = looping; }

void MediaAudioPlayer::_publishState()
{
    AudioPlayerState next;
    // Stays true while an item loads after play, so listeners see no pause between two items.
    next.playing = _player->playbackState() == QMediaPlayer::PlayingState || (_wantPlaying && !_completed);
    switch (_player->mediaStatus()) {
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::InvalidMedia:
        next.processingState = AudioProcessingState::idle;
        break;
    case QMediaPlayer::LoadingMedia:
        next.processingState = AudioProcessingState::loading;
        break;
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        next.processingState = AudioProcessingState::buffering;
        break;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        next.processingState = AudioProcessingState::ready;
        break;
    case QMediaPlayer::EndOfMedia:
        // An end without _completed is just a step to the next item or round, hence loading.
        next.processingState = _completed ? AudioProcessingState::completed : AudioProcessingState::loading;
        break;
    }
    if (_completed)
        next.playing = false;
    // Several backend signals can lead to the same state; only a change is emitted.
    if (next == _state)
        return;
    _state = next;
    emit stateChanged(_state);
}

namespace {

// The first event decides: a decoded block gives true, while an error, an end without sound or the
// time limit gives false. The connections have the decoder as their context and end with it.
QCoro::Task<bool> decodesWithTheBackend(QString path, qint64 timeLimitMs)
{
    auto decoder = std::make_unique<QAudioDecoder>();
    if (!decoder->isSupported())
        co_return false;
    Completer<bool> answer;
    QObject::connect(decoder.get(), &QAudioDecoder::bufferReady, decoder.get(), [answer]() mutable { answer.complete(true); });
    QObject::connect(decoder.get(), qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), decoder.get(),
        [answer](QAudioDecoder::Error) mutable { answer.complete(false); });
    QObject::connect(decoder.get(), &QAudioDecoder::finished, decoder.get(), [answer]() mutable { answer.complete(false); });
    AppClock::singleShot(timeLimitMs, decoder.get(), [answer]() mutable { answer.complete(false); });
    decoder->setSource(QUrl::fromLocalFile(path));
    decoder->start();
    const bool decodable = co_await answer.future();
    decoder->stop();
    co_return decodable;
}

} // namespace

// C linkage keeps the name unmangled, so it can be looked up by string. The static entry outlives
// the call. Players it creates have no parent, so the caller owns them.
extern "C" Q_DECL_EXPORT const void* velunorMediaEntry()
{
    static const MediaLibraryEntry entry{
        [](qint64 loadTimeLimitMs) -> AudioPlayer* { return new MediaAudioPlayer(nullptr, loadTimeLimitMs); },
        decodesWithTheBackend,
    };
    return &entry;
}
