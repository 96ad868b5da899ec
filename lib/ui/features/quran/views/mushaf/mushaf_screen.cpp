/*
 * Runs the mushaf reader: it lays the pages out as a pager, a continuous list or a landscape
 * spread, and rebuilds the bars around them. The reader's turns end in _onPageChanged, which saves
 * the page, redraws the bars and refreshes the pages; turns made by the recitation go through
 * _setPageQuietly instead. RecitationHost lets the recitation read and move the view, and the
 * recitation's signals refresh the player and the highlight. A tracked reader records pages and
 * time in a session, while a free one keeps a target verse and a stopping point. Coroutines check
 * a QPointer to the screen after waiting, as it may have closed.
 */
#include "ui/features/quran/views/mushaf/mushaf_screen.h"

#include "app/service_locator.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "data/services/quran_audio_player.h"
#include "data/services/quran_font_loader.h"
#include "engine/completer.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/haptics/haptics.h"
#include "platform/preferences/preferences.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_list_tile.h"
#include "ui/core/widgets/app_sheet.h"
#include "ui/core/widgets/front_watch.h"
#include "ui/core/widgets/lazy_pager.h"
#include "ui/core/widgets/page_keys.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/positioned_list.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/quran/view_models/quran_free_reading_view_model.h"
#include "ui/features/quran/views/mushaf/mushaf_drawing_page.h"
#include "ui/features/quran/views/mushaf/mushaf_player_controls.h"
#include "ui/features/quran/views/mushaf/mushaf_recitation.h"
#include "ui/features/quran/views/mushaf/mushaf_text_page.h"
#include "ui/features/quran/views/quran_navigation.h"
#include "ui/features/quran/views/quran_session_complete_screen.h"
#include "ui/features/quran/views/widgets/quran_browser.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace {

constexpr int goToPageMs = 350;

// The session summary as a page of its own; "Back to Quran" answers true.
QCoro::Task<bool> pushSessionSummary(QWidget* context, const QuranSessionSummary& summary)
{
    // Without a navigator there is nowhere to show the summary; false makes finishReading start a
    // new session and stay.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return false;
    const QVariant answer = co_await navigator->push(
        Route::page(new QuranSessionCompleteScreen(summary), { QStringLiteral("QuranSessionCompleteScreen"), {} }));
    co_return answer.toBool();
}

// Holds one presenter for all mushaf screens, created on first use. It returns a reference so that
// setSummaryPresenter can replace the stored value.
MushafScreen::SummaryPresenter& summaryPresenter()
{
    static MushafScreen::SummaryPresenter presenter = &pushSessionSummary;
    return presenter;
}

QLabel* plainLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default; plain text shows any markup in the string as it is
    // written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    QPalette palette = label->palette();
    // An invalid colour means the style sets none, and the label keeps the colour of its palette.
    if (style.color.isValid())
        palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// A flat text button for the info row.
class InfoButton final : public QAbstractButton {
public:
    InfoButton(QString text, QColor color, QWidget* parent = nullptr) : QAbstractButton(parent), _color(std::move(color))
    {
        setText(std::move(text));
        setCursor(Qt::PointingHandCursor);
        setFont(quranStyle(_color, 13, std::nullopt, 600).font());
    }
    // The text gets 12 pixels on either side. The height of 32 is twice the corner radius used in
    // paintEvent, which gives the button round ends.
    QSize sizeHint() const override { return { fontMetrics().horizontalAdvance(text()) + 24, 32 }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = _color;
        // The background is the text colour at 12 percent opacity, so a single colour serves both.
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.setPen(_color);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor _color;
};

// Completes when the animation stops, however it stops (or at once without one).
QCoro::Task<> animationStopped(QPointer<QAbstractAnimation> animation)
{
    // An animation that already stopped sends no further state change, so waiting for one would
    // not end.
    if (!animation || animation->state() == QAbstractAnimation::Stopped)
        co_return;
    Completer<void> stopped;
    auto done = [stopped]() mutable {
        // Both the stop and the destruction can arrive for one animation, and the completer may be
        // completed just once.
        if (!stopped.isCompleted())
            stopped.complete();
    };
    QObject::connect(animation, &QAbstractAnimation::stateChanged, animation, [done](QAbstractAnimation::State state) mutable {
        if (state == QAbstractAnimation::Stopped)
            done();
    });
    // A body rebuilt during a slide can delete the pager and its animation. Without this
    // connection the wait would go on, and the recitation would stay in its following state.
    QObject::connect(animation, &QObject::destroyed, [done]() mutable { done(); });
    co_await stopped.future();
}

} // namespace

// What the recitation may read and move of the screen.
class MushafScreen::RecitationHost final : public MushafRecitationHost {
public:
    // Pages count from 1 here and in the recitation, while the pager and the list count from 0;
    // the methods below convert in both directions.
    explicit RecitationHost(MushafScreen& screen) : _screen(screen) { }
    int currentPage() const override { return _screen._currentPage; }
    int chapterForPage(int page) const override
    {
        // Chapter 1 stands in when no surah is found for the page, as before the surah list has
        // arrived.
        const std::optional<Surah> surah = mushaf::surahForPage(_screen._surahs, page);
        return surah ? surah->id : 1;
    }
    bool usesContinuousList() const override { return _screen.usesContinuousList(); }
    std::optional<int> pagerPage() const override
    {
        // Index 0 is page 1. No value tells the recitation that the list or the spread is shown
        // instead.
        return _screen._pager ? std::optional<int>(_screen._pager->currentPage() + 1) : std::nullopt;
    }
    void setCurrentPage(int page) override { _screen._setPageQuietly(page); }
    // Saving is a call of its own because _setPageQuietly, unlike _onPageChanged, does not save.
    void saveLastPage(int page) override { detached(_screen._saveLastPage(page), QStringLiteral("mushaf last page")); }
    void jumpPager(int page) override
    {
        if (_screen._pager)
            _screen._pager->jumpToPage(page - 1);
    }
    QCoro::Task<> animatePager(int page, int durationMs) override
    {
        if (!_screen._pager)
            co_return;
        _screen._pager->animateToPage(page - 1, durationMs);
        // Completes when the slide has stopped, so the recitation keeps its page-seek suppression
        // up for the whole turn.
        co_await animationStopped(_screen._pager->animation());
    }
    QCoro::Task<> scrollList(int page, int durationMs) override
    {
        // Starts the scroll and returns without waiting for its end.
        if (_screen._strip)
            _screen._strip->scrollTo(page - 1, 0, durationMs, QEasingCurve::InOutCubic);
        co_return;
    }
    void showBars() override { _screen.showBarsTemporarily(); }

private:
    MushafScreen& _screen;
};

void MushafScreen::setSummaryPresenter(SummaryPresenter presenter)
{
    // An empty function restores the default presenter, so the stored one can be called.
    summaryPresenter() = presenter ? std::move(presenter) : SummaryPresenter(&pushSessionSummary);
}

