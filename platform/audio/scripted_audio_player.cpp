/*
 * Records each command in calls and then answers at once through the report methods, which a test
 * can also call itself. No audio or timer is involved, so signals are emitted inside the call that
 * causes them. State, position, duration and index change only in the report methods.
 */
#include "platform/audio/scripted_audio_player.h"

QCoro::Task<> ScriptedAudioPlayer::setPlaylist(QList<QUrl> items)
{
    QVariantList urls;
    for (const QUrl& url : items)
        urls << url.toString();
    calls.push_back({ QStringLiteral("setPlaylist"), urls });
    // A failing load is still recorded but leaves the former items and index in place. The message
    // is cleared before the throw, so the next load succeeds.
    if (!_failure.isEmpty()) {
        const QString message = _failure;
        _failure.clear();
        throw AudioPlayerError(message.toStdString());
    }
    _items = items;
    reportIndex(items.isEmpty() ? std::nullopt : std::optional<int>(0));
    co_return;
}

void ScriptedAudioPlayer::play()
{
    calls.push_back({ QStringLiteral("play"), {} });
    reportState({ true, _state.processingState });
}

void ScriptedAudioPlayer::pause()
{
    calls.push_back({ QStringLiteral("pause"), {} });
    reportState({ false, _state.processingState });
}

void ScriptedAudioPlayer::stop()
{
    calls.push_back({ QStringLiteral("stop"), {} });
    reportState({ false, AudioProcessingState::idle });
}

void ScriptedAudioPlayer::seek(qint64 positionUs, std::optional<int> index)
{
    // A seek without an index records a null variant, so the list always has two arguments.
    calls.push_back({ QStringLiteral("seek"), { positionUs, index ? QVariant(*index) : QVariant() } });
    if (index)
        reportIndex(index);
    reportPosition(positionUs);
}

void ScriptedAudioPlayer::setSpeed(double speed)
{
    calls.push_back({ QStringLiteral("setSpeed"), { speed } });
    _speed = speed;
}

void ScriptedAudioPlayer::setLoopingCurrentItem(bool looping)
{
    calls.push_back({ QStringLiteral("setLoopingCurrentItem"), { looping } });
    _looping = looping;
}

void ScriptedAudioPlayer::configureSession() { calls.push_back({ QStringLiteral("configureSession"), {} }); }

void ScriptedAudioPlayer::reportPosition(qint64 positionUs)
{
    _positionUs = positionUs;
    emit positionChanged(positionUs);
}

void ScriptedAudioPlayer::reportDuration(std::optional<qint64> durationUs)
{
    _durationUs = durationUs;
    emit durationChanged(durationUs);
}

void ScriptedAudioPlayer::reportIndex(std::optional<int> index)
{
    // Only a change is signalled: a second playlist loaded while index 0 is current emits nothing.
    if (index == _index)
        return;
    _index = index;
    emit currentIndexChanged(index);
}

void ScriptedAudioPlayer::reportState(AudioPlayerState state)
{
    // Emitted even when the state is the same as before, unlike the index.
    _state = state;
    emit stateChanged(state);
}
