/*
 * Renders galleries of the desktop and phone widgets to image files, so that their look can be
 * inspected in several themes. For each entry of kShots a test builds a provider, attaches it to a
 * fresh root, lets desktopKit or phoneKit fill that root, and saves a screenshot under a name made
 * from the entry. A last test shoots the onboarding step and the offline view once each. The tests
 * themselves check that the image file is not empty, plus a few facts about the widget tree; they
 * do not judge the drawing.
 */
#include "design_test_support.h"
#include "providers/theme_provider.h"
#include "support/screenshot.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_card.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/app_list_tile.h"
#include "ui/core/widgets/app_screen.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/onboarding_glass.h"
#include "ui/core/widgets/shared_animated_views.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/desktop/desktop_design.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A page in the palette's base colour holding the building blocks.
class GalleryPage final : public QWidget {
protected:
    // The palette is looked up through the widget at each paint, so the provider has to be
    // attached to the page before it is first drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), DesktopPalette::of(this).base);
    }
};

// Returns a label without a parent; the layout or card it is put into has to take it over.
QLabel* label(const QString& text, const TextStyle& style, const QColor& color)
{
    auto* l = new QLabel(text);
    StyledText::apply(l, style, color);
    return l;
}

// Lays the items out from the left at their own widths, centred vertically. Adding them to the
// layout makes them children of the holder, so deleting the row deletes them too.
QWidget* row(const QList<QWidget*>& items)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    // Takes up the leftover width, which would otherwise be spread between the items.
    layout->addStretch();
    return holder;
}

