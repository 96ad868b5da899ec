/*
 * Builds the Today page's widget tree from a snapshot and then refreshes its texts in place.
 * TodaySchedule scrolls a column holding the hero, the prayer cards and, when there is something
 * for it, the info row; its apply() passes each new snapshot down to them. Constructors fix
 * colours, glyphs and the number of parts, so apply() expects a snapshot of the same shape as the
 * one the tree was built from. Setters compare before they act, which keeps frequent updates from
 * causing needless layout and painting. Widths decide at resize time what is hidden, shrunk or
 * moved.
 */
#include "ui/features/desktop/today/today_widgets.h"

#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/desktop_card.h"
#include "ui/core/widgets/desktop_chip.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/wrap_layout.h"
#include "ui/features/desktop/widgets/moon_phase.h"
#include "ui/features/desktop/widgets/sky_swatch.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using TodayPage::CardState;

namespace {

// Alpha runs from 0 (clear) to 1 (opaque).
QColor white(double alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Weight 500 in the sans face, with the line height left to DesktopType.
TextStyle medium(double size) { return DesktopType::sans(size, std::nullopt, 500); }

// The frost blurs by shrinking the backdrop this many times and stretching it back.
constexpr double kFrostShrink = 10;

// Heights at the standard text size; both pass through grownWithText before use. The prayer row
// and the cards in it start from the same constant, so they grow together.
constexpr int kPrayerRowHeight = 142;
constexpr int kPrayerGap = 12;
constexpr int kInfoCardHeight = 108;
constexpr int kInfoGap = 14;

// A fixed row height at the standard text size, grown with a larger one so that its lines keep their room.
int grownWithText(int height) { return static_cast<int>(std::lround(height * std::max(1.0, TextStyle::textScale()))); }

// A see-through container, so the sky or card behind it shows between its children. Created
// without a parent, it belongs to nobody until a layout or card takes it.
QWidget* bare(QWidget* parent = nullptr)
{
    auto* w = new QWidget(parent);
    w->setAttribute(Qt::WA_TranslucentBackground);
    return w;
}

// Clears the margins a new layout takes from the style and returns the layout, so it can wrap the
// `new` expression. A caller that wants margins sets them afterwards.
template <typename Layout>
Layout* tight(Layout* layout, int spacing = 0)
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// An unchanged label does not reach the chip, so applying the same snapshot twice costs it
// nothing.
void setChipLabel(DesktopChip* chip, const QString& label)
{
    if (chip->label() != label)
        chip->setLabel(label);
}

// The comparison keeps assistive technology from being told of a name change when the name is the
// same.
void setName(QWidget* widget, const QString& name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

} // namespace

// ---- TodayText ----

TodayText::TodayText(const QString& text, const TextStyle& style, const QColor& color, Fit fit, QWidget* parent)
    : TodayText(QList<Run>{Run{text, style, color, 0}}, 0, fit, parent)
{
}

// One line made of several runs, each with its own font and colour, on a shared baseline. The runs
// are measured here, so the size hint is valid before any layout asks for it.
TodayText::TodayText(QList<Run> runs, double runGap, Fit fit, QWidget* parent)
    : QWidget(parent), _runs(std::move(runs)), _runGap(runGap), _fit(fit)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _measure();
    setAccessibleName(text());
}

// Joins the runs that have text with a space: "5:12" and "AM" give "5:12 AM", and an empty second
// run leaves just "5:12" with no trailing space. The result doubles as the accessible name.
QString TodayText::text() const
{
    QStringList parts;
    for (const Run& run : _runs) {
        if (!run.text.isEmpty())
            parts << run.text;
    }
    return parts.join(QLatin1Char(' '));
}

// An index outside the runs is ignored. The same text returns early too, without measuring or
// painting.
void TodayText::setText(const QString& text, int run)
{
    if (run < 0 || run >= _runs.size() || _runs[run].text == text)
        return;
    _runs[run].text = text;
    _changed();
}

void TodayText::setRunStyle(int run, const TextStyle& style)
{
    if (run < 0 || run >= _runs.size() || _runs[run].style == style)
        return;
    _runs[run].style = style;
    _changed();
}

// Shared tail of the setters. The surrounding layout is told only when the rounded size hint
// differs, so a new text of equal size costs a repaint and no layout pass. The old hint must be
// taken before _measure() overwrites it.
void TodayText::_changed()
{
    const QSize before = _hint;
    _measure();
    if (_hint != before)
        updateGeometry();
    setAccessibleName(text());
    update();
}

// Widths add up over the runs that have text, with a gap between neighbours: runs of 40 and 12
// with a gap of 5 give 57, and 40 if the second is empty. The exact width stays in _natural for
// painting; the hint rounds up so that a line given its hint fits.
void TodayText::_measure()
{
    double width = 0;
    double height = 0;
    int shown = 0;
    for (const Run& run : _runs) {
        // Taken before the empty check, so a line without text still reserves its height and the
        // page does not jump when the words arrive. The height therefore depends on the styles
        // alone.
        height = std::max(height, run.style.lineHeight());
        if (run.text.isEmpty())
            continue;
        width += QFontMetricsF(run.style.font()).horizontalAdvance(run.text);
        ++shown;
    }
    _natural = width + std::max(0, shown - 1) * _runGap;
    _hint = QSize(int(std::ceil(_natural)), int(std::ceil(height)));
}

QSize TodayText::sizeHint() const { return _hint; }

// Lines that can elide or scale let the layout squeeze them down to zero width, while Fit::none
// insists on its full width. The height is kept in both cases.
QSize TodayText::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return _fit == Fit::none ? hint : QSize(0, hint.height());
}

