/*
 * Shows the library's landing page: search, reading to resume, section tiles, trails and saved
 * passages under a header band. The constructor builds a lasting frame with empty slot layouts,
 * and _rebuild() refills those slots whenever the view model reports a change. Colours of lasting
 * widgets are renewed by _applyTheme(), while the cards in the slots take theirs when they are
 * created. The header's contents wait for the first show. Taps open other pages through coroutines
 * that refresh the model on return, which is how changes made elsewhere reach this page.
 */
#include "ui/features/content/views/library_home_screen.h"

#include "app/phone_routes.h"
#include "app/service_locator.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/library_discovery_repository.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "domain/models/bookmark_category.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/bookmarks/views/bookmark_navigation.h"
#include "ui/features/bookmarks/views/bookmarks_screen.h"
#include "ui/features/content/view_models/library_home_view_model.h"
#include "ui/features/content/views/library_design.h"
#include "ui/features/content/views/library_kit.h"
#include "ui/features/content/views/library_trail_screen.h"
#include "ui/features/quran/views/quran_navigation.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QColor hubHairline(const AppThemeColors& colors)
{
    QColor line = colors.textTertiary;
    line.setAlphaF(0.3);
    return line;
}

AppThemeColors hubColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// Takes size before weight, while AppTypography::_base takes weight before size. Both are plain
// numbers, so a swapped pair would compile without an error.
QLabel* hubText(const QString& value, double size, int weight, const QColor& color, bool wrap = false)
{
    return LibraryKit::label(value, AppTypography::_base(weight, size), color, wrap);
}

// A rounded card filled with a colour; the whole card is the tap target.
class HubCard final : public TapArea {
public:
    // The fill is stored as a finished colour and not looked up when painting, so a card keeps its
    // old colour after a theme change until it is built again.
    HubCard(QColor fill, double radius, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _fill(std::move(fill))
        , _radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), _radius, _fill);
    }

private:
    QColor _fill;
    double _radius;
};

QWidget* hubGlyph(const QString& name, double size, const QColor& color)
{
    auto* icon = new GlyphIcon(Glyph::named(name), size);
    icon->setColor(color);
    return icon;
}

// The widget's own top margin adds to the bottom margin of the heading's inner layout, which gives
// 12 above and 12 below the title.
QWidget* hubHeading(const QString& title, QWidget* trailing = nullptr)
{
    auto* heading = new LibrarySectionHeading(title, trailing);
    heading->setContentsMargins(0, 12, 0, 0);
    return heading;
}

// Changes only the palette, so a lasting button can be recoloured without rewriting its style
// sheet. The style sheet in hubTextButton() sets no text colour for the same reason.
void hubTextButtonColor(QPushButton* button, const QColor& color)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    button->setPalette(palette);
}

QPushButton* hubTextButton(const QString& label, const QColor& color, std::function<void()> onPressed)
{
    auto* button = new QPushButton(label);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(label);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding: 6px 0; }"));
    hubTextButtonColor(button, color);
    // The button is also the context object, so the connection and the stored callback go away
    // with it.
    QObject::connect(button, &QPushButton::clicked, button, std::move(onPressed));
    return button;
}

// Takes the screen's pixel ratio so that the glyph is drawn at device resolution and not scaled up
// on a dense display.
QIcon hubIcon(const QString& glyph, double size, const QColor& color, double devicePixelRatio)
{
    return QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(glyph), GlyphStyle::regular, size, color, devicePixelRatio)));
}

void hubClear(QLayout* layout) { retireLayoutItems(layout); }

