/*
 * Lays out, paints and hit-tests one mushaf page as rows of right-to-left text. Page data comes
 * from the repository's cache or through _load, and either way _setPage turns it into rows. Layout
 * is lazy: a change clears _laidOutFor and _shapedFor, and the next paintEvent or drawnRows call
 * runs _relayout, which has _shape build the glyph runs and then places them. paintEvent and
 * _verseAt read the same boxes and scales, so a tap is matched against what was drawn. The
 * coroutines can outlive the widget, so after a wait they check a QPointer before touching
 * members.
 */
#include "ui/features/quran/views/mushaf/mushaf_text_page.h"

#include "app/service_locator.h"
#include "data/repositories/quran_repository.h"
#include "data/services/quran_font_loader.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/features/quran/views/mushaf/mushaf_style.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_pause_marks.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTextLine>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double insetX = 24;
constexpr double insetTop = 8;
constexpr double insetBottom = 6;
constexpr double bannerHeight = 44;
constexpr double bannerGap = 8;
constexpr int fontBudgetMs = 120;
// The pack's lines were balanced at about 18 em of TanzilHafs; 24 em holds 99 % of
// them, so one size fits every page and only a rare longer line is narrowed.
constexpr double fullLineEms = 24;
// A page row is at least this many ems high: room for the vowels and marks above a
// line and those below the line over it.
constexpr double rowPitchEms = 2;

const QString basmalaText = QStringLiteral("بِسْمِ اللَّهِ الرَّحْمَٰنِ الرَّحِيمِ");
const QString openingTitle = QStringLiteral("سُورَةُ الْفَاتِحَةِ");

// Lines shrink in steps of 1 %, never short of fitting: after a resize a line
// mostly keeps its step, and so the glyphs already rasterised at that scale.
double fitScale(double exact)
{
    // `exact` must be above zero for the logarithm. Flooring rounds towards the smaller scale:
    // 0.955 lies between four and five steps, so it becomes 1.01 to the power -5, about 0.951.
    if (exact >= 1)
        return 1;
    static const double step = std::log(1.01);
    return std::exp(std::floor(std::log(exact) / step) * step);
}

// A word's range in its line's text, for colours and taps.
struct WordSpan {
    int start = 0;
    int length = 0;
    QString verseKey;
};

} // namespace

// One row ready to draw. `box` is in widget coordinates, while `natural` and `tall` measure the
// unscaled text that `scale` fits into it.
struct MushafTextPage::LineLayout {
    mushaf::Row row;
    QRectF box;
    QTextLayout layout;
    // What is drawn: each coloured range's glyphs, pause marks lowered onto their words.
    QList<std::pair<QColor, QList<QGlyphRun>>> inked;
    // Filled for word rows only, so a tap on a basmala or a surah header finds no verse.
    QList<WordSpan> spans;
    double natural = 0;
    double tall = 0;
    double scale = 1;
};

MushafTextPage::MushafTextPage(int page, Options options, QWidget* parent)
    : QWidget(parent)
    , _pageNumber(mushaf::clampPage(page))
    , _options(std::move(options))
    , _repo(sl.get<QuranRepository>())
    , _fonts(sl.get<QuranFontLoader>())
{
    setObjectName(QStringLiteral("mushaf-page-%1").arg(_pageNumber));
    // While this is set, _prepareFont does not switch a page already on show to a font that
    // arrives late, so the words do not change shape under the reader.
    _fontLocked = _options.isCurrent;
    _page = _repo->cachedPage(_pageNumber);
    _fontReady = _fonts->isPageFontLoaded(_pageNumber);
    // Cached words alone are not enough: without the page font the page still goes through _load,
    // which gives the font its short wait.
    if (_page && !_page->verses.isEmpty() && _fontReady) {
        _setPage(*_page);
        _loading = false;
    } else {
        detached(_load(), QStringLiteral("mushaf page"));
    }
}

MushafTextPage::~MushafTextPage() = default;