// Fills root with a desktop page and returns that page. The palette is passed in because chips,
// icons and text labels are given their colours here, once, while buttons and switches get none; p
// must therefore match the provider attached to root. The root must not have a layout yet, as one
// is installed at the end.
QWidget* desktopKit(QWidget* root, const DesktopPalette& p)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setSpacing(14);

    // The empty lambda matters: a button with no callback at all counts as disabled and would be
    // drawn faded.
    auto* primary = new DesktopButton(QStringLiteral("Open Velunor"), [] {});
    primary->setSize(AppButtonSize::large);
    auto* secondary = new DesktopButton(QStringLiteral("Use my location"), [] {});
    secondary->setVariant(AppButtonVariant::secondary);
    secondary->setGlyph(Glyph{QStringLiteral("crosshair-simple")});
    auto* text = new DesktopButton(QStringLiteral("Sign out"), [] {});
    text->setVariant(AppButtonVariant::text);
    auto* accent = new DesktopButton(QStringLiteral("Choose an amount"), [] {});
    accent->setAccent(true);
    accent->setGlyph(Glyph{QStringLiteral("arrow-square-out")});
    // Left without a callback on purpose of the disabled look. The loading button next to it does
    // get one, so that it shows its loading state at full opacity.
    auto* disabled = new DesktopButton(QStringLiteral("Disabled"));
    auto* loading = new DesktopButton(QStringLiteral("Saving"), [] {});
    loading->setLoading(true);
    loading->setSize(AppButtonSize::small);
    column->addWidget(row({primary, secondary, text, accent, disabled, loading}));

    auto* chipNext = new DesktopChip(QStringLiteral("in 2h 14m"), p.highlight, p.onHighlight);
    auto* chipNow = new DesktopChip(QStringLiteral("Now"), p.positiveSoft, p.positiveStrong);
    chipNow->setDot(true);
    auto* chipPassed = new DesktopChip(QStringLiteral("Passed"), p.positiveSoft, p.positiveStrong);
    chipPassed->setGlyph(Glyph{QStringLiteral("check")});
    auto* chipSoon = new DesktopChip(QStringLiteral("12 days"), p.highlightSoft, p.highlight);
    // The second value, 1, is selected at the start. The callback does nothing but keeps the
    // control live, since without one it turns inert.
    auto* segmented = new DesktopSegmented({{0, QStringLiteral("Asr · 11m")}, {1, QStringLiteral("0:11:27")},
                                               {2, QStringLiteral("Ring · 11m")}, {3, QStringLiteral("Asr 3:16 PM")}},
        1, [](const QVariant&) {});
    column->addWidget(row({chipNext, chipNow, chipPassed, chipSoon, segmented}));

    QList<QWidget*> icons;
    // Each name is drawn as regular, duotone and fill side by side, which makes 8 * 3 = 24 icons.
    // At 22 pixels each with 23 gaps of 10, the row needs 528 + 230 = 758 pixels and fits the
    // page's 1100.
    for (const char* name : {"sun-horizon", "moon-stars", "bell", "map-pin", "compass", "sparkle", "hand-heart", "clock"}) {
        auto* regular = new GlyphIcon(Glyph{QLatin1String(name)}, 22);
        auto* duotone = new GlyphIcon(Glyph{QLatin1String(name)}, 22);
        duotone->setDuotone(true);
        duotone->setColor(p.highlight);
        auto* fill = new GlyphIcon(Glyph{QLatin1String(name)}, 22);
        fill->setFill(true);
        fill->setColor(p.positive);
        icons << regular << duotone << fill;
    }
    column->addWidget(row(icons));

    auto* cardBody = new QWidget;
    auto* cardColumn = new QVBoxLayout(cardBody);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->addWidget(label(QStringLiteral("HIJRI DATE"), DesktopType::eyebrow(10), p.text3));
    cardColumn->addWidget(label(QStringLiteral("14:05"), DesktopType::numeral(38), p.text));
    cardColumn->addWidget(label(QStringLiteral("١٤ رمضان ١٤٤٧"), DesktopType::arabicDate(20), p.text2));
    cardColumn->addWidget(label(QStringLiteral("بسم الله الرحمن الرحيم"), DesktopType::arabic(22), p.highlight));
    auto* card = new DesktopCard(cardBody);
    card->setRadius(18);
    // The leading 0x14 is the alpha, 20 of 255 or about 8% black. fromRgba keeps it, whereas
    // building a QColor directly from the number would ignore it and give an opaque shadow.
    card->setShadows({BoxShadow{QColor::fromRgba(0x14000000u), QPointF(0, 4), 14, 0}});
    // The third switch has no callback, so the row shows on, off, and on but disabled.
    auto* switches = row({new AppSwitch(true, [](bool) {}), new AppSwitch(false, [](bool) {}), new AppSwitch(true)});
    column->addWidget(row({card, switches}));
    column->addStretch();

    auto* page = new DesktopPage(QStringLiteral("Today"), QStringLiteral("Prayer times for Colombo, Sri Lanka"), body);
    page->setEyebrow(QStringLiteral("Wednesday, 16 December 2026"));
    auto* actions = new DesktopButton(QStringLiteral("Refresh"), [] {});
    actions->setVariant(AppButtonVariant::secondary);
    actions->setGlyph(Glyph{QStringLiteral("arrow-clockwise")});
    page->setActions(actions);
    // The screenshot is 1180 wide, 80 more than this cap, so the picture also shows how the page
    // sits when the window is wider than its content.
    page->setMaxWidth(1100);
    // Puts the page under root without margins, so that it reaches the edges; from here on root
    // owns the whole tree.
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return page;
}

