/*
 * Shows the app's themes as cards and lets one be tried before it is stored. A tap goes to
 * selectTheme, which hands the theme to the provider as a preview and rebuilds the page; build
 * then compares the selected id with the one captured on entry and offers Apply and Cancel only
 * while they differ. applyTheme and cancelSelection settle the preview first and then leave
 * through _close, which pops the route once. The provider and the original id are captured
 * together once the page has a parent, and the destructor relies on that stored provider to drop a
 * preview still in force.
 */
#include "ui/features/appearance/views/theme_selector_screen.h"

#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/toast_service.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One theme drawn in its own colours for the app's brightness, whatever theme is on show.
class ThemeCard final : public TapArea {
public:
    // Two palettes are kept. The page colours paint the card's ground, text and selection frame,
    // while the card's own theme, in its dark or light form, paints the swatch. Both are copied
    // into members, so painting does not depend on the references passed in.
    ThemeCard(const AppThemeColors& page, const AppTheme& theme, bool isCurrent, bool isDark, bool isSelected, bool isHero,
        std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _page(page)
        , _theme(theme)
        , _set(isDark ? theme.dark : theme.light)
        , _current(isCurrent)
        , _selected(isSelected)
        , _hero(isHero)
    {
        setObjectName(QStringLiteral("themeCard_") + theme.id);
        setAccessibleName(theme.name);
        setProperty("selected", isSelected);
        // Follows the same rule as the chip in paintEvent: a card that is both current and
        // selected shows the tick and not the "Current" chip.
        setProperty("showsCurrent", isCurrent && !isSelected);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 1.5 is half the width of the selection frame that is drawn along this box
        // at the end.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QPainterPath clip;
        clip.addRoundedRect(box, 16, 16);
        // The clip rounds the corners of the two plain fills below. It has to be lifted by restore
        // before the frame is drawn, since a stroke centred on the same edge would lose its outer
        // half.
        p.save();
        p.setClipPath(clip);
        p.fillRect(box, _page.backgroundCard);
        // The swatch takes the upper three fifths: a box 200 high gives 120 to the swatch and 80
        // to the text.
        const QRectF top(box.left(), box.top(), box.width(), box.height() * 3 / 5);
        p.fillRect(top, _set.primary);
        const QColor glass = ColorUtils::withAlpha(Qt::white, 0.22);
        Painting::roundedBox(p, QRectF(top.left() + 12, top.top() + 12, 22, 22), 6, glass);
        // The bar starts 40 from the left and is 56 narrower than the swatch, so it ends 16 before
        // the right edge.
        Painting::roundedBox(p, QRectF(top.left() + 40, top.top() + 17, top.width() - 56, 10), 5, glass);
        p.setPen(Qt::NoPen);
        p.setBrush(_set.accent);
        p.drawEllipse(QPointF(top.left() + 18, top.bottom() - 16), 6, 6);
        p.setBrush(_set.accentSecondary);
        p.drawEllipse(QPointF(top.left() + 34, top.bottom() - 16), 6, 6);
        if (_selected) {
            p.setBrush(Qt::white);
            const QPointF centre(top.right() - 20, top.bottom() - 20);
            p.drawEllipse(centre, 12, 12);
            GlyphIcon::paint(p, QRectF(centre.x() - 8, centre.y() - 8, 16, 16), Glyph::named(QStringLiteral("check")),
                GlyphStyle::regular, _set.primary);
        }
        // Starts 8 below the swatch, and the 12 taken off the height leaves 4 free at the bottom
        // of the box.
        const QRectF lower(box.left() + 12, top.bottom() + 8, box.width() - 24, box.bottom() - top.bottom() - 12);
        QFont nameFont = AppTypography::_base(700, 14).font();
        p.setFont(nameFont);
        p.setPen(_page.textPrimary);
        // Room kept free beside the name for the chip: a gap of 6 plus its width of 52 makes 58.
        // Eliding the name to what is left keeps the chip within the text area even for a long
        // name.
        double chipWidth = 0;
        if (_current && !_selected)
            chipWidth = 58;
        const QFontMetricsF nameMetrics(nameFont);
        const QString name = nameMetrics.elidedText(_theme.name, Qt::ElideRight, lower.width() - chipWidth);
        p.drawText(QRectF(lower.left(), lower.top(), lower.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (chipWidth > 0) {
            const QRectF chip(lower.left() + nameMetrics.horizontalAdvance(name) + 6, lower.top() + 2, 52, 16);
            Painting::roundedBox(p, chip, 8, ColorUtils::withAlpha(_page.primary, 0.15));
            p.setFont(AppTypography::_base(700, 10).font());
            p.setPen(_page.primary);
            p.drawText(chip, Qt::AlignCenter, QStringLiteral("Current"));
        }
        const QFont small = AppTypography::_base(400, 11.5).font();
        p.setFont(small);
        p.setPen(_page.textSecondary);
        p.drawText(QRectF(lower.left(), lower.top() + 20, lower.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(small).elidedText(_theme.description, Qt::ElideRight, lower.width()));
        p.setFont(TextStyle::of(AppFonts::tanzilHafs, 13).font());
        p.setPen(_page.textTertiary);
        // The name row takes 20 and the description 18, so this line starts at 38 and is centred
        // in whatever height remains.
        p.drawText(QRectF(lower.left(), lower.top() + 38, lower.width(), lower.height() - 38), Qt::AlignLeft | Qt::AlignVCenter,
            _theme.arabicName);
        p.restore();
        // Drawn last so that it lies over the fills. Selection wins over the hero outline, so a
        // selected hero card has one frame and not two.
        if (_selected)
            Painting::roundedBox(p, box, 16, Qt::transparent, _page.primary, 3);
        else if (_hero)
            Painting::roundedBox(p, box, 16, Qt::transparent, ColorUtils::withAlpha(QColor(0xD4, 0xAF, 0x37), 0.5), 1.5);
    }

private:
    AppThemeColors _page;
    AppTheme _theme;
    AppThemeColors _set;
    bool _current;
    bool _selected;
    bool _hero;
};

// The button is made without a parent and gets one when its layout is placed on a widget. Being
// the context of its own connection, it takes the handler with it when it is destroyed.
QPushButton* barButton(const QString& text, const AppThemeColors& colors, bool filled, std::function<void()> onTap)
{
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(46);
    button->setFont(AppTypography::_base(600, 15).font());
    button->setStyleSheet(filled
            ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px; }").arg(colors.primary.name())
            : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %1; border-radius: 14px; }")
                  .arg(colors.primary.name()));
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] { onTap(); });
    return button;
}

} // namespace