// The band over the page: the faint Arabic word, the title row and the subtitle.
class HubHeader final : public QWidget {
public:
    explicit HubHeader(QWidget* page)
        : _page(page)
    {
        setObjectName(QStringLiteral("libraryHeader"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeColors colors = hubColors(this);
        QPainter p(this);
        p.fillRect(rect(), colors.surface);
        QFont font = TextStyle::of(AppFonts::tanzilHafs, 96).font();
        p.setFont(font);
        QColor faint = colors.textPrimary;
        faint.setAlphaF(0.045);
        p.setPen(faint);
        // Starts 30 above the band, so the top of the text box is cut off by the widget's edge.
        p.drawText(QRectF(0, -30, width() - 12, 160), Qt::AlignRight | Qt::AlignTop, QStringLiteral("مكتبة"));
    }

private:
    QWidget* _page;
};

} // namespace

// Order matters towards the end: the slots and the search controls must exist before the first
// _applyTheme() and _rebuild(), which use them without null checks. The header's labels and
// buttons do not exist yet and are skipped there.
LibraryHomeScreen::LibraryHomeScreen(QWidget* parent)
    : QWidget(parent)
    , _model(new LibraryHomeViewModel(sl.get<BookmarkRepository>(), sl.get<LibraryDiscoveryRepository>(),
          sl.get<QuranRepository>(), sl.get<QuranReadingRepository>(), this))
{
    setObjectName(QStringLiteral("LibraryHomeScreen"));
    const AppThemeColors colors = hubColors(this);
    _header = new HubHeader(this);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("personal-library"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 32);
    column->setSpacing(12);

    auto* searchRow = new QWidget;
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("library-search"));
    _search->setPlaceholderText(QStringLiteral("Search Quran, Hadith & duas"));
    _search->setAccessibleName(QStringLiteral("Search Quran, Hadith & duas"));
    _search->setMinimumHeight(46);
    connect(_search, &QLineEdit::returnPressed, this, &LibraryHomeScreen::submitSearch);
    searchLayout->addWidget(_search, 1);
    _searchGo = new QPushButton;
    _searchGo->setObjectName(QStringLiteral("librarySearchGo"));
    _searchGo->setToolTip(QStringLiteral("Search Library"));
    _searchGo->setAccessibleName(QStringLiteral("Search Library"));
    _searchGo->setFixedSize(46, 46);
    _searchGo->setCursor(Qt::PointingHandCursor);
    connect(_searchGo, &QPushButton::clicked, this, &LibraryHomeScreen::submitSearch);
    searchLayout->addWidget(_searchGo);
    column->addWidget(searchRow);

    // An empty slot that _rebuild() fills. It stays empty when there is nothing to resume, so the
    // Browse section moves up.
    _resume = new QVBoxLayout;
    _resume->setSpacing(10);
    column->addLayout(_resume);
    column->addWidget(hubHeading(QStringLiteral("Browse")));
    _tiles = new QVBoxLayout;
    _tiles->setSpacing(8);
    column->addLayout(_tiles);
    column->addWidget(hubHeading(QStringLiteral("Explore a theme")));
    _trails = new QVBoxLayout;
    _trails->setSpacing(8);
    column->addLayout(_trails);
    // The colour given here is only the starting one; _applyTheme() sets it again. The button
    // outlives each rebuild because it sits in the heading and not in the slot below.
    _viewAll = hubTextButton(QStringLiteral("View all"), libraryAccent(colors),
        [this] { detached(_pushNamed(QStringLiteral("bookmarks")), QStringLiteral("library saved")); });
    _viewAll->setObjectName(QStringLiteral("libraryViewAll"));
    column->addWidget(hubHeading(QStringLiteral("Saved"), _viewAll));
    auto* saved = new QWidget;
    saved->setObjectName(QStringLiteral("library-saved"));
    _saved = new QVBoxLayout(saved);
    _saved->setContentsMargins(0, 0, 0, 0);
    _saved->setSpacing(8);
    column->addWidget(saved);
    column->addStretch(1);

    auto* scroll = transparentScrollArea(content);
    stackUnderHeader(this, { _header }, scroll);

