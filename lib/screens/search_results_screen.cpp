/*
 * Lets the user search Quran verses, hadiths and duas from one field and shows the matches as
 * tappable cards. Text from the field, a suggestion or a recent search goes to the view model,
 * whose change signal runs _rebuild; that picks one of four stacked pages: loading, start, empty
 * or results. The remembered query, filter and count decide whether the result list is built anew,
 * and a count of -1 forces it. Cards come from _card and hand their entry to _open, which leads to
 * the matching reader.
 */
#include "screens/search_results_screen.h"

#include "app/service_locator.h"
#include "data/repositories/dua_repository.h"
#include "data/services/quran_service_settings.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "platform/backend/backend_client.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/lazy_column.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/shimmer_placeholder.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/bookmarks/views/bookmark_navigation.h"
#include "ui/features/content/view_models/library_search_view_model.h"
#include "ui/features/content/views/hadith_screens.h"
#include "ui/features/content/views/library_design.h"
#include "ui/features/content/views/library_kit.h"
#include "ui/features/quran/views/quran_navigation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The line colour carries its own alpha of 0.3, so a style sheet must receive it through
// name(QColor::HexArgb); plain name() would drop the alpha and give a solid line.
QColor searchHairline(const AppThemeColors& colors)
{
    QColor line = colors.textTertiary;
    line.setAlphaF(0.3);
    return line;
}

AppThemeColors searchColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// The empty state in the theme's colours; "Clear Search" filled in the primary.
void styleEmptyState(QWidget* empty, const AppThemeColors& colors)
{
    // Parts are found by the object names the constructor gives them, so renaming one there
    // without changing it here leaves it unstyled; a part that isn't found is skipped.
    if (auto* icon = empty->findChild<GlyphIcon*>(QStringLiteral("searchEmptyIcon")))
        icon->setColor(colors.textSecondary);
    for (const auto& [name, color] : { std::pair { QStringLiteral("searchEmptyTitle"), colors.textPrimary },
             std::pair { QStringLiteral("searchEmptyText"), colors.textSecondary } })
        if (auto* label = empty->findChild<QLabel*>(name)) {
            // The label's own palette is copied and one role replaced, which keeps its other
            // colours as they were.
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, color);
            label->setPalette(palette);
        }
    if (auto* clear = empty->findChild<QPushButton*>(QStringLiteral("searchClear")))
        clear->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
                                            " padding: 6px 20px; font-weight: 600; }")
                                 .arg(colors.primary.name(), libraryButtonText(colors.primary).name()));
}

// Size comes before weight here, while AppTypography::_base takes the weight first; the call swaps
// them. Text stays on one line unless wrap is passed.
QLabel* searchText(const QString& value, double size, int weight, const QColor& color, bool wrap = false)
{
    return LibraryKit::label(value, AppTypography::_base(weight, size), color, wrap);
}

LibrarySearchViewModel::Sources searchSources()
{
    // One network manager is created on the first call and kept for the life of the process, so a
    // request's coroutine can't outlive it when a screen closes. Being static, it needs no capture
    // in the lambdas.
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    // The three searches are coroutines, so they take the text by value: the copy lives in the
    // coroutine frame and is still valid after a co_await, where a reference to the caller's
    // string might not be. Keep them free of captures too, since captures belong to the lambda
    // object and not to the frame.
    return {
        [](QString text) -> QCoro::Task<QList<Hadith>> { co_return co_await LibrarySearch::searchHadiths(BackendClient::instance(), text); },
        [](QString text) -> QCoro::Task<QList<Dua>> { co_return co_await sl.get<DuaRepository>()->searchDuas(text); },
        [](QString text) -> QCoro::Task<QList<QuranSearchHit>> {
            // The address is read from the settings at each search, so a changed setting applies
            // to the next search without building the model again.
            co_return co_await LibrarySearch::searchQuran(*network, QuranServiceSettings::current().apiUrl, text);
        },
    };
}

