/*
 * Builds the controls of the widget configuration page as parentless widgets that the caller puts
 * into a layout. The option builders turn a list of options into ConfigOptionView items, mark
 * those whose value equals the selected one, and bind the pick callback to each value through
 * pickOf. A tap then runs from the view through that closure to the caller. A view keeps the mark
 * and colours it was built with, so a new choice or theme shows only once the caller builds the
 * controls again. Where options sit on a card, it is a WidgetRoundedFill, which ConfigSelectorCard
 * extends with divider lines.
 */
#include "ui/features/widgets/views/widget_config_selectors.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/accounts/views/tap_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Decides both the fixed size set in the ConfigOptionView constructor and the paint method run by
// paintEvent, so a new look needs a case in both switches.
enum class ConfigOptionLook { tile, row, swatch, textSample, highlight };

// One option of a selector, painted in one of the selector looks.
class ConfigOptionView final : public TapArea {
public:
    // The option and the colours are copied into the view, so the caller's list may go away once
    // the builder has returned.
    ConfigOptionView(ConfigOptionLook look, const WidgetSelectorOption& option, bool selected,
        const AppThemeColors& colors, bool isDark, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _look(look)
        , _option(option)
        , _selected(selected)
        , _colors(colors)
        , _isDark(isDark)
    {
        setAccessibleName(option.label);
        setProperty("selected", selected);
        // The paint methods place everything at fixed offsets from the top, so a height here and
        // the offsets there must change together. For a highlight tile, 112 less the 1 pixel
        // insets leaves a box of 110; its description starts 68 down and is 36 high, ending at
        // 104, 6 above the box's bottom edge.
        switch (look) {
        case ConfigOptionLook::tile: setFixedHeight(76); break;
        case ConfigOptionLook::row: setFixedHeight(option.description.isEmpty() ? 56 : 64); break;
        case ConfigOptionLook::swatch:
        case ConfigOptionLook::textSample: setFixedSize(50, 74); break;
        case ConfigOptionLook::highlight: setFixedHeight(112); break;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        switch (_look) {
        case ConfigOptionLook::tile: _paintTile(p); break;
        case ConfigOptionLook::row: _paintRow(p); break;
        case ConfigOptionLook::swatch: _paintSwatch(p); break;
        case ConfigOptionLook::textSample: _paintTextSample(p); break;
        case ConfigOptionLook::highlight: _paintHighlight(p); break;
        }
    }

private:
    // Leaves its font and pen set on the painter, so whatever is drawn after it has to set its
    // own.
    void _label(QPainter& p, const QRectF& box, const QString& text, int weight, double size, const QColor& color,
        int flags)
    {
        p.setFont(AppTypography::_base(weight, size).font());
        p.setPen(color);
        p.drawText(box, flags, text);
    }

    void _paintTile(QPainter& p)
    {
        // In the 76 high tile the box runs from 4 to 72, the icon from 16 to 40 and the label from
        // 46 to 66. Only the selected tile fills the box, which is why its ink turns white; for
        // the others the card itself is the background.
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        const QColor ink = _selected ? ColorUtils::white : _colors.textSecondary;
        if (_selected)
            Painting::roundedBox(p, box, 12, _colors.primary);
        GlyphIcon::paint(p, QRectF(box.center().x() - 12, box.top() + 12, 24, 24), Glyph::named(_option.icon),
            GlyphStyle::regular, ink);
        _label(p, QRectF(box.left(), box.top() + 42, box.width(), 20), _option.label, _selected ? 600 : 500, 13, ink,
            Qt::AlignCenter);
    }

    void _paintRow(QPainter& p)
    {
        const QColor accent = _selected ? _colors.primary : _colors.textSecondary;
        // Along the row the icon square covers 14 to 50 and the text starts at 62. The 46 kept
        // free on the right is for the tick: in a row 300 wide the text ends at 254 and the tick
        // covers 264 to 286. The space is kept in unselected rows too, so the text does not shift
        // when the mark moves.
        const QRectF square(14, (height() - 36) / 2.0, 36, 36);
        Painting::roundedBox(p, square, 10, ColorUtils::withAlpha(accent, _selected ? 0.15 : 0.08));
        GlyphIcon::paint(p, square.adjusted(8, 8, -8, -8), Glyph::named(_option.icon), GlyphStyle::regular, accent);
        const double left = square.right() + 12;
        const double textWidth = width() - left - 46;
        if (_option.description.isEmpty()) {
            _label(p, QRectF(left, 0, textWidth, height()), _option.label, 600, 14,
                _selected ? _colors.primary : _colors.textPrimary, Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            // Label and description meet at the middle of the row. At the height of 64 the label
            // box is 12 to 32, aligned to its bottom, and the description box 33 to 51, aligned to
            // its top, so the two lines stay close together.
            _label(p, QRectF(left, height() / 2.0 - 20, textWidth, 20), _option.label, 600, 14,
                _selected ? _colors.primary : _colors.textPrimary, Qt::AlignLeft | Qt::AlignBottom);
            _label(p, QRectF(left, height() / 2.0 + 1, textWidth, 18), _option.description, 400, 12,
                _colors.textSecondary, Qt::AlignLeft | Qt::AlignTop);
        }
        if (_selected)
            GlyphIcon::paint(p, QRectF(width() - 36, (height() - 22) / 2.0, 22, 22),
                Glyph::named(QStringLiteral("check-circle")), GlyphStyle::fill, _colors.primary);
    }

    void _paintSwatch(QPainter& p)
    {
        const QRectF circle((width() - 42) / 2.0, 4, 42, 42);
        // The glow has no offset, so it is even on all sides, and it is painted before the circle,
        // which then covers its middle.
        if (_selected) {
            Painting::boxShadow(p, circle, 21, BoxShadow{ColorUtils::withAlpha(_option.color, 0.5), {0, 0}, 10, 1});
        }
        // Lightness runs from 0 to 255. Above 230 the swatch is close to white and gets a thin
        // outline to stand out from the card, and further down a black tick instead of a white
        // one. Pure yellow has a lightness of about 127, so it gets neither.
        p.setPen(_option.color.lightness() > 230 ? QPen(ColorUtils::withAlpha(_colors.textTertiary, 0.5), 1)
                                                 : Qt::NoPen);
        p.setBrush(_option.color);
        p.drawEllipse(circle);
        if (_selected) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(_colors.textPrimary, 3));
            // The ring is 3 wide and its centre line lies 1.5 outside the circle, so it starts at
            // the circle's edge and reaches 3 beyond it. With the circle 4 from the sides of the
            // 50 wide view, 1 pixel is left.
            p.drawEllipse(circle.adjusted(-1.5, -1.5, 1.5, 1.5));
            const QColor tick = _option.color.lightness() > 230 ? ColorUtils::black : ColorUtils::white;
            GlyphIcon::paint(p, circle.adjusted(11, 11, -11, -11), Glyph::named(QStringLiteral("check")),
                GlyphStyle::regular, tick);
        }
        _label(p, QRectF(0, 52, width(), 18), _option.label, _selected ? 600 : 500, 11,
            _selected ? _colors.textPrimary : _colors.textSecondary, Qt::AlignHCenter | Qt::AlignTop);
    }

    void _paintTextSample(QPainter& p)
    {
        const QRectF circle((width() - 42) / 2.0, 4, 42, 42);
        // The outline is drawn for every sample whatever its background, while a plain swatch has
        // it only when pale.
        p.setPen(QPen(ColorUtils::withAlpha(_colors.textTertiary, 0.5), 1));
        p.setBrush(_option.sampleBackground);
        p.drawEllipse(circle);
        if (_selected) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(_colors.primary, 3));
            p.drawEllipse(circle.adjusted(-1.5, -1.5, 1.5, 1.5));
        }
        _label(p, circle, QStringLiteral("Abc"), 700, 12, _option.color, Qt::AlignCenter);
        _label(p, QRectF(0, 52, width(), 18), _option.label, _selected ? 600 : 500, 11,
            _selected ? _colors.textPrimary : _colors.textSecondary, Qt::AlignHCenter | Qt::AlignTop);
    }

    void _paintHighlight(QPainter& p)
    {
        // The inset of 1 gives the selected tile's border room inside the widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The selected look is the same in both modes. Only the unselected tint depends on the
        // mode: a faint white veil lightens a dark page, a faint black one darkens a light page.
        if (_selected)
            Painting::roundedBox(p, box, 14, ColorUtils::withAlpha(_colors.primary, 0.12), _colors.primary, 1.5);
        else
            Painting::roundedBox(p, box, 14,
                _isDark ? ColorUtils::withAlpha(ColorUtils::white, 0.05) : ColorUtils::withAlpha(ColorUtils::black, 0.04));
        const QColor accent = _selected ? _colors.primary : _colors.textSecondary;
        GlyphIcon::paint(p, QRectF(box.center().x() - 13, box.top() + 14, 26, 26), Glyph::named(_option.icon),
            GlyphStyle::regular, accent);
        _label(p, QRectF(box.left() + 8, box.top() + 46, box.width() - 16, 20), _option.label, 600, 14,
            _selected ? _colors.primary : _colors.textPrimary, Qt::AlignCenter);
        p.setFont(AppTypography::_base(400, 11.5).font());
        p.setPen(_colors.textSecondary);
        // Unlike the labels, the description may wrap; the 36 high box holds about two lines at
        // this size.
        p.drawText(QRectF(box.left() + 10, box.top() + 68, box.width() - 20, 36),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _option.description);
    }

    ConfigOptionLook _look;
    WidgetSelectorOption _option;
    // Fixed for the life of the view: a tap only calls the callback, and the mark moves when the
    // owner builds new views.
    bool _selected;
    AppThemeColors _colors;
    // Read only by the highlight look; builders of the other looks pass false.
    bool _isDark;
};