    connect(_model, &ChangeNotifier::changed, this, &LibraryHomeScreen::_rebuild);
    new ThemeBinding(this, [this] {
        // _buildTiles() returns early while the arrangement is unchanged, but the tiles hold
        // colours of the old theme. A key of -1 matches neither arrangement and so forces new
        // tiles.
        _tilesWidth = -1;
        _applyTheme();
        _rebuild();
    });
    _applyTheme();
    // Builds from what the model holds before loading, so with no trails and no error the spinner
    // shows first. The refresh starts after the change signal is connected, so a change it reports
    // leads to another rebuild.
    _rebuild();
    detached(_model->refresh(), QStringLiteral("library hub refresh"));
}

// Runs before the base destructor deletes the child widgets, so the model is disposed while the
// page's widgets still exist.
LibraryHomeScreen::~LibraryHomeScreen() { _model->dispose(); }

// Fills the header on the first show only. A widget can be shown many times, and a second pass
// would try to put another layout on a header that already has one.
void LibraryHomeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    auto* rows = new QVBoxLayout(_header);
    rows->setContentsMargins(16, 14, 16, 14);
    rows->setSpacing(2);
    auto* top = new QHBoxLayout;
    // Looked up here and not in the constructor, where the page may not yet be placed under a
    // navigator. The answer is used once: a page first shown with nothing to pop to gets no back
    // button later.
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->canPop()) {
        _headerBack = new QPushButton;
        _headerBack->setObjectName(QStringLiteral("libraryBack"));
        _headerBack->setToolTip(QStringLiteral("Back"));
        _headerBack->setAccessibleName(QStringLiteral("Back"));
        _headerBack->setFlat(true);
        connect(_headerBack, &QPushButton::clicked, this, [this] {
            // Asks for the navigator again at the click and does nothing if there is none, instead
            // of keeping the pointer found during the first show.
            if (Navigator* n = Navigator::of(this))
                n->maybePop();
        });
        top->addWidget(_headerBack);
    }
    _headerTitle = hubText(QStringLiteral("Library"), 26, 700, Qt::black);
    top->addWidget(_headerTitle, 1);
    _headerSaved = new QPushButton;
    _headerSaved->setObjectName(QStringLiteral("librarySavedPassages"));
    _headerSaved->setToolTip(QStringLiteral("Saved passages"));
    _headerSaved->setAccessibleName(QStringLiteral("Saved passages"));
    _headerSaved->setFlat(true);
    connect(_headerSaved, &QPushButton::clicked, this,
        [this] { detached(_pushNamed(QStringLiteral("bookmarks")), QStringLiteral("library saved")); });
    top->addWidget(_headerSaved);
    rows->addLayout(top);
    _headerSubtitle = hubText(QStringLiteral("Quran, Hadith, duas & more"), 13, 400, Qt::black);
    rows->addWidget(_headerSubtitle);
    // The constructor's call came before these labels and buttons existed, so without this one
    // they would keep black text and have no icons.
    _applyTheme();
}

// Recolours the widgets that survive a rebuild. The null checks are needed because it runs before
// the first show, when the header is empty, and because the back button may never be created.
void LibraryHomeScreen::_applyTheme()
{
    const AppThemeColors colors = hubColors(this);
    const double ratio = devicePixelRatioF();
    // A radius of 23 is half of the fixed 46 by 46 size, which makes the button a circle. The two
    // must change together.
    _searchGo->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 23px; }").arg(colors.primary.name()));
    _searchGo->setIcon(hubIcon(QStringLiteral("arrow-right"), 20, libraryButtonText(colors.primary), ratio));
    hubTextButtonColor(_viewAll, libraryAccent(colors));
    if (_headerTitle)
        StyledText::apply(_headerTitle, AppTypography::_base(700, 26), colors.textPrimary);
    if (_headerSubtitle)
        StyledText::apply(_headerSubtitle, AppTypography::_base(400, 13), librarySecondaryText(colors));
    if (_headerBack)
        _headerBack->setIcon(hubIcon(QStringLiteral("caret-left"), 22, colors.textPrimary, ratio));
    if (_headerSaved)
        _headerSaved->setIcon(hubIcon(QStringLiteral("bookmark-simple"), 22, colors.textPrimary, ratio));
}