MushafScreen::MushafScreen(Args args, QWidget* parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _repo(sl.get<QuranRepository>())
    , _fonts(sl.get<QuranFontLoader>())
{
    setObjectName(QStringLiteral("MushafScreen"));
    setAutoFillBackground(true);
    const bool tracked = _args.mode == QuranReadingMode::tracked;
    // A tracked reader uses the opener's session if one was given and otherwise creates its own.
    // _ownSession is set only in the second case, and that tells the destructor what to dispose.
    if (tracked) {
        _session = _args.session;
        if (!_session) {
            _ownSession = std::make_unique<QuranReadingViewModel>(sl.get<QuranReadingRepository>());
            _session = _ownSession.get();
        }
        connect(_session, &ChangeNotifier::changed, this, [this] { _rebuildBars(); });
    } else {
        // The target verse and its page are set together; later code clears or replaces them as a
        // pair.
        if (_args.verseKey) {
            _freeVerseKey = _args.verseKey;
            _freePage = mushaf::clampPage(_args.page);
        }
        _freeReading = std::make_unique<QuranFreeReadingViewModel>(sl.get<QuranReadingRepository>());
        connect(_freeReading.get(), &ChangeNotifier::changed, this, [this] { _rebuildBars(); });
        detached(_freeReading->load(), QStringLiteral("mushaf stops"));
    }
    // Only a tracked reader has a session here, so a free one runs no reading clock.
    if (_session) {
        _front = std::make_unique<FrontWatch>(this, [this] { _updateClock(); });
        detached(_startSession(), QStringLiteral("mushaf session"));
    }
    // Requests may carry any number; clamping here lets the rest of the class rely on a page of
    // the mushaf.
    _currentPage = mushaf::clampPage(_args.page);
    // Reads back the number that setReadMode stored.
    _readMode = mushaf::readModeFromPreference(Preferences::instance().getInt(readModeKey));
    // Up and PageUp go back a page and Down and PageDown on, in every layout, whichever part was clicked;
    // Left and Right follow the pages' direction.
    (*new PageKeys(this))
        .on(Qt::Key_Left, [this] { swipe(-1); })
        .on(Qt::Key_Right, [this] { swipe(1); })
        .on(Qt::Key_Up, [this] { _turn(-1); })
        .on(Qt::Key_PageUp, [this] { _turn(-1); })
        .on(Qt::Key_Down, [this] { _turn(1); })
        .on(Qt::Key_PageDown, [this] { _turn(1); });
    // The host must exist first, because the recitation keeps a reference to it.
    _recitationHost = std::make_unique<RecitationHost>(*this);
    // The recitation disposes its player when it is destroyed, so a player passed in the arguments
    // ends with this screen and should not be reused afterwards.
    _recitation = std::make_unique<MushafRecitation>(*_recitationHost,
        MushafRecitation::Services { _repo, _args.player ? _args.player : sl.get<QuranAudioPlayer>(), Haptics::desktop() });
    connect(_recitation.get(), &MushafRecitation::changed, this, &MushafScreen::_refreshPlayer);
    connect(_recitation.get(), &MushafRecitation::highlightChanged, this, &MushafScreen::_refreshHighlight);
    connect(_recitation.get(), &MushafRecitation::failed, this, [this](const QString& message, bool offline) {
        SnackBar::show(this, message, offline ? QColor(0x1A, 0x1D, 0x1C) : QColor(0xC6, 0x28, 0x28), !offline);
    });

    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _top = new QWidget(this);
    _body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    _hint = new QWidget(this);
    _bottom = new QWidget(this);
    // The filter reports size changes of the page area, which move the starting prompt.
    _body->installEventFilter(this);
    _column->addWidget(_top);
    // The stretch gives the pages all the height the bars don't use, so hiding the bars enlarges
    // them.
    _column->addWidget(_body, 1);
    _column->addWidget(_hint);
    _column->addWidget(_bottom);

    _rebuildBars();
    _rebuildBody();
    // These loads finish in any order, after the screen is already usable; each updates its own
    // part when it arrives.
    detached(_loadSurahs(), QStringLiteral("mushaf surahs"));
    detached(_saveLastPage(_currentPage), QStringLiteral("mushaf last page"));
    detached(_recitation->loadReciters(), QStringLiteral("mushaf reciters"));
    _prefetchAround(_currentPage);
}

MushafScreen::~MushafScreen()
{
    // A session passed in by the opener is left alone, since the opener goes on using it.
    if (_ownSession)
        _ownSession->dispose();
    if (_freeReading)
        _freeReading->dispose();
}

// Loads the session if its opener has not done so, then sets the clock for the first time.
QCoro::Task<> MushafScreen::_startSession()
{
    const QPointer<MushafScreen> self(this);
    QuranReadingViewModel* session = _session;
    if (!session->isLoaded()) {
        auto loading = session->load();
        co_await loading;
    }
    if (self)
        _updateClock();
}

void MushafScreen::_updateClock()
{
    // A tracked mushaf owns the session's clock while it is the reader in front;
    // covered, left for another window or finishing, it pauses it. Leaving pauses
    // it once, and from then on the clock is its opener's again.
    if (!_session || _leaving)
        return;
    if (FrontWatch::isInFront(this) && !_finishing)
        _session->resume();
    else
        detached(_session->pause(), QStringLiteral("mushaf reading pause"));
}

// A square window counts as portrait, because the width must be greater than the height.
bool MushafScreen::isLandscape() const { return width() > height(); }

// Landscape overrides the chosen continuous mode without changing it, so turning back to portrait
// restores the list.
bool MushafScreen::usesContinuousList() const { return _readMode == MushafReadMode::continuous && !isLandscape(); }

// In landscape a tracked reader gets two pages side by side; a free one gets the sideways pager
// instead.
bool MushafScreen::showsSpread() const { return isLandscape() && _args.mode == QuranReadingMode::tracked; }

QList<int> MushafScreen::shownPages() const
{
    if (showsSpread()) {
        const auto [left, right] = mushaf::spreadPages(_currentPage);
        // When both sides name the same page, it is listed once.
        return left == right ? QList<int> { left } : QList<int> { left, right };
    }
    return { _currentPage };
}

QString MushafScreen::titleText() const
{
    const std::optional<Surah> surah = mushaf::surahForPage(_surahs, _currentPage);
    // Until the list has loaded, or when it has no surah for the page, the name from the opener is
    // shown.
    return surah ? surah->nameSimple : _args.surahName;
}

QString MushafScreen::subtitleText() const
{
    const std::optional<Surah> surah = mushaf::surahForPage(_surahs, _currentPage);
    const QString meaning = surah ? surah->nameMeaning() : QString();
    return meaning + QStringLiteral(" · Juz ") + QString::number(quranJuzForPage(_currentPage));
}

QCoro::Task<> MushafScreen::_loadSurahs()
{
    QPointer<MushafScreen> self(this);
    const std::shared_ptr<QuranRepository> repo = _repo;
    try {
        const QList<Surah> surahs = co_await repo->fetchSurahList();
        if (!self)
            co_return;
        _surahs = surahs;
        // The title and subtitle are looked up in the list, so they can change now.
        _rebuildBars();
    } catch (...) {
        // The title keeps the name the caller gave.
    }
}

std::optional<QString> MushafScreen::_highlightVerse() const
{
    // While audio plays the recited verse; otherwise the free target.
    if (_recitation && _recitation->isPlaying() && _recitation->activeVerseKey())
        return _recitation->activeVerseKey();
    return _args.mode == QuranReadingMode::free ? _freeVerseKey : std::nullopt;
}

std::optional<int> MushafScreen::_highlightWord() const
{
    // The same condition as in _highlightVerse, so a word is marked only together with its recited
    // verse and not on a free target.
    if (_recitation && _recitation->isPlaying() && _recitation->activeVerseKey())
        return _recitation->activeWordPosition();
    return std::nullopt;
}

// Applies the recited or chosen verse to the page views that exist now. Pages built later read the
// same values in _buildPage.
void MushafScreen::_refreshHighlight()
{
    const std::optional<QString> verse = _highlightVerse();
    const std::optional<int> word = _highlightWord();
    auto apply = [&](MushafTextPage* view) {
        if (!view)
            return;
        // A changed word needs the full options, since setHighlightedVerse carries only the verse.
        // When just the verse changed, for instance from word 1 of one verse to word 1 of the
        // next, the shorter call below is enough.
        if (view->options().highlightWordPosition != word) {
            MushafTextPage::Options options = view->options();
            options.highlightWordPosition = word;
            options.highlightVerseKey = verse;
            view->setOptions(options);
            return;
        }
        view->setHighlightedVerse(verse.value_or(QString()));
    };
    if (_pager)
        for (int index : _pager->builtPages())
            apply(qobject_cast<MushafTextPage*>(_pager->pageAt(index)));
    if (_strip)
        for (int index : _strip->builtIndices())
            apply(qobject_cast<MushafTextPage*>(_strip->builtItem(index)));
    for (const QPointer<MushafTextPage>& view : _spread)
        apply(view);
    for (const QPointer<MushafDrawingPage>& view : _spreadDrawings)
        if (view)
            view->setHighlightedVerse(verse.value_or(QString()));
}

// Creates the view for one page, both for the pager and spread and for the continuous list. The
// caller places it and so decides its parent.
MushafTextPage* MushafScreen::_buildPage(int page, bool continuous)
{
    MushafTextPage::Options options;
    options.highlightVerseKey = _highlightVerse();
    options.highlightWordPosition = _highlightWord();
    // The list can show several pages at once, so each of them counts as current there.
    options.isCurrent = continuous || page == _currentPage;
    options.continuous = continuous;
    // Verses react to taps while a stop is being marked, or in the list while the recitation waits
    // for its starting verse.
    options.tappable = _markingStop || (continuous && _recitation->isAwaitingStartAyah());
    QPointer<MushafScreen> self(this);
    // The mode is read when the tap happens rather than when the page is built, so one view serves
    // both uses as the modes change.
    options.onVerseTap = [self, page, continuous](const QString& verseKey) {
        if (!self)
            return;
        // Marking a stop comes first if both modes should be on.
        if (self->_markingStop)
            detached(self->markFreeStop(verseKey, page), QStringLiteral("mushaf stop"));
        else if (continuous && self->_recitation->isAwaitingStartAyah())
            detached(self->_recitation->startAudioFromVerse(verseKey), QStringLiteral("mushaf start ayah"));
    };
    auto* view = new MushafTextPage(page, options);
    connect(view, &MushafTextPage::tapped, this, &MushafScreen::toggleBars);
    return view;
}

// Updates the existing views in place after a change of page, highlight or tap mode. A rebuild
// would do the same but lose the place in the list or pager.
void MushafScreen::_refreshPages()
{
    auto refresh = [this](MushafTextPage* view, bool continuous) {
        if (!view)
            return;
        MushafTextPage::Options options = view->options();
        options.highlightVerseKey = _highlightVerse();
        options.highlightWordPosition = _highlightWord();
        // Must match the rule in _buildPage, or a page would behave differently before and after a
        // refresh.
        options.isCurrent = continuous || view->page() == _currentPage;
        options.tappable = _markingStop || (continuous && _recitation->isAwaitingStartAyah());
        view->setOptions(options);
    };
    if (_pager)
        for (int index : _pager->builtPages())
            refresh(qobject_cast<MushafTextPage*>(_pager->pageAt(index)), false);
    if (_strip)
        for (int index : _strip->builtIndices())
            refresh(qobject_cast<MushafTextPage*>(_strip->builtItem(index)), true);
    for (const QPointer<MushafTextPage>& view : _spread)
        refresh(view, false);
    for (const QPointer<MushafDrawingPage>& view : _spreadDrawings)
        if (view)
            view->setHighlightedVerse(_highlightVerse().value_or(QString()));
}

// Replaces the page area with one of four forms: drawn spread, text spread, continuous list or
// pager. Only the members of the chosen form are set afterwards, and other methods tell the layout
// from them. It doesn't touch the bars.
void MushafScreen::_rebuildBody()
{
    // Remembered so that resizeEvent rebuilds only when the orientation flips.
    _lastLandscape = isLandscape();
    auto* layout = static_cast<QBoxLayout*>(_body->layout());
    // A spread stands as a printed mushaf opens: the lower page on the right.
    layout->setDirection(showsSpread() ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight);
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deleted later rather than at once, so a rebuild that starts in a handler of an old page
        // doesn't destroy the widget whose code is still running.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        // takeAt() hands the item over to the caller, and deleting it does not delete its widget.
        delete item;
    }
    // Cleared before anything new is built: goToPage and the recitation's host would otherwise
    // move a view that is about to go.
    _pager = nullptr;
    _strip = nullptr;
    _spread.clear();
    _spreadDrawings.clear();
    // The drawn spread needs both the spread layout and a repository that has page drawings.
    if (showsSpread() && _repo->hasPageDrawings()) {
        const auto [left, right] = mushaf::spreadPages(_currentPage);
        for (int page : { left, right }) {
            auto* view = new MushafDrawingPage(page, _highlightVerse());
            connect(view, &MushafDrawingPage::interaction, this, &MushafScreen::showBarsTemporarily);
            // Kept so that _turn can ask whether a page is zoomed and highlight changes can reach
            // it.
            _spreadDrawings.append(view);
            layout->addWidget(view);
        }
        return;
    }
    if (showsSpread()) {
        // Without page drawings the spread shows the text pages.
        const auto [left, right] = mushaf::spreadPages(_currentPage);
        for (int page : { left, right }) {
            MushafTextPage* view = _buildPage(page, false);
            _spread.append(view);
            layout->addWidget(view);
        }
        return;
    }
    if (usesContinuousList()) {
        auto* strip = new PositionedList(mushaf::lastPage, [this](int index) { return _buildPage(index + 1, true); });
        strip->setInsets(QMargins(0, 8, 0, 8));
        strip->setFrameShape(QFrame::NoFrame);
        // Placed before the signal is connected, so the opening position isn't taken for a page
        // turn.
        strip->jumpTo(_currentPage - 1, 0);
        _lastTopPage = _currentPage;
        connect(strip, &PositionedList::itemPositionsChanged, this, [this] {
            // The list may report before _strip is set below, or while it awaits deletion after
            // _strip was cleared.
            if (!_strip)
                return;
            std::optional<PositionedList::ItemPosition> top;
            bool freeVisible = false;
            for (const PositionedList::ItemPosition& item : _strip->itemPositions()) {
                // Edges are fractions of the visible height. An item from -0.4 to 0.6 is partly
                // visible; one that ends at 0 or begins at 1 lies outside.
                if (item.itemTrailingEdge <= 0 || item.itemLeadingEdge >= 1)
                    continue;
                // The visible page that begins highest is the current one: of pages beginning at
                // -0.3 and 0.7, the first wins.
                if (!top || item.itemLeadingEdge < top->itemLeadingEdge)
                    top = item;
                if (_freePage && item.index == *_freePage - 1)
                    freeVisible = true;
            }
            // In the list the target verse is kept as long as its page is partly visible, even
            // when another page has become the current one. Once it is out of view, the target and
            // its highlight go.
            if (_freePage && !freeVisible) {
                _freePage.reset();
                _freeVerseKey.reset();
                _refreshPages();
            }
            if (!top)
                return;
            const int page = top->index + 1;
            // Several reports can name the same top page. Only one that differs from both the last
            // top page and the current page counts as a turn.
            if (page != _lastTopPage && page != _currentPage) {
                _lastTopPage = page;
                _onPageChanged(page);
            }
        });
        _strip = strip;
        layout->addWidget(strip);
        strip->setFocus();
        return;
    }
    // Landscape uses sideways pages whatever the stored mode says.
    const bool horizontal = _readMode == MushafReadMode::horizontalPage || isLandscape();
    auto* pager = new LazyPager(mushaf::lastPage, [this](int index) { return _buildPage(index + 1, false); },
        horizontal ? Qt::Horizontal : Qt::Vertical, horizontal);
    // The start page is set before connecting, so opening the pager doesn't count as a turn.
    pager->jumpToPage(_currentPage - 1);
    connect(pager, &LazyPager::pageChanged, this, [this](int index) {
        // Compared before _onPageChanged stores the new page, as afterwards both would be equal. A
        // page the recitation already set quietly is not a move, so following doesn't send the
        // audio back to the start of the page.
        const bool moved = index + 1 != _currentPage;
        _onPageChanged(index + 1);
        // Only the pager moves a playing recitation to the page the reader turned to.
        if (moved)
            _recitation->pageTurned(index + 1);
    });
    connect(pager, &LazyPager::tapped, this, &MushafScreen::toggleBars);
    // Set after the first jump; from here goToPage and the host work on this pager.
    _pager = pager;
    layout->addWidget(pager);
    pager->setFocus();
}