// A snippet of up to three lines with its match drawn bold on a tint, laid
// out as plain text with formats.
class SnippetView final : public QWidget {
public:
    SnippetView(HighlightedSnippet snippet, QColor color, QColor highlight, bool italic)
        : _snippet(std::move(snippet))
        , _color(std::move(color))
        , _highlight(std::move(highlight))
    {
        setObjectName(QStringLiteral("searchSnippet"));
        // The text is painted by hand and sits in no label, so a screen reader gets it only
        // through this name.
        setAccessibleName(_snippet.text);
        // Italic is used for transliterations, which also take their own font family. The font
        // must be final before the widget is measured, because height and painting both derive
        // from it.
        _font = italic ? TextStyle::of(LibraryKit::transliterationFamily, 14).font() : AppTypography::_base(400, 14).font();
        _font.setItalic(italic);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag the layout would not ask heightForWidth, and a narrow card could cut
        // off wrapped lines.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    const HighlightedSnippet& snippet() const { return _snippet; }
    bool hasHeightForWidth() const override { return true; }
    // Each line gets a slot of one and a half font heights, and there are between one and three
    // slots. With a font height of 20, two lines need 60 pixels, and a text of five lines stops at
    // three, or 90. The factor and the limit must agree with paintEvent.
    int heightForWidth(int width) const override
    {
        const int lines = std::min(3, _lineCount(width));
        return static_cast<int>(std::ceil(QFontMetricsF(_font).height() * 1.5 * std::max(1, lines)));
    }
    QSize sizeHint() const override { return { 300, heightForWidth(300) }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QTextLayout layout(_snippet.text, _font);
        QList<QTextLayout::FormatRange> formats;
        // A negative start means the query was not found in the text; the format list then stays
        // empty and the snippet is drawn plain.
        if (_snippet.matchStart >= 0) {
            QTextCharFormat format;
            format.setFontWeight(QFont::DemiBold);
            format.setForeground(_highlight);
            // The tint is a copy of the highlight colour at a quarter of its opacity, so the
            // full-strength letters stay readable on it.
            QColor background = _highlight;
            background.setAlphaF(0.25);
            format.setBackground(background);
            formats.append({ _snippet.matchStart, _snippet.matchLength, format });
        }
        layout.setFormats(formats);
        QTextOption option;
        // The same wrap mode is used in _lineCount. If the two differed, the lines painted could
        // outnumber the lines the height was reckoned for. Breaking inside a word is allowed when
        // a word alone is too wide.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const double lineHeight = QFontMetricsF(_font).height() * 1.5;
        layout.beginLayout();
        double y = 0;
        // Lines past the third are never created, so longer text ends there without an ellipsis.
        for (int i = 0; i < 3; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width());
            // Each line is centred in its slot: with a slot of 30 and a line height of 20 the tops
            // lie at 5, 35 and 65.
            line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
            y += lineHeight;
        }
        layout.endLayout();
        // The pen colours the plain text; the match keeps the foreground set in its format.
        p.setPen(_color);
        layout.draw(&p, QPointF(0, 0));
    }

private:
    // Lays the text out once without drawing and stops counting at three, so a long text costs no
    // more than its first lines.
    int _lineCount(int width) const
    {
        QTextLayout layout(_snippet.text, _font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid() && lines < 3; line = layout.createLine()) {
            // A layout may ask for the height at width zero, so the line width is held at one
            // pixel or more.
            line.setLineWidth(std::max(1, width));
            ++lines;
        }
        layout.endLayout();
        return lines;
    }

    HighlightedSnippet _snippet;
    QColor _color;
    QColor _highlight;
    QFont _font;
};

