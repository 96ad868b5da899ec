/*
 * Holds three self-painted widgets that share no state: an offline notice with a looping symbol, a
 * text section that collapses to a few lines, and a badge that widens to show its label. The
 * notice and the badge are driven by tweens whose callbacks only ask for a repaint, a new size or
 * a new opacity; the painting code reads the tween values when it runs. The text section lays its
 * text out afresh for each measurement and each paint, so its height, its line count and its
 * drawing have to follow the same rules.
 */
#include "ui/core/widgets/shared_animated_views.h"

#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSymbol = 120;
const QColor kCross = QColor::fromRgba(0xFFC62828u);

QColor at(const QColor& c, double alpha) { return ColorUtils::withAlpha(c, alpha); }

// The symbol, scaled about its centre by the pulse.
class OfflineSymbol final : public QWidget {
public:
    // The state is a callback rather than stored values, so each paint picks up the current
    // colours and tween values and the owner only has to call update().
    OfflineSymbol(const OfflineAnimation* owner, std::function<std::tuple<QColor, QColor, double, double>()> state)
        : _state(std::move(state))
    {
        Q_UNUSED(owner);
        // The pulse grows the symbol to 1.2 times its size, so the widget is 144 pixels wide for a
        // symbol of 120; a smaller one would clip the peak.
        setFixedSize(static_cast<int>(kSymbol * 1.2), static_cast<int>(kSymbol * 1.2));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto [primary, accent, t, pulse] = _state();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the widget's centre, scales there, then steps back half a symbol, so
        // the drawing below can use 0 to 120 while growing evenly on all sides.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(pulse, pulse);
        p.translate(-kSymbol / 2, -kSymbol / 2);
        QRadialGradient glow(QPointF(kSymbol / 2, kSymbol / 2), kSymbol / 2);
        glow.setColorAt(0, at(primary, 0.10));
        glow.setColorAt(0.7, at(primary, 0.05));
        glow.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QRectF(0, 0, kSymbol, kSymbol));
        OfflineWifiPainter(primary, accent, t).paint(p, QSizeF(kSymbol, kSymbol));
    }

private:
    std::function<std::tuple<QColor, QColor, double, double>()> _state;
};

} // namespace

OfflineWifiFrame OfflineWifiFrame::at(double t)
{
    OfflineWifiFrame f;
    // The arcs light up one after another: t = 0 lights the first, t = 0.5 gives 2 and lights
    // three, and from t = 0.75 all four are lit. At t = 1 the result is 4, which the comparison
    // below tolerates.
    const int lit = static_cast<int>(std::floor(4 * t));
    for (int i = 0; i < 4; ++i)
        f.arcOpacity[i] = i <= lit ? 1.0 : 0.3;
    // The cross is complete at half time, and the second stroke starts when the first is half
    // drawn. At t = 0.375, p is 0.75: the first stroke is at 0.75 and the second at 0.5.
    const double p = std::clamp(2 * t, 0.0, 1.0);
    f.firstStroke = p > 0 ? p : 0;
    f.secondStroke = p > 0.5 ? (p - 0.5) * 2 : 0;
    return f;
}

OfflineWifiPainter::OfflineWifiPainter(QColor primary, QColor accent, double t)
    : _primary(primary)
    , _accent(accent)
    , _t(t)
{
}