// Empties the top, hint and bottom bars and fills them again from the current state. It is called
// after any change they show, such as the page, the session count, marking or saving, so no label
// needs an update of its own.
void MushafScreen::_rebuildBars()
{
    if (!_top)
        return; // a view model notified before the bars were built
    const QuranPalette palette = QuranPalette::of(this);
    QPalette background = this->palette();
    background.setColor(QPalette::Window, palette.colors.background);
    setPalette(background);
    for (QWidget* bar : { _top, _hint, _bottom }) {
        // A widget holds one layout at a time, so the old one must go before a new one can be set.
        // Deleting it leaves the child widgets, which are removed next.
        delete bar->layout();
        for (QWidget* child : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->deleteLater();
    }
    const bool tracked = _args.mode == QuranReadingMode::tracked;
    const bool landscape = isLandscape();
    // The buttons' callbacks hold this guarded pointer and do nothing once the screen is gone.
    const QPointer<MushafScreen> self(this);

    auto* top = new QVBoxLayout(_top);
    top->setContentsMargins(0, 0, 0, 4);
    top->setSpacing(6);
    QuranHeader::Options header;
    header.subtitle = subtitleText();
    header.trailing = new QuranIconButton(QStringLiteral("settings"), QStringLiteral("Reading settings"), [self] {
        if (self)
            self->readingSettings();
    });
    // Only the free reader's title opens the browser; a tracked reader stays with its own passage.
    if (!tracked)
        header.titleTap = [self] {
            if (self)
                detached(self->_browseFree(), QStringLiteral("mushaf browse"));
        };
    top->addWidget(new QuranHeader(titleText(), [self] {
        if (self)
            detached(self->leave(), QStringLiteral("mushaf leave"));
    }, header));
    if (!landscape) {
        auto* tabs = new QuranModeTabs(true, [self](bool mushaf) {
            // The tabs start on the mushaf side, so only a change to the other side needs action.
            if (self && !mushaf)
                detached(self->_switchToVerse(), QStringLiteral("mushaf to verse"));
        });
        top->addWidget(tabs);
    }
    auto* info = new QHBoxLayout;
    info->setContentsMargins(16, 0, 16, 0);
    if (tracked) {
        // The default goal and a count of 0 fill in when there is no session.
        const int goal = _session ? _session->progress().dailyGoal : QuranReadingProgress::defaultDailyGoal;
        const int count = _session ? _session->todayCount() : 0;
        auto* today = plainLabel(QStringLiteral("TODAY · %1 OF %2 AYAHS").arg(count).arg(goal),
            quranStyle(palette.colors.textSecondary, 11, std::nullopt, 600));
        today->setObjectName(QStringLiteral("mushaf-today"));
        info->addWidget(today);
    } else {
        auto* stop = new InfoButton(_markingStop ? QStringLiteral("Tap an ayah") : QStringLiteral("Mark stop"), palette.accentInk());
        stop->setObjectName(QStringLiteral("mushaf-stop-button"));
        connect(stop, &QAbstractButton::clicked, this, [self] {
            // One button both starts and cancels the marking; the rebuild that follows changes its
            // label.
            if (self)
                self->setMarkingStop(!self->_markingStop);
        });
        info->addWidget(stop);
    }
    info->addStretch(1);
    auto* pill = new QuranPill(QStringLiteral("Page %1 / 604").arg(_currentPage));
    pill->setObjectName(QStringLiteral("mushaf-page-pill"));
    info->addWidget(pill);
    top->addLayout(info);
    if (!tracked && _markingStop) {
        auto* picking = plainLabel(QStringLiteral("Tap an ayah to mark where you stop."),
            quranStyle(palette.colors.textSecondary, 12, std::nullopt, 500));
        picking->setContentsMargins(16, 0, 16, 0);
        top->addWidget(picking);
    }
    // The saved-stop line appears when the target verse belongs to the page shown and the view
    // model knows a day for that stop.
    if (!tracked && _freeReading && _freeVerseKey && _freePage && *_freePage == _currentPage) {
        if (const std::optional<QString> day = _freeReading->stopDayFor(*_freeVerseKey)) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(16, 0, 16, 0);
            row->addWidget(new QuranStopIndicator(QuranFreeReadingViewModel::stopLabel(*day)));
            row->addStretch(1);
            top->addLayout(row);
        }
    }

    auto* hint = new QVBoxLayout(_hint);
    hint->setContentsMargins(16, 2, 16, 2);
    if (!landscape) {
        auto* text = plainLabel(QStringLiteral("Tap the page to hide controls"),
            quranStyle(palette.colors.textSecondary, 11, std::nullopt, 400));
        text->setAlignment(Qt::AlignCenter);
        hint->addWidget(text);
    }

    auto* bottom = new QVBoxLayout(_bottom);
    bottom->setContentsMargins(16, 4, 16, 12);
    bottom->setSpacing(8);
    // The old slot is among the children being deleted, so the pointer must not be used again. The
    // empty key makes _refreshPlayer build a player for the new slot. In landscape the slot stays
    // null and no small player is made.
    _playerSlot = nullptr;
    _playerKey.clear();
    if (!landscape) {
        _playerSlot = new QWidget(_bottom);
        auto* slot = new QVBoxLayout(_playerSlot);
        slot->setContentsMargins(0, 0, 0, 0);
        bottom->addWidget(_playerSlot);
        _refreshPlayer();
    }
    bottom->addLayout(_pageTurnRow(palette));

    // A rebuild keeps hidden bars hidden; whoever wants them back sets _barsVisible first.
    for (QWidget* bar : { _top, _hint, _bottom })
        bar->setVisible(_barsVisible);
}