// Reads the theme at each paint, so there is no stored background colour to keep in step with it.
void LibraryHomeScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), hubColors(this).background);
}

// Cheap in most resizes: _buildTiles() compares the arrangement and creates new tiles only when
// the pair layout flips.
void LibraryHomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _buildTiles();
}

// Serves both the Return key and the round button. Blank input is not stopped here: three spaces
// are trimmed to an empty string and the search page still opens.
void LibraryHomeScreen::submitSearch()
{
    detached(_pushNamed(QStringLiteral("library_search"), _search->text().trimmed()), QStringLiteral("library search"));
}

// Takes charge of the page from the call on: without a navigator it deletes the page, since
// nothing else would hold it. Otherwise it waits for the push to finish and then refreshes. The
// name is passed by value, because a coroutine parameter held by reference could dangle once the
// caller has moved on.
QCoro::Task<> LibraryHomeScreen::_push(QWidget* page, QString name)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        delete page;
        co_return;
    }
    // Takes keyboard focus off a child such as the search field, so that it does not stay focused
    // beneath the new page.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // This screen can be destroyed while the pushed page is open. The coroutine would then resume
    // with a dangling this, so the pointer must be tested before _model is touched.
    const QPointer<LibraryHomeScreen> self(this);
    Route* route = PhoneRoutes::route(page, name, PhoneRoutes::Transition::none);
    auto pushed = navigator->push(route);
    co_await pushed;
    if (self)
        co_await _model->refresh();
}

// Needs neither a refresh nor a guard of its own: _push() does both, and nothing here uses this
// after the wait.
QCoro::Task<> LibraryHomeScreen::_pushNamed(QString name, QVariant arguments)
{
    QWidget* page = PhoneRoutes::page(name, arguments);
    auto pushed = _push(page, name);
    co_await pushed;
}

// The reference is enough because only the id is read, and that happens before the call returns.
// The pushed page does not depend on the caller's trail object.
void LibraryHomeScreen::_openTrail(const LibraryTrail& trail)
{
    detached(_push(new LibraryTrailScreen(trail.id), QStringLiteral("LibraryTrailScreen")), QStringLiteral("library trail"));
}

// The item is taken by value because it must last through the wait, while the row it came from can
// be removed by a rebuild.
QCoro::Task<> LibraryHomeScreen::_openSaved(BookmarkItem item)
{
    const QPointer<LibraryHomeScreen> self(this);
    auto opened = BookmarkNavigation::openBookmark(this, item, true);
    co_await opened;
    if (self)
        co_await _model->refresh();
}

QCoro::Task<> LibraryHomeScreen::_continueQuran()
{
    // A copy, so the position stays valid while the reader is open even if the model changes its
    // own. The check is repeated here because the position may have gone since the card was built;
    // in that case nothing opens and nothing is refreshed.
    const std::optional<QuranReadingPosition> position = _model->continueReading();
    if (!position)
        co_return;
    const QPointer<LibraryHomeScreen> self(this);
    auto reading = openQuranReader(this, *position);
    co_await reading;
    if (self)
        co_await _model->refresh();
}

void LibraryHomeScreen::_readLater()
{
    // Resolved from the repository at the tap and not stored with the row, so the page opens with
    // the category as it is now.
    const BookmarkCategory category = LibraryHub::readLaterCategory(sl.get<BookmarkRepository>()->getCategories());
    detached(_push(new BookmarkCategoryScreen(category), QStringLiteral("BookmarkCategoryScreen")),
        QStringLiteral("library read later"));
}