// The rounded, outlined surface shared by result cards and suggestion tiles. It paints only the
// background; content is added through a layout, and taps are handled by TapArea with the callback
// given here.
class ResultCard final : public TapArea {
public:
    ResultCard(QColor fill, QColor outline, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _fill(std::move(fill))
        , _outline(std::move(outline))
    {
        setObjectName(QStringLiteral("searchResultCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(_outline, 1));
        p.setBrush(_fill);
        // The half-pixel inset puts the middle of the one-pixel outline on pixel centres, so it is
        // sharp and not clipped at the edge: a card 300 wide is outlined from 0.5 to 299.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }

private:
    QColor _fill;
    QColor _outline;
};

// A solid chip with white text, used for the kind of result, so the colour passed in must be dark
// enough for white to be read on it.
QLabel* searchBadge(const QString& label, const QColor& color)
{
    auto* chip = searchText(label, 11, 700, Qt::white);
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 2px 10px;").arg(color.name()));
    return chip;
}

// The softer counterpart of searchBadge: the colour is used for the text and, at 15 percent
// opacity, for the background.
QLabel* searchPill(const QString& label, const QColor& color)
{
    auto* chip = searchText(label, 11, 600, color);
    QColor tint = color;
    tint.setAlphaF(0.15);
    // The alpha has to be in the string, as in #26 followed by the six colour digits; without
    // HexArgb the text would vanish into a background of its own colour.
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 2px 10px;").arg(tint.name(QColor::HexArgb)));
    return chip;
}

// One tile of the start page. The title is both the text shown and the query that a tap runs, so
// rewording it changes what is searched.
struct SearchSuggestion {
    const char* title;
    const char* subtitle;
    const char* glyph;
};

constexpr SearchSuggestion kSearchSuggestions[] = {
    { "Allah", "Search Quran for mentions of Allah", "book-open" },
    { "Prayer", "Verses about Salah", "clock" },
    { "Morning & Evening", "Adhkar for daily protection", "sun" },
    { "Patience", "Hadiths about Sabr", "heart" },
    { "Forgiveness", "Duas for seeking forgiveness", "hand-heart" },
    { "Sahih Bukhari", "Authentic hadith collection", "book-bookmark" },
    { "Travel", "Duas for journey & protection", "paper-plane-right" },
};

} // namespace

// A model passed in replaces the one built on the real sources. The screen becomes its parent in
// both cases and deletes it, so a caller must not delete it or share it with another screen.
SearchResultsScreen::SearchResultsScreen(QString initialQuery, LibrarySearchViewModel* model, QWidget* parent)
    : QWidget(parent)
    , _model(model ? model : new LibrarySearchViewModel(searchSources()))
{
    _model->setParent(this);
    setObjectName(QStringLiteral("SearchResultsScreen"));
    _header = new ReaderHeader({ QColor(0xFF10131C), QColor(0xFF1F2A44), QColor(0xFF3D4A6B) });
    auto* headerRow = new QHBoxLayout(_header);
    headerRow->setContentsMargins(12, 16, 16, 18);
    headerRow->setSpacing(8);
    auto* back = new QPushButton;
    back->setObjectName(QStringLiteral("searchBack"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setFlat(true);
    back->setIcon(QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(QStringLiteral("caret-left")), GlyphStyle::regular, 22,
        Qt::white, devicePixelRatioF()))));
    // The navigator is looked up at the click, when the screen has its place in the widget tree,
    // and may be absent, in which case the button does nothing.
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    });
    headerRow->addWidget(back);
    _field = LibraryKit::searchField(QStringLiteral("Search Quran, hadiths, duas..."));
    _field->setObjectName(QStringLiteral("searchField"));
    _field->setMinimumHeight(46);
    headerRow->addWidget(_field, 1);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The filter row lies outside the stack, so counts, notices and errors stay visible above both
    // the results and the empty page.
    _filters = new QWidget;
    _filters->setObjectName(QStringLiteral("searchFilters"));
    _filterLayout = new QVBoxLayout(_filters);
    _filterLayout->setContentsMargins(20, 14, 20, 6);
    column->addWidget(_filters);
    auto* stackHolder = new QWidget;
    _stack = new QStackedLayout(stackHolder);
    column->addWidget(stackHolder, 1);

