/*
 * Leads from the hadith collections through the chapters of one collection to a reader that pages
 * or scrolls through the hadiths. The two list screens work alike: load() fetches from the
 * repository, records a state, and _show() turns that state into the visible page, rebuilding the
 * rows each time. The reader keeps its data, position and settings in a HadithReaderViewModel and
 * redraws when that signals a change. Network and dialog work runs in coroutines, so code after a
 * co_await first checks that the screen still exists before touching it.
 */
#include "ui/features/content/views/hadith_screens.h"

#include "app/service_locator.h"
#include "data/repositories/hadith_repository.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/page_view.h"
#include "engine/route.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/lazy_column.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/shared_animated_views.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/content/views/image_share_service.h"
#include "ui/features/content/views/library_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QList<QColor> hadithGradient { QColor(0xFF10131C), QColor(0xFF1F2A44), QColor(0xFF3D4A6B) };
const QColor offlinePrimary = QColor::fromRgba(0xFF6B73FF);
const QColor offlineAccent = QColor::fromRgba(0xFF9B59B6);
// How long the bookmark messages of the reader stay up, in milliseconds.
constexpr qint64 hadithMessageMs = 1500;

AppThemeColors hadithColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// The two list screens leave title and message empty; the reader passes the texts of its model.
OfflineAnimation* hadithOffline(std::function<void()> retry, const QString& title = {}, const QString& message = {})
{
    auto* offline = new OfflineAnimation(std::move(retry), title, message);
    offline->setObjectName(QStringLiteral("hadithOffline"));
    offline->setColors(offlinePrimary, offlineAccent);
    return offline;
}

QWidget* hadithNotSetUp() { return new NotSetUpNotice(NotSetUp::sentence(QStringLiteral("Hadith"))); }

// A row that answers a tap; a rounded card of its own when given a fill.
class HadithTile final : public TapArea {
public:
    explicit HadithTile(std::function<void()> onTap, QColor fill = {})
        : TapArea(std::move(onTap))
        , _fill(fill)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A default QColor is invalid, which is how a tile inside a group card asks for no
        // background of its own.
        if (!_fill.isValid())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 16, _fill);
    }

private:
    QColor _fill;
};

// Rows on one rounded card, parted by thin lines that start `indent` in.
class HadithGroupCard final : public QWidget {
public:
    // The indent is the sum of a row's left margin, badge and gap, so the lines start where the
    // text does: 14 + 38 + 12 = 64 for collections and 12 + 34 + 12 = 58 for chapters.
    explicit HadithGroupCard(int indent)
        : _indent(indent)
    {
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 4, 0, 4);
        _column->setSpacing(0);
    }
    void addRow(QWidget* row)
    {
        // A line goes in front of every row but the first, so three rows get two lines and none
        // hangs at the top or bottom.
        if (_column->count() > 0) {
            auto* divider = new QWidget;
            divider->setFixedHeight(1);
            divider->setObjectName(QStringLiteral("hadithDivider"));
            _dividers.append(divider);
            _column->addWidget(divider);
        }
        _column->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeColors colors = hadithColors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 18, colors.backgroundCard);
        // The divider widgets only hold a pixel of height and a position; the card draws the
        // lines. On a card 400 wide with an indent of 64 the line starts at 64, is 322 long and
        // stops 14 before the right edge.
        for (const QWidget* divider : std::as_const(_dividers))
            p.fillRect(QRectF(_indent, divider->y(), width() - _indent - 14, 1), ColorUtils::withAlpha(colors.textTertiary, 0.18));
    }

private:
    int _indent;
    QVBoxLayout* _column;
    QList<QWidget*> _dividers;
};

// A glyph on a small rounded square tinted with `tint`.
QWidget* hadithBadge(QWidget* glyphOrText, const QColor& tint, int size, bool round)
{
    auto* badge = new QWidget;
    badge->setFixedSize(size, size);
    badge->setAttribute(Qt::WA_StyledBackground);
    // HexArgb keeps the 0.12 alpha in the colour name; the plain form would give a solid square. A
    // round badge of 34 gets a radius of 17, which makes it a circle.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(ColorUtils::withAlpha(tint, 0.12).name(QColor::HexArgb))
                             .arg(round ? size / 2 : 10));
    auto* centre = new QVBoxLayout(badge);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(glyphOrText, 0, Qt::AlignCenter);
    return badge;
}

QLabel* hadithHeading(const QString& text, const AppThemeColors& colors)
{
    return LibraryKit::label(text, AppTypography::_base(700, 12, std::nullopt, 1.2), colors.textSecondary);
}

} // namespace

// Collections