void OfflineWifiPainter::paint(QPainter& p, const QSizeF& size) const
{
    const double W = size.width();
    const double H = size.height();
    const QPointF C(W / 2, H / 2);
    // Positions and lengths scale with the given size, but pen widths and the dot radii are fixed
    // pixels.
    const double d = 0.15 * W;
    const OfflineWifiFrame frame = OfflineWifiFrame::at(_t);
    p.save();
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        QPen pen(at(i % 2 == 0 ? _primary : _accent, frame.arcOpacity[i]), 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Each arc is wider and lower than the one before. At a size of 120 the half widths are
        // 7.2, 14.4, 21.6 and 28.8, and the centres lie 21.6 and 7.2 above the middle, then 7.2
        // and 21.6 below it.
        const double halfWidth = (i + 1) * d * 0.4;
        const double halfHeight = 0.04 * H;
        const QPointF centre(C.x(), C.y() + (i - 1.5) * 0.12 * H);
        // The upper half: from the left end over the top to the right end.
        p.drawArc(QRectF(centre.x() - halfWidth, centre.y() - halfHeight, 2 * halfWidth, 2 * halfHeight), 180 * 16, -180 * 16);
    }
    p.setPen(QPen(at(_primary, 0.8), 4));
    p.drawEllipse(C, 0.12 * W, 0.12 * W);
    QPen cross(at(kCross, 0.8), 3);
    cross.setCapStyle(Qt::RoundCap);
    p.setPen(cross);
    // A stroke of length zero is skipped because the round cap would still leave a dot.
    if (frame.firstStroke > 0) {
        const QPointF a = C + QPointF(-d / 2, -d / 2);
        const QPointF b = C + QPointF(d / 2, d / 2);
        p.drawLine(a, a + (b - a) * frame.firstStroke);
    }
    if (frame.secondStroke > 0) {
        const QPointF a = C + QPointF(d / 2, -d / 2);
        const QPointF b = C + QPointF(-d / 2, d / 2);
        p.drawLine(a, a + (b - a) * frame.secondStroke);
    }
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        // Six dots stand 60 degrees apart and make one full turn as t goes from 0 to 1, so the
        // ring looks the same at both ends.
        const double angle = i * 2 * M_PI / 6 + 2 * M_PI * _t;
        const QPointF pos = C + 0.25 * W * QPointF(std::cos(angle), std::sin(angle));
        // Adding i in radians puts the dots out of step with one another. The result lies between
        // 0 and 1, giving radii from 2 to 4 and an opacity of at most 0.4.
        const double a = (std::sin(i + 2 * M_PI * _t) + 1) / 2;
        p.setBrush(at(_primary, 0.4 * a));
        p.drawEllipse(pos, 2 + 2 * a, 2 + 2 * a);
    }
    p.restore();
}

// An empty title or message selects the built-in text. The child widgets start without a parent
// and are adopted when the layouts below take them in.
OfflineAnimation::OfflineAnimation(std::function<void()> onRetry, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent)
    , _column(new QWidget)
    , _title(new QLabel(title.isEmpty() ? QStringLiteral("SubhanAllah!") : title))
    , _message(new QLabel(message.isEmpty() ? QStringLiteral("Your internet seems a bit shy today. Make a little du'a, and try again") : message))
    , _retry(new AppButton(QStringLiteral("Try Again"), std::move(onRetry)))
{
    // The symbol is created after the tweens, hence the check in this callback and the next.
    _wifiAnimation = new Tween(2000, QEasingCurve::InOutCubic, this, [this] {
        if (_symbol)
            _symbol->update();
    });
    _pulseAnimation = new Tween(1500, QEasingCurve::InOutCubic, this, [this] {
        if (_symbol)
            _symbol->update();
    });
    _fadeAnimation = new Tween(1000, QEasingCurve::InOutCubic, this, [this] {
        // The effect is attached further down; until then graphicsEffect() is null, the cast gives
        // null and the tick is ignored.
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(_column->graphicsEffect())) {
            effect->setOpacity(_fadeAnimation->value());
            // Fully faded in, the effect only costs: offscreen renders of a parent drop the column under it.
            effect->setEnabled(_fadeAnimation->value() < 1.0);
        }
    });
    // Gives the symbol its natural size until showEvent starts the loop.
    _pulseAnimation->setImmediate(1.0);
    _symbol = new OfflineSymbol(this, [this] {
        return std::make_tuple(_primary, _accent, _wifiAnimation->value(), _pulseAnimation->value());
    });

    StyledText::apply(_title, AppTypography::_base(700, 24), QColor::fromRgba(0xFF1A2C29u));
    StyledText::apply(_message, AppTypography::_base(400, 16, 1.5), QColor::fromRgba(0xFF536662u));
    _title->setAlignment(Qt::AlignHCenter);
    _message->setAlignment(Qt::AlignHCenter);
    _message->setWordWrap(true);
    _retry->setIcon(Glyph{QStringLiteral("arrow-clockwise")});

    auto* inner = new QVBoxLayout(_column);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(_title);
    inner->addSpacing(12);
    inner->addWidget(_message);
    inner->addSpacing(24);
    inner->addWidget(_retry, 0, Qt::AlignHCenter);
    auto* fade = new QGraphicsOpacityEffect(_column);
    // With motion on, the texts start invisible and wait for showEvent to fade them in; with
    // motion off they are opaque from the start.
    fade->setOpacity(Motion::enabled() ? 0.0 : 1.0);
    _column->setGraphicsEffect(fade);

    auto* column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(_symbol, 0, Qt::AlignHCenter);
    // The symbol's widget has 12 spare pixels below the symbol for the pulse, so a spacing of 20
    // gives a visible gap of 32.
    column->addSpacing(32 - static_cast<int>(kSymbol * 0.1));
    column->addWidget(_column);
    column->addStretch();
}

