/*
 * Builds the sheet from which one enabled dhikr is picked. show() has build() lay out a themed
 * panel with a progress chip and one painted tile per enabled item, then waits on the navigator
 * until the sheet closes. A tap runs the other way: the tile's callback hands its list position to
 * the counter state, then calls onChosen, which pops the navigator. Texts, tile colours and
 * completion are copied during build(), so open tiles do not follow later changes of the state.
 */
#include "ui/features/tasbih/views/dhikr_selector_sheet.h"

#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/tasbih/view_models/tasbih_counter_state.h"
#include "ui/features/tasbih/views/tasbih_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One dhikr of the list.
class DhikrTile final : public TapArea {
public:
    struct Look {
        QString name;
        QString arabic;
        // Unset when the item's category id matches no known category; the tile then draws no tag
        // and the Arabic text starts at the left of the text column.
        std::optional<QString> categoryName;
        QString categoryIcon;
        qint64 target = 0;
        bool current = false;
        bool completed = false;
    };

    DhikrTile(Look look, const AppThemeColors& colors, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _look(std::move(look))
        , _colors(colors)
    {
        setObjectName(QStringLiteral("dhikrTile"));
        // Reads _look because the parameter has already been moved from.
        setAccessibleName(_look.name);
        setFixedHeight(76);
    }
    const Look& look() const { return _look; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = _look.completed ? _colors.success : _colors.primary;
        // Being current outranks being completed for the frame, while the accent and name colour
        // follow completion. A tile that is both has a primary border around a success-coloured
        // check, count and name.
        if (_look.current)
            Painting::roundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), 14, ColorUtils::withAlpha(_colors.primary, 0.08),
                                 _colors.primary, 1.5);
        else if (_look.completed)
            Painting::roundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), 14, ColorUtils::withAlpha(_colors.success, 0.08),
                                 ColorUtils::withAlpha(_colors.success, 0.3), 1);
        else
            Painting::roundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), 14, _colors.background);

        const QRectF lead(12, (height() - 44) / 2.0, 44, 44);
        Painting::roundedBox(p, lead, 12, ColorUtils::withAlpha(accent, 0.12));
        if (_look.completed)
            GlyphIcon::paint(p, lead.adjusted(11, 11, -11, -11), Glyph::named(QStringLiteral("check-circle")), GlyphStyle::fill,
                             _colors.success);
        else
            TasbihKit::paintCategoryGlyph(p, lead.adjusted(11, 11, -11, -11), _look.categoryIcon, _colors.primary);

        const QFont chipFont = AppTypography::_base(700, 13).font();
        const QString target = QString::number(_look.target);
        // Measured before the texts are drawn, because the chip's left edge limits their width.
        // The digits get 10 px of padding on each side.
        const double chipWidth = QFontMetricsF(chipFont).horizontalAdvance(target) + 20;
        const QRectF chip(width() - chipWidth - 12, (height() - 28) / 2.0, chipWidth, 28);
        Painting::roundedBox(p, chip, 14, ColorUtils::withAlpha(accent, 0.12));
        p.setFont(chipFont);
        p.setPen(accent);
        p.drawText(chip, Qt::AlignCenter, target);

        const double left = 68;
        // In a 400 px tile with a 40 px chip, the chip starts at 348 and the texts get 348 - 68 -
        // 8 = 272 px.
        const double textWidth = chip.left() - left - 8;
        p.setFont(AppTypography::_base(600, 15).font());
        p.setPen(_look.completed ? _colors.success : _colors.textPrimary);
        p.drawText(QRectF(left, 10, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(_look.name, Qt::ElideRight, textWidth));
        double x = left;
        if (_look.categoryName) {
            const QFont small = AppTypography::_base(500, 11).font();
            // The tag stops at half the text width so that the Arabic keeps room: of 272 px it
            // takes at most 136, which leaves 272 - 136 - 8 = 128.
            const double w = std::min(QFontMetricsF(small).horizontalAdvance(*_look.categoryName) + 14, textWidth / 2);
            const QRectF tag(x, 42, w, 20);
            Painting::roundedBox(p, tag, 10, ColorUtils::withAlpha(_colors.primary, 0.1));
            p.setFont(small);
            p.setPen(_colors.primary);
            p.drawText(tag, Qt::AlignCenter, QFontMetricsF(small).elidedText(*_look.categoryName, Qt::ElideRight, w - 10));
            x += w + 8;
        }
        p.setFont(TasbihKit::arabicTextFont(16));
        p.setPen(_colors.textSecondary);
        // x has moved past the tag if there is one, so this width is what remains up to the right
        // edge the name also uses.
        p.drawText(QRectF(x, 38, left + textWidth - x, 28), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(_look.arabic, Qt::ElideLeft, left + textWidth - x));
    }

