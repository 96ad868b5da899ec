/*
 * Loads one page's SVG text, recolours the words of a chosen verse by editing that text, and
 * paints the result through an image cache. A drawing held by the repository is shown at once,
 * otherwise a coroutine fetches it; both routes end in _showSvg, which stores the untouched text
 * and calls _applyShown to rebuild the renderer. Highlight changes restart from that stored text.
 * Wheel and drag events only alter _transform, which the next paint compares with the transform of
 * the cached image to decide whether to render again.
 */
#include "ui/features/quran/views/mushaf/mushaf_drawing_page.h"

#include "app/service_locator.h"
#include "data/repositories/quran_repository.h"
#include "engine/guarded_zone.h"
#include "ui/features/quran/views/mushaf/mushaf_style.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QColor drawingPageGrey(0x9E, 0x9E, 0x9E);

// "<name" opens that element only when a space, ">" or "/" follows ("<glyph" is no "<g").
bool drawingOpens(QStringView text, qsizetype at, QStringView name)
{
    // Index of the character just past the name: for "<g id" with at 0 and name "g" it is 2, a
    // space, so the tag matches, while "<glyph" has "l" there and fails. Text that ends right
    // after the name counts as no tag.
    const qsizetype after = at + 1 + name.size();
    if (after >= text.size() || text.mid(at + 1, name.size()) != name)
        return false;
    const QChar next = text[after];
    return next.isSpace() || next == u'>' || next == u'/';
}

bool drawingClosesGroup(QStringView text, qsizetype at)
{
    if (!text.mid(at).startsWith(u"</g"))
        return false;
    const qsizetype after = at + 3;
    return after < text.size() && (text[after] == u'>' || text[after].isSpace());
}

// `id="md-word-<digits>"`, then the padded surah, then the padded ayah, in this order.
bool drawingTagIsVerseWord(QStringView tag, QStringView surahAttribute, QStringView ayahAttribute)
{
    static const QString idStart = QStringLiteral("id=\"md-word-");
    // An id with no digits, or with something other than a quote after them, is skipped and the
    // search goes on in the same tag. Only ASCII digits are accepted.
    for (qsizetype id = tag.indexOf(idStart); id >= 0; id = tag.indexOf(idStart, id + 1)) {
        qsizetype at = id + idStart.size();
        const qsizetype digits = at;
        while (at < tag.size() && tag[at].isDigit() && tag[at].unicode() < 128)
            ++at;
        if (at == digits || at >= tag.size() || tag[at] != u'"')
            continue;
        // Each search begins after the previous match, which is what enforces the order. The
        // attribute strings include their closing quote, so "001" cannot match the start of a
        // longer value.
        const qsizetype surah = tag.indexOf(surahAttribute, at + 1);
        if (surah >= 0 && tag.indexOf(ayahAttribute, surah + surahAttribute.size()) >= 0)
            return true;
    }
    return false;
}

bool drawingIsHex(QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Inside a highlighted group: hexadecimal fills become the highlight, and paths
// without a fill get one.
QString drawingRecolour(QStringView content)
{
    static const QString fillStart = QStringLiteral("fill=\"");
    const QString newFill = QStringLiteral("fill=\"") + MushafDrawingPage::highlightFill + QLatin1Char('"');
    QString filled;
    filled.reserve(content.size() + 64);
    qsizetype copied = 0;
    for (qsizetype at = content.indexOf(fillStart); at >= 0; at = content.indexOf(fillStart, at + 1)) {
        qsizetype value = at + fillStart.size();
        if (value < content.size() && content[value] == u'#')
            ++value;
        qsizetype end = value;
        // The run may reach seven digits so that a value longer than six shows up as too long and
        // is refused below. "#231F20" gives six digits and then a quote, so it is replaced; "none"
        // gives zero and stays.
        while (end < content.size() && end - value < 7 && drawingIsHex(content[end]))
            ++end;
        if (end - value < 3 || end - value > 6 || end >= content.size() || content[end] != u'"')
            continue;
        filled += content.mid(copied, at - copied);
        filled += newFill;
        // Copying resumes after the old closing quote, because newFill brings its own.
        copied = end + 1;
        at = end;
    }
    filled += content.mid(copied);

    const QString pathFill = QStringLiteral(" fill=\"") + MushafDrawingPage::highlightFill + QLatin1Char('"');
    QString result;
    result.reserve(filled.size() + 64);
    copied = 0;
    // The second pass reads the output of the first, so a path that was just recoloured, or that
    // kept fill="none", already contains "fill=" and is passed over. A bare <path d="M0"/> becomes
    // <path fill="#00C853" d="M0"/>.
    const QStringView text(filled);
    for (qsizetype at = text.indexOf(u"<path"); at >= 0; at = text.indexOf(u"<path", at + 5)) {
        if (!drawingOpens(text, at, u"path"))
            continue;
        const qsizetype close = text.indexOf(u'>', at);
        const QStringView tag = close < 0 ? text.mid(at) : text.mid(at, close - at);
        if (tag.contains(u"fill="))
            continue;
        result += text.mid(copied, at + 5 - copied);
        result += pathFill;
        copied = at + 5;
    }
    result += text.mid(copied);
    return result;
}

} // namespace