ThemeSelectorScreen::ThemeSelectorScreen(QWidget* parent)
    : PhonePage(QStringLiteral("ThemeSelectorScreen"), QStringLiteral("App Themes"), QString(), QStringLiteral("أَلْوَان"), parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The leading button runs cancelSelection, so closing from the header drops the preview just
    // as Esc does.
    header()->setLeading(AppHeaderBand::action([this] { cancelSelection(); }, QStringLiteral("x"), QStringLiteral("Close")));
    start();
}

// The stored provider is null if it was never captured or has been destroyed already; in both
// cases the restore is skipped.
ThemeSelectorScreen::~ThemeSelectorScreen()
{
    // The page is going: the notification of the restored theme must not rebuild it.
    stopRebuilding();
    // Leaving without applying always restores the chosen theme.
    if (_provider && _provider->previewedTheme())
        _provider->cancelPreview();
}

// Without a parent the provider is looked up on each call and nothing is remembered. The first
// call with a parent stores it, and later calls return early, so the original id stays the theme
// that was in use on entry, whatever is previewed afterwards.
ThemeProvider* ThemeSelectorScreen::_themeProvider()
{
    if (_provider)
        return _provider;
    ThemeProvider* provider = ThemeProvider::of(this);
    // Captured once the page sits in its window, so that it is still reachable while being disposed.
    if (parentWidget()) {
        _provider = provider;
        _originalThemeId = provider->currentTheme().id;
        // A selection made before the capture is kept; otherwise the page starts with the current
        // theme selected.
        if (_selectedThemeId.isEmpty())
            _selectedThemeId = _originalThemeId;
    }
    return provider;
}

// Until something is captured or tapped, this and originalThemeId both fall back to the provider's
// current theme, so hasPendingChanges is false.
QString ThemeSelectorScreen::selectedThemeId() const
{
    if (!_selectedThemeId.isEmpty())
        return _selectedThemeId;
    return ThemeProvider::of(this)->currentTheme().id;
}

QString ThemeSelectorScreen::originalThemeId() const
{
    return _originalThemeId.isEmpty() ? ThemeProvider::of(this)->currentTheme().id : _originalThemeId;
}

