/*
 * Lays out and paints the controls of a settings page. Rows and groups are assembled from layouts
 * and labels, while buttons, the stepper's pill and the tiles draw themselves with colours looked
 * up at paint time. Input runs one way: a left press followed by a release inside the widget calls
 * a function supplied at construction, and the widget leaves its own value or selection alone. The
 * owner answers with setValue on a stepper; a tile's selected state is fixed at construction, so a
 * new selection needs a new tile. Fixed sizes and paint coordinates repeat the same numbers and
 * must change together.
 */
#include "ui/features/desktop/views/settings_widgets.h"

#include "screens/place_screen_kit.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/desktop_card.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/desktop/widgets/desktop_icon_tile.h"
#include "ui/features/desktop/widgets/living_sky.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace SettingsUi {

namespace {

// A one-pixel line in the palette's line colour, starting under the row text.
class RowDivider final : public QWidget {
public:
    explicit RowDivider(QColor color) : _color(std::move(color)) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The inset of 66 has to match Row's layout: left margin 18, gap 14, and the 34 left over
        // for the icon tile. The line runs on to the right edge, since a card of rows has no
        // padding.
        p.fillRect(QRect(Group::dividerInset, 0, width() - Group::dividerInset, 1), _color);
    }

private:
    QColor _color;
};

// The stepper's round minus or plus; a double click counts as two presses.
class StepperButton final : public QWidget {
public:
    StepperButton(const Glyph& glyph, const QString& tip, std::function<void()> onPress)
        : _glyph(glyph), _onPress(std::move(onPress))
    {
        setFixedSize(22, 22);
        setToolTip(tip);
        setAccessibleName(tip);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const DesktopPalette palette = DesktopPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette.fill);
        p.drawEllipse(QRectF(rect()));
        // A 12 pixel glyph set 5 from the edge is centred in the 22 pixel button: 5 + 12 + 5.
        GlyphIcon::paint(p, QRectF(5, 5, 12, 12), _glyph, GlyphStyle::regular, palette.text2);
    }
    // The event is not handed on to QWidget, so it stays accepted and this widget also receives
    // the release, even one outside it. Pressing another button clears the mark.
    void mousePressEvent(QMouseEvent* event) override { _pressed = event->button() == Qt::LeftButton; }
    // The second press of a double click arrives as this event; it is a step like any other.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Dragging off the button before letting go cancels the step. The mark is cleared before
        // the callback runs, so one press gives at most one step.
        const bool inside = _pressed && rect().contains(event->position().toPoint());
        _pressed = false;
        if (inside && _onPress)
            _onPress();
    }

private:
    Glyph _glyph;
    std::function<void()> _onPress;
    bool _pressed = false;
};

} // namespace

// ---- rows and groups ----

Row::Row(const Glyph& glyph, const QString& title, const QString& subtitle, const QList<QWidget*>& trailing,
         QWidget* body, QWidget* parent)
    : QWidget(parent), _title(title)
{
    const DesktopPalette palette = DesktopPalette::of(parent);
    setAccessibleName(title);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(0);
    layout->addWidget(new DesktopIconTile(glyph), 0, Qt::AlignTop);
    layout->addSpacing(14);
    // This column has no widget behind it until addLayout below; at that point the labels and the
    // body become children of the row.
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel* titleLabel = PlaceScreenKit::label(title, DesktopType::sans(14, std::nullopt, 500), palette.text);
    QLabel* subtitleLabel = PlaceScreenKit::label(subtitle, DesktopType::sans(12, 1.4), palette.text3);
    subtitleLabel->setWordWrap(true);
    // Place names come from outside: never read as markup.
    for (QLabel* label : {titleLabel, subtitleLabel}) {
        label->setTextFormat(Qt::PlainText);
        text->addWidget(label);
    }
    if (body) {
        text->addSpacing(12);
        addControl(text, body);
    }
    // The stretch of 1 gives the text all spare width, which pushes the trailing controls to the
    // right edge.
    layout->addLayout(text, 1);
    for (int i = 0; i < trailing.size(); ++i) {
        // The first control stands 16 from the text and later ones 8 from each other.
        layout->addSpacing(i == 0 ? 16 : 8);
        layout->addWidget(trailing.at(i), 0, Qt::AlignVCenter);
    }
}

// Reads the palette through parentWidget(), which the QWidget base has already set when the
// constructors call this. Only the visible text is upper-cased; the accessible name keeps the
// title as given.
QWidget* Group::_eyebrow(const QString& title)
{
    return PlaceScreenKit::label(title.toUpper(), DesktopType::eyebrow(10), DesktopPalette::of(parentWidget()).text3);
}

