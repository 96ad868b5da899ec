#pragma once

#include "domain/models/quran_audio.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QuranAudioPlayer;
class QLabel;
class QSlider;
class QVBoxLayout;

// The now-playing view of a surah recitation. It borrows the opener's player
// and never releases it: closing leaves playback, speed and loop mode as they are.
class QuranFullAudioPlayerScreen final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString surahName;
        int chapter = 1;
        QuranAudioPlayer* player = nullptr;
        QList<Reciter> reciters;
        std::optional<Reciter> reciter;
        // Completes once the opener uses the reciter; throws when it could not.
        std::function<QCoro::Task<>(Reciter)> onReciterChanged;
        // Loads the surah's audio when none is; answers whether audio is loaded.
        std::function<QCoro::Task<bool>()> onEnsureAudio;
        // Set when nothing can play here (no recitation source or reciter): play and the
        // seek buttons are off, and this line says why in place of the streaming note.
        std::optional<QString> unavailableReason;
    };
    static inline const QString switchFailedText = QStringLiteral("Recitation is unavailable. Please retry when connected.");
    static constexpr int sleepChoices[] = { 15, 30, 45, 60 };

    explicit QuranFullAudioPlayerScreen(Options options, QWidget* parent = nullptr);
    ~QuranFullAudioPlayerScreen() override;

    void seekBy(qint64 deltaMs);
    QCoro::Task<> togglePlay();
    void changeSpeed();
    void toggleRepeat();
    void startSleepTimer(int minutes);
    void cancelSleepTimer();
    QCoro::Task<> switchReciter(Reciter reciter);
    QCoro::Task<> showReciterSheet();
    QCoro::Task<> showSleepSheet();

    double speed() const { return _speed; }
    bool isRepeating() const { return _repeat; }
    std::optional<int> sleepMinutes() const { return _sleepMinutes; }
    bool isBusy() const { return _switching || _preparing; }
    const std::optional<Reciter>& reciter() const { return _reciter; }
    qint64 positionMs() const { return _positionMs; }
    qint64 durationMs() const { return _durationMs; }
    // Reciters of one mode, by lower-cased display name.
    static QList<Reciter> recitersFor(const QList<Reciter>& reciters, ReciterPlaybackMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _rebuild();
    void _refreshProgress();

    Options _options;
    std::optional<Reciter> _reciter;
    bool _playing = false;
    bool _switching = false;
    bool _preparing = false;
    qint64 _positionMs = 0;
    qint64 _durationMs = 0;
    std::optional<ActiveWordInfo> _activeWord;
    double _speed = 1.0;
    bool _repeat = false;
    quint64 _sleepTimer = 0;
    std::optional<int> _sleepMinutes;
    QVBoxLayout* _column;
    QWidget* _content = nullptr;
    QLabel* _caption = nullptr;
    QLabel* _position = nullptr;
    QLabel* _duration = nullptr;
    QSlider* _slider = nullptr;
};
