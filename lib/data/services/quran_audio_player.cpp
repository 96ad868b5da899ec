/*
 * Plays one chapter through an owned platform player and tells which verse and word belong to a
 * position. Loading settles one of two modes: for a playlist, _keys holds one verse key per item
 * and the current item decides the verse; for a single file, _keys stays empty and the verse
 * timings decide. The lookups branch on that and answer nothing while no audio is loaded. The
 * platform player counts in microseconds and this class in milliseconds, so values are converted
 * as they pass through.
 */
#include "data/services/quran_audio_player.h"

#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "platform/network/remote_address.h"

#include <QPointer>

namespace {

// An unknown duration stays empty instead of turning into zero.
std::optional<qint64> toMs(std::optional<qint64> us) { return us ? std::optional<qint64>(*us / 1000) : std::nullopt; }

} // namespace

QuranAudioPlayer::QuranAudioPlayer(std::unique_ptr<AudioPlayer> player, QObject* parent)
    : QObject(parent)
    , _player(std::move(player))
{
    connect(_player.get(), &AudioPlayer::stateChanged, this, &QuranAudioPlayer::playerStateChanged);
    // Integer division drops the fraction: 1999 microseconds are reported as 1 millisecond.
    connect(_player.get(), &AudioPlayer::positionChanged, this, [this](qint64 us) { emit positionChangedMs(us / 1000); });
    connect(_player.get(), &AudioPlayer::durationChanged, this,
        [this](std::optional<qint64> us) { emit durationChangedMs(toMs(us)); });
}

QuranAudioPlayer::~QuranAudioPlayer() = default;

QCoro::Task<> QuranAudioPlayer::loadChapterAudio(ChapterAudioFile file, int chapter)
{
    // The flag is set only after the call returns, so the session is configured once per player,
    // and a call that throws is tried again on the next load.
    if (!_sessionConfigured) {
        _player->configureSession();
        _sessionConfigured = true;
    }
    try {
        // A single address becomes a list of one, so both modes share the checks and the player
        // call below.
        const QStringList texts = file.isPlaylist() ? file.verseAudioUrls : QStringList { file.audioUrl };
        QList<QUrl> sources;
        for (const QString& text : texts) {
            // Strict parsing makes a malformed address invalid, where Qt's default mode would try
            // to repair it. One refused address stops the load before the player is given any
            // source.
            const QUrl url(text, QUrl::StrictMode);
            if (!isAllowedRemoteAddress(url))
                throw AudioPlayerError("The recitation address was refused.");
            sources << url;
        }
        QStringList keys;
        // Ayah numbers start at 1 and follow the list order: chapter 2 with three addresses gives
        // "2:1", "2:2" and "2:3".
        if (file.isPlaylist())
            for (int ayah = 1; ayah <= sources.size(); ++ayah)
                keys << QStringLiteral("%1:%2").arg(chapter).arg(ayah);
        // Nothing counts as loaded until the player has taken the source.
        _loaded.reset();
        _keys.clear();
        // This object may be destroyed while the player is loading, so its members are touched
        // after the wait only if the pointer still holds.
        QPointer<QuranAudioPlayer> self(this);
        co_await _player->setPlaylist(sources);
        if (!self)
            co_return;
        _loaded = std::move(file);
        _keys = keys;
    } catch (...) {
        consolePrint(QStringLiteral("Error loading chapter audio: ") + GuardedZone::describe(std::current_exception()));
        throw;
    }
}

void QuranAudioPlayer::play() { _player->play(); }
void QuranAudioPlayer::pause() { _player->pause(); }
void QuranAudioPlayer::stop() { _player->stop(); }
void QuranAudioPlayer::seek(qint64 positionMs) { _player->seek(positionMs * 1000); }

void QuranAudioPlayer::togglePlayPause()
{
    if (isPlaying())
        pause();
    else
        play();
}

// Until the player reports an index, the first item is assumed. Callers still check the range
// before they use the result.
int QuranAudioPlayer::_currentItem() const { return _player->currentIndex().value_or(0); }

// In a playlist an unknown key is ignored, while in a single file it falls back to the first
// verse. Timings are in milliseconds, so a verse starting at 12500 is sought at 12500000
// microseconds.
void QuranAudioPlayer::seekToVerse(const QString& verseKey)
{
    if (!_loaded)
        return;
    if (!_keys.isEmpty()) {
        const qsizetype index = _keys.indexOf(verseKey);
        if (index >= 0)
            _player->seek(0, static_cast<int>(index));
        return;
    }
    const QList<VerseTimings>& timings = _loaded->verseTimings;
    if (timings.isEmpty())
        return;
    const VerseTimings* target = &timings.first();
    for (const VerseTimings& timing : timings)
        if (timing.verseKey == verseKey) {
            target = &timing;
            break;
        }
    _player->seek(target->timestampFrom * 1000);
}