    // The placeholder imitates the page to come: three chips 88 wide with gaps of 10, then four
    // cards 110 high with gaps of 14. The content is at most 640 wide and centred: a width of 400
    // gives cards of 360 starting at 20, a width of 1000 gives 640 starting at 180.
    _loading = new ShimmerPlaceholder(
        [](const QWidget* self) {
            QList<ShimmerPlaceholder::Block> blocks;
            const double width = std::min(640.0, self->width() - 40.0);
            const double left = (self->width() - width) / 2;
            for (int i = 0; i < 3; ++i)
                blocks.append({ QRectF(left + i * 98, 16, 88, 32), 16 });
            for (int i = 0; i < 4; ++i)
                blocks.append({ QRectF(left, 64 + i * 124, width, 110), 16 });
            return blocks;
        },
        1500, QStringLiteral("Searching"));
    _start = new QWidget;
    _startLayout = new QVBoxLayout(_start);
    _startLayout->setContentsMargins(20, 18, 20, 24);
    _startLayout->setSpacing(10);
    auto* startScroll = transparentScrollArea(_start);
    _empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new GlyphIcon(Glyph::named(QStringLiteral("magnifying-glass")), 40);
    emptyIcon->setObjectName(QStringLiteral("searchEmptyIcon"));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignCenter);
    // The title and text start with an invalid colour because styleEmptyState sets the real one,
    // at the end of construction and on theme changes.
    auto* emptyTitle = searchText(QStringLiteral("No Results Found"), 18, 700, QColor());
    emptyTitle->setObjectName(QStringLiteral("searchEmptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    _emptyText = searchText(QString(), 14, 400, QColor(), true);
    _emptyText->setObjectName(QStringLiteral("searchEmptyText"));
    _emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(_emptyText);
    auto* clearSearch = new QPushButton(QStringLiteral("Clear Search"));
    clearSearch->setObjectName(QStringLiteral("searchClear"));
    connect(clearSearch, &QPushButton::clicked, this, [this] {
        // Signals are blocked so that emptying the field isn't reported as typing; the model is
        // reset once, by the explicit clear that follows.
        _field->blockSignals(true);
        _field->clear();
        _field->blockSignals(false);
        _model->clear();
        _field->setFocus();
    });
    emptyColumn->addWidget(clearSearch, 0, Qt::AlignCenter);
    emptyColumn->addStretch(2);
    _resultsHolder = new QWidget;
    _resultsLayout = new QVBoxLayout(_resultsHolder);
    _resultsLayout->setContentsMargins(0, 0, 0, 0);
    // The order matters: _rebuild reaches the start page by index 1, because what the stack holds
    // is its scroll area and not _start. The cast gives the braced list a single element type.
    for (QWidget* state : { _loading, static_cast<QWidget*>(startScroll), _empty, _resultsHolder })
        _stack->addWidget(state);
    stackUnderHeader(this, { _header }, body);

    // Connected only after the pages and layouts exist, since _rebuild touches them and the model
    // may report a change from here on.
    connect(_model, &ChangeNotifier::changed, this, &SearchResultsScreen::_rebuild);
    new ThemeBinding(this, [this] {
        styleEmptyState(_empty, searchColors(this));
        // Cards keep the colours they were built with, so the remembered count is voided to make
        // _rebuild replace a list whose query and filter are unchanged.
        _shownCount = -1;
        _buildStart();
        _rebuild();
    });
    _model->loadRecentSearches();
    _field->setText(initialQuery);
    if (!initialQuery.isEmpty())
        detached(_model->performSearch(initialQuery), QStringLiteral("library search"));
    // Listening starts after the initial text, which is no typing.
    connect(_field, &QLineEdit::textChanged, this, [this](const QString& value) { _model->onSearchChanged(value); });
    // Cursor moves are passed on too, with the text as it stands. One keystroke can therefore call
    // onSearchChanged twice with the same value, and the model has to cope with repeats.
    connect(_field, &QLineEdit::cursorPositionChanged, this, [this] { _model->onSearchChanged(_field->text()); });
    styleEmptyState(_empty, searchColors(this));
    _buildStart();
    _rebuild();
}

// Puts the cursor in the field on the first showing only, and only when no query was given. Later
// showings, such as a return from an opened reader, leave the focus alone.
void SearchResultsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    // The zero timer delays the focus until the current show event is done. With the field as its
    // context, the call is dropped if the field is destroyed first.
    if (_field->text().isEmpty())
        QTimer::singleShot(0, _field, [field = _field] { field->setFocus(); });
}

void SearchResultsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ThemeProvider* theme = ThemeProvider::of(this);
    p.fillRect(rect(), theme->isDarkMode() ? QColor(0xFF121212) : theme->colors().background);
}

// Setting the text informs the model through the field's listeners if it differs from what was
// there; performSearch is then called directly, so a tap starts a search even when the field
// already held this text.
void SearchResultsScreen::searchNow(const QString& value)
{
    _field->setText(value);
    detached(_model->performSearch(value), QStringLiteral("library search"));
}

// Builds the start page from scratch: recent searches if there are any, then the fixed
// suggestions. Old items are retired first, otherwise each call would add a second set below the
// first.
void SearchResultsScreen::_buildStart()
{
    retireLayoutItems(_startLayout);
    const AppThemeColors colors = searchColors(this);
    if (!_model->recentSearches().isEmpty()) {
        auto* heading = new QWidget;
        auto* row = new QHBoxLayout(heading);
        row->setContentsMargins(0, 0, 0, 0);
        auto* history = new GlyphIcon(Glyph::named(QStringLiteral("clock")), 18);
        history->setColor(colors.textSecondary);
        row->addWidget(history);
        row->addWidget(searchText(QStringLiteral("Recent Searches"), 15, 600, colors.textPrimary), 1);
        auto* clearAll = new QPushButton(QStringLiteral("Clear All"));
        clearAll->setObjectName(QStringLiteral("searchClearAll"));
        clearAll->setFlat(true);
        connect(clearAll, &QPushButton::clicked, this, [this] { _model->clearRecentSearches(); });
        row->addWidget(clearAll);
        _startLayout->addWidget(heading);
        auto* chips = new FlowBox(10);
        for (const QString& recent : _model->recentSearches()) {
            // The string is captured by value, because the chip lives on after the loop and after
            // the model's list has changed.
            auto* chip = new TapArea([this, recent] { searchNow(recent); });
            chip->setObjectName(QStringLiteral("searchRecent"));
            chip->setAccessibleName(recent);
            chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;").arg(colors.backgroundCard.name()));
            // A QWidget subclass doesn't draw a style sheet background by itself; without this
            // attribute the chip would have no fill.
            chip->setAttribute(Qt::WA_StyledBackground);
            auto* layout = new QHBoxLayout(chip);
            layout->setContentsMargins(12, 6, 6, 6);
            layout->addWidget(searchText(recent, 13, 500, colors.textPrimary));
            auto* remove = new QPushButton(QStringLiteral("×"));
            remove->setFlat(true);
            remove->setAccessibleName(QStringLiteral("Remove ") + recent);
            remove->setFixedSize(22, 22);
            connect(remove, &QPushButton::clicked, this, [this, recent] { _model->removeRecentSearch(recent); });
            layout->addWidget(remove);
            chips->addWidget(chip);
        }
        _startLayout->addWidget(chips);
    }
    _startLayout->addWidget(searchText(QStringLiteral("Try Searching For"), 15, 600, colors.textPrimary));
    for (const SearchSuggestion& suggestion : kSearchSuggestions) {
        const QString title = QString::fromUtf8(suggestion.title);
        auto* tile = new ResultCard(colors.backgroundCard, searchHairline(colors), [this, title] { searchNow(title); });
        tile->setObjectName(QStringLiteral("searchSuggestion"));
        tile->setAccessibleName(title);
        auto* layout = new QHBoxLayout(tile);
        layout->setContentsMargins(14, 10, 14, 10);
        auto* icon = new GlyphIcon(Glyph::named(QString::fromLatin1(suggestion.glyph)), 20);
        icon->setColor(colors.primary);
        layout->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(searchText(title, 14, 600, colors.textPrimary));
        texts->addWidget(searchText(QString::fromUtf8(suggestion.subtitle), 12, 400, colors.textSecondary));
        layout->addLayout(texts, 1);
        auto* arrow = new GlyphIcon(Glyph::named(QStringLiteral("arrow-right")), 16);
        arrow->setColor(colors.textSecondary);
        layout->addWidget(arrow);
        _startLayout->addWidget(tile);
    }
    // The stretch takes up spare height on a tall window, keeping the tiles together at the top.
    _startLayout->addStretch(1);
}