Group::Group(const QString& title, const QList<Row*>& rows, QWidget* parent) : QWidget(parent), _title(title), _rows(rows)
{
    setAccessibleName(title);
    const DesktopPalette palette = DesktopPalette::of(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(_eyebrow(title));
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // Dividers go between rows, not around them: three rows get two lines, and a single row
        // gets none.
        if (i > 0)
            list->addWidget(new RowDivider(palette.line));
        list->addWidget(rows.at(i));
    }
    auto* card = new DesktopCard(inner);
    card->setRadius(18);
    // No padding here, because each Row brings its own margins and the dividers must reach the
    // card's edge.
    card->setPadding(QMargins());
    layout->addWidget(card);
}

// Leaves the row list empty, so rows() returns nothing for a group built around a child. The card
// supplies the 20 pixel padding that rows would otherwise bring themselves.
Group::Group(const QString& title, QWidget* child, QWidget* parent) : QWidget(parent), _title(title)
{
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(_eyebrow(title));
    auto* card = new DesktopCard(child);
    card->setRadius(18);
    card->setPadding(QMargins(20, 20, 20, 20));
    layout->addWidget(card);
}

void addControl(QBoxLayout* column, QWidget* control)
{
    // Only policies with the expand flag, such as Expanding, count as growing; Preferred can grow
    // but lacks the flag and is kept at the left. An empty alignment lets the control fill the
    // column's width.
    const bool grows = control->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    column->addWidget(control, 0, grows ? Qt::Alignment() : Qt::AlignLeft);
}

QLabel* fieldLabel(const QString& text, const DesktopPalette& palette)
{
    return PlaceScreenKit::label(text, DesktopType::sans(13, std::nullopt, 500), palette.text2);
}

// ---- offset stepper ----

QString offsetText(int minutes) { return minutes > 0 ? QStringLiteral("+%1").arg(minutes) : QString::number(minutes); }

// A press reports only a change of -1 or +1 and leaves the shown number as it is. The owner
// decides the new value, including any limits, and passes it back through setValue.
OffsetStepper::OffsetStepper(const QString& label, int value, std::function<void(int)> onChange, QWidget* parent)
    : QWidget(parent), _label(label), _value(value)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 5, 6, 5);
    layout->setSpacing(6);
    layout->addWidget(PlaceScreenKit::label(label, DesktopType::sans(12, std::nullopt, 500), DesktopPalette::of(parent).text2));
    _minus = new StepperButton(Glyph::named(QStringLiteral("minus")), QStringLiteral("One minute earlier"),
                               [onChange] { onChange(-1); });
    _plus = new StepperButton(Glyph::named(QStringLiteral("plus")), QStringLiteral("One minute later"),
                              [onChange] { onChange(+1); });
    _valueLabel = new QLabel;
    // A fixed width keeps the plus button in place when the text changes length, as from "0" to
    // "+12".
    _valueLabel->setFixedWidth(26);
    _valueLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(_minus);
    layout->addWidget(_valueLabel);
    layout->addWidget(_plus);
    _apply();
}

void OffsetStepper::setValue(int value)
{
    // An unchanged value costs no restyling or repaint. onChange is not called from here, so the
    // owner can call setValue inside its own handler without a loop.
    if (value == _value)
        return;
    _value = value;
    _apply();
}

void OffsetStepper::_apply()
{
    const DesktopPalette palette = DesktopPalette::of(parentWidget());
    _valueLabel->setText(offsetText(_value));
    StyledText::apply(_valueLabel, DesktopType::numeral(13, 500), _value != 0 ? palette.highlight : palette.text3);
    setAccessibleName(QStringLiteral("%1 adjustment, %2 minutes").arg(_label).arg(_value));
    // The pill's fill and border depend on whether the value is zero, so the stepper needs a
    // repaint as well as its label.
    update();
}

void OffsetStepper::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving in by half a pixel puts the one-pixel outline on pixel centres and keeps it inside
    // the widget. A radius of half the height makes the ends round.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool set = _value != 0;
    Painting::roundedBox(p, box, box.height() / 2, set ? palette.highlightSoft : palette.card,
                         set ? palette.highlight : palette.line, 1);
}

// ---- selectable tiles ----

SelectableTile::SelectableTile(const QString& accessibleName, bool selected, std::function<void()> onTap,
                               QWidget* parent)
    : QWidget(parent), _selected(selected), _onTap(std::move(onTap))
{
    setAccessibleName(accessibleName);
    setAccessibleDescription(selected ? QStringLiteral("selected") : QStringLiteral("not selected"));
    // Tests the member, because the parameter has already been moved from.
    if (_onTap)
        setCursor(Qt::PointingHandCursor);
}