// Works in two passes: the first finds the common baseline and line height of the runs that have
// text, the second draws them left to right. A scaled line shrinks as a whole, so a natural width
// of 250 in 200 pixels is drawn at 0.8; a line that fits is not enlarged.
void TodayText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const double natural = _natural;
    const double scale = _fit == Fit::scaleDown && natural > width() && natural > 0 ? width() / natural : 1.0;

    double lineHeight = 0;
    double baseline = 0;
    int shown = 0;
    for (const Run& run : _runs) {
        if (run.text.isEmpty())
            continue;
        const QFontMetricsF metrics(run.style.font());
        const double own = run.style.lineHeight();
        lineHeight = std::max(lineHeight, own);
        // Half of the spare line height goes above the glyphs. A line height of 24 with ascent 15
        // and descent 5 puts the baseline at (24 - 20) / 2 + 15 = 17. The lowest baseline wins, so
        // runs of different sizes stand on one line.
        baseline = std::max(baseline, (own - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent());
        ++shown;
    }
    // Eliding applies to a line with exactly one visible run. The elided text counts as filling
    // the whole width, so alignment then shifts nothing.
    const bool elide = _fit == Fit::elide && shown == 1 && natural > width();
    const double drawn = elide ? width() : natural * scale;
    double x0 = 0;
    if (_alignment & Qt::AlignHCenter)
        x0 = (width() - drawn) / 2;
    else if (_alignment & Qt::AlignRight)
        x0 = width() - drawn;
    // The shift comes before the scaling and is therefore in widget pixels; everything drawn after
    // it is in unscaled units. A line height of 50 at scale 0.8 in a height of 50 starts 5 pixels
    // down.
    p.translate(x0, (height() - lineHeight * scale) / 2);
    p.scale(scale, scale);

    double x = 0;
    for (const Run& run : _runs) {
        if (run.text.isEmpty())
            continue;
        const QFont font = run.style.font();
        const QFontMetricsF metrics(font);
        p.setFont(font);
        p.setPen(run.color);
        const QString text = elide ? metrics.elidedText(run.text, Qt::ElideRight, width()) : run.text;
        // The lift raises a run above the shared baseline; it does not enter the measured height.
        p.drawText(QPointF(x, baseline - run.lift), text);
        x += metrics.horizontalAdvance(text) + _runGap;
    }
}

// ---- TodayFrost ----

TodayFrost::TodayFrost(QWidget* surface, const LivingSky* sky, double blur) : _surface(surface), _sky(sky), _blur(blur) {}

