/*
 * Lays out the configuration page of one widget: a header band, a scrolling body with the option
 * sections and a preview, and a bar with the action button. A choice goes from a control to the
 * model, whose change signal queues one refresh that rebuilds the sections from the model and
 * passes the same configuration to the preview. The sections are disposable, while the preview is
 * built once and only updated. Saving runs as a coroutine that may outlive the screen, so it
 * checks that the screen still exists before touching it.
 */
#include "ui/features/widgets/views/widget_configuration_screen.h"

#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/widgets/views/ios_widget_preview.h"
#include "ui/features/widgets/views/widget_config_selectors.h"
#include "ui/features/widgets/views/widget_design_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>
#include <QFontMetricsF>

namespace {

QIcon configToastIcon(const QString& glyph)
{
    // The glyph is tinted white to stand out on the coloured toasts of saveConfiguration.
    return QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(glyph), GlyphStyle::regular, 20, Qt::white)));
}

// The "Live Preview" frame: the card colour, radius 20, a soft shadow.
class LivePreviewCard final : public QWidget {
public:
    LivePreviewCard() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The theme is looked up at each paint instead of being stored, so a repaint is enough to
        // pick up new colours.
        const ThemeProvider* theme = ThemeProvider::of(this);
        const AppThemeColors colors = theme->colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A widget cannot paint outside its own rectangle, so the card is inset to leave room for
        // the shadow. The bottom gets the most, 8, because the shadow is shifted 4 downwards.
        const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -8);
        Painting::boxShadow(p, box, 20,
            BoxShadow{ColorUtils::withAlpha(ColorUtils::black, theme->isDarkMode() ? 0.15 : 0.04), {0, 4}, 14, 0});
        Painting::roundedBox(p, box, 20, colors.backgroundCard);
    }
};

// The small tag at the top of the live preview, in the theme's primary colour.
class LivePreviewTag final : public QWidget {
public:
    LivePreviewTag()
    {
        setAccessibleName(QStringLiteral("Live Preview"));
        setAttribute(Qt::WA_TranslucentBackground);
        // The width is the text's advance rounded up plus 10 on each side: an advance of 61.3
        // gives 62 + 20 = 82. Measuring and painting both use _font, so the text cannot outgrow
        // the tag through a change in only one of them.
        setFixedSize(qCeil(QFontMetricsF(_font()).horizontalAdvance(QStringLiteral("Live Preview"))) + 20, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor primary = ThemeProvider::of(this)->colors().primary;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 8, ColorUtils::withAlpha(primary, 0.1));
        p.setFont(_font());
        p.setPen(primary);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Live Preview"));
    }

private:
    static QFont _font() { return AppTypography::_base(600, 11).font(); }
};

// The bar under the page that holds its one button, with a soft upward shadow.
class ConfigActionBar final : public QWidget {
public:
    ConfigActionBar() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeColors colors = ThemeProvider::of(this)->colors();
        QPainter p(this);
        // The top 8 pixels fade from clear to a faint black over the page, and the solid
        // background starts below them. The layout's top margin of 18 therefore leaves 10 of plain
        // background above the button.
        QLinearGradient shade(0, 0, 0, 8);
        shade.setColorAt(0, ColorUtils::withAlpha(ColorUtils::black, 0));
        shade.setColorAt(1, ColorUtils::withAlpha(ColorUtils::black, 0.06));
        p.fillRect(QRectF(0, 0, width(), 8), shade);
        p.fillRect(QRectF(0, 8, width(), height() - 8), colors.background);
    }
};

} // namespace

WidgetConfigurationScreen::WidgetConfigurationScreen(QString widgetId, QWidget* parent)
    : WidgetConfigurationScreen(std::move(widgetId), WidgetPreviewLive::appSource(), parent)
{
}

