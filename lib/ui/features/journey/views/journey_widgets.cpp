/*
 * Paints the boxes, bars, pills and sky of the journey pages with QPainter, and builds two small
 * header rows from child widgets. Boxes, bars and pills take their values in the constructor and
 * read them back on each paint; the sky can be recoloured later through its setter. Sizes are
 * worked out from fixed paddings, so the numbers in a size hint and in its paint routine have to
 * change together.
 */
#include "ui/features/journey/views/journey_widgets.h"

#include "engine/navigator.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/painting.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

JourneyBox::JourneyBox(QColor fill, double radius, QColor border, double borderWidth, QWidget* parent)
    : QWidget(parent)
    , _fill(fill)
    , _border(border)
    , _radius(radius)
    , _borderWidth(borderWidth)
{
}

void JourneyBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), _radius, _fill, _border, _borderWidth);
}

// The value is clamped before it is stored, so both the painted width and the spoken percentage
// stay within range: 1.3 becomes 1.0 and reads "100 %". A width of zero or less leaves the
// horizontal size to the layout.
JourneyBar::JourneyBar(double value, QColor fill, QColor track, int height, int width, QWidget* parent)
    : QWidget(parent)
    , _value(qBound(0.0, value, 1.0))
    , _fill(fill)
    , _track(track)
{
    setFixedHeight(height);
    if (width > 0)
        setFixedWidth(width);
    setAccessibleName(QStringLiteral("%1 %").arg(qRound(_value * 100)));
}

void JourneyBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = height() / 2.0;
    Painting::roundedBox(p, QRectF(rect()), radius, _track);
    // The fill is at least as wide as the bar is high, so its round ends keep their shape: at 200
    // by 8, a value of 0.01 gives 2, raised to 8. Zero draws the bare track.
    if (_value > 0)
        Painting::roundedBox(p, QRectF(0, 0, qMax(double(height()), width() * _value), height()), radius, _fill);
}

namespace {
// Built on first use, not at program start, and shared by measuring and painting so that both use
// the same font.
const TextStyle& journeyPillStyle()
{
    static const TextStyle style = AppTypography::_base(700, 11);
    return style;
}
} // namespace

JourneyPill::JourneyPill(const QString& text, QColor textColor, QColor fill, const QString& glyph, QWidget* parent)
    : QWidget(parent)
    , _text(text)
    , _textColor(textColor)
    , _fill(fill)
    , _glyph(glyph)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// 24 is the side padding; 18 is the 13 pixel glyph plus a gap of 5. Text 60 wide gives 84, or 102
// with a glyph.
QSize JourneyPill::sizeHint() const
{
    const int textWidth = QFontMetrics(journeyPillStyle().font()).horizontalAdvance(_text);
    return {textWidth + 24 + (_glyph.isEmpty() ? 0 : 18), 26};
}

void JourneyPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), height() / 2.0, _fill);
    double x = 12;
    if (!_glyph.isEmpty()) {
        GlyphIcon::paint(p, QRectF(x, (height() - 13) / 2.0, 13, 13), Glyph::named(_glyph), GlyphStyle::fill, _textColor);
        x += 18;
    }
    p.setPen(_textColor);
    p.setFont(journeyPillStyle().font());
    p.drawText(QRectF(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
}

QWidget* journeySectionLabel(const AppThemeColors& colors, const QString& english, const QString& arabic)
{
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(4, 10, 4, 0);
    row->setSpacing(10);
    row->addWidget(StyledText::label(english, AppTypography::_base(700, 17), colors.textPrimary));
    row->addWidget(StyledText::label(arabic, AppArabicTypography::_header(600, 18), colors.primary));
    row->addStretch();
    return label;
}

JourneySky::JourneySky(const QString& watermark, QWidget* parent)
    : QWidget(parent)
    , _watermark(watermark)
{
}

void JourneySky::setColors(const std::array<QColor, 3>& colors)
{
    _colors = colors;
    update();
}

void JourneySky::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Starting 32 pixels above the widget pushes the upper rounded corners out of sight, so the
    // top edge looks square.
    shape.addRoundedRect(QRectF(0, -32, width(), height() + 32), 32, 32);
    QLinearGradient sky(0, 0, width(), height());
    sky.setColorAt(0, _colors[0]);
    sky.setColorAt(0.5, _colors[1]);
    sky.setColorAt(1, _colors[2]);
    p.fillPath(shape, sky);
    // A watermark: faint, and it takes no touches (it is painted, not a widget).
    p.setPen(QColor(255, 255, 255, 22));
    p.setFont(AppArabicTypography::_header(600, 54).font());
    // AlignAbsolute keeps the text at the right edge; without it, Qt mirrors the alignment for
    // right-to-left text.
    p.drawText(QRectF(width() - 300, 6, 290, 90), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop, _watermark);
}

QWidget* journeyBackRow(QWidget* page, QHBoxLayout** row)
{
    auto* top = new QWidget;
    auto* line = new QHBoxLayout(top);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // The callback can outlive the page, so it holds a guarded pointer and looks up the navigator
    // at the tap. `row` must not be null, as it is written unconditionally.
    const QPointer<QWidget> self(page);
    line->addWidget(AppHeaderBand::backButton([self] {
        if (self)
            if (Navigator* navigator = Navigator::of(self))
                navigator->maybePop();
    }));
    *row = line;
    return top;
}