// Paints the part of the sky that lies behind the surface, blurred, and then the tinted box over
// it. The blurred picture is kept and made again only when the key changes, so a ticking text does
// not render the sky each time. Without a sky just the fill and border are drawn.
void TodayFrost::paint(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    if (_sky) {
        // mapTo needs the sky to be an ancestor of the surface by the time it paints; the pill and
        // the countdown become its descendants through the hero's layouts. The text areas kept
        // clear belong to the key because they are an input to paintSky.
        const Key key{QRect(_surface->mapTo(_sky.data(), QPoint(0, 0)), _surface->size()), _sky->size(), _sky->scene(),
                      _sky->rightInset(), _sky->keepClear()};
        if (key != _key) {
            _key = key;
            const int pad = int(std::ceil(_blur));
            // The source reaches past the surface by the blur on each side, so that the softened
            // edges take in the sky beyond them. A 100 by 30 surface with a blur of 24 renders 148
            // by 78.
            const QRect source = key.rect.adjusted(-pad, -pad, pad, pad);
            QImage sharp(source.size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, and the padding may reach outside the sky.
            sharp.fill(Qt::transparent);
            {
                QPainter sky(&sharp);
                sky.setRenderHint(QPainter::Antialiasing);
                // Moves the sky's origin so that the source's corner lands at the image's corner;
                // paintSky can then work in the sky's own coordinates.
                sky.translate(-source.topLeft());
                LivingSky::paintSky(sky, QSizeF(key.skySize), key.scene, key.rightInset, _sky->orbAlignment(), key.keepClear);
            }
            // 148 by 78 shrinks to 14 by 7. The lower bound of 1 matters for a side under ten
            // pixels, which would otherwise become 0 and give an empty image.
            const QSize small(std::max(1, int(source.width() / kFrostShrink)),
                              std::max(1, int(source.height() / kFrostShrink)));
            _backdrop = sharp.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Where the picture goes in the surface's own coordinates: it starts outside the top
            // left corner by the padding, and the clip cuts the overhang away.
            _source = QRect(-pad, -pad, source.width(), source.height());
        }
        // Save and restore confine the clip to the backdrop, so the border painted afterwards is
        // not cut by it.
        painter.save();
        painter.setClipPath(shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(_source), _backdrop);
        painter.restore();
    }
    painter.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(painter, rect, radius, fill, border, 1);
}

// ---- TodayGlassPill ----

namespace {
// sizeHint and paintEvent both place things by these measures and must keep agreeing.
constexpr double kPillPadX = 14;
constexpr double kPillHeight = 30;
constexpr double kDot = 7;
constexpr double kDotGap = 8;
const QColor kDotColor(0x7C, 0xE0, 0xB4);
} // namespace

// The horizontal policy caps the pill at its hint but lets it become narrower, in which case the
// text is elided. The sky is what the frost samples and does not become the parent here.
TodayGlassPill::TodayGlassPill(const LivingSky* sky, QWidget* parent) : QWidget(parent), _frost(this, sky, 24)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void TodayGlassPill::setText(const QString& text)
{
    if (text == _text)
        return;
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

// The dot takes up width, so the layout has to be asked again as well as the painting.
void TodayGlassPill::setDot(bool dot)
{
    if (dot == _dot)
        return;
    _dot = dot;
    updateGeometry();
    update();
}

// Two paddings, the text and, with a dot, 7 + 8 more: a text 100 wide needs 128 without the dot
// and 143 with it. It measures with the same font that paintEvent draws with.
QSize TodayGlassPill::sizeHint() const
{
    const double text = QFontMetricsF(medium(12).font()).horizontalAdvance(_text);
    return QSize(int(std::ceil(2 * kPillPadX + text + (_dot ? kDot + kDotGap : 0))), int(kPillHeight));
}

void TodayGlassPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    _frost.paint(p, box, box.height() / 2, white(0.14), white(0.22));
    double x = kPillPadX;
    if (_dot) {
        const QPointF centre(x + kDot / 2, box.center().y());
        // The glow's radius is 9.8 around a dot of radius 3.5. With the dot's centre at 17.5 it
        // ends at 27.3, short of the text, which starts at 29.
        QRadialGradient glow(centre, kDot * 1.4);
        glow.setColorAt(0, withAlpha(kDotColor, 0.55));
        glow.setColorAt(1, withAlpha(kDotColor, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, kDot * 1.4, kDot * 1.4);
        p.setBrush(kDotColor);
        p.drawEllipse(centre, kDot / 2, kDot / 2);
        x += kDot + kDotGap;
    }
    p.setFont(medium(12).font());
    p.setPen(white(0.92));
    // The extra pixel is slack, so a pill laid out at its own hint does not elide its text over a
    // rounding difference.
    p.drawText(QRectF(x, 0, box.width() - x - kPillPadX + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(_text, Qt::ElideRight, box.width() - x - kPillPadX + 1));
}

// ---- TodayProgressBar ----

TodayProgressBar::TodayProgressBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(4);
}

// The fraction in whole pixels: 0.337 of 200 is 67.4 and gives 67. The fraction is not clamped
// here, so callers are expected to keep it between 0 and 1.
int TodayProgressBar::_filled(double fraction) const { return int(std::lround(fraction * width())); }

// Repaints only when the filled length changes by a pixel: at a width of 200, going from 0.5 to
// 0.502 stays at 100. The exact value is stored all the same, because a later resize computes the
// length from it.
void TodayProgressBar::setFraction(double fraction)
{
    if (fraction == _fraction)
        return;
    const bool moved = _filled(fraction) != _filled(_fraction);
    _fraction = fraction;
    if (moved)
        update();
}

void TodayProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(white(0.18));
    // A radius of 2 is half the bar's height, which makes the ends round.
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    const int filled = _filled(_fraction);
    if (filled > 0) {
        p.setBrush(QColor(0xE3, 0xC0, 0x7E));
        p.drawRoundedRect(QRectF(0, 0, filled, height()), 2, 2);
    }
}

// ---- TodayCountdown ----

TodayCountdown::TodayCountdown(const LivingSky* sky, bool withProgress, QWidget* parent)
    : QWidget(parent), _frost(this, sky, 24)
{
    installBlockAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = tight(new QVBoxLayout(this));
    column->setContentsMargins(22, 20, 22, 20);
    auto* eyebrow = new TodayText(QStringLiteral("TIME REMAINING"), DesktopType::eyebrow(), white(0.72));
    eyebrow->setAlignment(Qt::AlignHCenter);
    column->addWidget(eyebrow);
    column->addSpacing(6);
    // Starts empty and gets its text from apply(). The digits scale down to the panel rather than
    // lose an end.
    _hms = new TodayText(QString(), DesktopType::numeral(58), Qt::white, TodayText::Fit::scaleDown);
    _hms->setObjectName(QStringLiteral("todayCountdownHms"));
    _hms->setAlignment(Qt::AlignHCenter);
    column->addWidget(_hms);
    column->addSpacing(4);
    _until = new TodayText(QString(), DesktopType::sans(13), white(0.78));
    _until->setAlignment(Qt::AlignHCenter);
    column->addWidget(_until);
    // The bar and its three labels exist only if progress was present at construction. apply()
    // cannot add them later; that takes a new panel.
    if (withProgress) {
        column->addSpacing(16);
        _bar = new TodayProgressBar;
        column->addWidget(_bar);
        column->addSpacing(8);
        auto* labels = tight(new QHBoxLayout, 8);
        // In a narrow window the prayer names shrink a little rather than lose their times ("Jummah 1…").
        _start = new TodayText(QString(), medium(11), white(0.62), TodayText::Fit::scaleDown);
        _middle = new TodayText(QString(), medium(11), white(0.62), TodayText::Fit::none);
        _middle->setAlignment(Qt::AlignHCenter);
        _end = new TodayText(QString(), medium(11), white(0.62), TodayText::Fit::scaleDown);
        _end->setAlignment(Qt::AlignRight);
        // The outer labels have a minimum width of zero and equal stretch, so they get equal
        // widths and the middle one stays centred at its full width whatever the lengths beside
        // it.
        labels->addWidget(_start, 1);
        labels->addWidget(_middle, 0);
        labels->addWidget(_end, 1);
        column->addLayout(labels);
    }
}

void TodayCountdown::apply(const TodayPage::Countdown& countdown)
{
    _hms->setText(countdown.hms);
    _until->setText(countdown.until);
    // Needs both the bar and the data. Without progress in the snapshot the bar and labels keep
    // what they showed last.
    if (_bar && countdown.progress) {
        _bar->setFraction(countdown.progress->fraction);
        _start->setText(countdown.progress->start);
        _middle->setText(countdown.progress->middle);
        _end->setText(countdown.progress->end);
    }
    setName(this, countdown.accessibleLabel);
}

void TodayCountdown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    _frost.paint(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, white(0.10), white(0.20));
}