void MushafTextPage::setOptions(Options options)
{
    _options = std::move(options);
    // The lock is only ever set here, so a page that was current once keeps it after another page
    // becomes current.
    if (_options.isCurrent)
        _fontLocked = true;
    setCursor(Qt::ArrowCursor);
    // Highlight and tap settings are baked into the shaped colours, so the lines must be shaped
    // again. The continuous setting also changes the height, hence updateGeometry.
    _invalidate();
    updateGeometry();
    update();
}

void MushafTextPage::setHighlightedVerse(const QString& verseKey)
{
    const std::optional<QString> key = verseKey.isEmpty() ? std::nullopt : std::optional<QString>(verseKey);
    // Returning early keeps a repeated call with the same verse from discarding the shaped lines.
    if (key == _options.highlightVerseKey)
        return;
    Options options = _options;
    options.highlightVerseKey = key;
    setOptions(std::move(options));
}

void MushafTextPage::retry()
{
    // paintEvent tests _loading before _error, and the button is a child widget that painting does
    // not remove, so it is hidden separately. It is kept for the next failure.
    _error.reset();
    _loading = true;
    if (_retryButton)
        _retryButton->hide();
    update();
    detached(_load(), QStringLiteral("mushaf page retry"));
}

QCoro::Task<> MushafTextPage::_load()
{
    // Everything needed after a wait is copied first, because the widget may be gone when the
    // coroutine resumes.
    QPointer<MushafTextPage> self(this);
    const int page = _pageNumber;
    const std::shared_ptr<QuranRepository> repo = _repo;
    const std::shared_ptr<QuranFontLoader> fonts = _fonts;
    // The font gets a short budget: a slow download never holds the page back.
    Completer<void> budget;
    // The timer and _prepareFont both complete this budget, and whichever comes first ends the
    // wait. The application is the timer's context, so it fires even if the page has been
    // destroyed.
    AppClock::singleShot(fontBudgetMs, QCoreApplication::instance(), [budget]() mutable { budget.complete(); });
    // Started before the words are awaited, so both waits overlap. If the words take 300 ms, the
    // 120 ms budget is already spent and adds no delay.
    detached(_prepareFont(budget), QStringLiteral("mushaf page font"));
    try {
        const QuranPage loaded = co_await repo->fetchPage(page);
        // A page without verses counts as a failure and ends in the same error and Retry button as
        // a failed fetch.
        if (loaded.verses.isEmpty())
            throw QuranError("Empty Quran page");
        co_await budget.future();
        if (!self)
            co_return;
        // Read only after the budget ends, so a font that arrived in time is used from the first
        // paint.
        _fontReady = fonts->isPageFontLoaded(page);
        _setPage(loaded);
        _loading = false;
    } catch (...) {
        if (!self)
            co_return;
        _error = QStringLiteral("Could not load this page. Please retry.");
        _loading = false;
    }
    updateGeometry();
    update();
}

QCoro::Task<> MushafTextPage::_prepareFont(Completer<void> budget)
{
    QPointer<MushafTextPage> self(this);
    const std::shared_ptr<QuranFontLoader> fonts = _fonts;
    const int page = _pageNumber;
    const std::shared_ptr<QuranRepository> repo = _repo;
    bool loaded = false;
    try {
        loaded = co_await loadPageFont(repo, fonts, page);
    } catch (...) {
    }
    // Completed on failure too, so a page without glyph codes does not sit out the whole budget.
    budget.complete();
    if (!loaded)
        co_return; // the page stays on TanzilHafs
    // While the page is loading, _load reads the font's state itself, so only an unlocked page
    // already on show is switched here. The rows do not depend on the font, so clearing the layout
    // is enough.
    if (self && !_loading && !_fontLocked && fonts->isPageFontLoaded(page)) {
        _fontReady = true;
        _invalidate();
        update();
    }
}

QCoro::Task<bool> MushafTextPage::loadPageFont(
    std::shared_ptr<QuranRepository> repo, std::shared_ptr<QuranFontLoader> fonts, int page)
{
    const QuranPage words = co_await repo->fetchPage(page);
    // Without glyph codes the page font would have nothing to draw, so it is not requested. Errors
    // from either wait pass to the caller.
    if (!words.hasGlyphCodes())
        co_return false;
    co_await fonts->loadFontForPage(page);
    co_return true;
}

