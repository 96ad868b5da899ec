#pragma once

#include "domain/models/mushaf_layout.h"
#include "domain/models/quran_reading_mode.h"
#include "domain/models/quran_reading_progress.h"
#include "ui/features/quran/view_models/quran_reading_view_model.h"
#include "ui/features/quran/views/quran_navigation.h"

#include <QMetaType>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class FrontWatch;
class LazyPager;
class MushafDrawingPage;
class MushafRecitation;
class MushafTextPage;
struct MushafPlayerActions;
class QBoxLayout;
class QHBoxLayout;
struct QuranPalette;
class QLabel;
class QVBoxLayout;
class QuranAudioPlayer;
class QuranFontLoader;
class QuranRepository;
class QuranFreeReadingViewModel;
class QuranReadingViewModel;
class PositionedList;

// What the mushaf hands back when it closes.
struct QuranMushafResult {
    std::optional<QuranReadingPosition> destination;
    bool home = false;
};
Q_DECLARE_METATYPE(QuranMushafResult)

// The page-by-page reader: one page at a time (sideways with the next page to
// the left, or up and down), a continuous strip, or in a wide window during a
// tracked session the two-page spread.
class MushafScreen final : public QWidget {
    Q_OBJECT
public:
    struct Args {
        int page = 1;
        QString surahName;
        QuranReadingMode mode = QuranReadingMode::free;
        std::optional<QString> verseKey;
        bool fromVerseReader = false;
        // A running tracked session to continue; the screen never disposes a passed one.
        QuranReadingViewModel* session = nullptr;
        // The screen's own recitation player; the registry makes one when none is given.
        std::shared_ptr<QuranAudioPlayer> player;
    };
    static inline const QString readModeKey = QStringLiteral("mushaf_read_mode");
    static inline const QString lastPageKey = QStringLiteral("mushaf_last_page");

    explicit MushafScreen(Args args, QWidget* parent = nullptr);
    ~MushafScreen() override;

    int currentPage() const { return _currentPage; }
    MushafReadMode readMode() const { return _readMode; }
    bool barsVisible() const { return _barsVisible; }
    bool isLandscape() const;
    bool usesContinuousList() const;
    bool showsSpread() const;
    // The pages the body shows now (one, or the spread's two).
    QList<int> shownPages() const;
    std::optional<QString> freeVerseKey() const { return _freeVerseKey; }
    QString titleText() const;
    QString subtitleText() const;

    void goToPage(int page);
    void setReadMode(MushafReadMode mode);
    void toggleBars();
    void showBarsTemporarily();
    QCoro::Task<> jumpToPage();
    void readingSettings();
    void showReadModeSheet();
    // Closes with a result; the system back action and the header's back run it.
    QCoro::Task<> leave(std::optional<QuranReadingPosition> destination = std::nullopt, bool home = false);
    // The position the free reader returns: the opening verse while its page shows, else the current page's first verse.
    QCoro::Task<QuranReadingPosition> freePosition();
    QCoro::Task<QuranReadingPosition> positionForPage(int page);

    // Tracked mode: records the verses ending on this page, then goes on (or finishes on 604).
    QCoro::Task<> markPageRead(bool advance = true);
    QCoro::Task<> finishReading();
    // Free mode: toggles today's stop at the verse.
    QCoro::Task<> markFreeStop(QString verseKey, int page);
    QCoro::Task<> undoFreeStop(std::optional<QString> verseKey, std::optional<int> page);
    void setMarkingStop(bool marking);
    bool isMarkingStop() const { return _markingStop; }
    QuranReadingViewModel* session() const { return _session; }
    // Shows the summary of a finished session; true means "Back to Quran". Empty restores the summary page.
    using SummaryPresenter = std::function<QCoro::Task<bool>(QWidget* context, const QuranSessionSummary& summary)>;
    static void setSummaryPresenter(SummaryPresenter presenter);

    // The recitation: play and pause, the full player and the reciter list.
    MushafRecitation* recitation() const { return _recitation.get(); }
    QCoro::Task<> openFullPlayer();
    QCoro::Task<> showReciterSheet();

    // Shell keys and swipes reach the screen through these.
    Q_INVOKABLE void swipe(int direction);

signals:
    void currentPageChanged(int page);
    // Sent with the result the route is popped with.
    void left(const QuranMushafResult& result);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One page on (+1) or back (-1), unless a zoomed drawing holds the page.
    void _turn(int delta);
    void _rebuildBody();
    void _rebuildBars();
    void _onPageChanged(int page);
    void _prefetchAround(int page);
    QCoro::Task<> _saveLastPage(int page);
    QCoro::Task<> _loadSurahs();
    QCoro::Task<> _switchToVerse();
    QCoro::Task<> _browseFree();
    MushafTextPage* _buildPage(int page, bool continuous);
    void _refreshPages();
    std::optional<QString> _highlightVerse() const;
    std::optional<int> _highlightWord() const;
    void _refreshHighlight();
    void _refreshPlayer();
    void _placePrompt();
    void _setPageQuietly(int page);
    QCoro::Task<> _startSession();
    void _updateClock();
    MushafPlayerActions _playerActions();
    QHBoxLayout* _pageTurnRow(const QuranPalette& palette);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Args _args;
    std::shared_ptr<QuranRepository> _repo;
    std::shared_ptr<QuranFontLoader> _fonts;
    QList<Surah> _surahs;
    int _currentPage = 1;
    MushafReadMode _readMode = MushafReadMode::horizontalPage;
    bool _barsVisible = true;
    bool _leaving = false;
    bool _saving = false;
    std::optional<QString> _freeVerseKey;
    std::optional<int> _freePage;
    bool _lastLandscape = false;
    bool _markingStop = false;
    bool _finishing = false;
    QuranReadingViewModel* _session = nullptr;
    std::unique_ptr<QuranReadingViewModel> _ownSession;
    std::unique_ptr<QuranFreeReadingViewModel> _freeReading;
    int _lastTopPage = 0;
    bool _shownInTheme = false;

    QVBoxLayout* _column = nullptr;
    QWidget* _top = nullptr;
    QWidget* _bottom = nullptr;
    QWidget* _hint = nullptr;
    QWidget* _body = nullptr;
    QPointer<LazyPager> _pager;
    QPointer<PositionedList> _strip;
    QList<QPointer<MushafTextPage>> _spread;
    QList<QPointer<MushafDrawingPage>> _spreadDrawings;
    QWidget* _playerSlot = nullptr;
    QString _playerKey;
    QWidget* _prompt = nullptr;

    class RecitationHost;
    std::unique_ptr<RecitationHost> _recitationHost;
    // After the host: it is released first.
    std::unique_ptr<MushafRecitation> _recitation;
    // Last: it stops calling before anything it reaches is released.
    std::unique_ptr<FrontWatch> _front;
};

// The mushaf as the Quran readers' registry builds it.
QWidget* mushafReaderFor(const QuranReaderRequest& request);
// The page behind the route "mushaf:<page>" (free reading; a page out of range is clamped).
QWidget* mushafRoutePage(const QString& page);