// The model is built from the member _widgetId because the parameter has already been moved from.
// Members are initialised in the order of their declaration, so _widgetId must be declared before
// _model.
WidgetConfigurationScreen::WidgetConfigurationScreen(QString widgetId, WidgetPreviewLive::Source previewDays,
    QWidget* parent)
    : QWidget(parent)
    , _widgetId(std::move(widgetId))
    , _model(new WidgetConfigurationModel(_widgetId, this))
    , _live(new WidgetPreviewLive(std::move(previewDays), this))
{
    setObjectName(QStringLiteral("WidgetConfigurationScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new AppHeaderBand(title(), QStringLiteral("Customize appearance and behavior"),
        {QColor::fromRgba(0xFF0A0F2E), QColor::fromRgba(0xFF232A63), QColor::fromRgba(0xFF6E4A86)});
    auto* leading = new QWidget;
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 8, 0);
    leadingRow->setSpacing(6);
    leadingRow->addWidget(AppHeaderBand::backButton([this] { _close(); }));
    auto* icon = new GlyphIcon(Glyph::named(WidgetConfigurationRules::headerIcon(_widgetId)), 24);
    icon->setColor(Qt::white);
    leadingRow->addWidget(icon);
    header->setLeading(leading);
    // Titles such as "Lock Screen Large Widget" fit the band only in its compact size.
    header->setCompact(true);
    column->addWidget(header);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(20, 20, 20, 24);
    contentColumn->setSpacing(0);
    // Holds everything _rebuildSections throws away. The preview sits beside it in the content
    // column, out of reach of that clearing.
    _sections = new QWidget;
    _sectionsLayout = new QVBoxLayout(_sections);
    _sectionsLayout->setContentsMargins(0, 0, 0, 0);
    _sectionsLayout->setSpacing(0);
    contentColumn->addWidget(_sections);
    contentColumn->addWidget(_previewSection());
    contentColumn->addStretch();
    _scroll = WidgetConfigSelectors::scrollingBody(content);
    column->addWidget(_scroll, 1);

    auto* bar = new ConfigActionBar;
    auto* barRow = new QVBoxLayout(bar);
    barRow->setContentsMargins(20, 18, 20, 16);
    // Either way the save is a coroutine started from a plain callback that cannot wait for it, so
    // the task is handed to detached. The iOS-style action also takes a callback that just closes
    // the page, for kinds with nothing to save.
    if (WidgetConfigurationRules::isIosId(_widgetId)) {
        _action = IosWidgetAccessAction::create(
            _widgetId, [this] { detached(saveConfiguration(), QStringLiteral("widget configuration save")); },
            [this] { _close(); });
    } else {
        _action = new AppButton(QStringLiteral("Save Configuration"),
            [this] { detached(saveConfiguration(), QStringLiteral("widget configuration save")); });
        _action->setFullWidth(true);
    }
    barRow->addWidget(new MaxWidthBody(_action));
    column->addWidget(bar);

    // Deferred: a control's own tap changes the state, and the rebuild replaces that control.
    connect(_model, &ChangeNotifier::changed, this, [this] {
        // Merges a burst of changes: if three arrive before the event loop gets to the queued
        // call, the first queues it and the other two return here, giving one rebuild that reads
        // the final state.
        if (_refreshPending)
            return;
        _refreshPending = true;
        // With the screen as context, the queued call is dropped if the screen is destroyed first.
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before the work, so a change raised during the rebuild queues another pass
            // instead of being lost.
            _refreshPending = false;
            _rebuildSections();
            _refreshPreview();
        }, Qt::QueuedConnection);
    });
    // The controls hold copies of the theme's colours, so a theme change has to build them anew.
    new ThemeBinding(this, [this] { _rebuildSections(); });
    // The first fill must wait until here: it uses _scroll, _sectionsLayout and _action, all set
    // above.
    _rebuildSections();
    _refreshPreview();
    // Starts after the change signal is connected, so the result of loading reaches the page;
    // until then it shows the model's initial configuration.
    _model->startLoading();
    // Null for the iOS-style ids, whose gallery uses sample data, so no days are loaded for them.
    // The connection is made before the load starts, so its first change is not missed.
    if (_designPreview) {
        // The preview follows the user's own day and its countdown.
        connect(_live, &ChangeNotifier::changed, this, [this] { _designPreview->setMoment(_live->moment()); });
        detached(_live->load(), QStringLiteral("widget preview days"));
    }
}

QString WidgetConfigurationScreen::title() const
{
    return WidgetConfigurationRules::typeName(_widgetId) + QStringLiteral(" Widget");
}

// Takes the primary colour of the theme's dark variant whichever mode is active. Both the accent
// chips and the gallery use it, so they agree on what the "theme" accent looks like.
QColor WidgetConfigurationScreen::_appAccent() const { return ThemeProvider::of(this)->currentTheme().dark.primary; }

