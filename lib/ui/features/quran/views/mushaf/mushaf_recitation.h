#pragma once

#include "domain/models/quran_audio.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class Haptics;
class QuranAudioPlayer;
class QuranRepository;

// What the recitation needs of the mushaf screen: where the reader is, and
// ways to turn the view without the turn moving the audio back.
class MushafRecitationHost {
public:
    virtual ~MushafRecitationHost() = default;
    virtual int currentPage() const = 0;
    virtual int chapterForPage(int page) const = 0;
    virtual bool usesContinuousList() const = 0;
    // The page the pager shows (its position rounded), or none while no pager is attached.
    virtual std::optional<int> pagerPage() const = 0;
    // Makes `page` the current one without moving the audio (the spread redraws).
    virtual void setCurrentPage(int page) = 0;
    virtual void saveLastPage(int page) = 0;
    virtual void jumpPager(int page) = 0;
    virtual QCoro::Task<> animatePager(int page, int durationMs) = 0;
    // Scrolls the continuous list when it is attached.
    virtual QCoro::Task<> scrollList(int page, int durationMs) = 0;
    virtual void showBars() = 0;
};

// The mushaf's recitation: one surah's audio at a time on the screen's own
// player, started from the page's first verse, moved to the page the reader
// turns to, and followed by the pages while it plays.
class MushafRecitation final : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<QuranRepository> quran;
        std::shared_ptr<QuranAudioPlayer> player;
        std::shared_ptr<Haptics> haptics;
    };

    static constexpr int defaultReciterId = 7;
    static constexpr qint64 guardReleaseMs = 600;
    static constexpr qint64 seekGuardReleaseMs = 300;
    static constexpr qint64 seekSettledWithinMs = 2000;
    static constexpr int followMs = 420;
    static constexpr qint64 followJumpPauseMs = 24;
    static constexpr qint64 skipMs = 10'000;
    static inline const QString loadFailedText = QStringLiteral("Couldn't load audio right now. Please try again.");
    static inline const QString offlineText = QStringLiteral("No internet connection - audio needs a connection to play.");
    static inline const QString switchFailedText = QStringLiteral("Couldn't switch reciter. Please try again.");

    MushafRecitation(MushafRecitationHost& host, Services services, QObject* parent = nullptr);
    // Releases the screen's own player.
    ~MushafRecitation() override;

    QCoro::Task<> loadReciters();

    // A reciter is chosen and a recitation source is set up on this computer.
    bool isAvailable() const;
    const QList<Reciter>& reciters() const { return _reciters; }
    const std::optional<Reciter>& reciter() const { return _reciter; }
    const std::optional<ChapterAudioFile>& audioFile() const { return _audioFile; }
    int audioChapter() const { return _audioChapter; }
    bool isPlaying() const { return _isPlaying; }
    bool isLoading() const { return _audioLoading; }
    qint64 positionMs() const { return _positionMs; }
    qint64 durationMs() const { return _durationMs; }
    const std::optional<QString>& activeVerseKey() const { return _activeVerseKey; }
    const std::optional<int>& activeWordPosition() const { return _activeWordPosition; }
    bool isSeeking() const { return _seeking; }
    bool isFollowing() const { return _following; }
    bool isDragging() const { return _dragging; }
    bool isAwaitingStartAyah() const { return _awaitingStartAyah; }
    const QHash<QString, int>& versePageMap() const { return _versePageMap; }
    QuranAudioPlayer* player() const { return _services.player.get(); }

    QCoro::Task<> toggleAudio();
    QCoro::Task<> loadAndPlayAudio(std::optional<QString> verseKey = std::nullopt);
    QCoro::Task<> startAudioFromVerse(QString verseKey);
    QCoro::Task<> seekAudioToPageStart(int page);
    QCoro::Task<> seekToTimestamp(qint64 ms);
    // Back or forward by ten seconds within the loaded audio.
    QCoro::Task<> skipBy(qint64 deltaMs);
    // The reciter sheet's choice: the same reciter changes nothing.
    QCoro::Task<> chooseReciter(Reciter reciter);
    QCoro::Task<> changeReciterAndResume(int page, bool wasPlaying, std::optional<QString> verseKey = std::nullopt);
    QCoro::Task<> ensurePageForVerse(QString verseKey);
    QCoro::Task<> ensureVersePageMap(int chapter);
    QCoro::Task<std::optional<QString>> firstVerseKeyOnPage(int page);

    // The reader turned the pager to `page`: a playing recitation moves there,
    // unless the turn was made by following the recitation.
    void pageTurned(int page);
    void pause();
    void setAwaitingStartAyah(bool awaiting);

    // The position slider: the finger moves the time, the release seeks once.
    void beginDrag();
    void dragTo(qint64 ms);
    QCoro::Task<> endDrag(qint64 ms);

signals:
    // Anything the controls show changed.
    void changed();
    // The verse or word the pages emphasise changed.
    void highlightChanged();
    // A failure the reader is told of; `offline` when the connection failed.
    void failed(const QString& message, bool offline);

private:
    void _setGuard();
    void _releaseGuard();
    void _releaseGuardLater(qint64 ms);
    void _onPosition(qint64 ms);
    void _setLoading(bool loading);
    void _failLoad(std::exception_ptr error, std::optional<QString> fallback = std::nullopt);
    // Fetches the reciter's timings of the chapter and loads them; false when the answer is no longer wanted.
    QCoro::Task<bool> _loadChapter(int reciterId, int chapter);

    MushafRecitationHost& _host;
    Services _services;
    QList<Reciter> _reciters;
    std::optional<Reciter> _reciter;
    std::optional<ChapterAudioFile> _audioFile;
    int _audioChapter = 0;
    QHash<QString, int> _versePageMap;
    int _versePageMapChapter = 0;
    bool _isPlaying = false;
    bool _audioLoading = false;
    qint64 _positionMs = 0;
    qint64 _durationMs = 0;
    std::optional<QString> _activeVerseKey;
    std::optional<int> _activeWordPosition;
    bool _seeking = false;
    qint64 _seekTargetMs = -1;
    bool _following = false;
    bool _suppressPageSeek = false;
    bool _dragging = false;
    bool _awaitingStartAyah = false;
};

// Is the failure a missing connection (the HTTP client could not reach the service)?
bool isOfflineAudioError(std::exception_ptr error);