MushafDrawingPage::MushafDrawingPage(int page, std::optional<QString> highlightVerseKey, QWidget* parent)
    : QWidget(parent)
    , _pageNumber(page)
    , _highlightVerseKey(std::move(highlightVerseKey))
    , _repo(sl.get<QuranRepository>())
{
    setObjectName(QStringLiteral("mushaf-drawing-%1").arg(_pageNumber));
    // With a held drawing the page is ready before its first paint and the loading ring never
    // appears.
    if (const std::optional<QString> held = _repo->cachedPageDrawing(_pageNumber))
        _showSvg(*held);
    else
        detached(_loadSvg(), QStringLiteral("mushaf drawing"));
}

MushafDrawingPage::~MushafDrawingPage() = default;

qsizetype MushafDrawingPage::_findGroupEnd(QStringView svg, qsizetype from)
{
    // The group around `from` is already open, hence 1. In "<g></g></g>" the inner tag raises the
    // depth to 2, the first close lowers it to 1, and the second close is the one returned.
    int depth = 1;
    for (qsizetype at = svg.indexOf(u'<', from); at >= 0; at = svg.indexOf(u'<', at + 1)) {
        if (drawingClosesGroup(svg, at)) {
            if (depth == 1)
                return at;
            --depth;
            continue;
        }
        if (!drawingOpens(svg, at, u"g"))
            continue;
        const qsizetype close = svg.indexOf(u'>', at);
        if (close < 0)
            return -1;
        // A self-closing group holds nothing and closes nothing.
        if (svg[close - 1] != u'/')
            ++depth;
        at = close;
    }
    return -1;
}

QString MushafDrawingPage::_applyHighlight(const QString& svg, const std::optional<QString>& verseKey)
{
    if (!verseKey)
        return svg;
    const QStringList parts = verseKey->split(QLatin1Char(':'));
    if (parts.size() != 2)
        return svg;
    // Both numbers are padded to three digits to match the drawing's attributes: "2:255" looks for
    // data-surah="002" and data-aya="255".
    const QString surahAttribute = QStringLiteral("data-surah=\"%1\"").arg(parts[0].rightJustified(3, QLatin1Char('0')));
    const QString ayahAttribute = QStringLiteral("data-aya=\"%1\"").arg(parts[1].rightJustified(3, QLatin1Char('0')));
    const QStringView text(svg);

    // One pass over the group tags; a group nested in a highlighted one is recoloured with it.
    struct Content {
        qsizetype start;
        qsizetype end;
    };
    QList<Content> groups;
    for (qsizetype at = text.indexOf(u"<g"); at >= 0; at = text.indexOf(u"<g", at + 2)) {
        if (!drawingOpens(text, at, u"g"))
            continue;
        const qsizetype close = text.indexOf(u'>', at);
        if (close < 0)
            break;
        const QStringView tag = text.mid(at, close - at);
        // Groups are appended in text order and never overlap, so comparing with the last one is
        // enough. Without this test a nested match would be listed twice and the splicing below
        // would copy text out of order.
        const bool inside = !groups.isEmpty() && at < groups.last().end;
        if (!inside && text[close - 1] != u'/' && drawingTagIsVerseWord(tag, surahAttribute, ayahAttribute)) {
            // A matching group that is never closed is left in its own colours.
            const qsizetype end = _findGroupEnd(text, close + 1);
            if (end >= 0)
                groups.append({ close + 1, end });
        }
        // The loop adds 2, so the next search starts at close + 1, just past this tag.
        at = close - 1;
    }
    if (groups.isEmpty())
        return svg;
    QString result;
    result.reserve(svg.size() + 64 * groups.size());
    qsizetype copied = 0;
    for (const Content& group : groups) {
        result += text.mid(copied, group.start - copied);
        result += drawingRecolour(text.mid(group.start, group.end - group.start));
        // Copying resumes at the group's "</g>", so the closing tag comes along with the next
        // untouched stretch.
        copied = group.end;
    }
    result += text.mid(copied);
    return result;
}

