/*
 * Shows the catalogue of home-screen widgets as a gradient header with counts above either a
 * spinner or a scrolling list of cards that ends with the instructions. The constructor builds the
 * spinner state and then starts the asynchronous load, which stores its result in _widgets, clears
 * _loading and calls _rebuild. _rebuild deletes the current header and body and creates new ones
 * from those two fields and the current theme colours, so the builder methods update nothing in
 * place. Pressing a card's Configure button pushes a configuration page on the enclosing
 * Navigator.
 */
#include "ui/features/widgets/views/widget_display_screen.h"

#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/wrap_layout.h"
#include "ui/features/widgets/view_models/widget_catalogue_page.h"
#include "ui/features/widgets/views/widget_configuration_screen.h"
#include "ui/features/widgets/views/widget_config_selectors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// The gradient band of the page, with rounded lower corners.
class CatalogueHeaderBand final : public QWidget {
public:
    // Without a background of its own, the widget lets the page colour painted by the screen show
    // outside the rounded lower corners.
    CatalogueHeaderBand() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor::fromRgba(0xFF0A0F2E));
        gradient.setColorAt(0.5, QColor::fromRgba(0xFF232A63));
        gradient.setColorAt(1, QColor::fromRgba(0xFF6E4A86));
        QPainterPath band;
        // The shape starts 28 px above the widget, as much as the corner radius, so the upper
        // curves lie outside the visible area. A band 120 px high is filled from y = -28 to 120
        // and shows a straight top edge with two rounded lower corners.
        band.addRoundedRect(QRectF(rect()).adjusted(0, -28, 0, 0), 28, 28);
        p.fillPath(band, gradient);
    }
};

// The card's lower band: the page colour, with the card's lower corners.
class CatalogueCardFoot final : public QWidget {
public:
    explicit CatalogueCardFoot(QColor fill)
        : _fill(std::move(fill))
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath foot;
        // The sides and bottom are inset by 1 px and the radius is 15, one less than the 16 given
        // to the card, so the foot follows the card's corners and leaves a thin rim of the card
        // colour. Starting 20 px higher puts the end of the upper curves at y = -5, outside the
        // foot.
        foot.addRoundedRect(QRectF(rect()).adjusted(1, -20, -1, -1), 15, 15);
        QPainterPath top;
        top.addRect(QRectF(0, -20, width(), 20));
        // Cutting away the strip above y = 0 leaves a shape with a straight top edge, flush with
        // the card's upper part.
        p.fillPath(foot.subtracted(top), _fill);
    }

private:
    QColor _fill;
};

// Centres a glyph in a fixed square tinted with the glyph's own colour at 10 % opacity. The tile
// is returned without a parent, so the caller has to put it in a layout that takes ownership.
QWidget* catalogueIconTile(const QString& icon, const QColor& color, double size, double radius, double iconSize)
{
    auto* tile = new WidgetRoundedFill(ColorUtils::withAlpha(color, 0.1), radius);
    tile->setFixedSize(qRound(size), qRound(size));
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* glyph = new GlyphIcon(Glyph::named(icon), iconSize);
    glyph->setColor(color);
    layout->addWidget(glyph, 0, Qt::AlignCenter);
    return tile;
}

QLabel* catalogueText(const QString& text, double size, int weight, const QColor& color, const QString& name = {})
{
    QLabel* label = StyledText::label(text, AppTypography::_base(weight, size), color, name);
    // QLabel guesses the format by default; forcing plain text shows names and descriptions from
    // the service literally, even if they contain something that looks like markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

WidgetDisplayScreen::WidgetDisplayScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetDisplayScreen"));
    setAttribute(Qt::WA_StyledBackground, false);
    // _column has to exist before the theme binding and the first _rebuild, because _rebuild
    // starts by emptying it.
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    new ThemeBinding(this, [this] { _rebuild(); });
    _rebuild();
    // _loading is still true in the _rebuild above, so the spinner is in place before the load
    // begins. A QCoro task starts running at once, up to its first suspension.
    detached(_loadWidgetData(), QStringLiteral("widget catalogue load"));
}

// Fetches the catalogue and swaps the spinner for the list. A std::exception is logged and leaves
// the local list empty, so the page still leaves its loading state and shows "0 Widgets" with the
// instructions card.
QCoro::Task<> WidgetDisplayScreen::_loadWidgetData()
{
    // The screen can be closed while the coroutine is suspended; this pointer then turns null.
    QPointer<WidgetDisplayScreen> self(this);
    QList<WidgetOption> widgets;
    try {
        QList<WidgetOption> loaded = co_await _service.getAvailableWidgets();
        widgets = std::move(loaded);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Error loading widget data: ") + QString::fromUtf8(error.what()));
    }
    // This check has to come before the member writes below, since after the wait `this` may
    // already be destroyed.
    if (!self)
        co_return;
    // Both fields are set before _rebuild, which reads them to choose between spinner and list.
    _widgets = std::move(widgets);
    _loading = false;
    _rebuild();
}

