#pragma once

#include "data/services/quran_translation_service.h"
#include "domain/models/quran_audio.h"
#include "domain/models/quran_reading_progress.h"
#include "domain/models/quran_text.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AudioPlayer;
class BookmarkRepository;
class FrontWatch;
class QuranAudioPlayer;
class QuranAyahClip;
struct QuranNoteEdit;
class QuranFocusView;
class QuranReadingRepository;
class QuranReadingViewModel;
class QuranRepository;
class QuranTafsirService;
class QVBoxLayout;

// The verse-by-verse reader of a tracked session: one ayah at a time, counted
// towards the daily goal, with its translation, recitation and tools.
class QuranTranslationScreen final : public QWidget {
    Q_OBJECT
public:
    // What the reader works with; the default takes everything from the registry.
    struct Services {
        std::shared_ptr<QuranRepository> quran;
        std::shared_ptr<QuranReadingRepository> reading;
        std::shared_ptr<BookmarkRepository> bookmarks;
        std::shared_ptr<QuranTafsirService> tafsir;
        std::shared_ptr<QuranTranslationService> translations;
        std::shared_ptr<QuranAudioPlayer> player;
        std::unique_ptr<AudioPlayer> wordPlayer;
        QUrl wordAudioUrl;
        static Services fromRegistry();
    };
    static inline const QString loadErrorText = QStringLiteral("Could not load this surah. Tap to retry.");
    static inline const QString translationFailedText = QStringLiteral("Translation unavailable. Keeping the current translation.");
    static inline const QString translationNotSetUpText = QStringLiteral("Not set up on this computer");
    static inline const QString nextFailedText = QStringLiteral("Could not open the next ayah. Please retry.");
    static inline const QString bookmarkFailedText = QStringLiteral("Could not update the bookmark. Please retry.");
    static inline const QString goalFailedText = QStringLiteral("Could not save your goal. Please retry.");
    static inline const QString wordAudioMissingText = QStringLiteral("Word audio is not set up on this computer.");
    static inline const QString defaultReciterLabel = QStringLiteral("Default reciter");
    static inline const QString recitationUnavailableText = QStringLiteral("Recitation is unavailable. Please retry when connected.");

    QuranTranslationScreen(QString surahName, int chapter, int ayah, QWidget* parent = nullptr);
    QuranTranslationScreen(QString surahName, int chapter, int ayah, Services services, QWidget* parent = nullptr);
    ~QuranTranslationScreen() override;

    // Reading preferences as read at start-up: the font size clamped to 16..40.
    struct ReadingPrefs {
        bool translationMode = true;
        double arabicFontSize = 32;
        bool wordByWord = true;
        QuranTranslationEntry translation = packQuranTranslation();
        static ReadingPrefs read();
    };

    // State, for tests and the hand-over to the other readers.
    int chapter() const { return _chapter; }
    const QString& surahName() const { return _surahName; }
    bool isLoading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    const QList<QuranVerse>& verses() const { return _verses; }
    int currentIndex() const { return _currentIndex; }
    std::optional<QuranVerse> currentVerse() const;
    const QuranTranslationEntry& translation() const { return _translation; }
    const QList<QuranTranslationEntry>& availableTranslations() const { return _availableTranslations; }
    const QMap<QString, QString>& notes() const { return _notes; }
    const ReadingPrefs& preferences() const { return _prefs; }
    QuranReadingViewModel* session() const { return _reading; }
    QuranFocusView* focusView() const { return _focus; }
    bool hasPrevious() const { return _currentIndex > 0 || _chapter > 1; }
    bool isRecitationAvailable() const;
    bool isAudioLoading() const { return _audioLoading; }
    // The player holds the chosen reciter's recitation of the surah shown.
    bool isAudioLoaded() const { return _hasAudio(); }
    const std::optional<Reciter>& selectedReciter() const { return _selectedReciter; }
    const QList<Reciter>& reciters() const { return _reciters; }
    // The single ayah playing alone (with its repeat flag); inactive during continuous recitation.
    const QuranAyahClip& ayahClip() const { return *_clip; }