void MushafTextPage::_setPage(const QuranPage& page)
{
    _page = page;
    _rows = mushaf::linePlan(page, _pageNumber);
    // _shape compares only sizes, theme and row count, so new rows of the same count would keep
    // the old text without this.
    _invalidate();
    bool namesWanted = false;
    for (const mushaf::Row& row : _rows) {
        if (row.kind != mushaf::Row::Kind::surahHeader)
            continue;
        // Names come as one list, so several headers on a page cause one request, while each
        // drawing is requested by surah.
        namesWanted = namesWanted || !_surahNames.contains(row.surah);
        if (!_surahGlyphs.contains(row.surah))
            detached(_loadSurahGlyph(row.surah), QStringLiteral("mushaf surah glyph"));
    }
    if (namesWanted)
        detached(_loadSurahNames(), QStringLiteral("mushaf surah names"));
}

QCoro::Task<> MushafTextPage::_loadSurahNames()
{
    QPointer<MushafTextPage> self(this);
    const std::shared_ptr<QuranRepository> repo = _repo;
    QList<Surah> surahs;
    try {
        surahs = co_await repo->fetchSurahList();
    } catch (...) {
        co_return; // the header keeps the surah's number
    }
    if (!self)
        co_return;
    for (const Surah& surah : surahs)
        if (!surah.nameArabic.isEmpty())
            _surahNames.insert(surah.id, surah.nameArabic);
    // Header text is built during painting, so a repaint is enough and the shaped lines stay
    // valid.
    update();
}

QCoro::Task<> MushafTextPage::_loadSurahGlyph(int surah)
{
    QPointer<MushafTextPage> self(this);
    const std::shared_ptr<QuranRepository> repo = _repo;
    std::optional<QString> svg = repo->cachedSurahNameSvg(surah);
    if (!svg)
        svg = co_await repo->loadSurahNameSvg(surah);
    if (!self || !svg)
        co_return; // the header keeps the name in text
    auto renderer = std::make_shared<QSvgRenderer>(svg->toUtf8());
    // An invalid drawing is not stored, so the header stays in text and a later _setPage asks for
    // the drawing again.
    if (!renderer->isValid())
        co_return;
    _surahGlyphs.insert(surah, std::move(renderer));
    update();
}

void MushafTextPage::_invalidate()
{
    // A default QSize is invalid and never equals a widget's size, which forces a layout on the
    // next paint. The old lines stay in place until then.
    _laidOutFor = {};
    _shapedFor.reset();
}

double MushafTextPage::typeSize(double width, double height, bool continuous)
{
    // From the page box alone: every page of a mode, and both pages of a spread, share it.
    double size = width / fullLineEms;
    // A paged box 480 wide and 540 high allows 20 by width but 18 by height (540 over 15 rows of 2
    // em), so 18 wins.
    if (!continuous)
        size = std::min(size, height / (mushaf::pageLines * rowPitchEms));
    // The lower bound can exceed what a small box allows; _relayout then narrows the lines that do
    // not fit.
    return std::clamp(size, 16.0, 40.0);
}

QList<MushafTextPage::DrawnRow> MushafTextPage::drawnRows()
{
    // Callers may ask before the first paint or after a resize, so a stale layout is renewed here.
    if (_laidOutFor != size())
        _relayout();
    QList<DrawnRow> rows;
    for (const auto& line : _lines) {
        if (line->box.height() <= 0)
            continue;
        const bool text = line->layout.lineCount() > 0 && !line->layout.text().isEmpty();
        // Reports the size as seen after narrowing: 20 pixels at scale 0.951 gives about 19. Rows
        // without shaped text report the page's type size.
        rows.append({ line->row.kind, line->box, text ? line->layout.font().pixelSize() * line->scale : _typeSize });
    }
    return rows;
}

QSize MushafTextPage::sizeHint() const { return { 400, _options.continuous ? heightForWidth(400) : 600 }; }