// Returns a tile without a parent; the caller must add it to a layout, which then gives it one. An
// empty Arabic word leaves the label out, as for the four paired tiles. The colours are fixed
// here, which is why a theme change needs new tiles.
QWidget* LibraryHomeScreen::_category(
    const QString& title, const QString& glyphName, const QString& arabic, std::function<void()> onTap)
{
    const AppThemeColors colors = hubColors(this);
    auto* tile = new HubCard(colors.backgroundCard, 16, std::move(onTap));
    tile->setObjectName(QStringLiteral("libraryTile"));
    tile->setAccessibleName(title);
    tile->setMinimumHeight(64);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(hubGlyph(glyphName, 24, libraryAccent(colors)));
    row->addWidget(hubText(title, 15, 600, colors.textPrimary), 1);
    if (!arabic.isEmpty()) {
        auto* word = LibraryKit::label(arabic, TextStyle::of(AppFonts::tanzilHafs, 26), libraryAccent(colors));
        word->setLayoutDirection(Qt::RightToLeft);
        word->setAccessibleName(QString());
        row->addWidget(word);
    }
    return tile;
}

void LibraryHomeScreen::_buildTiles()
{
    // Before the first layout pass the slot has no width, so the page's width less the column's
    // two side margins of 20 is used: a page 400 wide counts as 360.
    const int width = _tiles->parentWidget() ? _tiles->geometry().width() : 0;
    // A stored scale of 0.8 gives 1 and a stored 1.0 gives 1.25, so larger text also counts in the
    // choice between side by side and stacked.
    const double scale = ThemeProvider::of(this)->fontScale() / 0.8; // the default scale reads as 1
    const bool sideBySide = LibraryHub::pairSideBySide(width > 0 ? width : this->width() - 40, scale);
    // Despite its name, _tilesWidth holds this key: 1 for side by side, 0 for stacked. Going from
    // 700 to 710 wide with the same answer keeps the tiles. The count test makes sure that an
    // empty slot is filled whatever the key was.
    const int key = sideBySide ? 1 : 0;
    if (key == _tilesWidth && _tiles->count() > 0)
        return;
    _tilesWidth = key;
    hubClear(_tiles);
    // Makes the tap action for one route. The inner lambda copies the name, because it runs long
    // after the argument of this call is gone.
    auto open = [this](const QString& name) {
        return [this, name] { detached(_pushNamed(name), QStringLiteral("library section")); };
    };
    _tiles->addWidget(_category(QStringLiteral("Al-Qur’an"), QStringLiteral("book-open"), QStringLiteral("القرآن"), open(QStringLiteral("quran"))));
    const QList<std::array<QWidget*, 2>> pairs {
        { _category(QStringLiteral("Hadith"), QStringLiteral("book-open-text"), {}, open(QStringLiteral("hadith"))),
            _category(QStringLiteral("Duas"), QStringLiteral("hand-heart"), {}, open(QStringLiteral("duas"))) },
        { _category(QStringLiteral("Seerah"), QStringLiteral("map-trifold"), {}, open(QStringLiteral("seerah"))),
            _category(QStringLiteral("Books"), QStringLiteral("books"), {}, open(QStringLiteral("books"))) },
    };
    for (const auto& pair : pairs) {
        auto* holder = new QWidget;
        holder->setObjectName(sideBySide ? QStringLiteral("libraryPairRow") : QStringLiteral("libraryPairColumn"));
        // The cast gives both branches a common type; a QHBoxLayout pointer and a QVBoxLayout
        // pointer do not convert to each other. The equal stretch of 1 below then splits a row
        // evenly between its two tiles.
        QBoxLayout* layout = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(holder)) : new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(pair[0], 1);
        layout->addWidget(pair[1], 1);
        _tiles->addWidget(holder);
    }
}