void WidgetConfigurationScreen::_rebuildSections()
{
    // Read before the controls are removed, and put back at the end, so that choosing an option
    // far down does not throw the user back to the top.
    const int scrolled = _scroll->verticalScrollBar()->value();
    // takeAt hands over the item, which does not own its widget, so both are deleted. For a
    // spacing item widget() is null and that delete does nothing. The widgets die at once, so this
    // must never run from inside a control's own callback.
    while (QLayoutItem* item = _sectionsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    for (const WidgetConfigSection& section : WidgetConfigurationRules::sectionsFor(_widgetId)) {
        // The note stands alone, without a header or a control, so _control is not called for this
        // kind.
        if (section.kind == WidgetSelectorKind::fixedDesignNote) {
            QLabel* note = StyledText::label(WidgetConfigurationRules::fixedDesignNote, AppTypography::_base(400, 14),
                colors.textSecondary, QStringLiteral("fixedDesignNote"), true);
            _sectionsLayout->addWidget(note);
            _sectionsLayout->addSpacing(24);
            continue;
        }
        _sectionsLayout->addWidget(WidgetConfigSelectors::sectionHeader(section.title, section.icon, colors));
        _sectionsLayout->addSpacing(12);
        _sectionsLayout->addWidget(_control(section));
        // The three theme kinds carry one more note under their control.
        if (section.kind == WidgetSelectorKind::basicThemes || section.kind == WidgetSelectorKind::extendedThemes
            || section.kind == WidgetSelectorKind::lockScreenThemes) {
            _sectionsLayout->addSpacing(10);
            _sectionsLayout->addWidget(StyledText::label(WidgetConfigurationRules::lookOnThisComputerNote,
                AppTypography::_base(400, 13), colors.textSecondary, QStringLiteral("lookOnThisComputerNote"), true));
        }
        _sectionsLayout->addSpacing(24);
    }
    // The preview under its header is kept across rebuilds: the gallery keeps its size and sample.
    _sectionsLayout->addWidget(WidgetConfigSelectors::sectionHeader(QStringLiteral("Preview"), QStringLiteral("eye"), colors));
    _sectionsLayout->addSpacing(12);
    // The saving state is read along with the rest, so the button follows the model's change
    // signal like the other controls.
    _action->setLoading(_model->isSaving());
    // The bar limits the value to its current range, so an old position beyond the end is
    // harmless.
    _scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget* WidgetConfigurationScreen::_control(const WidgetConfigSection& section)
{
    using K = WidgetSelectorKind;
    using F = WidgetConfigurationField;
    const ThemeProvider* theme = ThemeProvider::of(this);
    const AppThemeColors colors = theme->colors();
    const WidgetConfiguration& c = _model->configuration();
    // Makes the callback for a text field. It captures the field by value, as it is called long
    // after this method has returned.
    const auto setText = [this](F field) {
        return [this, field](const QString& value) { _model->setText(field, value); };
    };
    const auto& options = WidgetConfigurationRules::options(section.kind);
    switch (section.kind) {
    // Several kinds edit the same field: the three theme kinds share theme, and the swatches, text
    // colours and iOS accents share color.
    case K::basicThemes:
        return WidgetConfigSelectors::themeTiles(options, c.theme, setText(F::theme), colors);
    case K::extendedThemes:
    case K::lockScreenThemes:
        return WidgetConfigSelectors::optionList(options, c.theme, setText(F::theme), colors);
    case K::layouts:
        return WidgetConfigSelectors::optionList(options, c.layout, setText(F::layout), colors);
    case K::displayModes: {
        // Works on a copy, as the option list is shared. The values are translated for this widget
        // before the comparison with the stored mode, and a pick stores the translated value, so
        // both sides use the same form.
        QList<WidgetSelectorOption> mapped = options;
        for (WidgetSelectorOption& option : mapped)
            option.value = WidgetConfigurationRules::displayModeValue(_widgetId, option.value);
        return WidgetConfigSelectors::optionList(mapped, c.displayMode, setText(F::displayMode), colors);
    }
    case K::colors:
        return WidgetConfigSelectors::colorCircles(options, c.color, setText(F::color), colors);
    case K::textColors:
        return WidgetConfigSelectors::textColorCircles(options, c.color, setText(F::color), colors);
    case K::highlightStyles:
        return WidgetConfigSelectors::highlightTiles(options, c.highlightStyle, setText(F::highlightStyle), colors,
            theme->isDarkMode());
    case K::iosAccents:
        return new IosWidgetAccentSelector(c.color, _appAccent(),
            [this](const QString& id) { _model->setText(F::color, id); });
    case K::toggles: {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        // Reads the switch's starting value. It refers to the live configuration and is used only
        // within this call; a field that is not one of the five flags reads as off.
        const auto flagOf = [&c](F field) {
            switch (field) {
            case F::showCountdown: return c.showCountdown;
            case F::dimPast: return c.dimPast;
            case F::showHijri: return c.showHijri;
            case F::showSunrise: return c.showSunrise;
            case F::showLargeCountdown: return c.showLargeCountdown;
            default: return false;
            }
        };
        for (const WidgetToggleSpec& toggle : section.toggles) {
            column->addWidget(WidgetConfigSelectors::toggleOption(toggle.title, toggle.description, flagOf(toggle.field),
                [this, field = toggle.field](bool value) { _model->setFlag(field, value); }, colors));
        }
        return holder;
    }
    // Handled in _rebuildSections before this method is called; the empty widget below keeps the
    // result non-null.
    case K::fixedDesignNote:
        break;
    }
    return new QWidget;
}

QWidget* WidgetConfigurationScreen::_previewSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Creates either the gallery or the design preview, and the pointer left null tells the rest
    // of the class which kind of page this is.
    if (WidgetConfigurationRules::isIosId(_widgetId)) {
        _gallery = new IosWidgetPreviewGallery(_widgetId);
        column->addWidget(_gallery);
        return section;
    }
    auto* card = new LivePreviewCard;
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 20, 24, 28);
    cardColumn->setSpacing(16);
    cardColumn->addWidget(new LivePreviewTag, 0, Qt::AlignLeft);
    // Starts with the model's current configuration; later ones arrive through _refreshPreview.
    _designPreview = new WidgetDesignPreview(_widgetId, _model->configuration());
    cardColumn->addWidget(_designPreview);
    column->addWidget(card);
    return section;
}