// Builds the row with next page, jump and previous page. The layout has no parent yet, and
// _rebuildBars takes it into the bottom bar.
QHBoxLayout* MushafScreen::_pageTurnRow(const QuranPalette& palette)
{
    const QPointer<MushafScreen> self(this);
    const bool tracked = _args.mode == QuranReadingMode::tracked;
    // A mushaf reads right to left: the arrow pointing left opens the next page, as the
    // Left key and a swipe do, and the one pointing right the previous page.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    std::function<void()> next;
    QString nextTip;
    if (tracked) {
        // No action while a page is being saved, so a second press can't record it twice.
        if (!_saving)
            next = [self] {
                if (self)
                    detached(self->markPageRead(true), QStringLiteral("mushaf page read"));
            };
        // On page 604 a tracked reader can still press: there is no page to go to, and the press
        // marks the last one and ends the session.
        nextTip = _currentPage < mushaf::lastPage ? QStringLiteral("Mark page read and go to page %1").arg(_currentPage + 1)
                                                  : QStringLiteral("Mark page read and finish the session");
    } else if (_currentPage < mushaf::lastPage) {
        next = [self] {
            if (self)
                self->goToPage(self->_currentPage + 1);
        };
        nextTip = QStringLiteral("Next page (page %1)").arg(_currentPage + 1);
    } else {
        nextTip = QStringLiteral("Next page: this is the last page");
    }
    QuranIconButton::Options nextOptions;
    nextOptions.iconColor = QColor(Qt::white);
    nextOptions.background = palette.colors.primary;
    auto* nextButton = new QuranIconButton(QStringLiteral("back"),
        tracked ? QStringLiteral("Mark page read and go next") : QStringLiteral("Next page"), next, nextOptions);
    nextButton->setObjectName(QStringLiteral("mushaf-next-page"));
    nextButton->setToolTip(nextTip);
    row->addWidget(nextButton);

    auto* jump = new QuranButton(QStringLiteral("Page %1 of 604").arg(_currentPage), [self] {
        if (self)
            detached(self->jumpToPage(), QStringLiteral("mushaf jump"));
    }, true);
    jump->setObjectName(QStringLiteral("mushaf-jump"));
    row->addWidget(jump, 1);

    std::function<void()> previous;
    // Going back waits for a running save, because markPageRead turns the page forward once it has
    // finished.
    if (_currentPage > 1 && !_saving)
        previous = [self] {
            if (self)
                self->goToPage(self->_currentPage - 1);
        };
    auto* previousButton = new QuranIconButton(QStringLiteral("next"), QStringLiteral("Previous page"), previous);
    previousButton->setObjectName(QStringLiteral("mushaf-previous-page"));
    previousButton->setToolTip(_currentPage > 1 ? QStringLiteral("Previous page (page %1)").arg(_currentPage - 1)
                                                : QStringLiteral("Previous page: this is the first page"));
    row->addWidget(previousButton);
    return row;
}

void MushafScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Other size changes keep the widgets, and with them the place in the list or pager.
    // _rebuildBody stores the new orientation.
    if (isLandscape() != _lastLandscape) {
        _rebuildBars();
        _rebuildBody();
    }
}