// Empties and refills the resume, trails and saved slots in full, with no comparison to what was
// there. The search field is only restyled and never recreated, so text being typed survives a
// refresh that ends meanwhile.
void LibraryHomeScreen::_rebuild()
{
    const AppThemeColors colors = hubColors(this);
    const QColor accent = libraryAccent(colors);
    // The hairline is partly transparent, so it needs the HexArgb form; plain name() would drop
    // the alpha and draw a solid border. The other two colours are written without alpha.
    _search->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 23px; padding: 0 18px;"
                                          " background: %2; color: %3; font-size: 14px; }")
                               .arg(hubHairline(colors).name(QColor::HexArgb), colors.backgroundCard.name(), colors.textPrimary.name()));
    _buildTiles();

    hubClear(_resume);
    // This card and the trail row below are tested separately, so the slot can hold both, one or
    // neither, with the Quran card first.
    if (const auto& position = _model->continueReading()) {
        QColor tint = colors.primary;
        // The same 10% wash as the trail card, one of the grounds that librarySecondaryText()
        // checks for the subtitle.
        tint.setAlphaF(0.10);
        auto* card = new HubCard(tint, 18, [this] { detached(_continueQuran(), QStringLiteral("library continue")); });
        card->setObjectName(QStringLiteral("library-resume-quran"));
        card->setAccessibleName(QStringLiteral("Continue reading"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(18, 14, 16, 14);
        auto* stroke = new QWidget;
        stroke->setFixedSize(4, 28);
        stroke->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(accent.name()));
        row->addWidget(stroke);
        auto* texts = new QVBoxLayout;
        texts->addWidget(hubText(QStringLiteral("Continue reading"), 15, 600, colors.textPrimary));
        texts->addWidget(hubText(QStringLiteral("%1 · Stopped at ayah %2").arg(position->surahName).arg(position->ayah), 13, 400,
            librarySecondaryText(colors)));
        row->addLayout(texts, 1);
        row->addWidget(hubGlyph(QStringLiteral("arrow-right"), 20, accent));
        _resume->addWidget(card);
    }
    // Both values are needed because the line joins the two titles; a trail without a step shows
    // nothing. The trail is copied into the tap action, so it does not depend on the model keeping
    // the same object.
    if (_model->lastOpenedTrail() && _model->lastOpenedStep()) {
        const LibraryTrail trail = *_model->lastOpenedTrail();
        auto* row = new HubCard(colors.backgroundCard, 14, [this, trail] { _openTrail(trail); });
        row->setObjectName(QStringLiteral("library-resume-trail"));
        // The two-argument form fills both places in one pass, so a title that itself contains %2
        // is left as it is.
        const QString line = QStringLiteral("Continue %1 · %2").arg(trail.title, _model->lastOpenedStep()->title);
        row->setAccessibleName(line);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->addWidget(hubGlyph(QStringLiteral("map-trifold"), 20, accent));
        layout->addWidget(hubText(line, 14, 500, colors.textPrimary, true), 1);
        layout->addWidget(hubGlyph(QStringLiteral("caret-right"), 18, librarySecondaryText(colors)));
        _resume->addWidget(row);
    }

    hubClear(_trails);
    // An error comes first, even if trails are still held, and its text is itself the button that
    // tries again. With no error, an empty list is shown as loading.
    if (const auto& error = _model->trailsError()) {
        auto* button = hubTextButton(*error, colors.error, [this] { detached(_model->refresh(), QStringLiteral("library hub refresh")); });
        button->setObjectName(QStringLiteral("libraryTrailsError"));
        _trails->addWidget(button);
    } else if (_model->trails().isEmpty()) {
        auto* loading = new DesktopSpinner(accent);
        loading->setObjectName(QStringLiteral("libraryTrailsLoading"));
        loading->setAccessibleName(QStringLiteral("Loading reading trails"));
        loading->setFixedSize(28, 28);
        _trails->addWidget(loading, 0, Qt::AlignHCenter);
    } else {
        // The first trail gets the large card and the rest become small buttons, starting at index
        // 1. Three trails give one card and two buttons.
        const QList<LibraryTrail> trails = _model->trails();
        const LibraryTrail first = trails.first();
        auto* card = new LibraryTrailCard(first, [this, first] { _openTrail(first); });
        card->setObjectName(QStringLiteral("library-trail-") + first.id);
        _trails->addWidget(card);
        auto* more = new FlowBox(8);
        for (int i = 1; i < trails.size(); ++i) {
            const LibraryTrail trail = trails[i];
            auto* button = new QPushButton(trail.title);
            button->setObjectName(QStringLiteral("library-trail-") + trail.id);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                                 " border-radius: 16px; padding: 7px 14px; }")
                                      .arg(accent.name(), hubHairline(colors).name(QColor::HexArgb)));
            connect(button, &QPushButton::clicked, this, [this, trail] { _openTrail(trail); });
            more->addWidget(button);
        }
        // With a single trail the box has no buttons and has not been given a parent, so it must
        // be deleted here or it would leak.
        if (trails.size() > 1)
            _trails->addWidget(more);
        else
            delete more;
    }

    hubClear(_saved);
    // Follows the same order as the trails, but an empty list here is a normal state and gets a
    // hint instead of a spinner. Emptiness is tested on the full list, while the rows come from
    // the preview.
    if (const auto& error = _model->savedError()) {
        auto* button = hubTextButton(*error, colors.error, [this] { detached(_model->refresh(), QStringLiteral("library hub refresh")); });
        button->setObjectName(QStringLiteral("librarySavedError"));
        _saved->addWidget(button);
    } else if (_model->saved().isEmpty()) {
        _saved->addWidget(hubText(QStringLiteral("Save a passage while you read. Find it here later."), 13, 400, librarySecondaryText(colors), true));
    } else {
        for (const BookmarkItem& item : _model->savedPreview()) {
            // Each action owns a copy of its item, since the loop's reference does not last until
            // the tap.
            auto* row = new HubCard(colors.backgroundCard, 14, [this, item] { detached(_openSaved(item), QStringLiteral("library saved item")); });
            row->setObjectName(QStringLiteral("library-saved-") + item.id);
            row->setAccessibleName(item.title);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(14, 10, 14, 10);
            layout->addWidget(hubGlyph(QStringLiteral("bookmark-simple"), 20, accent));
            auto* texts = new QVBoxLayout;
            auto* title = hubText(item.title, 14, 500, colors.textPrimary, true);
            // Limits a wrapped title to two lines plus 2 to spare: with a line spacing of 20 the
            // limit is 42, and a third line is cut off.
            title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
            texts->addWidget(title);
            texts->addWidget(hubText(QStringLiteral("%1 · %2").arg(LibraryHub::kindLabel(item.type), item.source), 12, 400,
                librarySecondaryText(colors), true));
            layout->addLayout(texts, 1);
            layout->addWidget(hubGlyph(QStringLiteral("caret-right"), 18, librarySecondaryText(colors)));
            _saved->addWidget(row);
        }
    }
    // Added after the branches above, so this row closes the section in each case, including the
    // error and the empty one. Its count is read from the model at each rebuild, so it is renewed
    // after a visit to another page.
    auto* readLater = new HubCard(colors.backgroundCard, 14, [this] { _readLater(); });
    readLater->setObjectName(QStringLiteral("libraryReadLater"));
    readLater->setAccessibleName(QStringLiteral("Read Later"));
    auto* layout = new QHBoxLayout(readLater);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(hubGlyph(QStringLiteral("clock"), 20, accent));
    layout->addWidget(hubText(QStringLiteral("Read Later"), 14, 500, colors.textPrimary), 1);
    auto* count = hubText(QString::number(_model->readLaterCount()), 13, 600, librarySecondaryText(colors));
    count->setObjectName(QStringLiteral("libraryReadLaterCount"));
    layout->addWidget(count);
    layout->addWidget(hubGlyph(QStringLiteral("caret-right"), 18, librarySecondaryText(colors)));
    _saved->addWidget(readLater);
}