// Must match the continuous branch of _relayout in insets, banner and the 1.95 em row, or the rows
// would not fill the height. A width of 528 leaves 480, so size 20 and 15 rows of 39 give 585,
// plus 14 of insets: 599. Before the rows are known, a full page is assumed.
int MushafTextPage::heightForWidth(int width) const
{
    const int rows = _rows.isEmpty() ? mushaf::pageLines : int(_rows.size());
    const double size = typeSize(width - 2 * insetX, 0, true);
    const double banner = _pageNumber == 1 ? bannerHeight + bannerGap : 0;
    return int(std::ceil(insetTop + banner + rows * 1.95 * size + insetBottom));
}

void MushafTextPage::_relayout()
{
    _laidOutFor = size();
    const double width = std::max(1.0, this->width() - 2 * insetX);
    const double height = std::max(1.0, this->height() - insetTop - insetBottom);
    const double banner = _pageNumber == 1 ? bannerHeight + bannerGap : 0;
    _typeSize = typeSize(width, height, _options.continuous);
    // Paged: fifteen equal rows of the page box; a short page (the opening pages) keeps
    // that pitch and stands centred, as a printed mushaf sets them.
    const double rowHeight = _options.continuous ? 1.95 * _typeSize : height / mushaf::pageLines;
    // Empty rows are trimmed only at the two ends; those between text rows keep their place. If
    // every row is empty, `first` passes `last` and the row count below comes to 0.
    qsizetype first = 0;
    qsizetype last = _rows.size() - 1;
    if (!_options.continuous) {
        while (first <= last && _rows[first].kind == mushaf::Row::Kind::empty)
            ++first;
        while (last >= first && _rows[last].kind == mushaf::Row::Kind::empty)
            --last;
    }
    const double block = banner + std::max<qsizetype>(0, last - first + 1) * rowHeight;
    // With 600 of height, eight rows of 40 and the 52 of banner and gap fill 372, so the block
    // starts 114 below the top inset.
    _bannerTop = insetTop + (_options.continuous ? 0 : std::max(0.0, (height - block) / 2));
    const int pixels = std::max(1, int(std::lround(_typeSize)));
    // Must run before the rows are placed, since the loop reads each line's measured width and
    // height. If the rounded size and theme are unchanged it returns at once, and a resize only
    // moves boxes and scales.
    _shape(pixels, pixels, QuranPalette::of(this).isDark);
    double y = _bannerTop + banner;
    for (qsizetype i = 0; i < qsizetype(_lines.size()); ++i) {
        auto& line = _lines[size_t(i)];
        // Trimmed rows keep an entry with zero height, so line i still belongs to row i while
        // painting and drawnRows skip it.
        if (i < first || i > last) {
            line->box = QRectF(insetX, y, width, 0);
            continue;
        }
        line->box = QRectF(insetX, y, width, rowHeight);
        y += rowHeight;
        // Only a line that does not fit its row is narrowed (evenly).
        if (line->layout.lineCount() > 0)
            line->scale = fitScale(std::min({ width / std::max(1.0, line->natural), rowHeight / std::max(1.0, line->tall) }));
    }
}