private:
    Look _look;
    AppThemeColors _colors;
};

// The sheet's panel: a fixed share of the navigator's height.
class SelectorPanel final : public QWidget {
public:
    QSize sizeHint() const override
    {
        // Until the panel has a parent, its own size stands in. A parent 801 px high gives
        // int(480.6) = 480.
        const QWidget* area = parentWidget() ? parentWidget() : this;
        return {area->width(), int(area->height() * DhikrSelectorSheet::heightFraction)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // The card reaches 24 px below the widget, as far as its corner radius, so the lower
        // curves are clipped and just the top corners look round.
        card.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
        p.fillPath(card, ThemeProvider::of(this)->colors().backgroundCard);
        Painting::roundedBox(p, QRectF(width() / 2.0 - 20, 10, 40, 4), 2,
                             ColorUtils::withAlpha(ThemeProvider::of(this)->colors().textTertiary, 0.5));
    }
};

} // namespace

namespace DhikrSelectorSheet {

// Counts over the enabled items, not over the set, so a completed id whose item is not enabled
// adds nothing. Three enabled items and a set holding two of them plus a disabled one give 2/3.
Progress progressOf(const TasbihCounterState& state, const QSet<QString>& completedIds)
{
    Progress progress;
    progress.total = int(state.enabledItems().size());
    for (const TasbihItem& item : state.enabledItems())
        if (completedIds.contains(item.id))
            ++progress.done;
    return progress;
}

// The state must not be null. The panel is returned without a parent, so the caller has to hand it
// to an owner.
QWidget* build(QWidget* context, TasbihCounterState* state, QSet<QString> completedIds, std::function<void()> onChosen)
{
    auto* panel = new SelectorPanel;
    // The panel has no parent yet, so it is given the context's theme before anything looks one up
    // through it.
    ThemeProvider::provide(panel, ThemeProvider::of(context));
    panel->setObjectName(QStringLiteral("dhikrSelector"));
    panel->setAccessibleName(QStringLiteral("Select Dhikr"));
    const AppThemeColors colors = ThemeProvider::of(panel)->colors();
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 28, 20, 12);
    column->setSpacing(14);

    auto* title = new QHBoxLayout;
    title->addWidget(StyledText::label(QStringLiteral("Select Dhikr"), AppTypography::_base(700, 20), colors.textPrimary));
    title->addStretch();
    const Progress progress = progressOf(*state, completedIds);
    const QColor chipColor = progress.complete() ? colors.success : colors.primary;
    auto* chip = StyledText::label(progress.text(), AppTypography::_base(700, 13), chipColor, QStringLiteral("dhikrProgress"));
    chip->setContentsMargins(12, 4, 12, 4);
    // HexArgb keeps the alpha in the colour string. Without it the background would be the same
    // solid colour as the text.
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;")
                            .arg(ColorUtils::withAlpha(chipColor, 0.12).name(QColor::HexArgb)));
    title->addWidget(chip);
    column->addLayout(title);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    const QList<TasbihItem> items = state->enabledItems();
    for (int i = 0; i < items.size(); ++i) {
        const TasbihItem& item = items[i];
        DhikrTile::Look look;
        look.name = item.name;
        look.arabic = item.arabicText;
        look.target = item.targetCount;
        // i counts within the enabled items, the numbering that index() and chooseDhikr() are used
        // with here.
        look.current = i == state->index();
        look.completed = completedIds.contains(item.id);
        for (const TasbihCategory& category : state->categories()) {
            if (category.id == item.categoryId) {
                look.categoryName = category.name;
                look.categoryIcon = category.icon;
                break;
            }
        }
        // The state may be destroyed while the tile exists. A tap then skips the choice but still
        // runs onChosen.
        QPointer<TasbihCounterState> target(state);
        rows->addWidget(new DhikrTile(look, colors, [target, i, onChosen] {
            if (target)
                target->chooseDhikr(i);
            onChosen();
        }));
    }
    // Takes up the spare height, so a short list stays at the top.
    rows->addStretch();
    column->addWidget(transparentScrollArea(list), 1);
    return panel;
}

QCoro::Task<> show(Navigator* navigator, TasbihCounterState* state, QSet<QString> completedIds)
{
    // The tap callback checks this guarded pointer, while the direct uses of navigator below need
    // it alive when show() is called.
    QPointer<Navigator> host(navigator);
    QWidget* panel = build(navigator, state, std::move(completedIds), [host] {
        if (host)
            host->pop();
    });
    co_await navigator->showBottomSheet(panel);
}

} // namespace DhikrSelectorSheet