void SelectableTile::mousePressEvent(QMouseEvent* event) { _pressed = event->button() == Qt::LeftButton; }

void SelectableTile::mouseReleaseEvent(QMouseEvent* event)
{
    // The position is relative to this tile, so a press that is dragged out and released elsewhere
    // does nothing. Without a callback the click is simply swallowed.
    const bool inside = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    if (inside && _onTap)
        _onTap();
}

// ---- prayer chip ----

PrayerToggleChip::PrayerToggleChip(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent)
    : SelectableTile(label + QStringLiteral(" alert"), selected, std::move(onTap), parent), _label(label)
{
    // sizeHint measures _label, which is already initialised by the time the constructor body
    // runs.
    setFixedSize(sizeHint());
}

QSize PrayerToggleChip::sizeHint() const
{
    // Must be the same font that paintEvent draws with, or the text would not fit the measured
    // width. Weight 600 is used in both states, so selecting a chip does not change its size.
    const QFontMetricsF metrics(DesktopType::sans(12, std::nullopt, 600).font());
    // Left margin 12, glyph 14, gap 5, text, right margin 12. A text 30.4 wide gives 73.4, rounded
    // up to 74 so the last letter is not cut.
    return {int(std::ceil(12 + 14 + 5 + metrics.horizontalAdvance(_label) + 12)), 30};
}

void PrayerToggleChip::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isSelected())
        Painting::roundedBox(p, box, box.height() / 2, palette.positiveSoft);
    else
        Painting::roundedBox(p, box, box.height() / 2, Qt::transparent, palette.lineStrong, 1);
    const QColor glyphColor = isSelected() ? palette.positiveStrong : palette.text3;
    GlyphIcon::paint(p, QRectF(12, (height() - 14) / 2.0, 14, 14),
                     Glyph::named(isSelected() ? QStringLiteral("check") : QStringLiteral("plus")), GlyphStyle::regular,
                     glyphColor);
    const TextStyle style = DesktopType::sans(12, std::nullopt, 600);
    p.setFont(style.font());
    p.setPen(isSelected() ? palette.positiveStrong : palette.text2);
    p.drawText(QRectF(12 + 14 + 5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

// ---- appearance tiles ----

namespace {

struct MiniWindowLook {
    QColor background;
    QColor strip;
    const char* sky;
    QColor cards;
};

// Fixed colours rather than the current palette, so a preview looks the same whichever theme is
// active.
const MiniWindowLook kLightWindow{QColor(0xF4, 0xF1, 0xE9), QColor(0xEC, 0xE8, 0xDD), "Dhuhr", Qt::white};
const MiniWindowLook kDarkWindow{QColor(0x0B, 0x11, 0x0F), QColor(0x0E, 0x15, 0x12), "Maghrib",
                                 QColor(0x13, 0x1C, 0x18)};

void paintMiniWindow(QPainter& p, const QRectF& box, const MiniWindowLook& look)
{
    p.fillRect(box, look.background);
    p.fillRect(QRectF(box.left(), box.top(), 24, box.height()), look.strip);
    // The contents begin 8 to the right of the 24 wide strip and keep 8 free on the other sides. A
    // box of 134 by 82 leaves 94 by 66.
    const QRectF inner(box.left() + 24 + 8, box.top() + 8, box.width() - 24 - 16, box.height() - 16);
    // Sky and card row share the height 5 : 3 with a gap of 5.
    const double skyHeight = (inner.height() - 5) * 5 / 8;
    const QRectF sky(inner.left(), inner.top(), inner.width(), skyHeight);
    QPainterPath skyPath;
    skyPath.addRoundedRect(sky, 5, 5);
    p.fillPath(skyPath, skyGradient(skySceneFor(QString::fromLatin1(look.sky)), sky));
    const double cardTop = sky.bottom() + 5;
    // Three cards with two gaps of 4: a width of 94 gives (94 - 8) / 3, about 28.7 each, and the
    // last card ends flush with the sky.
    const double cardWidth = (inner.width() - 8) / 3;
    for (int i = 0; i < 3; ++i)
        Painting::roundedBox(p, QRectF(inner.left() + i * (cardWidth + 4), cardTop, cardWidth, inner.bottom() - cardTop),
                             3, look.cards);
}

void paintTileLabel(QPainter& p, const QRectF& rect, const QString& text, bool selected, const DesktopPalette& palette,
                    double size, bool wrap)
{
    p.setFont(DesktopType::sans(size, std::nullopt, selected ? 600 : 500).font());
    p.setPen(selected ? palette.text : palette.text2);
    if (!wrap) {
        p.drawText(rect, Qt::AlignHCenter | Qt::AlignTop, text);
        return;
    }
    // Cuts the text to roughly two lines before wrapping: a rect 116 wide allows 224. The 8 held
    // back leaves some room for lines that break early at a word. The metrics come from the
    // painter, so its font must be set first.
    const QString elided = QFontMetricsF(p.font()).elidedText(text, Qt::ElideRight, rect.width() * 2 - 8);
    p.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, elided);
}

QString themeModeLabel(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("System");
    case ThemeMode::light:
        return QStringLiteral("Light");
    case ThemeMode::dark:
        return QStringLiteral("Dark");
    }
    // Reached only by a value outside the enumeration. With no default case above, compilers can
    // warn when a new mode is left out.
    return {};
}

} // namespace