void WidgetConfigurationScreen::_refreshPreview()
{
    const WidgetConfiguration& c = _model->configuration();
    if (_designPreview)
        _designPreview->setConfiguration(c);
    // The accent id is resolved to a colour here, as the gallery takes no ids. The size and the
    // sample index are not passed, since the gallery keeps them itself.
    if (_gallery)
        _gallery->setChoices(IosWidgetAppearance::accent(c.color, _appAccent()), c.displayMode, c.showSunrise,
            c.dimPast, c.showLargeCountdown);
}

QCoro::Task<> WidgetConfigurationScreen::saveConfiguration()
{
    // Taken before the first wait, because the screen can be destroyed while the coroutine is
    // suspended and this would then dangle.
    QPointer<WidgetConfigurationScreen> self(this);
    const WidgetConfigurationModel::SaveOutcome outcome = co_await _model->save();
    // A refused save ends without a message and leaves the page open.
    if (outcome == WidgetConfigurationModel::SaveOutcome::refused)
        co_return;
    // Waits on the application object instead of the screen, which may be gone by now.
    co_await widgetConfigNextTurn(QCoreApplication::instance());
    // Tested after the last wait, and self comes first because isVisible needs a living screen. If
    // the user has already left, no toast appears and no page is popped.
    if (!self || !isVisible())
        co_return;
    if (outcome == WidgetConfigurationModel::SaveOutcome::saved) {
        ToastService::show(this, QStringLiteral("Widget configuration saved!"), QColor::fromRgba(0xFF2E7D32),
            configToastIcon(QStringLiteral("check-circle")));
        // Comes last, since popping may end the screen's life. After an error the page stays open
        // with the choices intact, so the user can try again.
        _close();
    } else {
        ToastService::show(this, QStringLiteral("Error saving configuration"), QColor::fromRgba(0xFFC62828),
            configToastIcon(QStringLiteral("warning-circle")));
    }
}

void WidgetConfigurationScreen::_close()
{
    // Does nothing without a navigator or when there is no page to go back to. The back button,
    // the iOS-style close action and a successful save all end here.
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->canPop())
        navigator->pop();
}

void WidgetConfigurationScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The scroll area and its contents are left unfilled, so this is the background seen behind
    // the sections.
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}