// The card behind a selector: the theme's card colour, radius 16, with
// thin dividers between its rows when asked.
class ConfigSelectorCard final : public WidgetRoundedFill {
public:
    explicit ConfigSelectorCard(const AppThemeColors& colors, bool dividers = false)
        : WidgetRoundedFill(colors.backgroundCard, 16)
        , _divider(ColorUtils::withAlpha(colors.textTertiary, 0.18))
        , _dividers(dividers)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The fill has to come first, or it would cover the dividers. The base method's painter
        // has ended by the time the next one opens, as a widget can have just one active painter.
        WidgetRoundedFill::paintEvent(event);
        if (!_dividers)
            return;
        QPainter p(this);
        // Direct children only, so widgets nested inside a row get no line. They come in the order
        // they were added, which is the order of the rows.
        const QList<QWidget*> rows = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Starting at 1 leaves out the line above the first row, so three rows get two lines. A
        // line runs from 64, near the start of the row texts, to 16 before the card's right edge.
        for (int i = 1; i < rows.size(); ++i)
            p.fillRect(QRectF(64, rows[i]->geometry().top() - 0.5, width() - 80, 0.8), _divider);
    }

private:
    QColor _divider;
    bool _dividers;
};

std::function<void()> pickOf(const WidgetConfigSelectors::Pick& onPick, const QString& value)
{
    // Both are captured by copy because the closure lives as long as the view, while the option
    // list may be a local of the caller.
    return [onPick, value] { onPick(value); };
}