void MushafScreen::showEvent(QShowEvent* event)
{
    // Built before it had a place in the window, the bars took the default look.
    if (!_shownInTheme) {
        // Done once, at the first showing, when the palette can be taken from the surrounding
        // window.
        _shownInTheme = true;
        _rebuildBars();
    }
    QWidget::showEvent(event);
}

void MushafScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // A sheet over the page is the one Esc closes: the key goes on to the navigator's window.
        Navigator* navigator = Navigator::of(this);
        if (navigator && navigator->currentRoute() && navigator->currentRoute()->widget() != this) {
            event->ignore();
            return;
        }
        // Escape leaves through the same steps as the back button, so the page is saved and the
        // opener gets its result.
        detached(leave(), QStringLiteral("mushaf back"));
        return;
    }
    QWidget::keyPressEvent(event);
}

// Turns a sideways direction into a page step. Left arrives as -1: with sideways pages it becomes
// +1, the next page, while in the vertical layouts it stays -1, the previous page.
void MushafScreen::swipe(int direction)
{
    // The shell's arrows: Left brings the next page in the sideways pager.
    _turn(_readMode == MushafReadMode::horizontalPage || isLandscape() ? -direction : direction);
}

void MushafScreen::_turn(int delta)
{
    // A zoomed drawing keeps the page: the drag pans it.
    for (const QPointer<MushafDrawingPage>& view : _spreadDrawings)
        if (view && view->isZoomed())
            return;
    // goToPage clamps the number, so a step beyond page 1 or 604 stays on that page.
    goToPage(_currentPage + delta);
}

// The common end of the reader's own page turns, from the pager, the list or goToPage in a spread.
// A report of the page already current stops here, so a turn is handled once.
void MushafScreen::_onPageChanged(int page)
{
    if (page == _currentPage)
        return;
    // Stored first, because everything called below reads the current page from this member.
    _currentPage = page;
    // Leaving the target's page drops the target. The list is excluded, since it decides by what
    // is still visible.
    if (_freePage && page != *_freePage && !_strip) {
        _freePage.reset();
        _freeVerseKey.reset();
    }
    detached(_saveLastPage(page), QStringLiteral("mushaf last page"));
    // A page turn brings hidden bars back.
    _barsVisible = true;
    _rebuildBars();
    _refreshPages();
    _prefetchAround(page);
    emit currentPageChanged(page);
}

// Changes the page for the recitation. Unlike _onPageChanged it doesn't save, doesn't bring hidden
// bars back and doesn't load fonts ahead; it still tells listeners, such as an open player sheet.
void MushafScreen::_setPageQuietly(int page)
{
    if (page == _currentPage)
        return;
    // Both spreads are compared while _currentPage still holds the old page.
    const bool newSpread = showsSpread() && mushaf::spreadPages(page) != mushaf::spreadPages(_currentPage);
    _currentPage = page;
    if (_freePage && page != *_freePage && !_strip) {
        _freePage.reset();
        _freeVerseKey.reset();
    }
    _rebuildBars();
    _refreshPages();
    emit currentPageChanged(page);
    // A page in the same spread is already on screen; only a different pair needs new views.
    if (newSpread)
        _rebuildBody();
}

// Bundles what the player controls may ask of the screen. Each action checks the guarded pointer,
// because a control can outlive the screen; the two queries then answer page 1 and an empty name.
MushafPlayerActions MushafScreen::_playerActions()
{
    const QPointer<MushafScreen> self(this);
    MushafPlayerActions actions;
    actions.currentPage = [self] { return self ? self->_currentPage : 1; };
    actions.surahName = [self] { return self ? self->titleText() : QString(); };
    actions.goToPage = [self](int page) {
        if (self)
            self->goToPage(page);
    };
    actions.toggleAudio = [self] {
        if (self)
            detached(self->_recitation->toggleAudio(), QStringLiteral("mushaf play"));
    };
    actions.chooseReciter = [self] {
        if (self)
            detached(self->showReciterSheet(), QStringLiteral("mushaf reciters"));
    };
    actions.openFullPlayer = [self] {
        if (self)
            detached(self->openFullPlayer(), QStringLiteral("mushaf full player"));
    };
    return actions;
}

// Brings the small player and the starting prompt in line with the recitation. It runs on every
// changed() signal, position reports included, so it must do little when nothing visible differs.
void MushafScreen::_refreshPlayer()
{
    if (_playerSlot) {
        const MushafRecitation& r = *_recitation;
        // The key joins the values that call for a new small player. With reciter A, paused and
        // not loading, on surah B it reads 1|A|0|0|B; the position is left out, so the player
        // isn't rebuilt as time passes.
        const QString key = QStringList { QString::number(r.isAvailable()), r.reciter() ? r.reciter()->name : QString(),
            QString::number(r.isPlaying()), QString::number(r.isLoading()), titleText() }
                                .join(QLatin1Char('|'));
        if (key != _playerKey) {
            _playerKey = key;
            retireLayoutItems(_playerSlot->layout());
            _playerSlot->layout()->addWidget(mushafMiniPlayer(r, _playerActions(), _playerSlot));
        }
    }
    const bool awaiting = _recitation->isAwaitingStartAyah();
    // The prompt exists exactly while the recitation waits for a verse. If the two already agree,
    // the pages need no refresh either.
    if (awaiting == (_prompt != nullptr))
        return;
    if (awaiting) {
        const QPointer<MushafScreen> self(this);
        // Placed over the page area but not in its layout, so it takes no room from the pages and
        // _rebuildBody doesn't remove it.
        _prompt = new MushafStartAyahPrompt([self] {
            if (self)
                self->_recitation->setAwaitingStartAyah(false);
        }, _body);
        _prompt->show();
        _placePrompt();
    } else {
        // Cancel leads here from the prompt's own callback, by way of changed(), so the widget
        // must live until that call has returned.
        _prompt->deleteLater();
        _prompt = nullptr;
    }
    // Verse taps start the recitation only while the prompt is up.
    _refreshPages();
}

// Centres the prompt near the lower edge, 16 pixels up. In an area of 400 by 700, a prompt of 300
// by 40 goes to x 50 and y 644. Its size is limited to the area.
void MushafScreen::_placePrompt()
{
    if (!_prompt)
        return;
    const QSize size = _prompt->sizeHint().boundedTo(_body->size());
    _prompt->setGeometry((_body->width() - size.width()) / 2, _body->height() - size.height() - 16, size.width(), size.height());
    // Pages in the same parent could otherwise cover it.
    _prompt->raise();
}

bool MushafScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _body && event->type() == QEvent::Resize)
        _placePrompt();
    // The event is only observed here and still reaches the page area.
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> MushafScreen::openFullPlayer()
{
    auto* sheet = new MushafPlayerSheet(_recitation.get(), _playerActions());
    // The recitation's own signals don't cover page changes, so the sheet is told of them
    // separately. Qt drops the connection when the sheet is destroyed.
    connect(this, &MushafScreen::currentPageChanged, sheet, &MushafPlayerSheet::refresh);
    co_await showCappedSheet(this, sheet, 0.9);
}

QCoro::Task<> MushafScreen::showReciterSheet()
{
    const QPointer<MushafScreen> self(this);
    // A copy, so the loop after the wait runs over the same list that was shown, even if the
    // reciters are loaded again meanwhile.
    const QList<Reciter> reciters = _recitation->reciters();
    const std::optional<int> selected = _recitation->reciter() ? std::optional<int>(_recitation->reciter()->id) : std::nullopt;
    // The callback needs the sheet in order to close it, but the sheet exists only after the call
    // that takes the callback. The shared holder is filled in afterwards, and its QPointer turns
    // null when the sheet is gone.
    auto holder = std::make_shared<QPointer<QWidget>>();
    QWidget* content = mushafReciterSheet(reciters, selected, [holder](const Reciter& reciter) {
        if (*holder)
            if (Navigator* navigator = Navigator::of(*holder))
                navigator->pop(QVariant(reciter.id));
    });
    *holder = content;
    const QVariant chosen = co_await showCappedSheet(this, content, 0.6);
    // Closing the sheet without a choice gives an invalid value and keeps the reciter.
    if (!self || !chosen.isValid())
        co_return;
    for (const Reciter& reciter : reciters)
        if (reciter.id == chosen.toInt())
            co_await _recitation->chooseReciter(reciter);
}