// ---- TodayHero ----

namespace {

// Returns the glyph and text as one unit, so wrapping does not part them, and hands the text out
// through `text` for later updates. The glyph is fixed here; a different one needs a new view.
QWidget* factView(const TodayPage::Fact& fact, const QColor& color, TodayText** text)
{
    auto* view = bare();
    auto* row = tight(new QHBoxLayout(view), 6);
    auto* glyph = new GlyphIcon(Glyph::named(fact.glyph), 15);
    glyph->setColor(color);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    *text = new TodayText(fact.text, medium(13), color, TodayText::Fit::none);
    row->addWidget(*text, 0, Qt::AlignVCenter);
    return view;
}

} // namespace

// The title follows the hero's height within limits: 280 gives 75.6, 200 would give 54 and is
// raised to 58, and 500 would give 135 and is held at 112.
double TodayHero::titleSizeFor(double height) { return std::clamp(0.27 * height, 58.0, 112.0); }

// Three steps by the hero's width: 650 gives 250, 800 gives 280 and 900 gives 330.
int TodayHero::countdownWidthFor(double width)
{
    if (width < 700)
        return 250;
    return width >= 860 ? 330 : 280;
}

// Everything is laid out on the sky widget itself, so the texts are its descendants and their
// positions can be mapped into it. Widgets created empty here, such as the pill and the countdown,
// are filled by the apply() at the end.
TodayHero::TodayHero(const TodayPage::Snapshot& s, QWidget* parent) : QWidget(parent)
{
    _sky = new LivingSky(this);
    _sky->setCornerRadius(28);
    _sky->setRightInset(340);
    _sky->setScene(skySceneFor(s.sceneName));
    _sky->setAccessibleName(s.skyLabel);

    _row = tight(new QHBoxLayout(_sky), 24);
    auto* details = tight(new QVBoxLayout);
    _row->addLayout(details, 1);

    _pill = new TodayGlassPill(_sky);
    details->addWidget(_pill, 0, Qt::AlignLeft);
    details->addSpacing(22);
    _eyebrow = new TodayText(s.eyebrow, DesktopType::eyebrow(), white(0.72));
    details->addWidget(_eyebrow);
    // A provisional size for a height of 280; the first resizeEvent replaces it if the real height
    // asks for another.
    _titleSize = titleSizeFor(280);
    // Run 0 is the name and run 1 the Arabic form at 0.36 of its size. Other methods address the
    // runs by these indexes. The second run starts empty until _applyArabic() decides whether it
    // shows.
    _name = new TodayText(
        {TodayText::Run{s.nextName, DesktopType::serif(_titleSize, 1.05), Qt::white, 0},
         TodayText::Run{QString(), DesktopType::arabic(0.36 * _titleSize), white(0.85), 14}},
        18, TodayText::Fit::scaleDown);
    _name->setObjectName(QStringLiteral("todayNextName"));
    details->addWidget(_name);
    _begins = new TodayText(s.begins, DesktopType::sans(16), white(0.85));
    details->addWidget(_begins);
    details->addStretch(1);

    // The facts stand at the foot of the picture, over the horizon, where white words would be
    // hard to read on a light one.
    const QColor factColor = s.horizonLight ? withAlpha(QColor(0x17, 0x3F, 0x6B), 0.85) : white(0.78);
    auto* facts = bare();
    auto* wrap = new WrapLayout(facts, 18, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    // The texts are collected in the snapshot's order, since apply() pairs them with the facts by
    // index.
    for (const TodayPage::Fact& fact : s.facts) {
        TodayText* text = nullptr;
        wrap->addWidget(factView(fact, factColor, &text));
        _facts << text;
    }
    details->addWidget(facts);

    // The panel sits in a column of its own, whose width resizeEvent fixes; the stretches above
    // and below centre it vertically.
    _countdownColumn = bare();
    auto* column = tight(new QVBoxLayout(_countdownColumn));
    _countdown = new TodayCountdown(_sky, s.countdown.progress.has_value());
    column->addStretch(1);
    column->addWidget(_countdown);
    column->addStretch(1);
    _row->addWidget(_countdownColumn);

    // Must come after the facts and the countdown exist, because textWidgets() lists them.
    for (QWidget* text : textWidgets())
        text->installEventFilter(this);
    apply(s);
}

// The one list of what covers the sky, used for installing the event filter and for computing the
// areas. A new text over the sky has to be added here or the orb may end up behind it.
QList<QWidget*> TodayHero::textWidgets() const
{
    QList<QWidget*> texts{_pill, _eyebrow, _name, _begins, _countdown};
    for (TodayText* fact : _facts)
        texts << fact;
    return texts;
}

// Only observes: the event goes on to its widget, as the base class does not consume it.
bool TodayHero::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        _keepOrbClear();
    return QWidget::eventFilter(watched, event);
}

// Hands the sky the rectangles of its texts in the sky's coordinates. TodayFrost has these areas
// in its key, so a changed set also renews the blurred backdrops.
void TodayHero::_keepOrbClear()
{
    QList<QRectF> areas;
    for (QWidget* text : textWidgets()) {
        // isVisibleTo asks whether the text would show along with the sky, which gives the right
        // answer before the window is on screen. Widgets not yet given a size are skipped.
        if (!text->isVisibleTo(_sky) || text->size().isEmpty())
            continue;
        // A line fills the column, its words only the start of it.
        const bool line = qobject_cast<TodayText*>(text) != nullptr;
        const double width = line ? std::min(text->width(), text->sizeHint().width()) : text->width();
        areas << QRectF(QPointF(text->mapTo(_sky, QPoint(0, 0))), QSizeF(width, text->height()));
    }
    _sky->setKeepClear(areas);
}