// The number must come first, followed by a space: _buildHeader splits the text there to style the
// two parts differently. While loading, _widgets is empty and the first text is "0 Widgets".
QStringList WidgetDisplayScreen::statTexts() const
{
    return {QStringLiteral("%1 Widgets").arg(_widgets.size()),
        QStringLiteral("%1 Categories").arg(WidgetCataloguePage::categoryCount(_widgets))};
}

void WidgetDisplayScreen::_rebuild()
{
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
    // The widgets die immediately rather than through deleteLater, so _rebuild must not be called
    // from a handler of a widget inside the header or body. _header and _body dangle until they
    // are reassigned below.
    while (QLayoutItem* item = _column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    _header = _buildHeader();
    _column->addWidget(_header);
    if (_loading) {
        _body = new DesktopSpinner(colors.primary);
        _column->addWidget(_body, 1);
        update();
        return;
    }
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    // The body's own centring stands for the wide-window part of centeredInsets.
    listColumn->setContentsMargins(20, 18, 20, 0);
    listColumn->setSpacing(0);
    for (const WidgetCataloguePage::Section& section : WidgetCataloguePage::sections(_widgets)) {
        listColumn->addWidget(WidgetConfigSelectors::sectionHeader(section.title, section.icon, colors));
        listColumn->addSpacing(12);
        for (const WidgetOption& entry : section.entries) {
            listColumn->addWidget(_buildCard(entry));
            listColumn->addSpacing(12);
        }
        // These 8 px add to the 12 px after the last card, giving 20 px before the next section
        // header or the instructions.
        listColumn->addSpacing(8);
    }
    listColumn->addWidget(_buildInstructionsCard());
    listColumn->addSpacing(24);
    // The stretch absorbs spare height, so a short list stays at the top instead of spreading out.
    listColumn->addStretch();
    _body = WidgetConfigSelectors::scrollingBody(list);
    _column->addWidget(_body, 1);
    update();
}

QWidget* WidgetDisplayScreen::_buildHeader()
{
    auto* band = new CatalogueHeaderBand;
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(12, 16, 20, 22);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(AppHeaderBand::backButton([this] {
        // The navigator is looked up at the moment of the press, and nothing happens when there is
        // none or when this page is the last one on it.
        if (Navigator* navigator = Navigator::of(this); navigator && navigator->canPop())
            navigator->pop();
    }));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(catalogueText(QStringLiteral("Widgets"), 25, 700, Qt::white, QStringLiteral("title")));
    titles->addWidget(catalogueText(QStringLiteral("Quick access to prayer times & tools"), 14, 400,
        ColorUtils::withAlpha(Qt::white, 0.8), QStringLiteral("subtitle")));
    top->addLayout(titles, 1);
    column->addLayout(top);
    column->addSpacing(12);
    auto* badges = new QHBoxLayout;
    badges->setContentsMargins(44, 0, 0, 0);
    badges->setSpacing(10);
    const QStringList stats = statTexts();
    for (const QString& stat : stats) {
        auto* pill = new WidgetRoundedFill(ColorUtils::withAlpha(Qt::white, 0.15), 14);
        // The pill's text is split over two labels, so the whole phrase is kept here as one
        // accessible name.
        pill->setAccessibleName(stat);
        auto* row = new QHBoxLayout(pill);
        row->setContentsMargins(12, 5, 12, 5);
        row->setSpacing(5);
        // For "10 Widgets" this takes "10" in bold, and the next line takes everything after the
        // first space, "Widgets", in a lighter style.
        row->addWidget(catalogueText(stat.section(QLatin1Char(' '), 0, 0), 14, 700, Qt::white));
        row->addWidget(catalogueText(stat.section(QLatin1Char(' '), 1), 13, 400, ColorUtils::withAlpha(Qt::white, 0.85)));
        badges->addWidget(pill);
    }
    badges->addStretch();
    column->addLayout(badges);
    return band;
}

QWidget* WidgetDisplayScreen::_buildCard(const WidgetOption& option)
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    const QColor typeColor = WidgetCataloguePage::typeColor(option.type, colors.primary);
    auto* card = new WidgetRoundedFill(colors.backgroundCard, 16);
    card->setObjectName(QStringLiteral("widgetCard"));
    card->setAccessibleName(option.name);
    card->setProperty("widgetId", option.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* upper = new QHBoxLayout;
    upper->setContentsMargins(16, 16, 16, 14);
    upper->setSpacing(14);
    upper->addWidget(catalogueIconTile(WidgetCataloguePage::iconName(option.id), typeColor, 48, 14, 24), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The badge goes under the name when both do not fit one line (a large text size in a phone-wide window).
    auto* nameRow = new WrapLayout(nullptr, 8, 4);
    nameRow->addWidget(catalogueText(option.name, 16, 600, colors.textPrimary, QStringLiteral("widgetName")));
    auto* badge = new WidgetRoundedFill(ColorUtils::withAlpha(typeColor, 0.12), 8);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 2, 8, 2);
    badgeRow->addWidget(catalogueText(WidgetCataloguePage::badgeLabel(option.type), 11, 600, typeColor,
        QStringLiteral("typeBadge")));
    nameRow->addWidget(badge);
    texts->addLayout(nameRow);
    QLabel* description = catalogueText(option.description, 13, 400, colors.textSecondary, QStringLiteral("description"));
    description->setWordWrap(true);
    // Limits the description to two lines plus 2 px: a line spacing of 18 gives a cap of 38 px.
    // This bounds the height only; no ellipsis is added here for longer text.
    description->setMaximumHeight(qCeil(description->fontMetrics().lineSpacing() * 2 + 2));
    texts->addWidget(description);
    upper->addLayout(texts, 1);
    column->addLayout(upper);

    // The foot uses the same colour that paintEvent fills the page with, so it reads as part of
    // the page within the card's outline.
    auto* foot = new CatalogueCardFoot(colors.background);
    auto* footColumn = new QVBoxLayout(foot);
    footColumn->setContentsMargins(16, 12, 16, 14);
    footColumn->setSpacing(12);
    auto* chips = new QWidget;
    auto* chipsLayout = new WrapLayout(chips, 8, 8);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    for (const QString& feature : WidgetCataloguePage::features(option.id)) {
        auto* chip = new WidgetRoundedFill(ColorUtils::withAlpha(colors.primary, 0.08), 10);
        chip->setObjectName(QStringLiteral("featureChip"));
        chip->setAccessibleName(feature);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 4, 10, 4);
        row->setSpacing(5);
        auto* mark = new GlyphIcon(Glyph::named(QStringLiteral("check-circle")), 14);
        mark->setFill(true);
        mark->setColor(colors.primary);
        row->addWidget(mark);
        row->addWidget(catalogueText(feature, 12, 500, colors.textPrimary));
        chipsLayout->addWidget(chip);
    }
    footColumn->addWidget(chips);
    // A widget without a configuration target gets no button. The target is an id of its own and
    // need not equal option.id.
    if (const std::optional<QString> target = WidgetCataloguePage::configurationTarget(option.id)) {
        // The id is captured by value because `target` ends with this block, while the button
        // lives until the next _rebuild.
        auto* configure = new AppButton(QStringLiteral("Configure"), [this, id = *target] { _openWidgetConfiguration(id); });
        configure->setVariant(AppButtonVariant::secondary);
        configure->setIcon(Glyph::named(QStringLiteral("sliders-horizontal")));
        configure->setFullWidth(true);
        footColumn->addWidget(configure);
    }
    column->addWidget(foot);
    return card;
}