HadithsScreen::HadithsScreen(std::shared_ptr<HadithRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _repository(repository ? std::move(repository) : sl.get<HadithRepository>())
{
    setObjectName(QStringLiteral("HadithsScreen"));
    // Key presses reach keyPressEvent only when the screen can hold the focus, and the refresh key
    // depends on that.
    setFocusPolicy(Qt::StrongFocus);
    _header = new AppHeaderBand(QStringLiteral("Hadith"), QString(), hadithGradient);
    _header->setWatermark(QStringLiteral("حَدِيث"));
    _header->setActions({ AppHeaderBand::action([this] { LibraryKit::openSearch(this); }) });
    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    // From here on one page is made for each state. They are all kept for the life of the screen,
    // and only the content of the list page is rebuilt.
    _loading = LibraryKit::shimmerBars(5, QStringLiteral("Loading hadith collections"));
    _failed = new QWidget;
    auto* failedColumn = new QVBoxLayout(_failed);
    failedColumn->addWidget(hadithOffline([this] { detached(load(), QStringLiteral("hadith collections")); }));
    _notSetUp = hadithNotSetUp();
    _empty = new QWidget;
    (new QVBoxLayout(_empty))->addWidget(new AppEmptyState(QStringLiteral("No collections available"),
        QStringLiteral("Hadith collections will appear here"), Glyph::named(QStringLiteral("books"))));
    auto* listContent = new QWidget;
    _listLayout = new QVBoxLayout(listContent);
    _list = transparentScrollArea(listContent);
    for (QWidget* state : { _loading, _failed, _notSetUp, _empty, _list })
        _stack->addWidget(state);
    stackUnderHeader(this, { _header }, body);
    // Comes after the stack is filled, because the callback runs _show(), which needs the pages
    // and _listLayout.
    new ThemeBinding(this, [this] { _show(); });
    detached(load(), QStringLiteral("hadith collections"));
}

void HadithsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The back button is decided once, on the first show.
    if (!_started) {
        _started = true;
        _header->showBackWhenPoppable(this);
    }
}

void HadithsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), hadithColors(this).background);
}