// Moves the view to a page in whichever layout is shown. The list and the pager report the turn
// through their signals, which then call _onPageChanged; the spread has no such signal, so it is
// called directly.
void MushafScreen::goToPage(int page)
{
    page = mushaf::clampPage(page);
    // The fonts around the target start loading before the movement does.
    _prefetchAround(page);
    if (_strip) {
        _strip->scrollTo(page - 1, 0, goToPageMs, QEasingCurve::InOutCubic);
        return;
    }
    if (_pager) {
        _pager->animateToPage(page - 1, goToPageMs);
        return;
    }
    // Worked out before _onPageChanged replaces _currentPage. Turning within one spread updates
    // the bars but keeps both views.
    const bool newSpread = mushaf::spreadPages(page) != mushaf::spreadPages(_currentPage);
    _onPageChanged(page);
    if (newSpread)
        _rebuildBody();
}

void MushafScreen::_prefetchAround(int page)
{
    // The page itself comes first, then its neighbours by distance, with the following page before
    // the preceding one. For page 1 this loads 1, 2, 3 and 4, and numbers below 1 are skipped.
    for (int offset : { 0, 1, -1, 2, -2, 3, -3 }) {
        const int target = page + offset;
        if (target < 1 || target > mushaf::lastPage)
            continue;
        // The lambda takes its values as parameters and captures nothing. Parameters are copied
        // into the coroutine, while captures would vanish with the temporary lambda as soon as it
        // first waits.
        detached([](std::shared_ptr<QuranRepository> repo, std::shared_ptr<QuranFontLoader> fonts, int p) -> QCoro::Task<> {
            try {
                // A failed load is dropped, since it was only made ahead of need.
                co_await MushafTextPage::loadPageFont(repo, fonts, p);
            } catch (...) {
            }
        }(_repo, _fonts, target));
    }
}

// Describes a page by its first verse: chapter, verse number, page and surah name. It throws when
// the page has no verses or the chapter is not in the list, so a caller needs its own catch.
QCoro::Task<QuranReadingPosition> MushafScreen::positionForPage(int page)
{
    const std::shared_ptr<QuranRepository> repo = _repo;
    QPointer<MushafScreen> self(this);
    const QuranPage loaded = co_await repo->fetchPage(page);
    if (loaded.verses.isEmpty())
        throw QuranError("Empty Quran page");
    const QuranVerse& first = loaded.verses.first();
    // The screen may have closed during the fetch; an empty list then leads to a fetch instead of
    // a read from a destroyed object.
    QList<Surah> surahs = self ? _surahs : QList<Surah>();
    if (surahs.isEmpty())
        surahs = co_await repo->fetchSurahList();
    // Keeps a list fetched here, so the title and later calls can use it.
    if (self && _surahs.isEmpty())
        _surahs = surahs;
    for (const Surah& surah : surahs)
        if (surah.id == first.chapterNumber())
            co_return QuranReadingPosition { surah.id, first.verseNumber, page, surah.nameSimple };
    throw QuranError("No such surah");
}

// Gives the free reader's place: the target verse while its page is shown, otherwise the first
// verse of the current page.
QCoro::Task<QuranReadingPosition> MushafScreen::freePosition()
{
    const bool onFreePage = _freePage && *_freePage == _currentPage;
    const int page = onFreePage ? *_freePage : _currentPage;
    const std::optional<QString> key = onFreePage ? _freeVerseKey : std::nullopt;
    QPointer<MushafScreen> self(this);
    const std::shared_ptr<QuranRepository> repo = _repo;
    // Starts from the page's first verse, which remains the answer if the target verse isn't found
    // on the page.
    QuranReadingPosition position = co_await positionForPage(page);
    if (key && self) {
        const QuranPage loaded = co_await repo->fetchPage(page);
        for (const QuranVerse& verse : loaded.verses) {
            // The surah list is a member of the screen, so the loop does nothing more once the
            // screen is gone.
            if (verse.verseKey != *key || !self)
                continue;
            position.chapter = verse.chapterNumber();
            position.ayah = verse.verseNumber;
            for (const Surah& surah : _surahs)
                if (surah.id == position.chapter)
                    position.surahName = surah.nameSimple;
        }
    }
    co_return position;
}

QCoro::Task<> MushafScreen::_saveLastPage(int page)
{
    // A free reader has no session and leaves the stored page alone.
    if (!_session)
        co_return;
    QPointer<MushafScreen> self(this);
    QuranReadingViewModel* session = _session;
    try {
        // Written before any wait, so the page number is kept even if the session can't load or
        // save.
        Preferences::instance().setInt(lastPageKey, page);
        if (!session->isLoaded())
            co_await session->load();
        if (!self)
            co_return;
        // A session already on this page may hold a later verse of it; saving the page's first
        // verse would lose that.
        if (session->progress().position && session->progress().position->page == page)
            co_return;
        const QuranReadingPosition position = co_await positionForPage(page);
        // When pages are turned quickly, earlier calls finish late. Turning from 10 to 12 while
        // page 10 loads must not store page 10, so only the page still current is saved.
        if (self && _currentPage == page)
            co_await session->savePosition(position);
    } catch (...) {
        // The last page is a convenience: failures are ignored here.
    }
}

void MushafScreen::toggleBars()
{
    // Changes visibility alone; the bars' contents stay built.
    _barsVisible = !_barsVisible;
    for (QWidget* bar : { _top, _hint, _bottom })
        bar->setVisible(_barsVisible);
}

// Shows hidden bars and leaves visible ones as they are. No timer here hides them again.
void MushafScreen::showBarsTemporarily()
{
    if (!_barsVisible)
        toggleBars();
}

void MushafScreen::setMarkingStop(bool marking)
{
    _markingStop = marking;
    // Both modes use a tap on a verse, so starting or ending one cancels the other.
    _recitation->setAwaitingStartAyah(false);
    _rebuildBars();
    // Page views keep their own tappable flag, which has to follow the new mode.
    _refreshPages();
}

// Saves or removes the stopping point at a verse, makes that verse the free target and offers to
// undo. On failure the target stays as it was and the message offers another try with the same
// verse and page.
QCoro::Task<> MushafScreen::markFreeStop(QString verseKey, int page)
{
    // A tap during a running save is dropped rather than queued.
    if (!_freeReading || _freeReading->isSaving())
        co_return;
    QPointer<MushafScreen> self(this);
    _markingStop = false;
    // Read before the toggle: a verse that already is today's stop gets removed, and afterwards
    // the two cases could no longer be told apart for the message.
    const bool wasToday = _freeReading->todayStop() == verseKey;
    const bool ok = co_await _freeReading->toggleStop(verseKey);
    if (!self)
        co_return;
    // The old target is kept for the undo action before the lines below replace it.
    const std::optional<QString> previousKey = _freeVerseKey;
    const std::optional<int> previousPage = _freePage;
    if (ok) {
        _freeVerseKey = verseKey;
        _freePage = page;
    }
    _rebuildBars();
    _refreshPages();
    // An earlier message may still offer an undo for an older mark, so it goes before the new one
    // appears.
    SnackBar::dismiss();
    if (ok)
        SnackBar::showWithAction(this,
            wasToday ? QStringLiteral("Stopping point removed") : QStringLiteral("Stopping point saved"),
            QStringLiteral("Undo"), [self, previousKey, previousPage] {
                if (self)
                    detached(self->undoFreeStop(previousKey, previousPage), QStringLiteral("undo stopping point"));
            },
            {}, SnackBar::displayMs);
    else
        SnackBar::showWithAction(this, _freeReading->error().value_or(QuranFreeReadingViewModel::saveError),
            QStringLiteral("Retry"), [self, verseKey, page] {
                if (self)
                    detached(self->markFreeStop(verseKey, page), QStringLiteral("stopping point retry"));
            });
}