// Makes the capture at the latest when the page is shown; on later shows the stored provider is
// simply returned. The page takes the focus itself so that Esc arrives in keyPressEvent.
void ThemeSelectorScreen::showEvent(QShowEvent* event)
{
    PhonePage::showEvent(event);
    _themeProvider();
    setFocus();
}

void ThemeSelectorScreen::keyPressEvent(QKeyEvent* event)
{
    // Esc is used up here and not passed on to the base class, so one press leads to one cancel.
    if (event->key() == Qt::Key_Escape) {
        cancelSelection();
        return;
    }
    PhonePage::keyPressEvent(event);
}

void ThemeSelectorScreen::selectTheme(const QString& id)
{
    ThemeProvider* provider = _themeProvider();
    // Set before the preview starts, because the provider's notification can rebuild the page at
    // once and build reads this id for the tick and the pending state. Tapping the original theme
    // again makes the two ids equal, and the Apply and Cancel controls go away.
    _selectedThemeId = id;
    // The provider notifies; every bound page, this one included, rebuilds.
    provider->previewTheme(AppThemes::getThemeById(id));
    rebuild();
}

void ThemeSelectorScreen::applyTheme()
{
    ThemeProvider* provider = _themeProvider();
    const bool stored = provider->applyPreviewedTheme();
    // Read after the apply call, so the toast uses the colours in force from then on. The toast is
    // raised before _close, while this page can still serve as its context.
    const AppThemeColors colors = provider->colors();
    if (stored)
        ToastService::show(this, QStringLiteral("Theme applied: ") + provider->currentTheme().name, colors.primary,
            PhonePageKit::glyphIcon(QStringLiteral("palette"), Qt::white));
    else
        ToastService::show(this, QStringLiteral("Theme could not be saved"), colors.error,
            PhonePageKit::glyphIcon(QStringLiteral("warning-circle"), Qt::white));
    _close(true);
}

// Shared by the header's close button, Esc and the bar's Cancel. The preview is dropped before the
// pop, so the page beneath comes back in the stored theme.
void ThemeSelectorScreen::cancelSelection()
{
    _themeProvider()->cancelPreview();
    _close(false);
}

void ThemeSelectorScreen::_close(bool applied)
{
    // Only the first call pops. A second Esc or tap while the page is on its way out would
    // otherwise pop the route beneath it.
    if (_closing)
        return;
    _closing = true;
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop(applied);
}