// Recreates the count line, chips and source messages from the model. The count line follows the
// selected filter, while the chips show the totals of their own kinds whatever is selected.
void SearchResultsScreen::_buildFilters()
{
    retireLayoutItems(_filterLayout);
    const AppThemeColors colors = searchColors(this);
    auto* count = searchText(LibrarySearch::countLine(_model->filteredResults().size()), 13, 500, colors.textSecondary);
    count->setObjectName(QStringLiteral("searchCount"));
    _filterLayout->addWidget(count);
    auto* chips = new FlowBox(8);
    // The position in this list is the filter number given to selectFilter and compared with
    // selectedFilter, so the order must match the model's. Quran hits are counted apart from
    // results(), hence the sum for All: 4 verses and 6 other results show 10.
    const QList<std::pair<QString, int>> filters {
        { QStringLiteral("All"), _model->quranCount() + _model->results().size() },
        { QStringLiteral("Quran"), _model->quranCount() },
        { QStringLiteral("Hadiths"), _model->hadithCount() },
        { QStringLiteral("Duas"), _model->duaCount() },
    };
    for (int i = 0; i < filters.size(); ++i) {
        const QString label = LibrarySearch::chipLabel(filters[i].first, filters[i].second);
        auto* chip = new QPushButton(label);
        chip->setObjectName(QStringLiteral("searchFilterChip"));
        chip->setAccessibleName(label);
        chip->setCheckable(true);
        chip->setChecked(i == _model->selectedFilter());
        chip->setCursor(Qt::PointingHandCursor);
        const bool selected = i == _model->selectedFilter();
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px;"
                                           " padding: 6px 14px; font-weight: %4; }")
                                .arg(selected ? colors.primary.name() : colors.backgroundCard.name(),
                                    selected ? libraryButtonText(colors.primary).name() : colors.textPrimary.name(),
                                    selected ? colors.primary.name() : searchHairline(colors).name(QColor::HexArgb),
                                    selected ? QStringLiteral("600") : QStringLiteral("500")));
        connect(chip, &QPushButton::clicked, this, [this, i] { _model->selectFilter(i); });
        chips->addWidget(chip);
    }
    _filterLayout->addWidget(chips);
    // Notices and errors use separate styles, muted and error coloured. Both wrap, and they appear
    // even when other sources did return results.
    for (const QString& line : _model->sourceNotices()) {
        auto* notice = searchText(line, 13, 500, colors.textSecondary, true);
        notice->setObjectName(QStringLiteral("searchSourceNotice"));
        _filterLayout->addWidget(notice);
    }
    for (const QString& line : _model->sourceErrors()) {
        auto* error = searchText(line, 13, 500, colors.error, true);
        error->setObjectName(QStringLiteral("searchSourceError"));
        _filterLayout->addWidget(error);
    }
}