// Counterpart of desktopKit for the phone widgets, with the same demand that root has no layout
// yet. It reads the first two gradient colours, so the theme has to supply at least two.
QWidget* phoneKit(QWidget* root, const AppThemeColors& c)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // No side margins, so that the header band can run the full width of the column.
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    auto* band = new AppHeaderBand(QStringLiteral("Duas"), QStringLiteral("Supplications for every moment"),
        {c.gradient[0], c.gradient[1]});
    band->setWatermark(QStringLiteral("أدعية"));
    band->setActions({AppHeaderBand::action([] {})});
    band->setLeading(AppHeaderBand::backButton([] {}));
    column->addWidget(band);

    auto* primary = new AppButton(QStringLiteral("Continue"), [] {});
    auto* secondary = new AppButton(QStringLiteral("Share"), [] {});
    secondary->setVariant(AppButtonVariant::secondary);
    secondary->setIcon(Glyph{QStringLiteral("arrow-square-out")});
    auto* text = new AppButton(QStringLiteral("Skip"), [] {});
    text->setVariant(AppButtonVariant::text);
    auto* disabled = new AppButton(QStringLiteral("Disabled"));
    auto* loading = new AppButton(QStringLiteral("Loading"), [] {});
    loading->setLoading(true);
    column->addWidget(row({primary, secondary, text, disabled, loading}));

    QList<QWidget*> cards;
    // Each card carries its own variant's name as its text. The minimum width keeps short names
    // from shrinking the cards: three of 150 with two gaps of 10 make 470 pixels, which fits the
    // 560 of the screenshot.
    for (AppCardVariant v : {AppCardVariant::surface, AppCardVariant::tinted, AppCardVariant::outlined}) {
        auto* card = new AppCard(label(toString(v), AppTypography::titleSmall(), c.textPrimary), v);
        card->setMinimumWidth(150);
        cards << card;
    }
    column->addWidget(row(cards));

    auto* tileIcon = new GlyphIcon(Glyph{QStringLiteral("moon-stars")}, 24);
    tileIcon->setColor(c.primary);
    // The tile has a tap action of its own besides the switch at its end, so both are live in the
    // picture.
    column->addWidget(new AppListTile(QStringLiteral("Evening adhkar"), QStringLiteral("12 supplications"), tileIcon,
        new AppSwitch(true, [](bool) {}), [] {}));
    auto* section = new ExpandableContentSection(QStringLiteral("ARABIC"),
        QStringLiteral("اللَّهُمَّ بِكَ أَصْبَحْنَا، وَبِكَ أَمْسَيْنَا، وَبِكَ نَحْيَا، وَبِكَ نَمُوتُ، وَإِلَيْكَ النُّشُورُ"),
        c.accent, c.textPrimary, 16, Qt::RightToLeft, true);
    column->addWidget(section);
    // The text is long on purpose of the toggle: PhoneStyleBlocks expects this second section to
    // have one, and a much shorter text could lose it. The dashes and asterisks also put list and
    // bold markup on show.
    auto* explanation = new ExpandableContentSection(QStringLiteral("EXPLANATION"),
        QStringLiteral("- Said in the **morning** and the evening.\n- A reminder that every day begins and ends with Allah.\n"
                       "- Narrated in the collections of hadith with a sound chain, and recited by many after Fajr and Asr "
                       "as part of the daily remembrance."),
        c.accent, c.textSecondary, 13);
    column->addWidget(explanation);
    column->addWidget(row({new FoundingMemberBadge(10, false), new FoundingMemberBadge(9, true)}));
    column->addStretch();

    auto* screen = new AppScreen(QStringLiteral("Library"), body);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    return screen;
}

// One picture to take: a theme id as getThemeById expects it, and the mode to show it in.
struct Shot {
    const char* theme;
    ThemeMode mode;
};

// Seven entries, each used by both gallery tests, so 14 images in all. midnight_kaaba is listed in
// dark mode only. A pair must not appear twice, because the file name is made from it and the
// later picture would reuse the name.
const Shot kShots[] = {
    {"emerald_teal", ThemeMode::light},
    {"emerald_teal", ThemeMode::dark},
    {"sunset_amber", ThemeMode::light},
    {"sunset_amber", ThemeMode::dark},
    {"verse_ink", ThemeMode::light},
    {"verse_ink", ThemeMode::dark},
    {"midnight_kaaba", ThemeMode::dark},
};