// Runs again on each rebuild, so it reads the whole state anew from the provider and the two ids
// and keeps nothing from the last pass except the bottom bar, which it replaces itself. chosen is
// the provider's current theme and selected the tapped one; during a preview they usually belong
// to different cards.
void ThemeSelectorScreen::build(QVBoxLayout* body, const AppThemeColors& colors)
{
    ThemeProvider* provider = _themeProvider();
    const AppTheme& shown = provider->effectiveTheme();
    const bool pending = hasPendingChanges();
    const bool previewing = provider->previewedTheme().has_value();
    const bool dark = provider->isDarkMode();
    const QString chosen = provider->currentTheme().id;
    const QString selected = selectedThemeId();

    QList<QWidget*> actions;
    if (pending) {
        auto* apply = AppHeaderBand::action([this] { applyTheme(); }, QStringLiteral("check"), QStringLiteral("Apply"));
        apply->setObjectName(QStringLiteral("headerApply"));
        actions << apply;
    }
    // Called with an empty list too, so that an Apply button from an earlier build does not stay
    // in the header.
    header()->setActions(actions);

    // The theme on show: its name, description and, while previewing, "Preview".
    auto* onShow = new PhoneCard(colors.backgroundCard, {}, 16);
    auto* showRow = new QHBoxLayout(onShow);
    showRow->setContentsMargins(14, 12, 14, 12);
    showRow->setSpacing(12);
    auto* palette = new GlyphIcon(Glyph::named(QStringLiteral("palette")), 24);
    palette->setColor(colors.primary);
    showRow->addWidget(palette);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(StyledText::label(shown.name, AppTypography::_base(700, 16), colors.textPrimary, QStringLiteral("shownThemeName")));
    texts->addWidget(StyledText::label(shown.description, AppTypography::_base(400, 12.5), colors.textSecondary, {}, true));
    showRow->addLayout(texts, 1);
    if (previewing) {
        auto* chip = StyledText::label(QStringLiteral("Preview"), AppTypography::_base(700, 11), colors.primary, QStringLiteral("previewChip"));
        // The style sheet needs the form with alpha in front, as in #AARRGGBB; the plain name()
        // would leave the alpha out and give a solid chip.
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 3px 10px;")
                .arg(ColorUtils::withAlpha(colors.primary, 0.14).name(QColor::HexArgb)));
        showRow->addWidget(chip, 0, Qt::AlignVCenter);
    }
    body->addWidget(onShow);

    QList<AppTheme> signature;
    QList<AppTheme> others;
    // Splits the themes into two groups, each in the order of the theme list. An id in
    // signatureIds that matches no theme adds nothing, and with no match at all the Signature
    // section is left out.
    for (const AppTheme& theme : AppThemes::themes())
        (signatureIds.contains(theme.id) ? signature : others) << theme;
    auto card = [&](const AppTheme& theme, bool hero) {
        // The id is copied into the tap handler because the tap comes after build has returned,
        // when the loop's theme and the other locals are gone.
        const QString id = theme.id;
        return new ThemeCard(colors, theme, id == chosen, dark, id == selected, hero, [this, id] { selectTheme(id); });
    };
    if (!signature.isEmpty()) {
        body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Signature"), QStringLiteral("هُوِيَّة")));
        auto* strip = new QWidget;
        auto* stripRow = new QHBoxLayout(strip);
        stripRow->setContentsMargins(0, 0, 0, 0);
        stripRow->setSpacing(12);
        for (const AppTheme& theme : signature) {
            QWidget* hero = card(theme, true);
            hero->setFixedSize(168, 224);
            stripRow->addWidget(hero);
        }
        stripRow->addStretch();
        auto* scroller = new QScrollArea;
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidget(strip);
        // The strip widens to fill the view, and the stretch then keeps the cards at the left. In
        // a view narrower than the cards, three of which need 3 * 168 + 2 * 12 = 528, the strip
        // keeps its minimum width and scrolls.
        scroller->setWidgetResizable(true);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The wheel and Shift+wheel still move the strip; no bar under the cards.
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        scroller->setFixedHeight(232);
        body->addWidget(scroller);
    }
    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("All Themes"), QStringLiteral("أَلْوَان")));
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Estimates the width of one of two columns, less 40 at the sides and the gap of 12, to set
    // the cell height. A page 400 wide gives (400 - 52) / 2 = 174 and a height of 204; from 680
    // upwards the width stays at 314, and below 292 it stays at 120.
    const int cellWidth = std::max(120, (std::min(width(), 680) - 40 - 12) / 2);
    for (int i = 0; i < others.size(); ++i) {
        QWidget* cell = card(others[i], false);
        cell->setFixedHeight(static_cast<int>(cellWidth / 0.85));
        // Fills row by row: item 3 goes to row 1, column 1, and an odd last card stands alone at
        // the left.
        grid->addWidget(cell, i / 2, i % 2);
    }
    body->addLayout(grid);

    // The bottom bar sits under the scrolling body, only while something is pending.
    if (_bottomBar) {
        // Hidden at once because deleteLater waits for the event loop, and until then the old bar
        // would show next to the new one. The delay also lets a click on one of its own buttons
        // finish if that click led to this rebuild.
        _bottomBar->hide();
        _bottomBar->deleteLater();
        _bottomBar = nullptr;
    }
    if (pending) {
        _bottomBar = new PhoneCard(colors.backgroundCard, ColorUtils::withAlpha(colors.textTertiary, 0.2), 0);
        _bottomBar->setObjectName(QStringLiteral("themeBottomBar"));
        auto* row = new QHBoxLayout(_bottomBar);
        row->setContentsMargins(20, 12, 20, 16);
        row->setSpacing(12);
        // The stretch factors 1 and 2 give Apply twice the share of the width that Cancel has.
        row->addWidget(barButton(QStringLiteral("Cancel"), colors, false, [this] { cancelSelection(); }), 1);
        row->addWidget(barButton(QStringLiteral("Apply Theme"), colors, true, [this] { applyTheme(); }), 2);
        // Added to the page's own layout and not to body, so it stays in place while the cards
        // scroll. The cast holds only as long as that layout is a QVBoxLayout.
        static_cast<QVBoxLayout*>(layout())->addWidget(_bottomBar);
    }
}