void OfflineAnimation::setColors(const QColor& primary, const QColor& accent)
{
    _primary = primary;
    _accent = accent;
    update();
}

void OfflineAnimation::setTextColors(const QColor& title, const QColor& message)
{
    // The sizes, weights and line height repeat those of the constructor; if they differ, setting
    // colours would also change the text's shape.
    StyledText::apply(_title, AppTypography::_base(700, 24), title);
    StyledText::apply(_message, AppTypography::_base(400, 16, 1.5), message);
}

QString OfflineAnimation::title() const { return _title->text(); }
QString OfflineAnimation::message() const { return _message->text(); }
double OfflineAnimation::wifiValue() const { return _wifiAnimation->value(); }
double OfflineAnimation::pulseValue() const { return _pulseAnimation->value(); }
double OfflineAnimation::fadeValue() const { return _fadeAnimation->value(); }

void OfflineAnimation::paintEvent(QPaintEvent*) {}

void OfflineAnimation::showEvent(QShowEvent*)
{
    // A widget can receive more than one show event without being hidden in between, and a repeat
    // must not restart the loops. hideEvent clears the flag so that the next real show starts them
    // again.
    if (_started)
        return;
    _started = true;
    _wifiAnimation->repeat(0, 1, true);
    _pulseAnimation->repeat(0.8, 1.2, true);
    // This comes after the repeat calls so that the fixed values are set last. At 0.75 all four
    // arcs are lit and both strokes of the cross are complete.
    if (!Motion::enabled()) {
        // Still frames show the finished entrance at rest.
        _wifiAnimation->setImmediate(0.75);
        _pulseAnimation->setImmediate(1.0);
        _fadeAnimation->setImmediate(1.0);
    } else {
        _fadeAnimation->animateTo(1.0);
    }
}

void OfflineAnimation::hideEvent(QHideEvent*)
{
    // Stops the loops while nobody can see them. The fade is not set back to 0, so texts that have
    // already faded in do not start from invisible at the next show.
    _wifiAnimation->stop();
    _pulseAnimation->stop();
    _started = false;
}

// ---- ExpandableContentSection