QWidget* WidgetDisplayScreen::_buildInstructionsCard()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    auto* card = new WidgetRoundedFill(colors.backgroundCard, 16);
    card->setObjectName(QStringLiteral("instructionsCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    auto* icon = new GlyphIcon(Glyph::named(QStringLiteral("hand-tap")), 22);
    icon->setColor(colors.primary);
    title->addWidget(icon);
    title->addWidget(catalogueText(QStringLiteral("How to add widgets"), 16, 600, colors.textPrimary));
    title->addStretch();
    column->addLayout(title);
    for (const WidgetCataloguePage::InstructionStep& step : WidgetCataloguePage::instructionSteps()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* number = new WidgetRoundedFill(ColorUtils::withAlpha(colors.primary, 0.15), 12);
        // A side of 24 with a radius of 12 makes the tile a circle.
        number->setFixedSize(24, 24);
        auto* numberLayout = new QVBoxLayout(number);
        numberLayout->setContentsMargins(0, 0, 0, 0);
        numberLayout->addWidget(catalogueText(QString::number(step.number), 12, 700, colors.primary), 0, Qt::AlignCenter);
        // Top alignment keeps the number beside the first line when the step's text wraps.
        row->addWidget(number, 0, Qt::AlignTop);
        QLabel* text = catalogueText(step.text, 14, 400, colors.textSecondary, QStringLiteral("instructionStep"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    return card;
}

// Does nothing when no Navigator encloses the screen. The target is also part of the route name: a
// target "x" gives "widget_config:x".
void WidgetDisplayScreen::_openWidgetConfiguration(const QString& targetId)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Not awaited: nothing is reloaded when the configuration page closes.
    detached(navigator->push(Route::page(new WidgetConfigurationScreen(targetId),
                 RouteSettings{QStringLiteral("widget_config:") + targetId, {}})),
        QStringLiteral("widget configuration page"));
}

void WidgetDisplayScreen::paintEvent(QPaintEvent*)
{
    // Reads the colour at paint time; _rebuild calls update() so that the background follows the
    // theme together with the children.
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}