ThemeTile::ThemeTile(ThemeMode mode, bool selected, std::function<void()> onTap, QWidget* parent)
    : SelectableTile(themeModeLabel(mode) + QStringLiteral(" appearance"), selected, std::move(onTap), parent), _mode(mode)
{
    setFixedSize(sizeHint());
}

void ThemeTile::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Starting at 1 leaves room for the outer half of the 2 pixel selection border: 1 + 134 + 1
    // fills the width of 136.
    const QRectF box(1, 1, 134, 82);
    QPainterPath clip;
    clip.addRoundedRect(box, 10, 10);
    p.save();
    p.setClipPath(clip);
    if (_mode == ThemeMode::dark) {
        paintMiniWindow(p, box, kDarkWindow);
    } else {
        paintMiniWindow(p, box, kLightWindow);
        if (_mode == ThemeMode::system) {
            const QRectF right(box.center().x(), box.top(), box.width() / 2, box.height());
            // Intersecting keeps the rounded clip; replacing it would let the dark half paint over
            // the right corners.
            p.setClipRect(right, Qt::IntersectClip);
            // Painted over the same full box, not squeezed into the half, so sky and cards line up
            // across the seam at x = 68.
            paintMiniWindow(p, box, kDarkWindow);
        }
    }
    // The clip must be gone before the border is drawn, or it would cut off the stroke's outer
    // half.
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(isSelected() ? palette.highlight : palette.lineStrong, isSelected() ? 2 : 1));
    p.drawRoundedRect(box, 10, 10);
    paintTileLabel(p, QRectF(0, 84 + 8, width(), 18), themeModeLabel(_mode), isSelected(), palette, 12, false);
}


// Keeps two palettes apart: _preview, resolved once here from the offered theme, colours the
// miniature, while the active palette, read at paint time, colours the border and name.
ColorThemeTile::ColorThemeTile(const AppTheme& theme, bool isDark, bool selected, std::function<void()> onTap,
                               QWidget* parent)
    : SelectableTile(theme.name + QStringLiteral(" color theme"), selected, std::move(onTap), parent)
    , _theme(theme)
    , _preview(DesktopPalette::resolve(isDark, isDark ? theme.dark : theme.light, theme.id))
{
    setToolTip(theme.description);
    setFixedSize(sizeHint());
}

void ColorThemeTile::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, 114, 58);
    Painting::roundedBox(p, box, 10, _preview.base);
    const QRectF inner = box.adjusted(7, 7, -7, -7);
    Painting::roundedBox(p, QRectF(inner.left(), inner.top(), 20, inner.height()), 4, _preview.sidebar);
    const QRectF highlight(inner.right() - 8, inner.top(), 8, inner.height());
    // The panel takes what the sidebar and the highlight bar leave, with gaps of 5. The inner
    // width of 100 splits into 20 + 5 + 62 + 5 + 8.
    const QRectF panel(inner.left() + 25, inner.top(), highlight.left() - 5 - (inner.left() + 25), inner.height());
    Painting::roundedBox(p, panel, 4, _preview.card);
    Painting::roundedBox(p, QRectF(panel.center().x() - 17, panel.center().y() - 3, 34, 6), 3, _preview.positive);
    Painting::roundedBox(p, highlight, 4, _preview.highlight);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(isSelected() ? palette.highlight : palette.lineStrong, isSelected() ? 2 : 1));
    p.drawRoundedRect(box, 10, 10);
    paintTileLabel(p, QRectF(0, 60 + 5, width(), 30), _theme.name, isSelected(), palette, 11, true);
}


} // namespace SettingsUi