QList<MarkupSpan> ExpandableContentSection::parseMarkup(const QString& content)
{
    // Works line by line: blank lines and code fences are dropped, bullets are unified, and the
    // bold marks are then cut out of what remains. For example, "a", a line break and "**b** c"
    // become plain "a" with two line breaks, bold "b" and plain " c".
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n"));
    // Matches lines made of nothing but backticks and spaces; a fence followed by a language name
    // stays as text.
    static const QRegularExpression fence(QStringLiteral("^`+[ `]*$"));
    static const QRegularExpression bullet(QStringLiteral("^[•-]\\s*\\t?\\s*"));
    // The lazy match ends at the nearest closing pair, so "**a** b **c**" gives two bold runs. A
    // pair that is never closed stays in the text as typed.
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));

    QStringList kept;
    for (QString line : content.split(lineBreak)) {
        line = line.trimmed();
        if (line.isEmpty() || fence.match(line).hasMatch())
            continue;
        // A dash counts as a bullet only with a space after it, so "-5" is left alone.
        if (line.startsWith(QStringLiteral("•")) || line.startsWith(QStringLiteral("- ")))
            line = QStringLiteral("•  ") + line.remove(bullet);
        kept << line;
    }
    QList<MarkupSpan> spans;
    // Joins neighbouring runs of the same weight, so plain text, a paragraph break and more plain
    // text form one span. Empty pieces, such as those before a leading bold run, add nothing.
    auto add = [&spans](const QString& text, bool isBold) {
        if (text.isEmpty())
            return;
        if (!spans.isEmpty() && spans.last().bold == isBold)
            spans.last().text += text;
        else
            spans.append({text, isBold});
    };
    for (int i = 0; i < kept.size(); ++i) {
        if (i > 0)
            add(QStringLiteral("\n\n"), false);
        const QString& line = kept[i];
        qsizetype last = 0;
        for (auto it = bold.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            add(line.mid(last, m.capturedStart() - last), false);
            add(m.captured(1), true);
            last = m.capturedEnd();
        }
        add(line.mid(last), false);
    }
    // Content with only blank lines or fences is returned as it came, and empty content gives one
    // empty span, so callers can count on at least one.
    if (spans.isEmpty())
        spans.append({content, false});
    return spans;
}