void MushafTextPage::_shape(int wordPixels, int basmalaPixels, bool dark)
{
    const ShapeKey key { wordPixels, basmalaPixels, dark };
    if (_shapedFor == key && _lines.size() == size_t(_rows.size()))
        return;
    _lines.clear();
    _shapedFor = key;
    const MushafColors colors = MushafColors::of(dark);
    const QString family = _fonts->getFontFamilyForPage(_pageNumber);
    const bool taps = _options.tappable && _options.onVerseTap;
    QFont glyphFont(family);
    glyphFont.setPixelSize(wordPixels);
    for (const mushaf::Row& row : _rows) {
        auto line = std::make_unique<LineLayout>();
        line->row = row;
        QString text;
        QList<QTextLayout::FormatRange> formats;
        QFont font(AppFonts::tanzilHafs);
        font.setPixelSize(wordPixels);
        if (row.kind == mushaf::Row::Kind::words) {
            for (const QuranWord& word : row.words) {
                // Decided word by word: a word without a glyph code falls back to TanzilHafs even
                // when the page font is ready.
                const bool glyph = _fontReady && !word.codeV2.isEmpty();
                const bool inVerse = _options.highlightVerseKey && *_options.highlightVerseKey == word.verseKey;
                const bool current = inVerse && _options.highlightWordPosition && *_options.highlightWordPosition == word.position;
                QString shown = glyph ? word.codeV2
                    : word.isEndMarker() ? QStringLiteral("﴿") + word.textUthmani + QStringLiteral("﴾")
                                         : word.tanzilHafsText();
                // The recited word's gold wins over its verse's green, and a word position has no
                // effect unless its verse is highlighted too.
                QColor color = current ? colors.gold : inVerse ? colors.green : colors.ink;
                if (taps)
                    color.setAlphaF(0.8);
                QTextCharFormat format;
                format.setForeground(color);
                if (glyph)
                    format.setFont(glyphFont);
                // Offsets are taken before the text grows. A first word of 5 characters spans 0 to
                // 5, and after the space the next starts at 6.
                line->spans.append({ int(text.size()), int(shown.size()), word.verseKey });
                formats.append({ int(text.size()), int(shown.size()), format });
                text += shown + QLatin1Char(' ');
            }
            // Drops the space after the last word, which would otherwise count as part of the
            // text.
            text.chop(1);
        } else if (row.kind == mushaf::Row::Kind::basmala) {
            text = basmalaText;
            font.setPixelSize(basmalaPixels);
            QTextCharFormat format;
            QColor ink = colors.ink;
            ink.setAlphaF(0.92);
            format.setForeground(ink);
            formats.append({ 0, int(text.size()), format });
        }
        if (!text.isEmpty()) {
            line->layout.setText(text);
            line->layout.setFont(font);
            // Keeps the shaped glyphs: without it every draw and hit test shapes the line again.
            line->layout.setCacheEnabled(true);
            QTextOption option(Qt::AlignCenter);
            option.setTextDirection(Qt::RightToLeft);
            option.setWrapMode(QTextOption::NoWrap);
            line->layout.setTextOption(option);
            line->layout.setFormats(formats);
            line->layout.beginLayout();
            QTextLine textLine = line->layout.createLine();
            // Far wider than a row, so the text stays on one line and its natural width can be
            // measured. Painting and hit testing undo the large offset that centring in this width
            // causes.
            if (textLine.isValid())
                textLine.setLineWidth(1e6);
            line->layout.endLayout();
            if (textLine.isValid()) {
                line->natural = textLine.naturalTextWidth();
                line->tall = textLine.ascent() + textLine.descent();
            }
            // Glyph runs are split by colour once here, so a paint only sets a pen and draws them.
            for (const QTextLayout::FormatRange& range : formats)
                line->inked.append({ range.format.foreground().color(), quranGlyphRuns(line->layout, range.start, range.length) });
        }
        // Headers and empty rows are added as well, because _relayout matches lines to rows by
        // index.
        _lines.push_back(std::move(line));
    }
}

void MushafTextPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QuranPalette palette = QuranPalette::of(this);
    const MushafColors colors = MushafColors::of(palette.isDark);
    if (_loading) {
        QColor ring = colors.ink;
        ring.setAlphaF(0.4);
        painter.setPen(QPen(ring, 2));
        const QRectF spinner(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
        // Qt counts arc angles in sixteenths of a degree: this starts at twelve o'clock and runs
        // 270 degrees anticlockwise.
        painter.drawArc(spinner, 90 * 16, 270 * 16);
        return;
    }
    if (_error) {
        QColor dim = colors.ink;
        dim.setAlphaF(0.5);
        paintPageFailure(painter, this, _retryButton, dim, colors.ink,
            _error->isEmpty() ? QStringLiteral("Could not load page %1").arg(_pageNumber) : *_error, [this] { retry(); });
        return;
    }
    // The theme is baked into the shaped colours.
    if (_laidOutFor != size() || (_shapedFor && _shapedFor->dark != palette.isDark))
        _relayout();
    if (_pageNumber == 1) {
        // The opening banner: the surah's title between two rules.
        const double top = _bannerTop;
        const double centre = width() / 2.0;
        painter.setPen(QPen(palette.border(), 1));
        // The title box is 164 wide, 82 on each side of the centre, and both rules stop 12 short
        // of it.
        painter.drawLine(QPointF(insetX, top + bannerHeight / 2), QPointF(centre - 82 - 12, top + bannerHeight / 2));
        painter.drawLine(QPointF(centre + 82 + 12, top + bannerHeight / 2), QPointF(width() - insetX, top + bannerHeight / 2));
        QFont title(AppFonts::amiri);
        title.setPixelSize(22);
        painter.setFont(title);
        painter.setPen(palette.accentInk());
        painter.drawText(QRectF(centre - 82, top, 164, bannerHeight), Qt::AlignCenter, openingTitle);
    }
    for (const auto& line : _lines) {
        if (line->row.kind == mushaf::Row::Kind::surahHeader) {
            paintSurahHeader(painter, line->box, surahHeaderText(line->row.surah, _surahNames.value(line->row.surah)),
                _typeSize, colors, _surahGlyphs.value(line->row.surah).get());
            continue;
        }
        if (line->layout.text().isEmpty() || line->layout.lineCount() == 0 || line->box.height() <= 0)
            continue;
        const QTextLine textLine = line->layout.lineAt(0);
        const double natural = textLine.naturalTextWidth();
        const double tall = textLine.ascent() + textLine.descent();
        painter.save();
        painter.translate(line->box.center());
        painter.scale(line->scale, line->scale);
        // The layout line is wide and centred; shift its natural text to the box centre.
        const double left = textLine.cursorToX(0) - natural; // right-to-left: position 0 is at the right end
        // The origin is already at the box centre and scaled, so this shift is in unscaled text
        // units. If the text runs from 499800 to 500200, its middle at 500000 lands on the box
        // centre.
        painter.translate(-(left + natural / 2), -tall / 2 - textLine.y());
        for (const auto& [color, runs] : line->inked) {
            painter.setPen(color);
            drawQuranGlyphRuns(painter, QPointF(0, 0), runs);
        }
        painter.restore();
    }
}

std::optional<QString> MushafTextPage::_verseAt(QPoint point) const
{
    for (const auto& line : _lines) {
        if (!line->box.contains(point) || line->spans.isEmpty() || line->layout.lineCount() == 0)
            continue;
        const QTextLine textLine = line->layout.lineAt(0);
        const double natural = textLine.naturalTextWidth();
        const double left = textLine.cursorToX(0) - natural;
        // Reverses the painter's transform. With the text's middle at 500000 and scale 0.95, a tap
        // 95 pixels right of the box centre maps to 500100.
        const double x = (point.x() - line->box.center().x()) / line->scale + left + natural / 2;
        const int cursor = textLine.xToCursor(x);
        // Both ends count as part of a word. With spans 0 to 5 and 6 to 11, cursor 5 gives the
        // first word and 6 the second, so the space between them leaves no gap.
        for (const WordSpan& span : line->spans)
            if (cursor >= span.start && cursor <= span.start + span.length)
                return span.verseKey;
    }
    return std::nullopt;
}

void MushafTextPage::mousePressEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that accepted the press, so a press that picks no verse
    // on a paged page must be ignored for the parent to follow the gesture.
    const bool picksAyah = _options.tappable && _options.onVerseTap && _verseAt(event->position().toPoint());
    // In the pager the press belongs to the pager (drag, tap for the bars).
    if (picksAyah || _options.continuous)
        event->accept();
    else
        event->ignore();
}

void MushafTextPage::mouseReleaseEvent(QMouseEvent* event)
{
    // A verse under the finger comes first. Otherwise a continuous page reports a plain tap, and a
    // paged one leaves the release to its parent.
    if (_options.tappable && _options.onVerseTap) {
        if (const std::optional<QString> verse = _verseAt(event->position().toPoint())) {
            _options.onVerseTap(*verse);
            event->accept();
            return;
        }
    }
    if (_options.continuous) {
        emit tapped();
        event->accept();
        return;
    }
    event->ignore();
}