    // Operations of the screen (the focus view's controls call them).
    QCoro::Task<> fetchData();
    QCoro::Task<> changeTranslation(QuranTranslationEntry entry);
    QCoro::Task<> readNext();
    QCoro::Task<> previous();
    QCoro::Task<> finishSession();
    QCoro::Task<> toggleBookmark();
    QCoro::Task<> editGoal();
    QCoro::Task<> editNote();
    QCoro::Task<> showAyahActions();
    QCoro::Task<> handleAyahAction(QString action);
    QCoro::Task<> showReadingOptions();
    QCoro::Task<> showTranslationPicker();
    QCoro::Task<> exploreWords();
    QCoro::Task<> showWordDetail(QuranWord word);
    QCoro::Task<> playWord(QuranWord word);
    QCoro::Task<> togglePlay();
    // "Listen to ayah": the current ayah alone, from its start to its end.
    QCoro::Task<> listenAyah();
    // Repeats the ayah playing alone; turning it on starts the ayah.
    void toggleRepeat();
    QCoro::Task<> openFullPlayer();
    // "Choose reciter": the reciter sheet (the list is loaded first when there is none).
    QCoro::Task<> chooseReciter();
    // Hands the session to the mushaf and follows where it was left.
    QCoro::Task<> openMushaf();
    // Copy text of an ayah: Arabic, a blank line, translation, a blank line, "- " and the reference.
    QString ayahShareText(const QuranVerse& verse) const;
    void setTranslationMode(bool on);
    void setArabicFontSize(double size);
    void setWordByWord(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _start();
    QCoro::Task<> _fetchCatalog();
    // Whether choosing this translation can work here: it is loaded, or the text service is set up.
    bool _canUseTranslation(int id) const;
    QCoro::Task<> _loadNotes();
    QCoro::Task<> _loadReciters();
    QCoro::Task<bool> _ensureAudio();
    bool _hasAudio() const;
    void _endAyahClip();
    static QCoro::Task<> _writeNote(QPointer<QuranTranslationScreen> self, QString key, QuranNoteEdit edit);
    QCoro::Task<> _changeReciter(Reciter reciter);
    QString _recitedAyah() const;
    QCoro::Task<> _moveToSurah(int chapter, QString name, int ayah);
    QuranReadingPosition _position(const QuranVerse& verse, const QString& surahName) const;
    void _rebuild();
    void _updateClock();
    QCoro::Task<QVariant> _cover(QWidget* page, const QString& name);

    Services _services;
    QuranReadingViewModel* _reading;
    QString _surahName;
    int _chapter;
    int _requestedAyah;
    QList<Surah> _surahs;
    QList<QuranVerse> _verses;
    int _currentIndex = 0;
    bool _loading = true;
    std::optional<QString> _error;
    QMap<QString, QString> _notes;
    ReadingPrefs _prefs;
    QuranTranslationEntry _translation = packQuranTranslation();
    QList<QuranTranslationEntry> _availableTranslations = builtInQuranTranslations();
    QMap<int, QList<QuranVerse>> _translationCache;
    std::shared_ptr<int> _tafsirSourceId = std::make_shared<int>(169);
    QList<Reciter> _reciters;
    std::optional<Reciter> _selectedReciter;
    bool _audioLoading = false;
    int _audioGeneration = 0;
    // The surah whose audio the player holds; 0 when it holds none of this reader's.
    int _audioChapter = 0;
    bool _isPlaying = false;
    QuranAyahClip* _clip;
    bool _covered = false;
    // The mushaf opened from here runs the session's clock until it closes.
    bool _clockLent = false;
    bool _moving = false;
    bool _finishing = false;
    bool _shown = false;
    std::function<void()> _wordSheetRefresh;
    QVBoxLayout* _column;
    QuranFocusView* _focus = nullptr;
    // Last: it stops calling before anything it reaches is released.
    std::unique_ptr<FrontWatch> _front;
};
