#pragma once

#include "domain/models/quran_audio.h"
#include "domain/models/quran_reading_progress.h"
#include "domain/models/quran_text.h"
#include "engine/completer.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class BookmarkRepository;
class PositionedList;
class QStackedLayout;
class QVBoxLayout;
class QuranAudioPlayer;
class QuranFreeReadingViewModel;
class QuranReadingRepository;
class QuranRepository;
class QuranTafsirService;
class Haptics;

// The reader of free reading: one surah as verse cards, opened at an ayah, with
// the day's stopping point (and undo), notes, bookmarks, copy, share, tafsir,
// go to ayah, the passage browser, the mushaf, the neighbouring surahs and a
// streamed recitation that the list follows.
class QuranFreeRecitationScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int emphasisMs = 2000;
    static constexpr double defaultArabicSize = 31.0;
    static inline const QString openError = QStringLiteral("Could not open this surah. Please retry.");
    static inline const QString audioError = QStringLiteral("Recitation requires an internet connection.");
    static inline const QString noMeanings = QStringLiteral("Word meanings are not included in this build.");

    // What the screen works with; the registry's when not given.
    struct Services {
        std::shared_ptr<QuranRepository> quran;
        std::shared_ptr<QuranReadingRepository> reading;
        std::shared_ptr<BookmarkRepository> bookmarks;
        std::shared_ptr<QuranTafsirService> tafsir;
        std::shared_ptr<QuranAudioPlayer> player;
        std::shared_ptr<Haptics> haptics;
        static Services fromRegistry();
    };

    QuranFreeRecitationScreen(Surah surah, int ayah, QWidget* parent = nullptr);
    QuranFreeRecitationScreen(Surah surah, int ayah, Services services, QWidget* parent = nullptr);
    ~QuranFreeRecitationScreen() override;

    // The text of "Share ayah" and "Copy ayah".
    static QString shareText(const QuranVerse& verse, const QString& surahName);
    // An ayah from 1 to `count`, or none for anything else.
    static std::optional<int> parseAyah(const QString& text, int count);
    // "Enter an ayah from 1 to <count>."
    static QString ayahRangeError(int count);
    // "Mark stop at ayah 3" / "Remove stop at end of ayah 3".
    static QString stopLabel(bool isTodaysStop, bool atEnd, int ayah);

    const Surah& surah() const { return _surah; }
    bool isLoading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    const QList<QuranVerse>& verses() const { return _verses; }
    const QMap<QString, QString>& notes() const { return _notes; }
    const std::optional<QString>& emphasizedVerse() const { return _emphasized; }
    const std::optional<QString>& activeVerse() const { return _activeVerse; }
    const std::optional<Reciter>& selectedReciter() const { return _reciter; }
    bool hasLoadedAudio() const { return _loadedAudio.has_value(); }
    bool isPreparingAudio() const { return _preparing; }
    bool wordByWord() const { return _wordByWord; }
    bool hasWordMeanings() const;
    double arabicSize() const { return _arabicSize; }
    QuranFreeReadingViewModel* stops() const { return _stops; }
    PositionedList* list() const { return _list; }
    // The verse shown at the top of the list.
    std::optional<QuranVerse> visibleVerse() const;

    QCoro::Task<> load();
    QCoro::Task<> markStop(QuranVerse verse);
    QCoro::Task<> undoStop();
    QCoro::Task<> toggleBookmark(QuranVerse verse);
    QCoro::Task<> playVerse(QuranVerse verse);
    QCoro::Task<> prepareAudio();
    QCoro::Task<> togglePlay();
    void changeReciter(const Reciter& reciter);
    // The note sheet writes while it is open: the notes change only after the write,
    // and a refused write keeps the typed text there.
    QCoro::Task<> editNote(QuranVerse verse);
    void jumpToAyah(int ayah, bool emphasize);
    void setWordByWord(bool on);
    void setArabicSize(double size);
    QCoro::Task<> showAyahActions(QuranVerse verse);
    QCoro::Task<> askForAyah();
    QCoro::Task<> showReciters();
    QCoro::Task<> showSettings();
    QCoro::Task<> browse();
    QCoro::Task<> openMushaf(std::optional<QuranReadingPosition> position = std::nullopt);
    QCoro::Task<> adjacentSurah(int delta);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Stores a note (none deletes), then shows it; throws when the store refuses.
    static QCoro::Task<> _storeNote(QPointer<QuranFreeRecitationScreen> self,
        std::shared_ptr<QuranReadingRepository> reading, QString verseKey, std::optional<QString> text);
    void _build();
    void _sync();
    void _refreshCards();
    QWidget* _card(int index);
    QWidget* _footer();
    QWidget* _bottomBar();
    void _emphasize(const QString& verseKey);
    void _follow(qint64 positionMs);
    QCoro::Task<> _loadReciters();
    void _showStopResult(bool saved, bool wasTodaysStop, QuranVerse verse);
    bool _isBookmarked(const QString& verseKey) const;
    // A reciter is chosen and some recitation source is set up on this computer.
    bool _canRecite() const;

    Surah _surah;
    int _ayah;
    Services _services;
    QuranFreeReadingViewModel* _stops;
    QList<QuranVerse> _verses;
    QList<Reciter> _reciters;
    std::optional<Reciter> _reciter;
    QMap<QString, QString> _notes;
    std::optional<ChapterAudioFile> _loadedAudio;
    std::optional<QString> _activeVerse;
    std::optional<QString> _emphasized;
    quint64 _emphasisTimer = 0;
    bool _loading = true;
    bool _preparing = false;
    bool _playing = false;
    bool _wordByWord = true;
    double _arabicSize = defaultArabicSize;
    std::optional<QString> _error;
    // Each audio tap moves it on; a step after a wait goes on only while it is unchanged.
    quint64 _audioGeneration = 0;
    // Moves on with each reciter change: audio prepared for an earlier reciter is dropped.
    quint64 _reciterEpoch = 0;
    std::optional<Completer<void>> _preparation;
    bool _built = false;
    std::optional<int> _openingIndex;
    QVBoxLayout* _outer;
    QWidget* _toolRow = nullptr;
    QStackedLayout* _body = nullptr;
    QWidget* _spinner = nullptr;
    QWidget* _retry = nullptr;
    PositionedList* _list = nullptr;
    QWidget* _barSlot = nullptr;
};