// The result of one layout pass. The text has its markup removed, and the format ranges count
// characters in that text, not in the original content.
struct ExpandableContentSection::Laid {
    double titleHeight = 0;
    double lineHeight = 0;
    int totalLines = 0;
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

namespace {

TextStyle baseStyle(bool isArabic, double fontSize)
{
    if (isArabic)
        return TextStyle{AppFonts::amiri, fontSize + 3, 400, 1.9, std::nullopt, {}};
    return AppTypography::_base(400, fontSize, 1.6);
}

TextStyle titleStyle() { return AppTypography::_base(700, 10.5, std::nullopt, 1.6); }
TextStyle toggleStyle() { return AppTypography::_base(600, 12); }

} // namespace

ExpandableContentSection::ExpandableContentSection(const QString& title, const QString& content, const QColor& accentColor,
    const QColor& textColor, double fontSize, Qt::LayoutDirection direction, bool isArabic, QWidget* parent)
    : QWidget(parent)
    , _title(title)
    , _content(content)
    , _accent(accentColor)
    , _text(textColor)
    , _fontSize(fontSize)
    , _direction(direction)
    , _isArabic(isArabic)
{
    setAccessibleName(title);
    // The height depends on how the text wraps, and without this flag a parent layout would not
    // ask heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ExpandableContentSection::setExpanded(bool expanded)
{
    _expanded = expanded;
    updateGeometry();
    update();
}

// Counts the characters of the raw content, markup included, so the answer does not change with
// the width or the expanded state.
bool ExpandableContentSection::hasToggle() const { return _content.size() > toggleThreshold; }

QString ExpandableContentSection::toggleText() const
{
    return _expanded ? QStringLiteral("Show less") : QStringLiteral("Show more");
}

ExpandableContentSection::Laid ExpandableContentSection::_layout(int width) const
{
    Laid laid;
    const TextStyle base = baseStyle(_isArabic, _fontSize);
    laid.lineHeight = base.lineHeight();
    laid.titleHeight = QFontMetricsF(titleStyle().font()).height();
    int position = 0;
    for (const MarkupSpan& span : parseMarkup(_content)) {
        QString piece = span.text;
        // QTextLayout breaks lines at the separator character, not at a newline. It is a one for
        // one swap, so the format positions stay right, and the empty line between two paragraphs
        // counts towards the collapsed limit.
        piece.replace(QLatin1Char('\n'), QChar::LineSeparator);
        if (span.bold) {
            QTextCharFormat format;
            format.setFontWeight(QFont::Bold);
            laid.formats.append({position, static_cast<int>(piece.size()), format});
        }
        laid.text += piece;
        position += piece.size();
    }
    QTextLayout layout(laid.text, base.font());
    QTextOption option;
    // Lets a word longer than the line break in the middle instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(_direction);
    layout.setTextOption(option);
    layout.setFormats(laid.formats);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        ++laid.totalLines;
    }
    layout.endLayout();
    return laid;
}

int ExpandableContentSection::visibleLineCount() const
{
    const int total = _layout(std::max(width(), 1)).totalLines;
    return _expanded ? total : std::min(total, collapsedLines);
}

bool ExpandableContentSection::isElided() const
{
    return !_expanded && _layout(std::max(width(), 1)).totalLines > collapsedLines;
}

int ExpandableContentSection::heightForWidth(int width) const
{
    const Laid laid = _layout(width);
    const int lines = _expanded ? laid.totalLines : std::min(laid.totalLines, collapsedLines);
    // Uses the style's line height for every line, whatever QTextLayout measures. The gaps of 8
    // and 6 are repeated in paintEvent and have to match, or the toggle text would be cut off or
    // misplaced.
    double h = laid.titleHeight + 8 + lines * laid.lineHeight;
    if (hasToggle())
        h += 6 + QFontMetricsF(toggleStyle().font()).height();
    return static_cast<int>(std::ceil(h));
}

QSize ExpandableContentSection::sizeHint() const { return {360, heightForWidth(360)}; }

void ExpandableContentSection::paintEvent(QPaintEvent*)
{
    const Laid laid = _layout(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(titleStyle().font());
    p.setPen(_accent);
    p.drawText(QRectF(0, 0, width(), laid.titleHeight), Qt::AlignLeft | Qt::AlignVCenter, _title);

    const TextStyle base = baseStyle(_isArabic, _fontSize);
    // Laid holds no line objects, so the text is laid out a second time for drawing. The wrap
    // mode, direction, formats and width have to equal those in _layout, because the line count
    // from there indexes the lines made here.
    QTextLayout layout(laid.text, base.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(_direction);
    // Without AlignAbsolute, Qt mirrors AlignRight in right-to-left text and the lines would end
    // up on the left.
    option.setAlignment(_direction == Qt::RightToLeft ? (Qt::AlignRight | Qt::AlignAbsolute) : Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setFormats(laid.formats);
    const int shown = _expanded ? laid.totalLines : std::min(laid.totalLines, collapsedLines);
    const bool elide = !_expanded && laid.totalLines > collapsedLines;
    double y = laid.titleHeight + 8;
    layout.beginLayout();
    QList<QTextLine> lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        lines << line;
    }
    layout.endLayout();
    p.setPen(_text);
    for (int i = 0; i < shown; ++i) {
        const QTextLine& line = lines[i];
        // Centres the measured line in its fixed slot; the offset is negative when the font is
        // taller than the slot.
        const double top = y + (laid.lineHeight - line.height()) / 2;
        // Takes everything from this line's start to the end of the text, so it overflows the
        // width and elidedText has something to cut. Separators become spaces to keep it on one
        // line.
        if (elide && i == shown - 1) {
            // The last collapsed line ends in an ellipsis.
            const QString rest = laid.text.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            const QFontMetricsF fm(base.font());
            p.setFont(base.font());
            const int align = _direction == Qt::RightToLeft ? (Qt::AlignRight | Qt::AlignAbsolute) : Qt::AlignLeft;
            p.drawText(QRectF(0, top, width(), line.height()), align | Qt::AlignVCenter, fm.elidedText(rest, Qt::ElideRight, width()));
        } else {
            // draw() adds the line's own position, so it is subtracted to leave y in control.
            line.draw(&p, QPointF(0, top - line.y()));
        }
        y += laid.lineHeight;
    }
    if (hasToggle()) {
        y += 6;
        p.setFont(toggleStyle().font());
        p.setPen(_accent);
        p.drawText(QRectF(0, y, width(), height() - y), Qt::AlignLeft | Qt::AlignTop, toggleText());
    }
}

void ExpandableContentSection::mouseReleaseEvent(QMouseEvent* event)
{
    if (!hasToggle())
        return;
    // The toggle is the last thing in the widget, so its area is measured from the bottom, with 2
    // pixels of slack above. The full width responds.
    const double toggleTop = height() - QFontMetricsF(toggleStyle().font()).height() - 2;
    if (event->position().y() >= toggleTop)
        setExpanded(!_expanded);
}

// ---- FoundingMemberBadge

namespace {

constexpr double kBadgeRadius = 6;
const QColor kGold = QColor::fromRgba(0xFFD4AF37u);
const QColor kGoldLight = QColor::fromRgba(0xFFE6C888u);
const QString kBadgeText = QStringLiteral("Founding Member");

TextStyle badgeTextStyle(double fontSize) { return AppTypography::_base(700, fontSize, std::nullopt, 0.3); }

} // namespace

FoundingMemberBadge::FoundingMemberBadge(double fontSize, bool compact, QWidget* parent)
    : QWidget(parent)
    , _fontSize(fontSize)
    , _compact(compact)
    , _isExpanded(!compact)
    , _size(new Tween(300, QEasingCurve::InOutCubic, this, [this] {
        // The width follows the tween, so each tick tells the parent layout to read sizeHint
        // again; a repaint alone would keep the old width.
        updateGeometry();
        update();
    }))
{
    setAccessibleName(kBadgeText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _size->setImmediate(_isExpanded ? 1 : 0);
    if (compact)
        setCursor(Qt::PointingHandCursor);
}

void FoundingMemberBadge::setCompact(bool compact)
{
    // Setting the same mode again must not undo an expansion the user made by tapping.
    if (compact == _compact)
        return;
    _compact = compact;
    _isExpanded = !compact;
    _size->animateTo(_isExpanded ? 1 : 0);
    setCursor(compact ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSizeF FoundingMemberBadge::_targetSize(bool expanded) const
{
    // With a font size of 10 the star is 13 wide: the compact badge is 13 + 8 = 21, the expanded
    // one 13 + 16 + 3 = 32 plus the text.
    const double star = _fontSize + 3;
    const double padX = expanded ? 8 : 4;
    double width = star + 2 * padX;
    if (expanded)
        width += 3 + QFontMetricsF(badgeTextStyle(_fontSize).font()).horizontalAdvance(kBadgeText);
    const double height = std::max(star, QFontMetricsF(badgeTextStyle(_fontSize).font()).height()) + 6;
    // Room for the shadow below.
    return {width, height + 5};
}

QSize FoundingMemberBadge::sizeHint() const
{
    const QSizeF a = _targetSize(false);
    const QSizeF b = _targetSize(true);
    // Blends the two widths, so 0.5 gives the middle. The height is the same in both states and
    // does not move.
    const double t = _size->value();
    return {static_cast<int>(std::ceil(a.width() + (b.width() - a.width()) * t)), static_cast<int>(std::ceil(b.height()))};
}

void FoundingMemberBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height() - 5);
    Painting::boxShadow(p, box, kBadgeRadius, BoxShadow{ColorUtils::withAlpha(kGold, 0.3), QPointF(0, 1), 4, 0});
    QLinearGradient gold(box.topLeft(), box.bottomRight());
    gold.setColorAt(0, kGold);
    gold.setColorAt(1, kGoldLight);
    QPainterPath shape;
    shape.addRoundedRect(box, kBadgeRadius, kBadgeRadius);
    p.fillPath(shape, gold);
    // The label is drawn at its full length from the start, and this clip uncovers it as the box
    // widens.
    p.setClipPath(shape);
    const double star = _fontSize + 3;
    // Goes from 4 to 8 along with the width, matching the paddings in _targetSize.
    const double padX = 4 + 4 * _size->value();
    GlyphIcon::paint(p, QRectF(padX, box.center().y() - star / 2, star, star), Glyph{QStringLiteral("star")},
        GlyphStyle::fill, Qt::white);
    if (_size->value() > 0) {
        p.setFont(badgeTextStyle(_fontSize).font());
        p.setPen(Qt::white);
        p.drawText(QRectF(padX + star + 3, box.top(), box.width(), box.height()), Qt::AlignLeft | Qt::AlignVCenter, kBadgeText);
    }
}

void FoundingMemberBadge::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap switches only the shown state and leaves the mode compact, so the next tap can close
    // the badge again. A badge that is not compact ignores taps.
    if (!_compact || !rect().contains(event->position().toPoint()))
        return;
    _isExpanded = !_isExpanded;
    _size->animateTo(_isExpanded ? 1 : 0);
}