void TodayHero::apply(const TodayPage::Snapshot& s)
{
    _sky->setScene(skySceneFor(s.sceneName));
    setName(_sky, s.skyLabel);
    _pill->setText(s.pill);
    _pill->setDot(s.pillDot);
    _eyebrow->setText(s.eyebrow);
    _name->setText(s.nextName, 0);
    // Kept even while the hero is too narrow to show it, so that widening can bring it back
    // without a new snapshot.
    _arabic = s.nextArabic;
    _applyArabic();
    _begins->setText(s.begins);
    // Bounded by both lists, so a snapshot with another number of facts cannot run past either.
    for (qsizetype i = 0; i < _facts.size() && i < s.facts.size(); ++i)
        _facts[i]->setText(s.facts[i].text);
    _countdown->apply(s.countdown);
}

// Hiding works by emptying the run, which then takes neither width nor gap and drops out of the
// accessible name.
void TodayHero::_applyArabic() { _name->setText(_showArabic ? _arabic : QString(), 1); }

// The sky is in no layout and is given its size by hand; its own layout then places the contents.
// The remaining values are derived from the new size and set only when they differ, so a drag
// within one size step does not restart the layout. At 720 by 400, for example, the margins are
// the tight ones, the Arabic name shows and the countdown is 280 wide.
void TodayHero::resizeEvent(QResizeEvent*)
{
    _sky->setGeometry(rect());
    const double w = width();
    const double h = height();
    const double title = titleSizeFor(h);
    if (title != _titleSize) {
        _titleSize = title;
        _name->setRunStyle(0, DesktopType::serif(title, 1.05));
        _name->setRunStyle(1, DesktopType::arabic(0.36 * title));
    }
    const bool tightFit = h < 340 || w < 760;
    const QMargins margins = tightFit ? QMargins(26, 22, 22, 22) : QMargins(40, 34, 34, 34);
    if (_row->contentsMargins() != margins)
        _row->setContentsMargins(margins);
    const bool showArabic = w >= 700;
    if (showArabic != _showArabic) {
        _showArabic = showArabic;
        _applyArabic();
    }
    const int countdownWidth = countdownWidthFor(w);
    // The width alone may match by chance before it has been fixed, so the minimum, which
    // setFixedWidth also sets, is checked too.
    if (_countdownColumn->width() != countdownWidth || _countdownColumn->minimumWidth() != countdownWidth)
        _countdownColumn->setFixedWidth(countdownWidth);
}

// ---- TodayPrayerCard ----

namespace {

struct ChipLook {
    QColor background;
    QColor foreground;
};

// `now` and `passed` share their colours; the dot and the check mark set by the card tell them
// apart. The switch has no default, so a compiler can point out a state added later, and the
// return after it covers values outside the enumeration.
ChipLook chipLook(CardState state, const DesktopPalette& p)
{
    switch (state) {
    case CardState::upcoming:
        return {p.fill, p.text2};
    case CardState::next:
        return {p.highlight, p.onHighlight};
    case CardState::now:
    case CardState::passed:
        return {p.positiveSoft, p.positiveStrong};
    }
    return {p.fill, p.text2};
}

} // namespace

// The state is taken once and decides colours, border and chip marks. apply() changes words only,
// so a prayer that changes state needs a new card.
TodayPrayerCard::TodayPrayerCard(const TodayPage::Card& card, const DesktopPalette& p, QWidget* parent)
    : QWidget(parent), _state(card.state)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // With the width ignored, the cards divide the row by their equal stretch and a long name does
    // not widen its own card.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(grownWithText(kPrayerRowHeight));
    const bool next = card.state == CardState::next;
    const bool passed = card.state == CardState::passed;

    _frame = new DesktopCard;
    _frame->setRadius(16);
    _frame->setPadding(QMargins(14, 14, 14, 12));
    if (next) {
        _frame->setColor(p.highlightSoft);
        _frame->setBorderColor(p.highlight);
        _frame->setBorderWidth(1.5);
        // The soft shadow falls outside the card, so the schedule's column paints it.
    } else {
        _frame->setColor(p.card);
        _frame->setBorderColor(p.line);
        _frame->setBorderWidth(1);
    }
    tight(new QVBoxLayout(this))->addWidget(_frame);

    auto* inner = bare();
    auto* column = tight(new QVBoxLayout(inner));
    _top = tight(new QHBoxLayout);
    _swatch = new SkySwatch(card.name, 20);
    const ChipLook look = chipLook(card.state, p);
    _chip = new DesktopChip(card.chip, look.background, look.foreground);
    _chip->setFontSize(11);
    _chip->setDot(card.state == CardState::now);
    if (passed)
        _chip->setGlyph(Glyph::named(QStringLiteral("check")));
    _top->addWidget(_swatch, 0, Qt::AlignVCenter);
    _top->addStretch(1);
    _top->addWidget(_chip, 0, Qt::AlignVCenter);
    // The row now holds swatch, stretch, chip, stretch at indexes 0 to 3. resizeEvent changes the
    // stretches by index, so an item added in between would shift them.
    _top->addStretch(0);
    column->addLayout(_top);
    column->addStretch(1);
    _name = new TodayText(card.displayName, medium(13), passed ? p.text3 : p.text2);
    column->addWidget(_name);
    _arabic = new TodayText(card.arabic, DesktopType::arabic(16), next ? p.highlight : passed ? p.text3 : p.text2);
    column->addWidget(_arabic);
    column->addStretch(1);
    TextStyle meridiem = medium(11);
    meridiem.letterSpacing = 1;
    // Time and meridiem are separate runs so that each keeps its own size and colour; apply() sets
    // them as runs 0 and 1.
    _time = new TodayText({TodayText::Run{card.hm, DesktopType::numeral(32), passed ? p.text3 : p.text, 0},
                           TodayText::Run{card.meridiem, meridiem, p.text3, 0}},
                          5, TodayText::Fit::scaleDown);
    column->addWidget(_time);
    _frame->setChild(inner);
    setAccessibleName(card.accessibleLabel);
}