// Takes back the last stop change in the view model first, and restores the target only when that
// succeeded, so the highlight agrees with what is saved.
QCoro::Task<> MushafScreen::undoFreeStop(std::optional<QString> verseKey, std::optional<int> page)
{
    if (!_freeReading)
        co_return;
    QPointer<MushafScreen> self(this);
    const bool undone = co_await _freeReading->undoStop();
    if (!self)
        co_return;
    if (!undone) {
        SnackBar::show(this, _freeReading->error().value_or(QuranFreeReadingViewModel::saveError));
        co_return;
    }
    // The free target goes back to the verse and page remembered before the mark.
    _freeVerseKey = verseKey;
    _freePage = page;
    _rebuildBars();
    _refreshPages();
}

// Records the verses that end on the current page and saves the reading position. With advance it
// then turns the page, or finishes the session after the last page; without it the reader stays.
QCoro::Task<> MushafScreen::markPageRead(bool advance)
{
    if (!_session || _saving)
        co_return;
    QPointer<MushafScreen> self(this);
    QuranReadingViewModel* session = _session;
    const std::shared_ptr<QuranRepository> repo = _repo;
    // Blocks a second mark, leaving and finishing until the save is over. The bars are rebuilt at
    // once so their buttons lose their actions.
    _saving = true;
    _rebuildBars();
    // Fixed before the waits, as the reader may turn pages meanwhile and the save must still
    // concern the page that was marked.
    const int page = _currentPage;
    bool finishAfter = false;
    try {
        const QuranPage loaded = co_await repo->fetchPage(page);
        // The saved position is where reading goes on: page 11 after marking page 10 with advance,
        // page 10 itself without, and page 604 after the last page.
        const int target = advance ? std::min(page + 1, mushaf::lastPage) : page;
        const QuranReadingPosition position = co_await positionForPage(target);
        QStringList keys;
        // A verse counts on the page that holds its end marker. One that begins on page 10 and
        // runs on to 11 is not recorded by marking page 10.
        for (const QuranVerse& verse : loaded.verses)
            if (std::any_of(verse.words.begin(), verse.words.end(), [page](const QuranWord& w) { return w.isEndMarker() && w.pageNumber == page; }))
                keys.append(verse.verseKey);
        // A refused save is turned into an exception, so it ends in the same message as a failed
        // fetch and the page isn't turned.
        if (!co_await session->readMany(keys, position))
            throw QuranError("Save failed");
        if (!self)
            co_return;
        if (advance && page < mushaf::lastPage)
            goToPage(page + 1);
        else if (advance)
            finishAfter = true;
    } catch (...) {
        if (self)
            SnackBar::show(this, QStringLiteral("Could not save this page. Please retry."));
    }
    if (!self)
        co_return;
    // Must be cleared before finishReading, which returns at once while a save is marked as
    // running. That is why the last page only sets finishAfter above.
    _saving = false;
    _rebuildBars();
    if (finishAfter)
        co_await finishReading();
}

// Ends the session, shows its summary, and then leaves for the Quran home or starts a new session
// on the same page. A failure keeps the reader open with its clock running again.
QCoro::Task<> MushafScreen::finishReading()
{
    if (!_session || _saving || _finishing)
        co_return;
    QPointer<MushafScreen> self(this);
    QuranReadingViewModel* session = _session;
    // Keeps the clock paused while the session closes and the summary is up, and turns away a
    // second call.
    _finishing = true;
    QuranSessionSummary summary;
    try {
        summary = co_await session->finish();
    } catch (...) {
        // The progress could not be reloaded: stay, say so, and read on.
        if (self) {
            _finishing = false;
            _updateClock();
            SnackBar::show(this, QuranReadingViewModel::loadError);
        }
        co_return;
    }
    if (!self)
        co_return;
    // finish() may return normally and still leave an error in the session, so this is checked as
    // well as the exception.
    if (const std::optional<QString> error = session->error()) {
        _finishing = false;
        _updateClock();
        SnackBar::show(this, *error);
        co_return;
    }
    bool backToQuran = false;
    if (summaryPresenter())
        backToQuran = co_await summaryPresenter()(this, summary);
    if (!self)
        co_return;
    _finishing = false;
    // _finishing is already down, and leave() then takes over the clock through _leaving.
    if (backToQuran)
        co_await leave(std::nullopt, true);
    else {
        // Reading goes on with a fresh session before the clock is set, so the new time doesn't
        // count towards the finished one.
        session->restartSession();
        _updateClock();
    }
}

// Closes the reader: stops the audio, saves the page, works out where the opener should go on and
// hands that back. A call during a save, or a second call, does nothing.
QCoro::Task<> MushafScreen::leave(std::optional<QuranReadingPosition> destination, bool home)
{
    if (_saving || _leaving)
        co_return;
    QPointer<MushafScreen> self(this);
    // Set before the first wait, which stops repeated calls and keeps _updateClock from resuming
    // the session while the screen closes.
    _leaving = true;
    _recitation->pause();
    // Waited for, so that the session's position read below already includes this page.
    co_await _saveLastPage(_currentPage);
    if (!self)
        co_return;
    QuranMushafResult result;
    result.home = home;
    if (_session) {
        co_await _session->pause();
        if (!self)
            co_return;
        // A tracked reader answers with its session's position. A free one uses the destination it
        // was given, or else works out its own place.
        result.destination = _session->progress().position;
    } else if (destination) {
        result.destination = destination;
    } else {
        try {
            result.destination = co_await freePosition();
        } catch (...) {
            // Leaving must not fail because a page couldn't be loaded; the result then has no
            // destination.
            result.destination.reset();
        }
        if (!self)
            co_return;
    }
    emit left(result);
    if (Navigator* navigator = Navigator::of(this))
        if (navigator->currentRoute() && navigator->currentRoute()->widget() == this)
            navigator->pop(QVariant::fromValue(result));
}

QCoro::Task<> MushafScreen::_switchToVerse()
{
    // These readers go back to their opener with the position, instead of opening another reader
    // on top.
    if (_args.mode == QuranReadingMode::tracked || _args.fromVerseReader) {
        co_await leave();
        co_return;
    }
    QPointer<MushafScreen> self(this);
    try {
        const QuranReadingPosition position = co_await freePosition();
        // The audio pauses only after the position is known, so a failed switch leaves the
        // recitation running.
        if (self)
            _recitation->pause();
        if (self)
            co_await openQuranReader(self, position, QuranReadingMode::free, false, true);
    } catch (...) {
        if (self)
            SnackBar::show(this, QStringLiteral("Could not open this passage. Please retry."));
    }
}

QCoro::Task<> MushafScreen::_browseFree()
{
    QPointer<MushafScreen> self(this);
    auto asking = showQuranBrowser(this);
    const std::optional<QuranBrowserChoice> choice = co_await asking;
    // The browser was closed without a choice, or the screen went away; the audio hasn't been
    // touched yet.
    if (!self || !choice)
        co_return;
    _recitation->pause();
    // A mushaf choice moves this screen. A verse choice goes back to the verse reader that opened
    // this one, or opens a new one if there was none.
    if (choice->mushaf) {
        _freeVerseKey = choice->position.verseKey();
        _freePage = mushaf::clampPage(choice->position.page);
        goToPage(*_freePage);
    } else if (_args.fromVerseReader) {
        co_await leave(choice->position);
    } else {
        co_await openQuranReader(self, choice->position, QuranReadingMode::free, false, true);
    }
}