void HadithsScreen::keyPressEvent(QKeyEvent* event)
{
    // Pull to refresh.
    if (isPullToRefreshKey(event)) {
        detached(load(), QStringLiteral("hadith collections"));
        // The refresh key stops here; every other key goes on to the base class, which lets
        // parents see it.
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> HadithsScreen::load()
{
    // Marks this run as the newest. With a refresh during a slow fetch, run 1 finds _generation at
    // 2 when it wakes and leaves the page to run 2.
    const int generation = ++_generation;
    const QPointer<HadithsScreen> self(this);
    // A copy held by the coroutine keeps the repository alive while the fetch is pending, even if
    // the screen and its own reference are gone.
    const std::shared_ptr<HadithRepository> repository = _repository;
    _state = State::loading;
    _show();
    QList<HadithCollection> collections;
    std::exception_ptr failure;
    try {
        collections = co_await repository->fetchCollections();
    } catch (...) {
        // The exception is kept, not just noted, because its kind decides between the "not set up"
        // page and the offline page.
        failure = std::current_exception();
    }
    // The order matters: _generation belongs to the screen and may only be read while self is set.
    if (!self || generation != _generation)
        co_return;
    _collections = collections;
    // "Not set up" is asked first, since it also arrives as an exception and would otherwise count
    // as a plain failure. Emptiness comes after both, because a failed fetch leaves the list empty
    // as well.
    _state = NotSetUp::isCause(failure) ? State::notSetUp
        : failure                       ? State::failed
        : collections.isEmpty()         ? State::empty
                                        : State::loaded;
    _show();
}

void HadithsScreen::openCollection(const HadithCollection& collection)
{
    // The chapters screen is created only when a navigator can take it, and it shares this
    // screen's repository.
    if (Navigator* navigator = Navigator::of(this))
        detached(navigator->push(Route::page(new HadithChaptersScreen(collection, _repository),
                     { QStringLiteral("HadithChaptersScreen"), collection.collection })),
            QStringLiteral("open collection"));
}

void HadithsScreen::_show()
{
    // The loaded state has no entry on purpose: it is the one that needs building, and the test
    // below keeps it from being looked up.
    const QMap<State, QWidget*> bodies { { State::loading, _loading }, { State::failed, _failed },
        { State::notSetUp, _notSetUp }, { State::empty, _empty } };
    if (_state != State::loaded) {
        _stack->setCurrentWidget(bodies.value(_state));
        return;
    }
    const AppThemeColors colors = hadithColors(this);
    // Removes the cards of the last run before new ones are added; without it each theme change
    // would double the list.
    retireLayoutItems(_listLayout);
    _listLayout->setContentsMargins(centeredInsets(this, 18, 20, 30).toMargins());
    _listLayout->setSpacing(10);
    // Splitting into two lists keeps the repository's order within each group.
    QList<HadithCollection> sahihain;
    QList<HadithCollection> others;
    for (const HadithCollection& collection : _collections)
        (hadith_library::isSahihain(collection) ? sahihain : others).append(collection);
    // The colours are captured by reference, which holds because the lambda is only called inside
    // this function.
    const auto addTiles = [this, &colors](const QList<HadithCollection>& group) {
        auto* card = new HadithGroupCard(14 + 38 + 12);
        for (const HadithCollection& collection : group) {
            // The tap runs long after this loop, so the handler carries its own copy of the
            // collection.
            auto* tile = new HadithTile([this, collection] { openCollection(collection); });
            tile->setObjectName(QStringLiteral("hadithCollectionTile"));
            tile->setAccessibleName(collection.title);
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(14, 12, 14, 12);
            row->setSpacing(12);
            auto* icon = new GlyphIcon(Glyph::named(QStringLiteral("book-open")), 20);
            icon->setColor(colors.primary);
            row->addWidget(hadithBadge(icon, colors.primary, 38, false));
            auto* texts = new QVBoxLayout;
            texts->addWidget(LibraryKit::label(collection.title, AppTypography::_base(600, 15), colors.textPrimary));
            // The size is optional: a collection without a known one shows its title alone, with
            // no count line.
            if (const auto size = hadith_library::collectionSize(collection.collection)) {
                QLabel* count = LibraryKit::label(hadith_library::formatCount(*size) + QStringLiteral(" hadith"),
                    AppTypography::_base(400, 12), colors.textSecondary);
                count->setObjectName(QStringLiteral("hadithCollectionCount"));
                texts->addWidget(count);
            }
            // The texts take all the spare width, which pushes the chevron to the right edge.
            row->addLayout(texts, 1);
            auto* chevron = new GlyphIcon(Glyph::named(QStringLiteral("caret-right")), 18);
            chevron->setColor(colors.textTertiary);
            row->addWidget(chevron);
            card->addRow(tile);
        }
        _listLayout->addWidget(card);
    };
    // A heading is added only together with its tiles, so an empty group leaves neither a title
    // nor a blank card.
    if (!sahihain.isEmpty()) {
        _listLayout->addWidget(hadithHeading(QStringLiteral("THE SAHIHAIN"), colors));
        addTiles(sahihain);
    }
    if (!others.isEmpty()) {
        _listLayout->addWidget(hadithHeading(QStringLiteral("MORE COLLECTIONS"), colors));
        const QColor amber = QColor::fromRgba(0xFFF57F17);
        auto* noteBox = new QWidget;
        noteBox->setObjectName(QStringLiteral("hadithNoteBox"));
        noteBox->setAttribute(Qt::WA_StyledBackground);
        // The id selector limits the border and fill to the box; the note and the glyph inside
        // would otherwise get them too.
        noteBox->setStyleSheet(QStringLiteral("#hadithNoteBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                   .arg(ColorUtils::withAlpha(amber, 0.10).name(QColor::HexArgb),
                                       ColorUtils::withAlpha(amber, 0.30).name(QColor::HexArgb)));
        auto* noteRow = new QHBoxLayout(noteBox);
        noteRow->setContentsMargins(12, 10, 12, 10);
        noteRow->setSpacing(10);
        auto* info = new GlyphIcon(Glyph::named(QStringLiteral("info")), 18);
        info->setColor(amber);
        noteRow->addWidget(info, 0, Qt::AlignTop);
        QLabel* note = LibraryKit::label(
            QStringLiteral("Gradings vary in these collections — verify authenticity at your own discretion."),
            AppTypography::_base(400, 12), amber, true);
        note->setObjectName(QStringLiteral("hadithAuthenticityNote"));
        noteRow->addWidget(note, 1);
        _listLayout->addWidget(noteBox);
        addTiles(others);
    }
    _listLayout->addStretch();
    _stack->setCurrentWidget(_list);
}

// Chapters

HadithChaptersScreen::HadithChaptersScreen(
    HadithCollection collection, std::shared_ptr<HadithRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _collection(std::move(collection))
    , _repository(repository ? std::move(repository) : sl.get<HadithRepository>())
{
    setObjectName(QStringLiteral("HadithChaptersScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // Reads the member, because the parameter of the same meaning was moved from in the
    // initialiser list.
    _header = new AppHeaderBand(_collection.title, QString(), hadithGradient);
    _header->setCompact(true);
    // QLabel would otherwise guess the format and could treat markup in a collection title as rich
    // text.
    _header->titleLabel()->setTextFormat(Qt::PlainText);
    _filter = LibraryKit::searchField(QStringLiteral("Search chapters…"));
    _filter->setObjectName(QStringLiteral("chapterFilter"));
    auto* filterBand = new QWidget;
    filterBand->setObjectName(QStringLiteral("chapterFilterBand"));
    filterBand->setStyleSheet(QStringLiteral("#chapterFilterBand { background: #1F2A44; }"));
    auto* filterRow = new QHBoxLayout(filterBand);
    filterRow->setContentsMargins(20, 10, 20, 10);
    filterRow->addWidget(_filter);
    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _loading = LibraryKit::shimmerBars(6, QStringLiteral("Loading chapters"));
    _failed = new QWidget;
    (new QVBoxLayout(_failed))->addWidget(hadithOffline([this] { detached(load(), QStringLiteral("hadith chapters")); }));
    _notSetUp = hadithNotSetUp();
    auto* listContent = new QWidget;
    _listLayout = new QVBoxLayout(listContent);
    _list = transparentScrollArea(listContent);
    // There is no page for an empty result here; _show() writes that message into the list page
    // instead.
    for (QWidget* state : { _loading, _failed, _notSetUp, _list })
        _stack->addWidget(state);
    stackUnderHeader(this, { _header, filterBand }, body);
    // Typing filters the chapters already held and does not fetch again.
    connect(_filter, &QLineEdit::textChanged, this, [this] { _show(); });
    new ThemeBinding(this, [this] { _show(); });
    // Read before the load starts, so the card for the last chapter is ready when the list first
    // appears.
    _loadLastReadChapter();
    detached(load(), QStringLiteral("hadith chapters"));
}

void HadithChaptersScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_started) {
        _started = true;
        _header->showBackWhenPoppable(this);
    }
}

void HadithChaptersScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), hadithColors(this).background);
}