// Chooses the page for the model's present state. Loading is tested first, because a query is
// already set while its search runs; then come no query, no matches, and finally results.
void SearchResultsScreen::_rebuild()
{
    const bool searched = !_model->query().isEmpty();
    _filters->setVisible(searched && !_model->isLoading());
    if (searched && !_model->isLoading())
        _buildFilters();
    if (_model->isLoading()) {
        _stack->setCurrentWidget(_loading);
        _shownCount = -1;
        return;
    }
    if (!searched) {
        // Rebuilt at each visit because the recent searches may have changed since the page was
        // last shown.
        _buildStart();
        _stack->setCurrentIndex(1);
        _shownCount = -1;
        return;
    }
    if (_model->filteredResults().isEmpty()) {
        // The last argument is true only if no source left a notice or an error, so the wording
        // can tell a plain lack of matches from a search that was incomplete.
        _emptyText->setText(LibrarySearch::emptyText(
            _model->query(), _model->sourceNotices().isEmpty() && _model->sourceErrors().isEmpty()));
        _stack->setCurrentWidget(_empty);
        _shownCount = -1;
        return;
    }
    _stack->setCurrentWidget(_resultsHolder);
    const QList<SearchResultEntry> entries = _model->filteredResults();
    // A change signal that leaves query, filter and count as they were keeps the present list, and
    // with it the scroll position. The other pages set the count to -1, which no list size equals,
    // so the first return to results builds again.
    if (_shownQuery == _model->query() && _shownFilter == _model->selectedFilter() && _shownCount == entries.size())
        return;
    _shownQuery = _model->query();
    _shownFilter = _model->selectedFilter();
    _shownCount = entries.size();
    retireLayoutItems(_resultsLayout);
    // The entries are copied into the builder, so an index stays valid for the size given here
    // even if the model's list is replaced while this list is in use.
    auto* list = new LazyColumn(entries.size(), [this, entries](int index) {
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        // The first row alone has a top margin; the others are spaced by the 14 pixels below each
        // row.
        layout->setContentsMargins(20, index == 0 ? 8 : 0, 20, 14);
        auto* card = _card(entries[index]);
        // The 40 pixels are the two side margins of 20, which keeps card and margins together
        // within the shared content width.
        card->setMaximumWidth(MaxWidthBody::maxContentWidth - 40);
        layout->addWidget(card);
        return holder;
    });
    list->setObjectName(QStringLiteral("searchResults"));
    _resultsLayout->addWidget(list);
}