std::optional<QString> QuranAudioPlayer::verseKeyForPosition(qint64 positionMs) const
{
    if (!_loaded)
        return std::nullopt;
    if (!_keys.isEmpty()) {
        const int index = _currentItem();
        return index >= 0 && index < _keys.size() ? std::optional<QString>(_keys.at(index)) : std::nullopt;
    }
    const QList<VerseTimings>& timings = _loaded->verseTimings;
    if (timings.isEmpty())
        return std::nullopt;
    // Both ends are inclusive and the first match wins. With verses at 0–4000 and 4200–9000,
    // position 4000 gives the first verse, 4100 lies in the gap and gives the second, and 9500
    // falls through to the last verse.
    for (const VerseTimings& timing : timings)
        if (timing.timestampFrom <= positionMs && positionMs <= timing.timestampTo)
            return timing.verseKey;
    for (const VerseTimings& timing : timings)
        if (timing.timestampFrom >= positionMs)
            return timing.verseKey;
    return timings.last().verseKey;
}

std::optional<ActiveWordInfo> QuranAudioPlayer::getActiveWordInfo(qint64 positionMs) const
{
    if (!_loaded)
        return std::nullopt;
    const QList<VerseTimings>& timings = _loaded->verseTimings;
    if (!_keys.isEmpty()) {
        const int index = _currentItem();
        if (index < 0 || index >= _keys.size())
            return std::nullopt;
        const QString key = _keys.at(index);
        for (const VerseTimings& timing : timings) {
            if (timing.verseKey != key)
                continue;
            const QList<AudioSegment> segments = timing.validSegments();
            // Walking backwards finds the latest word already begun, given segments in start
            // order: with starts at 0, 500 and 900, position 700 gives the second. A word stays
            // active through the pause after it. Before the first start the answer is word 0.
            for (auto it = segments.crbegin(); it != segments.crend(); ++it)
                if (it->startMs <= positionMs)
                    return ActiveWordInfo { key, it->wordPosition };
            return ActiveWordInfo { key, 0 };
        }
        return ActiveWordInfo { key, 0 };
    }
    for (const VerseTimings& timing : timings) {
        if (!(timing.timestampFrom <= positionMs && positionMs <= timing.timestampTo))
            continue;
        const QList<AudioSegment> segments = timing.validSegments();
        for (auto it = segments.crbegin(); it != segments.crend(); ++it)
            if (it->startMs <= positionMs)
                return ActiveWordInfo { timing.verseKey, it->wordPosition };
        // Before the first word begins, a single file answers with that first word, not with 0 as
        // a playlist does. A position between two verses gives no word at all, although
        // verseKeyForPosition names the next verse there.
        if (!segments.isEmpty())
            return ActiveWordInfo { timing.verseKey, segments.first().wordPosition };
    }
    return std::nullopt;
}

void QuranAudioPlayer::setSpeed(double speed) { _player->setSpeed(speed); }
// Repeats the current item: one ayah in a playlist, the whole file otherwise.
void QuranAudioPlayer::setLooping(bool looping) { _player->setLoopingCurrentItem(looping); }
qint64 QuranAudioPlayer::currentPositionMs() const { return _player->positionUs() / 1000; }
std::optional<qint64> QuranAudioPlayer::durationMs() const { return toMs(_player->durationUs()); }
// The null check lets this be asked after dispose() has released the player.
bool QuranAudioPlayer::isPlaying() const { return _player && _player->state().playing; }
bool QuranAudioPlayer::isLooping() const { return _player->isLoopingCurrentItem(); }
double QuranAudioPlayer::speed() const { return _player->speed(); }
AudioPlayerState QuranAudioPlayer::playerState() const { return _player->state(); }

QMetaObject::Connection QuranAudioPlayer::subscribeDurationMs(
    QObject* context, std::function<void(std::optional<qint64>)> receiver)
{
    // The known value is delivered before connecting, because the signal reports only later
    // changes. With no duration known yet, the first call comes with the next change.
    if (const auto known = durationMs())
        receiver(known);
    return connect(this, &QuranAudioPlayer::durationChangedMs, context, std::move(receiver));
}

void QuranAudioPlayer::dispose()
{
    if (!_player)
        return;
    // Disconnecting comes first, so that state changes caused by the stop are not passed on to
    // listeners of this object.
    _player->disconnect(this);
    _player->stop();
    _player.reset();
}