QWidget* optionRow(ConfigOptionLook look, const QList<WidgetSelectorOption>& options, const QString& selected,
    const WidgetConfigSelectors::Pick& onPick, const AppThemeColors& colors, bool evenly)
{
    auto* card = new ConfigSelectorCard(colors);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    // Even options share the width through equal stretch and need a real gap. Fixed-size ones are
    // spread by the stretches added between them, so the spacing is only a minimum.
    row->setSpacing(evenly ? 8 : 2);
    for (const WidgetSelectorOption& option : options) {
        auto* view = new ConfigOptionView(look, option, option.value == selected, colors, false, pickOf(onPick, option.value));
        row->addWidget(view, evenly ? 1 : 0);
        // Comparing addresses finds the last element even if two options hold equal data. With no
        // stretch after it, the first circle stays at the left margin and the last at the right.
        if (!evenly && &option != &options.last())
            row->addStretch();
    }
    return card;
}

} // namespace

WidgetRoundedFill::WidgetRoundedFill(QColor fill, double radius)
    : _fill(std::move(fill))
    , _radius(radius)
{
    // Leaves the corners outside the radius unpainted, so what lies behind the box shows there.
    setAttribute(Qt::WA_TranslucentBackground);
}

void WidgetRoundedFill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), _radius, _fill);
}