// Builds the card for whichever kind the entry holds. Optional parts are left out when missing or
// empty, so no blank rows appear, and the query is read now to mark the match in the snippet.
QWidget* SearchResultsScreen::_card(const SearchResultEntry& entry)
{
    const AppThemeColors colors = searchColors(this);
    const bool dark = ThemeProvider::of(this)->isDarkMode();
    auto* card = new ResultCard(dark ? QColor(0xFF1E1E1E) : QColor(Qt::white), searchHairline(colors), [this, entry] { _open(entry); });
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    column->addLayout(top);
    const QString query = _model->query();
    const QColor ink = dark ? QColor(0xFFE0E0E0) : QColor(0xFF333333);
    if (const auto* hit = std::get_if<QuranSearchHit>(&entry.data)) {
        card->setAccessibleName(QStringLiteral("Quran ") + hit->verseKey);
        top->addWidget(searchBadge(QStringLiteral("Quran"), colors.primary));
        top->addStretch(1);
        top->addWidget(searchPill(hit->verseKey, colors.primary));
        if (!hit->text.isEmpty()) {
            auto* arabic = LibraryKit::label(hit->text, TextStyle::of(AppFonts::tanzilHafs, 20), ink, true);
            // In a right-to-left widget Qt mirrors AlignRight to the left edge; AlignAbsolute
            // stops that and keeps the verse on the right.
            arabic->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            arabic->setLayoutDirection(Qt::RightToLeft);
            // Limits the verse to about two lines: a line spacing of 30 allows 64 pixels, the
            // extra 4 giving room for marks at the edges.
            arabic->setMaximumHeight(arabic->fontMetrics().lineSpacing() * 2 + 4);
            column->addWidget(arabic);
        }
        if (!hit->translations.isEmpty())
            column->addWidget(new SnippetView(LibrarySearch::highlight(hit->translations.first(), query), ink, colors.primary, false));
        const auto [surah, ayah] = LibrarySearch::verseKeyParts(hit->verseKey);
        // Parts 2 and 255 read "Open Surah 2 · Ayah 255 →". It is a plain label; the tap is taken
        // by the card as a whole.
        auto* link = searchText(QStringLiteral("Open Surah %1 · Ayah %2 →").arg(surah).arg(ayah), 12, 600, colors.primary);
        link->setAlignment(Qt::AlignRight);
        column->addWidget(link);
    } else if (const auto* hadith = std::get_if<Hadith>(&entry.data)) {
        card->setAccessibleName(QStringLiteral("Hadith"));
        top->addWidget(searchBadge(QStringLiteral("Hadith"), colors.primary));
        top->addStretch(1);
        if (hadith->status && !hadith->status->isEmpty())
            top->addWidget(searchPill(*hadith->status, LibrarySearch::statusColor(*hadith->status)));
        if (hadith->collection && !hadith->collection->isEmpty()) {
            QString line = LibrarySearch::collectionTitle(*hadith->collection);
            if (hadith->hadithNumber)
                line += QStringLiteral(" • #%1").arg(*hadith->hadithNumber);
            column->addWidget(searchText(line, 13, 600, colors.primary));
        }
        if (hadith->englishText)
            column->addWidget(new SnippetView(LibrarySearch::highlight(*hadith->englishText, query), ink, colors.primary, false));
    } else if (const auto* dua = std::get_if<Dua>(&entry.data)) {
        card->setAccessibleName(QStringLiteral("Dua #%1").arg(dua->id));
        top->addWidget(searchBadge(QStringLiteral("Dua"), QColor(0xFF2E7D32)));
        top->addStretch(1);
        top->addWidget(searchText(QStringLiteral("#%1").arg(dua->id), 12, 600, colors.textSecondary));
        if (!dua->category.isEmpty())
            column->addWidget(searchText(dua->category, 13, 600, QColor(0xFF4CAF50)));
        // The translation is preferred. The transliteration, set in italics, stands in only when
        // there is none, and with neither the card shows just its heading and category.
        if (!dua->englishTranslation.isEmpty())
            column->addWidget(new SnippetView(LibrarySearch::highlight(dua->englishTranslation, query), ink, colors.primary, false));
        else if (!dua->transliteration.isEmpty())
            column->addWidget(new SnippetView(LibrarySearch::highlight(dua->transliteration, query), ink, colors.primary, true));
    }
    return card;
}

void SearchResultsScreen::_open(const SearchResultEntry& entry)
{
    if (const auto* hit = std::get_if<QuranSearchHit>(&entry.data)) {
        detached(openQuranReference(this, hit->verseKey), QStringLiteral("search result"));
    } else if (const auto* hadith = std::get_if<Hadith>(&entry.data)) {
        // The collection decides which reader is opened, so a hadith without one can't be opened
        // and the tap has no effect.
        if (!hadith->collection || hadith->collection->isEmpty())
            return;
        // The reader is created only once a navigator is found, so no widget is left behind
        // without an owner.
        if (Navigator* navigator = Navigator::of(this)) {
            auto* reader = new HadithDetailScreen(HadithCollection::fromKey(*hadith->collection), hadith->id, false, QString());
            detached(navigator->push(Route::page(reader, RouteSettings { QStringLiteral("HadithDetailScreen"), *hadith->collection })),
                QStringLiteral("search result"));
        }
    } else if (const auto* dua = std::get_if<Dua>(&entry.data)) {
        // The category names the place the dua is opened in and the id picks the dua within it;
        // without a category there is no target to build.
        if (dua->category.isEmpty())
            return;
        BookmarkTarget target;
        target.reader = BookmarkTarget::Reader::dua;
        target.name = dua->category;
        target.id = dua->id;
        detached(BookmarkNavigation::open(this, target), QStringLiteral("search result"));
    }
}