void TodayPrayerCard::apply(const TodayPage::Card& card)
{
    setChipLabel(_chip, card.chip);
    _name->setText(card.displayName);
    _arabic->setText(card.arabic);
    _time->setText(card.hm, 0);
    _time->setText(card.meridiem, 1);
    setName(this, card.accessibleLabel);
}

bool TodayPrayerCard::isCompact() const { return width() < kCompactBelow; }

// A narrow card drops the swatch and moves the stretch from before the chip to after it, so the
// chip goes from the right edge to the left.
void TodayPrayerCard::resizeEvent(QResizeEvent*)
{
    const bool compact = isCompact();
    _swatch->setVisible(!compact);
    _top->setStretch(1, compact ? 0 : 1);
    _top->setStretch(3, compact ? 1 : 0);
    // A narrow card gives its side padding to the chip, so "in 1h 50m" stays whole at a large text size.
    _frame->setPadding(compact ? QMargins(8, 14, 8, 12) : QMargins(14, 14, 14, 12));
}

// ---- TodayInfoRow ----

namespace {

// Wraps a body in the common frame with a glyph and a heading; the heading is also the accessible
// name. The height set here is a starting value that TodayInfoRow may raise.
QWidget* infoCard(const QString& glyph, const QString& label, QWidget* body, const DesktopPalette& p)
{
    auto* card = new DesktopCard;
    card->setRadius(18);
    card->setBorderWidth(1);
    card->setPadding(QMargins(16, 12, 16, 8));
    card->setFixedHeight(grownWithText(kInfoCardHeight));
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* inner = bare();
    auto* column = tight(new QVBoxLayout(inner));
    auto* header = tight(new QHBoxLayout, 6);
    auto* icon = new GlyphIcon(Glyph::named(glyph), 15);
    icon->setDuotone(true);
    icon->setColor(p.text3);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addWidget(new TodayText(label, DesktopType::eyebrow(10), p.text3), 1, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(12);
    column->addWidget(body);
    column->addStretch(1);
    card->setChild(inner);
    card->setAccessibleName(label);
    return card;
}

} // namespace

// Makes a card for each part the snapshot has; the pointers of absent parts are tested before use
// in the other methods.
TodayInfoRow::TodayInfoRow(const TodayPage::Snapshot& s, const DesktopPalette& p, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = tight(new QHBoxLayout(this), kInfoGap);
    // The gap above the row belongs to it, so a hidden row leaves none.
    row->setContentsMargins(0, kInfoGap, 0, 0);
    setFixedHeight(kInfoGap + grownWithText(kInfoCardHeight));

    if (s.sunriseStats) {
        auto* body = bare();
        auto* wrap = new WrapLayout(body, 26, 10);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const TodayPage::Stat& stat : *s.sunriseStats) {
            auto* view = bare();
            auto* column = tight(new QVBoxLayout(view));
            auto* value = new TodayText(stat.value, DesktopType::numeral(26), p.text, TodayText::Fit::none);
            auto* label = new TodayText(stat.label, medium(11), p.text3, TodayText::Fit::none);
            column->addWidget(value);
            column->addSpacing(2);
            column->addWidget(label);
            wrap->addWidget(view);
            // Value and label are added in pairs, so one index finds both in apply().
            _statValues << value;
            _statLabels << label;
        }
        _sunrise = infoCard(QStringLiteral("sun-horizon"), QStringLiteral("SUNRISE & MAGHRIB"), body, p);
        row->addWidget(_sunrise, 1);
    }
    if (s.moon) {
        auto* body = bare();
        auto* line = tight(new QHBoxLayout(body), 12);
        _moonPhase = new MoonPhase(s.moon->day, p.isDark, 44);
        line->addWidget(_moonPhase, 0, Qt::AlignVCenter);
        auto* texts = tight(new QVBoxLayout);
        _phaseName = new TodayText(s.moon->phaseName, DesktopType::serif(24), p.text);
        _moonDetail = new TodayText(s.moon->detail, medium(11), p.text3);
        texts->addWidget(_phaseName);
        texts->addWidget(_moonDetail);
        line->addLayout(texts, 1);
        _moon = infoCard(QStringLiteral("moon"), QStringLiteral("MOON TONIGHT"), body, p);
        row->addWidget(_moon, 1);
    }
    if (s.comingUp) {
        auto* body = bare();
        auto* lines = tight(new QVBoxLayout(body), 6);
        for (const TodayPage::ComingUp& entry : *s.comingUp) {
            auto* line = tight(new QHBoxLayout, 8);
            auto* texts = tight(new QVBoxLayout);
            auto* title = new TodayText(entry.title, DesktopType::sans(14, 1.15, 500), p.text);
            auto* date = new TodayText(entry.date, DesktopType::sans(11, 1.15), p.text3);
            texts->addWidget(title);
            texts->addWidget(date);
            line->addLayout(texts, 1);
            auto* chip = new DesktopChip(entry.chip, p.highlightSoft, p.highlight);
            chip->setFontSize(11);
            line->addWidget(chip, 0, Qt::AlignVCenter);
            lines->addLayout(line);
            // Three parallel lists, one entry for each line; apply() walks them with a single
            // index.
            _eventTitles << title;
            _eventDates << date;
            _eventChips << chip;
        }
        _comingUp = infoCard(QStringLiteral("sparkle"), QStringLiteral("COMING UP"), body, p);
        row->addWidget(_comingUp, 1);
    }
    // The coming days' lines need more than the set height at some sizes: the row grows to
    // its fullest card rather than squeezing their lines (which cut "begins" below).
    int height = grownWithText(kInfoCardHeight);
    // All cards take the tallest need: if one asks for 124 where the set height is 108, each
    // becomes 124 and the row 14 + 124 = 138.
    for (QWidget* card : { _sunrise, _moon, _comingUp })
        if (card)
            height = std::max(height, card->minimumSizeHint().height());
    for (QWidget* card : { _sunrise, _moon, _comingUp })
        if (card)
            card->setFixedHeight(height);
    setFixedHeight(kInfoGap + height);
}