void HadithChaptersScreen::keyPressEvent(QKeyEvent* event)
{
    if (isPullToRefreshKey(event)) {
        detached(load(), QStringLiteral("hadith chapters"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void HadithChaptersScreen::_loadLastReadChapter()
{
    // The key ends in the collection's identifier, so each collection remembers its own chapter.
    // When nothing was stored the empty default means no "continue reading" card.
    _lastReadChapter = Preferences::instance().getString(QStringLiteral("last_read_chapter_") + _collection.collection, QString());
}

QCoro::Task<> HadithChaptersScreen::load()
{
    const int generation = ++_generation;
    const QPointer<HadithChaptersScreen> self(this);
    // Keeps the repository alive through the wait, as the screen may be closed before the fetch
    // ends.
    const std::shared_ptr<HadithRepository> repository = _repository;
    _state = State::loading;
    _show();
    QList<HadithChapter> chapters;
    std::exception_ptr failure;
    try {
        chapters = co_await repository->fetchChapters(_collection.collection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != _generation)
        co_return;
    _chapters = chapters;
    // An empty list still counts as loaded, unlike on the collections screen.
    _state = NotSetUp::isCause(failure) ? State::notSetUp : failure ? State::failed : State::loaded;
    _show();
}

// The chapter is taken by value, so the coroutine owns it: the tile whose handler supplied the
// text may be retired while this is suspended.
QCoro::Task<> HadithChaptersScreen::openChapter(QString chapter)
{
    // Stored before the reader opens, so the chapter is remembered even if the program ends while
    // reading.
    Preferences::instance().setString(QStringLiteral("last_read_chapter_") + _collection.collection, chapter);
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    const QPointer<HadithChaptersScreen> self(this);
    Route* route = Route::page(new HadithDetailScreen(_collection, std::nullopt, false, chapter),
        RouteSettings { QStringLiteral("HadithDetailScreen"), chapter });
    // The screen may be closed while the push is pending, hence the check before anything of it is
    // used.
    co_await navigator->push(route);
    if (self) {
        // Reads the stored value back, then redraws so that the "continue reading" card names the
        // chapter just opened.
        _loadLastReadChapter();
        _show();
    }
}

void HadithChaptersScreen::_show()
{
    if (_state == State::loading) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    if (_state == State::failed || _state == State::notSetUp) {
        _stack->setCurrentWidget(_state == State::failed ? _failed : _notSetUp);
        return;
    }
    const AppThemeColors colors = hadithColors(this);
    retireLayoutItems(_listLayout);
    _listLayout->setContentsMargins(centeredInsets(this, 16, 20, 30).toMargins());
    _listLayout->setSpacing(8);
    const QString query = _filter->text().trimmed();
    // No chapters at all is a different message from no match, and it ends here, before the
    // "continue reading" card and the filter come into play.
    if (_chapters.isEmpty()) {
        QLabel* none = LibraryKit::label(QStringLiteral("No chapters found"), AppTypography::_base(500, 15), colors.textSecondary);
        none->setObjectName(QStringLiteral("noChapters"));
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none);
        _listLayout->addStretch();
        _stack->setCurrentWidget(_list);
        return;
    }
    // The card is left out during a search, so the matches come first.
    if (!_lastReadChapter.isEmpty() && query.isEmpty()) {
        // The handler keeps a copy of the chapter, because _lastReadChapter is overwritten when a
        // reader returns.
        auto* card = new HadithTile([this, chapter = _lastReadChapter] { detached(openChapter(chapter), QStringLiteral("open chapter")); },
            ColorUtils::withAlpha(colors.primary, 0.14));
        card->setObjectName(QStringLiteral("continueReading"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 12, 12);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(LibraryKit::label(QStringLiteral("CONTINUE READING"), AppTypography::_base(700, 11, std::nullopt, 1),
            colors.primary));
        QLabel* title = LibraryKit::label(_lastReadChapter, AppTypography::_base(600, 15), colors.textPrimary);
        // A label that does not wrap asks for its full text width as minimum; this lets a long
        // title shrink with the window instead of widening the page.
        title->setMinimumWidth(1);
        column->addWidget(title);
        row->addLayout(column, 1);
        auto* go = new QWidget;
        go->setFixedSize(36, 36);
        go->setAttribute(Qt::WA_StyledBackground);
        // Half of the 36 pixel side as radius makes a circle.
        go->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(colors.primary.name(QColor::HexArgb)));
        auto* goCentre = new QVBoxLayout(go);
        goCentre->setContentsMargins(0, 0, 0, 0);
        auto* chevron = new GlyphIcon(Glyph::named(QStringLiteral("caret-right")), 16);
        chevron->setColor(Qt::white);
        goCentre->addWidget(chevron, 0, Qt::AlignCenter);
        row->addWidget(go);
        _listLayout->addWidget(card);
    }
    // These are indexes into _chapters, not copies, so the number of a chapter survives filtering.
    const QList<int> matching = hadith_library::matchingChapters(_chapters, query);
    if (matching.isEmpty()) {
        QLabel* none = LibraryKit::label(QStringLiteral("No chapter matches \"%1\"").arg(query), AppTypography::_base(500, 14),
            colors.textSecondary);
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none);
    }
    // Made only when there are rows for it, so a search without matches shows no empty card.
    HadithGroupCard* card = matching.isEmpty() ? nullptr : new HadithGroupCard(12 + 34 + 12);
    for (const int index : matching) {
        const HadithChapter& chapter = _chapters[index];
        // The title is copied into the handler; `chapter` is a reference into _chapters, which the
        // next load replaces.
        auto* tile = new HadithTile([this, title = chapter.chapterEnglish] { detached(openChapter(title), QStringLiteral("open chapter")); });
        tile->setObjectName(QStringLiteral("hadithChapterTile"));
        tile->setAccessibleName(chapter.chapterEnglish);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 10, 14, 10);
        row->setSpacing(12);
        // Counts from one in the full list: the chapter at index 6 shows 7 even when it is the
        // only match.
        QLabel* number = LibraryKit::label(QString::number(index + 1), AppTypography::_base(700, 12), colors.primary);
        number->setObjectName(QStringLiteral("chapterNumber"));
        number->setAlignment(Qt::AlignCenter);
        row->addWidget(hadithBadge(number, colors.primary, 34, true), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(LibraryKit::label(chapter.chapterEnglish, AppTypography::_base(600, 14), colors.textPrimary, true));
        // The Arabic title (or nothing) with the number of hadith at the end of the same line.
        auto* under = new QHBoxLayout;
        under->setSpacing(10);
        const QString arabic = chapter.chapterArabic.value_or(QString()).trimmed();
        QLabel* arabicLabel = LibraryKit::label(arabic, TextStyle::of(AppFonts::amiri, 12),
            ColorUtils::withAlpha(colors.textSecondary, 0.9));
        // AlignAbsolute keeps the text on the right in a right-to-left layout too, where Qt would
        // otherwise swap the sides.
        arabicLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        // Lets a long Arabic title shrink, so it cannot push the count off the line. The stretch
        // given to the label keeps the count at the end even when there is no title.
        arabicLabel->setMinimumWidth(1);
        under->addWidget(arabicLabel, 1);
        under->addWidget(LibraryKit::label(QString::number(chapter.hadithCount), AppTypography::_base(500, 12), colors.textSecondary));
        texts->addLayout(under);
        row->addLayout(texts, 1);
        card->addRow(tile);
    }
    if (card)
        _listLayout->addWidget(card);
    _listLayout->addStretch();
    _stack->setCurrentWidget(_list);
}

// Reader

HadithDetailScreen::HadithDetailScreen(HadithCollection collection, std::optional<qint64> hadithId, bool exact,
    QString chapter, std::optional<HadithReaderViewModel::Services> services, QWidget* parent)
    : ReaderScreenBase(QStringLiteral("HadithDetailScreen"), hadithGradient, parent)
{
    // Services that were passed in win over the registered ones. The screen is the model's parent,
    // so Qt deletes the model along with it.
    _model = new HadithReaderViewModel(std::move(collection), hadithId, exact, std::move(chapter),
        services ? *services : HadithReaderViewModel::Services::fromRegistry(), this);
    // Connected before start(), so that no change made while opening is missed.
    connect(_model, &ChangeNotifier::changed, this, &HadithDetailScreen::_onModelChanged);
    // Draws the model's first state by hand, as no signal has announced it yet.
    _onModelChanged();
    detached(_model->start(), QStringLiteral("open hadith"));
}

// The model is still alive here, because child objects are deleted only later, in the base class
// destructor.
HadithDetailScreen::~HadithDetailScreen() { _model->dispose(); }

void HadithDetailScreen::stepFontSize(int steps) { _model->stepFontSize(steps); }

void HadithDetailScreen::themeChanged()
{
    // Colours are not part of the remembered values, so a theme change alone would look like
    // "nothing to rebuild". Clearing them makes the comparison start afresh.
    _built = {};
    _onModelChanged();
}

void HadithDetailScreen::_onModelChanged()
{
    // Done on every change, since the title, count and progress can move without the body being
    // rebuilt.
    setTitles(_model->title(), _model->countLine(), _model->progress(),
        !_model->scrollMode() && !_model->hadiths().isEmpty());
    // Holds the values whose change calls for new widgets. The current index and the bookmarks are
    // left out, so turning a page or saving a hadith renews only the action bar and keeps the
    // pager as it is.
    const Built wanted { static_cast<int>(_model->load()), _model->scrollMode(), _model->fontSize(), _model->showArabic(),
        _model->showStatus(), _model->hadiths().size(), _model->partial() };
    if (!(wanted == _built)) {
        // Stored before the rebuild, so a change signalled during it is compared with the new
        // values and does not start the same rebuild again.
        _built = wanted;
        _rebuildBody();
    } else if (hasBar()) {
        setBar(_actionBar());
    }
    // Comes last, because the position can only be applied to a body that already exists.
    if (const auto opening = _model->opening())
        applyOpening(opening->index, opening->animate);
}

void HadithDetailScreen::_rebuildBody()
{
    const AppThemeColors colors = hadithColors(this);
    // The old list is about to be replaced, so the pointer to it is dropped first; only the scroll
    // branch sets it again.
    _scroll = nullptr;
    if (_model->load() == HadithReaderViewModel::Load::loading) {
        showLoading(_model->loadingText());
        return;
    }
    if (_model->load() == HadithReaderViewModel::Load::notSetUp) {
        showFailed(hadithNotSetUp());
        return;
    }
    if (_model->load() == HadithReaderViewModel::Load::failed) {
        showFailed(hadithOffline([this] { detached(_model->retry(), QStringLiteral("hadith retry")); },
            _model->failureTitle(), _model->failureMessage()));
        return;
    }
    // Tested after the load states, as the list may also be empty while loading or after a
    // failure, and those need their own pages.
    if (_model->hadiths().isEmpty()) {
        QLabel* empty = LibraryKit::label(QStringLiteral("No hadiths found"), AppTypography::_base(500, 15), colors.textSecondary);
        empty->setAlignment(Qt::AlignCenter);
        showEmpty(empty);
        return;
    }
    // Stays null when the collection arrived whole; both the scrolling and the paging branch put
    // it to use.
    QWidget* notice = nullptr;
    if (_model->partial()) {
        // Part of the collection arrived: say so, and offer to load it again.
        notice = new QWidget;
        notice->setObjectName(QStringLiteral("partialNotice"));
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(16, 8, 16, 8);
        row->addWidget(LibraryKit::label(HadithRepository::partialNotice, AppTypography::_base(500, 13), colors.warning, true), 1);
        auto* again = new AppButton(QStringLiteral("Try Again"), [this] { detached(_model->retry(), QStringLiteral("hadith retry")); });
        again->setVariant(AppButtonVariant::text);
        row->addWidget(again);
    }
    const QList<Hadith>& hadiths = _model->hadiths();
    if (_model->scrollMode()) {
        QVBoxLayout* list = showList();
        if (notice)
            list->addWidget(notice);
        // Copied into the builder below, which outlives this function and its local colours.
        const QColor primary = colors.primary;
        // LazyColumn calls this builder for one index at a time, later than this function. It
        // therefore asks the model for the hadith again and does not hold on to the local
        // `hadiths` reference.
        _scroll = new LazyColumn(static_cast<int>(hadiths.size()), [this, primary](int index) {
            const AppThemeColors itemColors = hadithColors(this);
            auto* item = new QWidget;
            auto* column = new QVBoxLayout(item);
            column->setContentsMargins(22, index == 0 ? 18 : 0, 22, 0);
            // The ornament stands between hadiths, so the first has none and gets a top margin of
            // 18 instead.
            if (index > 0) {
                QLabel* ornament = LibraryKit::label(QStringLiteral("۝"), TextStyle::of(AppFonts::tanzilHafs, 16),
                    ColorUtils::withAlpha(primary, 0.5));
                ornament->setAlignment(Qt::AlignCenter);
                column->addWidget(ornament);
            }
            column->addWidget(_content(_model->hadiths()[index]));
            auto* actions = new QHBoxLayout;
            actions->addWidget(new ReaderIcon(QStringLiteral("share-network"), QStringLiteral("Share"), itemColors.textSecondary,
                false, [this, index] { detached(share(index), QStringLiteral("share hadith")); }));
            // Decides both the colour and the filled look of the icon at the moment the item is
            // built.
            const bool saved = _model->isBookmarked(_model->hadiths()[index]);
            actions->addWidget(new ReaderIcon(QStringLiteral("bookmark-simple"), QStringLiteral("Bookmark"),
                saved ? primary : itemColors.textSecondary, saved,
                [this, index] { detached(toggleBookmark(index), QStringLiteral("bookmark hadith")); }));
            actions->addStretch();
            column->addLayout(actions);
            return item;
        });
        _scroll->setObjectName(QStringLiteral("hadithScrollList"));
        list->addWidget(_scroll, 1);
        return;
    }
    PageView* pager = showPages(static_cast<int>(hadiths.size()), _model->currentIndex(), [this](int index) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // The room below the text grows with the font: at size 20 it is 160.
        column->setContentsMargins(22, 18, 22, static_cast<int>(_model->fontSize() + 140));
        column->addWidget(_content(_model->hadiths()[index]));
        column->addStretch();
        // Each page scrolls by itself, so a long hadith can be read without leaving its page.
        return transparentScrollArea(content);
    }, notice);
    // The model owns the current index. The pager reports where it came to rest, and the action
    // bar reads the index back from the model.
    connect(pager, &PageView::pageSettled, _model, &HadithReaderViewModel::pageChanged);
    setBar(_actionBar());
}

QWidget* HadithDetailScreen::_actionBar()
{
    const QList<Hadith>& hadiths = _model->hadiths();
    const int n = static_cast<int>(hadiths.size());
    // Needs at least one hadith: with none the bounds would be 0 and -1, and there would be
    // nothing to read below. _rebuildBody() leaves before this point when the list is empty.
    const int index = std::clamp(_model->currentIndex(), 0, n - 1);
    // The two handlers ask for the current index when pressed, so they act on the page then in
    // view and not on the one the bar was built for.
    return actionBar(n, index, _model->isBookmarked(hadiths[index]), hadithColors(this).primary,
        [this] { detached(share(_model->currentIndex()), QStringLiteral("share hadith")); },
        [this] { detached(toggleBookmark(_model->currentIndex()), QStringLiteral("bookmark hadith")); });
}

QWidget* HadithDetailScreen::_content(const Hadith& hadith) const
{
    const AppThemeColors colors = hadithColors(this);
    const double size = _model->fontSize();
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("hadithContent"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // A missing text and an empty one are treated alike, so neither leaves a blank line or a lone
    // heading.
    const auto present = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    // Needs both the reader's setting and a status in the data.
    if (_model->showStatus() && present(hadith.status)) {
        QLabel* status = LibraryKit::label(QStringLiteral("✓ ") + *hadith.status, AppTypography::_base(600, 12), colors.success);
        status->setObjectName(QStringLiteral("hadithStatus"));
        column->addWidget(status, 0, Qt::AlignLeft);
    }
    if (present(hadith.headingEnglish))
        column->addWidget(LibraryKit::italic(
            LibraryKit::label(*hadith.headingEnglish, AppTypography::_base(400, size - 1), colors.textSecondary, true)));
    if (_model->showArabic() && present(hadith.arabicText)) {
        // The Arabic is set 6 larger than the chosen size, so 18 for the translation gives 24
        // here.
        QLabel* arabic = LibraryKit::label(*hadith.arabicText, TextStyle::of(AppFonts::tanzilHafs, size + 6), colors.textPrimary, true);
        arabic->setObjectName(QStringLiteral("hadithArabic"));
        // Held to the right whatever the layout direction of the program.
        arabic->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        column->addWidget(arabic);
    }
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(ColorUtils::withAlpha(colors.textTertiary, 0.3).name(QColor::HexArgb)));
    column->addWidget(rule);
    if (present(hadith.englishText)) {
        column->addWidget(LibraryKit::label(QStringLiteral("TRANSLATION"), AppTypography::_base(600, 11, std::nullopt, 1),
            colors.textSecondary));
        column->addWidget(LibraryKit::label(*hadith.englishText, AppTypography::_base(400, size), colors.textPrimary, true));
    }
    if (present(hadith.englishNarrator)) {
        column->addWidget(LibraryKit::label(QStringLiteral("Narrated by"), AppTypography::_base(600, 11), colors.textSecondary));
        column->addWidget(LibraryKit::label(*hadith.englishNarrator, AppTypography::_base(500, 13), colors.textPrimary, true));
    }
    // Added without a condition, so even a hadith with no texts shows where it comes from.
    QLabel* reference = LibraryKit::label(HadithReaderViewModel::referenceLine(hadith, _model->collection().title),
        AppTypography::_base(400, 12), colors.textSecondary, true);
    reference->setObjectName(QStringLiteral("hadithReference"));
    column->addWidget(reference);
    return block;
}

QCoro::Task<> HadithDetailScreen::share(int index)
{
    // The index comes from a button and the list may have changed since that was built; with four
    // hadiths an index of 4 is ignored.
    if (index < 0 || index >= _model->hadiths().size())
        co_return;
    co_await ImageShareService::shareAsText(this, _model->shareText(_model->hadiths()[index]));
}

QCoro::Task<> HadithDetailScreen::toggleBookmark(int index)
{
    if (index < 0 || index >= _model->hadiths().size())
        co_return;
    // Copied, because the model may replace its list while a dialog is open and a reference would
    // then dangle.
    const Hadith hadith = _model->hadiths()[index];
    const QPointer<HadithDetailScreen> self(this);
    if (_model->isBookmarked(hadith)) {
        const bool remove = co_await AppDialog::confirm(this, QStringLiteral("Remove bookmark?"), QString(),
            QStringLiteral("Remove"), QStringLiteral("Cancel"), true);
        // Ends when the user declines, or when the screen was closed under the dialog.
        if (!remove || !self)
            co_return;
        co_await _model->removeBookmark(hadith);
        // Checked again after the second wait; the message needs a living screen to appear on.
        if (self)
            SnackBar::show(this, QStringLiteral("Bookmark removed"), {}, false, hadithMessageMs);
        co_return;
    }
    const std::optional<BookmarkCategory> chosen = co_await LibraryKit::pickBookmarkCategory(this);
    // An empty choice means that no category was picked, so nothing is saved.
    if (!self || !chosen)
        co_return;
    co_await _model->addBookmark(hadith, chosen->id);
    if (self)
        SnackBar::show(this, QStringLiteral("Bookmarked!"), {}, false, hadithMessageMs);
}

QCoro::Task<> HadithDetailScreen::showSettings()
{
    // The handlers below may be called after the reader is gone; the QPointer then turns null and
    // they do nothing.
    QPointer<HadithReaderViewModel> model(_model);
    LibraryKit::ReadingSettings settings;
    // The sheet starts from a snapshot of the model's values. Changes travel the other way,
    // through the handlers to the model, whose signal then rebuilds the reader behind the sheet.
    settings.fontSize = _model->fontSize();
    settings.showArabic = _model->showArabic();
    settings.showStatus = _model->showStatus();
    settings.scrollMode = _model->scrollMode();
    settings.onFontSize = [model](double size) { if (model) model->setFontSize(size); };
    settings.onShowArabic = [model](bool on) { if (model) model->setShowArabic(on); };
    settings.onShowStatus = [model](bool on) { if (model) model->setShowStatus(on); };
    settings.onScrollMode = [model](bool scroll) { if (model) model->setScrollMode(scroll); };
    co_await LibraryKit::showReadingSettings(this, std::move(settings));
}