namespace WidgetConfigSelectors {

QWidget* sectionHeader(const QString& title, const QString& icon, const AppThemeColors& colors)
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(8);
    auto* glyph = new GlyphIcon(Glyph::named(icon), 20);
    glyph->setColor(colors.primary);
    row->addWidget(glyph);
    row->addWidget(StyledText::label(title, AppTypography::_base(600, 16), colors.textPrimary, QStringLiteral("sectionTitle")));
    // Takes up the spare width, which keeps the icon and title together at the left.
    row->addStretch();
    return header;
}

QWidget* themeTiles(const QList<WidgetSelectorOption>& options, const QString& selected, const Pick& onPick,
    const AppThemeColors& colors)
{
    return optionRow(ConfigOptionLook::tile, options, selected, onPick, colors, true);
}

QWidget* optionList(const QList<WidgetSelectorOption>& options, const QString& selected, const Pick& onPick,
    const AppThemeColors& colors)
{
    auto* card = new ConfigSelectorCard(colors, true);
    auto* column = new QVBoxLayout(card);
    // No side margins: the rows must span the card for the divider inset in ConfigSelectorCard to
    // line up with their texts.
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    for (const WidgetSelectorOption& option : options)
        column->addWidget(
            new ConfigOptionView(ConfigOptionLook::row, option, option.value == selected, colors, false, pickOf(onPick, option.value)));
    return card;
}

QWidget* colorCircles(const QList<WidgetSelectorOption>& options, const QString& selected, const Pick& onPick,
    const AppThemeColors& colors)
{
    return optionRow(ConfigOptionLook::swatch, options, selected, onPick, colors, false);
}

QWidget* textColorCircles(const QList<WidgetSelectorOption>& options, const QString& selected, const Pick& onPick,
    const AppThemeColors& colors)
{
    return optionRow(ConfigOptionLook::textSample, options, selected, onPick, colors, false);
}

QWidget* highlightTiles(const QList<WidgetSelectorOption>& options, const QString& selected, const Pick& onPick,
    const AppThemeColors& colors, bool isDark)
{
    // A bare holder without a card, since each highlight tile paints its own box.
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (const WidgetSelectorOption& option : options)
        row->addWidget(new ConfigOptionView(ConfigOptionLook::highlight, option, option.value == selected, colors,
                           isDark, pickOf(onPick, option.value)),
            1);
    return holder;
}

QWidget* toggleOption(const QString& title, const QString& description, bool value, std::function<void(bool)> onChanged,
    const AppThemeColors& colors)
{
    auto* card = new ConfigSelectorCard(colors);
    card->setAccessibleName(title);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(StyledText::label(title, AppTypography::_base(600, 14), colors.textPrimary));
    texts->addWidget(StyledText::label(description, AppTypography::_base(400, 12), colors.textSecondary, {}, true));
    // The texts take all spare width, which pushes the switch to the right edge.
    row->addLayout(texts, 1);
    auto* toggle = new AppSwitch(value, std::move(onChanged));
    toggle->setAccessibleName(title);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return card;
}

QScrollArea* scrollingBody(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner widget follows the viewport's width, which suits the disabled horizontal bar; only
    // the height can outgrow the view.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    content->setMaximumWidth(MaxWidthBody::maxContentWidth);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* centre = new QWidget;
    auto* row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    // The content takes the width first, until it reaches its maximum; only then do the two
    // stretches share the rest equally. If the cap were 600, a view 1000 wide would leave 200 on
    // each side.
    row->addWidget(content, 100);
    row->addStretch();
    scroll->setWidget(centre);
    // After setWidget, which turns filling on: the page's own background shows through.
    centre->setAutoFillBackground(false);
    return scroll;
}

} // namespace WidgetConfigSelectors
