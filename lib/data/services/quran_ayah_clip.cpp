#include "data/services/quran_ayah_clip.h"

#include "data/services/quran_audio_player.h"

QuranAyahClip::QuranAyahClip(QuranAudioPlayer* player, QObject* parent)
    : QObject(parent)
    , _player(player)
{
    connect(player, &QuranAudioPlayer::positionChangedMs, this, &QuranAyahClip::_onPosition);
    // An ayah that closes the file never shows a position past its end.
    connect(player, &QuranAudioPlayer::playerStateChanged, this, [this](AudioPlayerState state) {
        if (_timing && !_ending && state.processingState == AudioProcessingState::completed)
            _end();
    });
}

std::optional<VerseTimings> QuranAyahClip::timingOf(const QuranAudioPlayer& player, const QString& verseKey)
{
    if (!player.loadedAudio())
        return std::nullopt;
    for (const VerseTimings& timing : player.loadedAudio()->verseTimings)
        if (timing.verseKey == verseKey)
            return timing;
    return std::nullopt;
}

void QuranAyahClip::play(const VerseTimings& timing)
{
    if (!_player)
        return;
    _timing = timing;
    _ending = true;
    _player->seekToVerse(timing.verseKey);
    _ending = false;
    _player->play();
}

void QuranAyahClip::clear() { _timing.reset(); }

void QuranAyahClip::_onPosition(qint64 positionMs)
{
    if (!_timing || _ending || !_player || !_player->isPlaying())
        return;
    bool past = positionMs >= _timing->timestampTo;
    // One file per ayah: the player went on to the next file by itself.
    if (!past && _player->loadedAudio() && _player->loadedAudio()->isPlaylist())
        past = _player->verseKeyForPosition(positionMs) != _timing->verseKey;
    if (past)
        _end();
}

void QuranAyahClip::_end()
{
    if (!_player)
        return;
    // Seeking reports a position at once: the guard keeps that from ending the ayah again.
    _ending = true;
    _player->pause();
    _player->seekToVerse(_timing->verseKey);
    const bool replaying = _repeat;
    if (replaying)
        _player->play();
    _ending = false;
    emit ended(replaying);
}