void MushafDrawingPage::setHighlightedVerse(const QString& verseKey)
{
    const std::optional<QString> key = verseKey.isEmpty() ? std::nullopt : std::optional<QString>(verseKey);
    if (key == _highlightVerseKey)
        return;
    // While the drawing is still loading the key is only stored; _showSvg applies it when the text
    // arrives.
    _highlightVerseKey = key;
    // Each change starts again from the loaded drawing, so the previous verse loses its colour.
    if (_svg)
        _applyShown();
}

void MushafDrawingPage::_showSvg(const QString& svg)
{
    _svg = svg;
    _loading = false;
    _error.reset();
    _applyShown();
}

void MushafDrawingPage::_applyShown()
{
    // Needs _svg to be set: _showSvg fills it first and setHighlightedVerse checks it.
    _highlightedSvg = _highlightVerseKey ? std::optional<QString>(_applyHighlight(*_svg, _highlightVerseKey)) : std::nullopt;
    _renderer = std::make_unique<QSvgRenderer>(shownSvg().toUtf8());
    _renderer->setAspectRatioMode(Qt::KeepAspectRatio);
    // The cached image is matched by size, look and transform, none of which change with the
    // highlight, so it must be dropped here or the old colours would stay on screen.
    _still = {};
    update();
}

QCoro::Task<> MushafDrawingPage::_loadSvg()
{
    // The widget can be destroyed while the load is suspended. The repository and page number are
    // therefore held in locals, and no member is touched after the await until self has been
    // checked.
    QPointer<MushafDrawingPage> self(this);
    const std::shared_ptr<QuranRepository> repo = _repo;
    const int page = _pageNumber;
    QString failure;
    try {
        const QString svg = co_await repo->loadPageDrawing(page);
        if (!self)
            co_return;
        _showSvg(svg);
        co_return;
    } catch (const QuranError& error) {
        // The message goes into a local first, because the widget may already be gone when the
        // load fails.
        failure = QString::fromStdString(error.what());
    } catch (...) {
        failure = QStringLiteral("Could not load page %1").arg(page);
    }
    if (!self)
        co_return;
    _error = failure;
    _loading = false;
    update();
}

void MushafDrawingPage::retry()
{
    _error.reset();
    _loading = true;
    if (_retryButton)
        _retryButton->hide();
    update();
    detached(_loadSvg(), QStringLiteral("mushaf drawing retry"));
}

// _transform is only ever built from uniform scales and translations, so both diagonal entries
// hold the same zoom factor.
double MushafDrawingPage::zoomScale() const { return std::max(std::abs(_transform.m11()), std::abs(_transform.m22())); }

void MushafDrawingPage::_setTransform(const QTransform& transform)
{
    _transform = transform;
    const bool zoomed = zoomScale() > zoomedAbove;
    if (zoomed != _isZoomed)
        _isZoomed = zoomed;
    update();
}

void MushafDrawingPage::resetZoom()
{
    _setTransform({});
    emit interaction();
    emit swipeEnabledChanged(true);
}

