#pragma once

#include "domain/models/quran_audio.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QuranAudioPlayer;

// Plays one ayah of the loaded recitation: from its start to its end, then
// back at its start, paused, or from the start again while repeating. The
// platform player cannot stop at a position by itself, so the clip watches the
// position and ends the ayah when it passes the ayah's end (or, with one file
// per ayah, when the player moves on to another ayah's file).
class QuranAyahClip final : public QObject {
    Q_OBJECT
public:
    explicit QuranAyahClip(QuranAudioPlayer* player, QObject* parent = nullptr);

    // The timing of `verseKey` in the loaded audio; none without audio or timing.
    static std::optional<VerseTimings> timingOf(const QuranAudioPlayer& player, const QString& verseKey);

    // Starts the ayah from its start.
    void play(const VerseTimings& timing);
    // Back to continuous playback: the position is no longer watched.
    void clear();
    void setRepeat(bool repeat) { _repeat = repeat; }

    bool isActive() const { return _timing.has_value(); }
    bool repeats() const { return _repeat; }
    const std::optional<VerseTimings>& timing() const { return _timing; }

signals:
    // The ayah reached its end and the player is back at its start.
    void ended(bool replaying);

private:
    void _onPosition(qint64 positionMs);
    void _end();

    QPointer<QuranAudioPlayer> _player;
    std::optional<VerseTimings> _timing;
    bool _repeat = false;
    bool _ending = false;
};