// Updates only cards that were built and whose data is present. Without a card the lists are empty
// and the loops do nothing; the moon has no list, so its pointer is tested.
void TodayInfoRow::apply(const TodayPage::Snapshot& s)
{
    if (s.sunriseStats) {
        for (qsizetype i = 0; i < _statValues.size() && i < s.sunriseStats->size(); ++i) {
            _statValues[i]->setText(s.sunriseStats->at(i).value);
            _statLabels[i]->setText(s.sunriseStats->at(i).label);
        }
    }
    if (s.moon && _moonPhase) {
        _moonPhase->setDay(s.moon->day);
        _phaseName->setText(s.moon->phaseName);
        _moonDetail->setText(s.moon->detail);
    }
    if (s.comingUp) {
        for (qsizetype i = 0; i < _eventTitles.size() && i < s.comingUp->size(); ++i) {
            _eventTitles[i]->setText(s.comingUp->at(i).title);
            _eventDates[i]->setText(s.comingUp->at(i).date);
            setChipLabel(_eventChips[i], s.comingUp->at(i).chip);
        }
    }
}

// Tells whether a row of this width would show any card. The width is a parameter because
// TodaySchedule asks before the row has been given it. A row with only the sunrise card counts as
// empty when too narrow, and its gap disappears with it.
bool TodayInfoRow::hasCardsAt(int width) const
{
    return (_sunrise && width >= TodayPage::kSunriseCardMinRowWidth) || _moon || _comingUp;
}

void TodayInfoRow::resizeEvent(QResizeEvent*)
{
    // Must use the same limit as hasCardsAt(), or the row could be shown with nothing in it.
    if (_sunrise)
        _sunrise->setVisible(width() >= TodayPage::kSunriseCardMinRowWidth);
}

// ---- TodaySchedule ----

namespace {

// "Today’s prayers" and, on its baseline at the right, "IN YOUR TIME ZONE".
class TitleLine final : public QWidget {
public:
    explicit TitleLine(const DesktopPalette& p) : _title(DesktopType::serif(24).withColor(p.text)),
        _eyebrow(DesktopType::eyebrow(10).withColor(p.text3))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(_title.lineHeight())));
        setAccessibleName(title());
    }
    static QString title() { return QStringLiteral("Today’s prayers"); }
    static QString note() { return QStringLiteral("IN YOUR TIME ZONE"); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const QFont titleFont = _title.font();
        const QFont noteFont = _eyebrow.font();
        const QFontMetricsF titleMetrics(titleFont);
        const QFontMetricsF noteMetrics(noteFont);
        // Computed from the title's metrics and used for both texts, so the smaller note stands on
        // the title's baseline.
        const double baseline = (height() - titleMetrics.ascent() - titleMetrics.descent()) / 2 + titleMetrics.ascent();
        const double noteWidth = noteMetrics.horizontalAdvance(note());
        p.setFont(noteFont);
        p.setPen(_eyebrow.color);
        p.drawText(QPointF(width() - noteWidth, baseline), note());
        p.setFont(titleFont);
        p.setPen(_title.color);
        // The title gives way to the note and keeps 16 pixels from it: with a width of 500 and a
        // note of 130 it has 354 before it is elided.
        p.drawText(QPointF(0, baseline), titleMetrics.elidedText(title(), Qt::ElideRight, width() - noteWidth - 16));
    }

private:
    TextStyle _title;
    TextStyle _eyebrow;
};

// The schedule's column; it paints the shadow of the next prayer's card,
// which reaches beyond the card itself.
class ScheduleColumn final : public QWidget {
public:
    explicit ScheduleColumn(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    // A parent paints before its children, so the shadow lies under the cards. The cards are
    // inside the prayer row and not direct children, hence the recursive search and the mapping
    // into the column.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (const TodayPrayerCard* card : findChildren<TodayPrayerCard*>()) {
            if (card->state() != CardState::next || !card->isVisible())
                continue;
            const QRectF box(card->mapTo(this, QPoint(0, 0)), card->size());
            // The radius of 16 matches the card frame's, so the shadow follows its corners.
            Painting::boxShadow(p, box, 16,
                                BoxShadow{withAlpha(DesktopPalette::of(this).highlight, 0.18), QPointF(0, 10), 30, -6});
        }
    }
};

} // namespace