// For the desktop kind, verse_ink in dark mode gives design_desktop_verse_ink_dark. Any mode other
// than dark is named light.
QString shotName(const char* kind, const Shot& s)
{
    return QStringLiteral("design_%1_%2_%3").arg(QLatin1String(kind), QLatin1String(s.theme),
        s.mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

class GalleryScreens : public DesignTest {
protected:
    // The caller owns the provider and has to keep it alive as long as the widgets that use it.
    // Both tests declare it before their root, so the root is destroyed first.
    std::unique_ptr<DesktopThemeProvider> providerFor(const Shot& s)
    {
        auto provider = std::make_unique<DesktopThemeProvider>();
        // Runs what is already queued for the provider first, so that nothing left from its
        // construction can later replace the theme and mode set next.
        QCoreApplication::sendPostedEvents(provider.get());
        provider->setColorTheme(AppThemes::getThemeById(QString::fromLatin1(s.theme)));
        provider->setThemeMode(s.mode);
        return provider;
    }
};

} // namespace

TEST_F(GalleryScreens, DesktopBuildingBlocks)
{
    for (const Shot& s : kShots) {
        auto provider = providerFor(s);
        GalleryPage root;
        ThemeProvider::provide(&root, provider.get());
        // Resolves the palette from the provider's own theme and mode, so the colours handed to
        // the kit agree with those its widgets look up. The cast recovers the page type from the
        // plain QWidget that desktopKit returns.
        auto* page = qobject_cast<DesktopPage*>(desktopKit(&root, DesktopPalette::resolve(provider->isDarkMode(),
            provider->isDarkMode() ? provider->currentTheme().dark : provider->currentTheme().light, provider->currentTheme().id)));
        ASSERT_NE(page, nullptr);
        const QString path = saveScreenshot(&root, shotName("desktop", s), QSize(1180, 640));
        // QFileInfo reports a size of 0 for a file that does not exist, so this catches a failed
        // save as well as an empty image.
        EXPECT_TRUE(QFileInfo(path).size() > 0);
        EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Today"));
        EXPECT_FALSE(root.findChildren<DesktopButton*>().isEmpty());
    }
}

TEST_F(GalleryScreens, PhoneStyleBlocks)
{
    for (const Shot& s : kShots) {
        auto provider = providerFor(s);
        QWidget root;
        ThemeProvider::provide(&root, provider.get());
        // The returned screen is not needed: root already owns it through its layout.
        phoneKit(&root, provider->colors());
        const QString path = saveScreenshot(&root, shotName("phone", s), QSize(560, 900));
        EXPECT_TRUE(QFileInfo(path).size() > 0);
        const auto sections = root.findChildren<ExpandableContentSection*>();
        // Stops the test here unless both sections are found, because the next line reads index 1.
        // They come in the order they were added, so that index is the explanation.
        ASSERT_EQ(sections.size(), 2);
        EXPECT_TRUE(sections[1]->hasToggle());
    }
}

// Takes one picture of each view, with no theme provider attached and no loop over kShots.
TEST_F(GalleryScreens, OnboardingGlassAndOfflineState)
{
    auto* footer = new QWidget;
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->addWidget(OnbGlass::primaryButton(QStringLiteral("Continue"), [] {}));
    footerColumn->addWidget(OnbGlass::secondaryButton(QStringLiteral("Not now"), [] {}));
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(24, 0, 24, 0);
    bodyColumn->addWidget(row({OnbGlass::iconBox(Glyph{QStringLiteral("bell")}), OnbGlass::chip(QStringLiteral("Recommended"))}));
    bodyColumn->addWidget(row({OnbGlass::dialogDismiss(QStringLiteral("Later"), [] {}), OnbGlass::dialogConfirm(QStringLiteral("Allow"), [] {})}));
    bodyColumn->addStretch();
    // The footer and body are built first, without parents, and handed over to the scaffold, which
    // shows them in the shot.
    OnboardingStepScaffold scaffold(0.58, 1, 5, QStringLiteral("Stay on time"), QStringLiteral("Allow alerts so each prayer reaches you."), body);
    scaffold.setOnBack([] {});
    scaffold.setFooter(footer);
    EXPECT_TRUE(QFileInfo(saveScreenshot(&scaffold, QStringLiteral("design_onboarding_step"), QSize(420, 760))).size() > 0);

    OfflineAnimation offline([] {});
    EXPECT_TRUE(QFileInfo(saveScreenshot(&offline, QStringLiteral("design_offline"), QSize(420, 560))).size() > 0);
}