QRectF MushafDrawingPage::_fittedRect() const
{
    const QSizeF natural = _renderer && _renderer->isValid() ? QSizeF(_renderer->viewBoxF().size()) : QSizeF(size());
    // A 100x200 drawing in a 400x400 widget becomes 200x400 and is placed at x = 100, y = 0.
    // Without a valid renderer or a usable view box the whole widget area is used.
    QSizeF fitted = natural.isEmpty() ? QSizeF(size()) : natural.scaled(size(), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void MushafDrawingPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_loading) {
        painter.setPen(QPen(drawingPageGrey, 2));
        // Qt counts arc angles in sixteenths of a degree: a three-quarter ring starting at twelve
        // o'clock.
        painter.drawArc(QRectF(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24), 90 * 16, 270 * 16);
        return;
    }
    if (_error || !_renderer || !_renderer->isValid()) {
        paintPageFailure(painter, this, _retryButton, drawingPageGrey, drawingPageGrey,
            _error && !_error->isEmpty() ? *_error : QStringLiteral("Could not load page %1").arg(_pageNumber), [this] { retry(); });
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const bool dark = QuranPalette::of(this).isDark;
    // The image is in device pixels and is rendered again when the size, pixel ratio, look or
    // transform differs. Each pan or zoom step therefore renders once, while plain repaints only
    // copy the image.
    if (_still.isNull() || _still.size() != (size() * dpr) || _stillDark != dark || _stillTransform != _transform) {
        _still = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        _still.setDevicePixelRatio(dpr);
        _still.fill(Qt::transparent);
        _stillDark = dark;
        _stillTransform = _transform;
        {
            // The inner block ends this painter before the image's pixels are changed below.
            QPainter still(&_still);
            still.setRenderHint(QPainter::Antialiasing);
            still.setTransform(_transform);
            _renderer->render(&still, _fittedRect());
        }
        if (dark)
            inkDrawingForDarkPage(_still, MushafColors::of(true).ink);
    }
    painter.drawImage(QPointF(0, 0), _still);
}

void MushafDrawingPage::wheelEvent(QWheelEvent* event)
{
    // Ctrl+wheel is the pinch; a plain wheel belongs to the screen.
    if (!(event->modifiers() & Qt::ControlModifier) || !_svg) {
        event->ignore();
        return;
    }
    emit interaction();
    emit swipeEnabledChanged(false);
    // One usual wheel notch of 120 gives 1.0015^120, about 1.2 times; a notch the other way
    // divides by the same amount.
    const double factor = std::pow(1.0015, event->angleDelta().y());
    const double next = std::clamp(zoomScale() * factor, minScale, maxScale);
    // The step is taken after clamping so the scale lands exactly on the limit: from 3.8, a notch
    // asks for about 4.55, is held at 4, and the step is about 1.05.
    const double step = next / zoomScale();
    const QPointF at = event->position();
    // Moves the cursor to the origin, scales, and moves back, so the point under the cursor stays
    // put. Placed after _transform, these steps work in widget coordinates.
    QTransform zoom = _transform * QTransform::fromTranslate(-at.x(), -at.y()) * QTransform::fromScale(step, step)
        * QTransform::fromTranslate(at.x(), at.y());
    // Back at the smallest scale any leftover pan is dropped, so the page sits centred again.
    if (next <= minScale)
        zoom = {};
    _setTransform(zoom);
    if (zoomScale() <= zoomedAbove)
        emit swipeEnabledChanged(true);
    event->accept();
}

void MushafDrawingPage::mousePressEvent(QMouseEvent* event)
{
    emit interaction();
    // An unzoomed drag is the screen's (page turns).
    if (!_isZoomed) {
        event->ignore();
        return;
    }
    _dragFrom = event->position();
    event->accept();
}

void MushafDrawingPage::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragFrom) {
        event->ignore();
        return;
    }
    const QPointF delta = event->position() - *_dragFrom;
    // Each move is measured from the previous one, not from the press, because the transform
    // already contains the earlier movement.
    _dragFrom = event->position();
    _setTransform(_transform * QTransform::fromTranslate(delta.x(), delta.y()));
    event->accept();
}

void MushafDrawingPage::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_dragFrom) {
        event->ignore();
        return;
    }
    _dragFrom.reset();
    if (zoomScale() <= zoomedAbove)
        emit swipeEnabledChanged(true);
    event->accept();
}

// Qt sends this in place of the second press, so no drag starts and the release that follows is
// ignored.
void MushafDrawingPage::mouseDoubleClickEvent(QMouseEvent* event)
{
    resetZoom();
    event->accept();
}