TodaySchedule::TodaySchedule(const TodayPage::Snapshot& s, std::function<void()> refresh, QWidget* parent)
    : QWidget(parent)
{
    const DesktopPalette p = DesktopPalette::of(parent ? parent : this);
    setAttribute(Qt::WA_TranslucentBackground);
    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's size but not below its minimum height; in a shorter window
    // it keeps that height and scrolls.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    tight(new QVBoxLayout(this))->addWidget(_scroll);

    _page = bare();
    _page->setMinimumHeight(TodayPage::kMinPageHeight);
    // The page can change width while this widget does not, as when the scroll bar appears, so its
    // resizes are watched as well.
    _page->installEventFilter(this);
    // A child of the page but in no layout there; _placeColumn() sets its geometry.
    _column = new ScheduleColumn(_page);
    auto* column = tight(new QVBoxLayout(_column));

    auto* top = tight(new QHBoxLayout);
    _date = new TodayText(s.dateLine, medium(13), p.text2, TodayText::Fit::none);
    top->addWidget(_date, 0, Qt::AlignVCenter);
    top->addWidget(new TodayText(QStringLiteral("  ·  "), medium(13), p.text3, TodayText::Fit::none), 0,
                   Qt::AlignVCenter);
    auto* pin = new GlyphIcon(Glyph::named(QStringLiteral("map-pin")), 15);
    pin->setColor(p.text3);
    top->addWidget(pin, 0, Qt::AlignVCenter);
    top->addSpacing(4);
    _place = new TodayText(s.place, medium(13), p.text2);
    top->addWidget(_place, 0, Qt::AlignVCenter);
    top->addSpacing(4);
    _refresh = new QToolButton;
    _refresh->setAutoRaise(true);
    _refresh->setIconSize(QSize(16, 16));
    _refresh->setIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(QStringLiteral("arrow-clockwise")),
                                                           GlyphStyle::regular, 16, p.text3, devicePixelRatioF())));
    _refresh->setToolTip(QStringLiteral("Refresh prayer times"));
    _refresh->setAccessibleName(QStringLiteral("Refresh prayer times"));
    _refresh->setCursor(Qt::PointingHandCursor);
    // The callback is copied into the connection and must not be empty, since calling an empty
    // std::function throws.
    connect(_refresh, &QToolButton::clicked, this, [refresh] { refresh(); });
    top->addWidget(_refresh, 0, Qt::AlignVCenter);
    top->addStretch(1);
    column->addLayout(top);
    column->addSpacing(14);

    // The hero is the one part of the column with stretch, so it takes the height the fixed rows
    // leave over.
    _hero = new TodayHero(s);
    _hero->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(_hero, 1);
    column->addSpacing(20);
    column->addWidget(new TitleLine(p));
    column->addSpacing(12);

    _prayerRow = bare();
    _prayerRow->setFixedHeight(grownWithText(kPrayerRowHeight));
    auto* prayers = tight(new QHBoxLayout(_prayerRow), kPrayerGap);
    for (const TodayPage::Card& card : s.cards) {
        auto* view = new TodayPrayerCard(card, p);
        prayers->addWidget(view, 1);
        _cards << view;
    }
    column->addWidget(_prayerRow);

    if (s.sunriseStats || s.moon || s.comingUp) {
        _infoRow = new TodayInfoRow(s, p);
        column->addWidget(_infoRow);
    }
    _scroll->setWidget(_page);
    // The scroll area makes its widget opaque; the page's own background shows through.
    _page->setAutoFillBackground(false);
    apply(s);
}

// Passes one snapshot to all parts. It does not build or remove anything; cards are matched by
// position, up to the shorter of the two lists.
void TodaySchedule::apply(const TodayPage::Snapshot& s)
{
    _date->setText(s.dateLine);
    _place->setText(s.place);
    if (_refresh->isEnabled() != s.refreshEnabled)
        _refresh->setEnabled(s.refreshEnabled);
    _hero->apply(s);
    for (qsizetype i = 0; i < _cards.size() && i < s.cards.size(); ++i)
        _cards[i]->apply(s.cards[i]);
    if (_infoRow)
        _infoRow->apply(s);
}

void TodaySchedule::resizeEvent(QResizeEvent*) { _placeColumn(); }

bool TodaySchedule::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _page && event->type() == QEvent::Resize)
        _placeColumn();
    return QWidget::eventFilter(watched, event);
}

// Centres the column on the page and decides whether the info row shows. The margin comes from the
// size of the whole schedule, the width from the page, which is narrower when a scroll bar takes
// room. A page of 1000 with a margin of 40 gives a width of 920 starting at 40, as long as that is
// within the maximum; a wider page leaves equal space on both sides.
void TodaySchedule::_placeColumn()
{
    const TodayPage::Layout layout = TodayPage::layoutFor(size());
    const int width = std::clamp(_page->width() - 2 * layout.margin, 0, TodayPage::kMaxContentWidth);
    if (_infoRow) {
        const bool shown = layout.showInfoRow && _infoRow->hasCardsAt(width);
        // isVisibleTo compares the row's own setting, not whether it is on screen, so the check
        // also holds while the page is still hidden.
        if (_infoRow->isVisibleTo(this) != shown)
            _infoRow->setVisible(shown);
    }
    // The lower bounds of zero here and in the width keep a tiny page from producing a negative
    // size.
    const QRect geometry((_page->width() - width) / 2, TodayPage::kTopMargin, width,
                         std::max(0, _page->height() - TodayPage::kTopMargin - TodayPage::kBottomMargin));
    if (_column->geometry() != geometry)
        _column->setGeometry(geometry);
}