// Asks for a page number in a dialog and goes there. The coroutine waits until the dialog
// finishes, while the field and the Go button share one check.
QCoro::Task<> MushafScreen::jumpToPage()
{
    QPointer<MushafScreen> self(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainLabel(QStringLiteral("Page (1–604)"), quranStyle(QuranPalette::of(this).colors.textSecondary, 12)));
    auto* field = new QLineEdit(QString::number(_currentPage), content);
    field->setObjectName(QStringLiteral("mushaf-jump-field"));
    field->setStyleSheet(quranFieldStyleSheet(QuranPalette::of(this)));
    column->addWidget(field);
    // Anything else than a page of the mushaf keeps the dialog open and says why.
    auto* problem = new QLabel(QStringLiteral("Enter a page from 1 to %1.").arg(mushaf::lastPage), content);
    problem->setTextFormat(Qt::PlainText);
    problem->setObjectName(QStringLiteral("mushaf-jump-error"));
    problem->setWordWrap(true);
    problem->hide();
    column->addWidget(problem);
    auto* cancel = new AppButton(QStringLiteral("Cancel"));
    cancel->setVariant(AppButtonVariant::text);
    auto* go = new AppButton(QStringLiteral("Go"));
    go->setObjectName(QStringLiteral("mushaf-jump-go"));
    QPointer<AppDialog> dialog = new AppDialog(QStringLiteral("Jump to page"), content, { cancel, go }, this);
    dialog->setObjectName(QStringLiteral("mushaf-jump-dialog"));
    // In the error colour, over the dialog's own text style.
    const QColor error = QuranPalette::of(this).colors.error;
    StyledText::apply(problem, quranStyle(error, 12, 18), error);
    // Shared between this coroutine and the accept callback. It stays empty unless a valid page
    // was entered.
    auto chosen = std::make_shared<std::optional<int>>();
    cancel->setOnPressed([dialog] {
        if (dialog)
            dialog->finish(false);
    });
    auto accept = [dialog, field, problem, chosen] {
        // Only a whole number from 1 to 604 closes the dialog.
        bool ok = false;
        // Spaces around the number are allowed: " 12 " gives 12. "12a" and an empty field don't
        // convert, and 0 and 605 fail the range check.
        const int page = field->text().trimmed().toInt(&ok);
        if (!dialog)
            return;
        if (ok && page >= 1 && page <= mushaf::lastPage) {
            *chosen = page;
            dialog->finish(true);
            return;
        }
        problem->show();
    };
    go->setOnPressed(accept);
    connect(field, &QLineEdit::returnPressed, field, accept);
    // The message disappears as soon as the reader edits the number.
    connect(field, &QLineEdit::textEdited, problem, &QWidget::hide);
    dialog->show();
    dialog->raise();
    field->setFocus();
    field->selectAll();
    const bool accepted = co_await qCoro(dialog.data(), &AppDialog::finished);
    if (dialog)
        dialog->deleteLater();
    // Cancelling, a closed screen or a missing number each leave the page where it is.
    if (accepted && self && *chosen)
        goToPage(**chosen);
}

void MushafScreen::readingSettings()
{
    QPointer<MushafScreen> self(this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mushaf-settings-sheet"));
    const QuranPalette palette = QuranPalette::of(this);
    // Its own background: the rows never draw straight over the page.
    content->setAutoFillBackground(true);
    QPalette background = content->palette();
    background.setColor(QPalette::Window, palette.colors.background);
    content->setPalette(background);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 0, 8, 16);
    column->addWidget(new SheetDragHandle({ 42, 4 }, palette.border(), 12, content));
    auto add = [&](const QString& title, const QString& icon, std::function<void()> action) {
        auto* tile = new AppListTile(title, QString(), new QuranIcon(icon, 20, palette.colors.textPrimary), nullptr,
            [content, action] {
                // The sheet closes before the action runs, so a sheet opened by the action, such
                // as the reading modes, comes up over the page and not over this one.
                if (Navigator* navigator = Navigator::of(content))
                    navigator->pop();
                action();
            });
        column->addWidget(tile);
    };
    add(QStringLiteral("Page navigation"), QStringLiteral("book"), [self] {
        if (self)
            self->showReadModeSheet();
    });
    // Marking and finishing need a session, so a free reader sees just the page navigation.
    if (_args.mode == QuranReadingMode::tracked) {
        // Marks without turning the page, unlike the button in the bottom row.
        add(QStringLiteral("Mark this page as read"), QStringLiteral("check"), [self] {
            if (self)
                detached(self->markPageRead(false), QStringLiteral("mushaf mark page"));
        });
        add(QStringLiteral("Finish session"), QStringLiteral("bookmark"), [self] {
            if (self)
                detached(self->finishReading(), QStringLiteral("mushaf finish"));
        });
    }
    detached(showCappedSheet(this, content, 0.6), QStringLiteral("mushaf settings"));
}

void MushafScreen::showReadModeSheet()
{
    QPointer<MushafScreen> self(this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mushaf-read-mode-sheet"));
    content->setAutoFillBackground(true);
    QPalette dark = content->palette();
    // This sheet has fixed dark colours in both themes, so its labels use fixed light colours too
    // and not those of the current palette.
    dark.setColor(QPalette::Window, QColor(0x12, 0x1A, 0x19));
    content->setPalette(dark);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 20);
    column->setSpacing(8);
    const QColor gold(0xE3, 0xC6, 0x66);
    auto* heading = plainLabel(QStringLiteral("Reading mode"), quranStyle(QuranPalette::lightLabel(), 17, std::nullopt, 600));
    column->addWidget(heading);
    struct Tile {
        MushafReadMode mode;
        const char* icon;
        const char* title;
        const char* subtitle;
    };
    const Tile tiles[] = {
        { MushafReadMode::continuous, "book", "Continuous scroll", "Flow freely through pages, vertically" },
        { MushafReadMode::verticalPage, "more", "Vertical pages", "One page at a time, swipe up" },
        { MushafReadMode::horizontalPage, "repeat", "Horizontal pages", "Classic mushaf page-turn" },
    };
    for (const Tile& tile : tiles) {
        // The current mode gets a gold icon, a check mark and a tinted row; the others have a
        // dimmed icon.
        const bool selected = tile.mode == _readMode;
        QColor dim = QuranPalette::lightLabel();
        dim.setAlphaF(0.6);
        auto* row = new AppListTile(QString::fromUtf8(tile.title), QString::fromUtf8(tile.subtitle),
            new QuranIcon(QString::fromLatin1(tile.icon), 22, selected ? gold : dim),
            selected ? new QuranIcon(QStringLiteral("check"), 18, gold) : nullptr, [content, self, mode = tile.mode] {
                // Closed first, because setReadMode replaces the pages underneath.
                if (Navigator* navigator = Navigator::of(content))
                    navigator->pop();
                if (self)
                    self->setReadMode(mode);
            });
        // Keeps the part after the dot of the mode's text, so the name ends with the mode alone.
        row->setObjectName(QStringLiteral("mushaf-read-mode-") + toString(tile.mode).section(QLatin1Char('.'), 1));
        row->titleLabel()->setStyleSheet(QStringLiteral("color: #F5F5F5;"));
        row->subtitleLabel()->setStyleSheet(QStringLiteral("color: rgba(245,245,245,0.6);"));
        if (selected) {
            row->setAutoFillBackground(true);
            QPalette tint = row->palette();
            QColor fill = gold;
            fill.setAlphaF(0.12);
            tint.setColor(QPalette::Window, fill);
            row->setPalette(tint);
        }
        column->addWidget(row);
    }
    detached(showCappedSheet(this, content, 0.6), QStringLiteral("mushaf read mode"));
}

// Switches the layout, remembers it for later screens and shows the current page in the new form.
// Choosing the mode already in use keeps the pages and their place.
void MushafScreen::setReadMode(MushafReadMode mode)
{
    if (mode == _readMode)
        return;
    _readMode = mode;
    // Stored as the number of the enum value, so reordering the modes would change what a saved
    // preference means.
    Preferences::instance().setInt(readModeKey, static_cast<int>(mode));
    _rebuildBody();
}

QWidget* mushafReaderFor(const QuranReaderRequest& request)
{
    MushafScreen::Args args;
    args.page = request.position.page;
    args.surahName = request.position.surahName;
    args.mode = request.mode;
    args.session = request.session;
    // Only a free reader gets a target verse; a tracked one is guided by its session's position.
    if (request.mode == QuranReadingMode::free)
        args.verseKey = request.position.verseKey();
    // Created without a parent, so the caller must place the widget or delete it.
    return new MushafScreen(args);
}

// Opens the mushaf from the page text of a route: "12" gives page 12, and text that isn't a number
// gives page 1. The constructor clamps numbers outside the mushaf.
QWidget* mushafRoutePage(const QString& page)
{
    MushafScreen::Args args;
    bool ok = false;
    const int number = page.trimmed().toInt(&ok);
    args.page = ok ? number : 1;
    return new MushafScreen(args);
}
