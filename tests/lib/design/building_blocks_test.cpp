/*
 * Tests the shared interface widgets one at a time, from buttons, chips and segmented controls to
 * glyph icons, switches, dialogs and a header band. Tests of pure rules call static functions such
 * as colorsFor with a palette or theme and need no fixture. Tests of live widgets mostly use
 * BlocksTest, whose root widget carries a light theme provider, so a widget parented to the root
 * draws its colours from there. Widgets are driven by synthetic mouse, key and enter events and
 * read back through their accessors. Expected colours are mostly taken from the same palette or
 * theme, so a changed theme value seldom breaks a test but a changed rule does.
 */
#include "design_test_support.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/sliding_segmented_control.h"
#include "ui/features/desktop/desktop_design.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>
#include <QVariantAnimation>

namespace {


// Resolves a palette without any widget or provider. The default id has to be the theme that a
// fresh provider starts with, because BlocksTest picks no theme and its tests compare live buttons
// with palette(false).
DesktopPalette palette(bool dark, const char* id = "emerald_teal")
{
    const AppTheme& theme = AppThemes::getThemeById(QString::fromLatin1(id));
    return DesktopPalette::resolve(dark, dark ? theme.dark : theme.light, theme.id);
}

// Gives each test a fresh root and provider. Widgets created with new and parented to _root are
// freed along with it, so the tests leave them behind without deleting them.
class BlocksTest : public DesignTest {
protected:
    void SetUp() override
    {
        _provider = new ThemeProvider(&_root);
        // Delivers whatever is already queued for the provider before the mode is chosen, so that
        // nothing pending from its construction can run later and land on top of the light mode
        // set below.
        QCoreApplication::sendPostedEvents(_provider);
        ThemeProvider::provide(&_root, _provider);
        // Pins the light look, which the palette(false) comparisons in the tests depend on.
        _provider->setThemeMode(ThemeMode::light);
        _root.resize(600, 400);
    }
    QWidget _root;
    ThemeProvider* _provider = nullptr;
};

} // namespace

TEST(DesktopButtonRules, ColoursByVariantAndAccent)
{
    // The same table must hold in both looks, since the rule names palette roles and not fixed
    // colours; the one literal is the white label on a primary button.
    for (bool dark : {false, true}) {
        const DesktopPalette p = palette(dark, "ocean_blue");
        // Accent overrides the variant: primary and text, which differ without it, both end up as
        // highlight with onHighlight and no border. Without accent, secondary is the one variant
        // with a visible line around it.
        const struct {
            AppButtonVariant variant;
            bool accent;
            DesktopButton::Colors expected;
        } cases[] = {
            {AppButtonVariant::primary, false, {p.positive, argb(0xFFFFFFFF), Qt::transparent}},
            {AppButtonVariant::secondary, false, {p.fill, p.text, p.line}},
            {AppButtonVariant::text, false, {Qt::transparent, p.text2, Qt::transparent}},
            {AppButtonVariant::primary, true, {p.highlight, p.onHighlight, Qt::transparent}},
            {AppButtonVariant::text, true, {p.highlight, p.onHighlight, Qt::transparent}},
        };
        for (const auto& c : cases)
            EXPECT_EQ(DesktopButton::colorsFor(p, c.variant, c.accent), c.expected) << toString(c.variant).toStdString();
    }
}

// Hovering shifts a filled button by 8% towards black in the light look and towards white in the
// dark one. A channel of 200 drops to 200 * 0.92 = 184 in light; a channel of 100 rises to 100 +
// 155 * 0.08, about 112, in dark. A plain text button has no fill to shift, so it takes the
// palette's fill colour instead.
TEST(DesktopButtonRules, HoverBackground)
{
    const DesktopPalette light = palette(false);
    const DesktopPalette dark = palette(true);
    EXPECT_EQ(DesktopButton::hoverBackground(light, AppButtonVariant::text, false), light.fill);
    // Accent gives even a text button a highlight fill, so it is darkened like any filled button
    // and does not fall back to the plain fill.
    EXPECT_EQ(DesktopButton::hoverBackground(light, AppButtonVariant::text, true),
        ColorUtils::lerp(light.highlight, argb(0xFF000000), 0.08));
    EXPECT_EQ(DesktopButton::hoverBackground(dark, AppButtonVariant::primary, false),
        ColorUtils::lerp(dark.positive, argb(0xFFFFFFFF), 0.08));
    EXPECT_EQ(DesktopButton::hoverBackground(light, AppButtonVariant::secondary, false),
        ColorUtils::lerp(light.fill, argb(0xFF000000), 0.08));
}

// An empty callback is what disables the button. Hover is still recorded, but it changes neither
// the background nor the cursor, so isHovered alone must not be read as "can be clicked".
TEST_F(BlocksTest, DisabledDesktopButtonTracksHoverButNeverActs)
{
    auto* button = new DesktopButton(QStringLiteral("Save"), {}, &_root);
    _root.show();
    EXPECT_DOUBLE_EQ(button->currentOpacity(), 0.5);
    // The event is sent straight to the button, so the result does not depend on where the real
    // pointer is. The three points are the local, window and global positions.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->isHovered());
    // This is the resting fill of the primary variant, which shows that a new button starts as
    // primary and that hovering left the colour alone.
    EXPECT_EQ(button->currentBackground(), palette(false).positive);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    // Assistive tools see the button through this interface, so the role, the disabled state and
    // the name taken from the label have to follow the widget.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_TRUE(node->state().disabled);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Save"));
}

TEST_F(BlocksTest, EnabledDesktopButtonHoversAndClicks)
{
    int presses = 0;
    auto* button = new DesktopButton(QStringLiteral("Go"), [&] { ++presses; }, &_root);
    button->setVariant(AppButtonVariant::secondary);
    _root.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->currentBackground(), DesktopButton::hoverBackground(palette(false), AppButtonVariant::secondary, false));
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // Loading blocks the press without looking disabled: the count stays at 1 and the opacity at
    // 1.0, not the 0.5 of a button with no callback. The gap appears because something now stands
    // before the label.
    button->setLoading(true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_DOUBLE_EQ(button->currentOpacity(), 1.0);
    EXPECT_TRUE(button->showsGap());
}

TEST_F(BlocksTest, DesktopButtonGapOnlyWithSomethingBeforeTheLabel)
{
    DesktopButton plain(QStringLiteral("Label"));
    EXPECT_FALSE(plain.showsGap());
    DesktopButton withGlyph(QStringLiteral("Label"));
    withGlyph.setGlyph(Glyph{QStringLiteral("check")});
    EXPECT_TRUE(withGlyph.showsGap());
    // Both buttons share label, size and variant, so the difference in width comes from the glyph
    // alone: 13 + 3 + 8 = 24 pixels.
    EXPECT_EQ(withGlyph.sizeHint().width(), plain.sizeHint().width() + 13 + 3 + 8);
    const auto m = DesktopButton::metricsFor(AppButtonSize::large);
    EXPECT_EQ(m.horizontalPadding, 22);
    EXPECT_EQ(m.verticalPadding, 14);
    EXPECT_EQ(m.typeSize, 14);
}

// Checks positions and not pixels. The parts run from left to right as dot, glyph, label, and the
// first starts no nearer to the edge than 8.
TEST_F(BlocksTest, ChipOrdersDotGlyphLabel)
{
    DesktopChip chip(QStringLiteral("Now"), Qt::black, Qt::white);
    chip.setDot(true);
    chip.setGlyph(Glyph{QStringLiteral("check")});
    const auto g = chip.contentGeometry();
    EXPECT_GE(g.dotX, 8);
    EXPECT_LT(g.dotX, g.glyphX);
    EXPECT_LT(g.glyphX, g.labelX);
    // With neither dot nor glyph the label itself starts at 8, so parts that are absent leave no
    // empty space behind.
    DesktopChip bare(QStringLiteral("Passed"), Qt::black, Qt::white);
    EXPECT_DOUBLE_EQ(bare.contentGeometry().labelX, 8);
}

TEST_F(BlocksTest, SegmentedReportsEveryClickAndKeepsNoState)
{
    QList<QVariant> chosen;
    // The selected value 7 matches neither segment. That is allowed and simply leaves nothing
    // selected, as the loop below confirms.
    auto* control = new DesktopSegmented({{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}}, 7,
        [&](const QVariant& v) { chosen << v; }, &_root);
    _root.show();
    for (DesktopSegment* segment : control->segmentViews())
        EXPECT_FALSE(segment->isSelected());
    // Setting the selection from code is silent, since chosen later holds just the two clicks.
    // Clicking the segment that is already selected is still reported, and clicking the other one
    // reports 1 but leaves 2 selected: the caller has to pass the new value back through
    // setSelected.
    control->setSelected(2);
    QTest::mouseClick(control->segmentViews()[1], Qt::LeftButton);
    QTest::mouseClick(control->segmentViews()[0], Qt::LeftButton);
    EXPECT_EQ(chosen, (QList<QVariant>{2, 1}));
    EXPECT_TRUE(control->segmentViews()[1]->isSelected());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(control->segmentViews()[1])->state().selected);

    // Without a callback the control goes inert: the next click adds nothing to chosen, and the
    // segment's cursor returns to the plain arrow.
    control->setOnChanged({});
    QTest::mouseClick(control->segmentViews()[0], Qt::LeftButton);
    EXPECT_EQ(chosen.size(), 2);
    EXPECT_EQ(control->segmentViews()[0]->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(BlocksTest, SlidingSegmentMovesTheSelectionOverItsDuration)
{
    // Motion on for this test only: the slide is driven by its animation's clock.
    Motion::setEnabled(true);
    // Motion is a global switch, so it has to be turned off again even when a failed ASSERT leaves
    // the test early. A destructor does that on each way out.
    struct MotionOff {
        ~MotionOff() { Motion::setEnabled(false); }
    } restore;
    SlidingSegmentedControl::Style style;
    style.selection = argb(0xFF00695C);
    style.text = argb(0xFF757575);
    auto* control = new SlidingSegmentedControl({ QStringLiteral("Reading"), QStringLiteral("Translation") }, 1, style, &_root);
    control->resize(control->sizeHint());
    _root.show();
    QList<int> chosen;
    QObject::connect(control, &SlidingSegmentedControl::selectedChanged, [&chosen](int index) { chosen << index; });

    // Unlike DesktopSegmented, this control ignores a click on the segment that is already
    // selected: no signal and no animation.
    QTest::mouseClick(control->segment(1), Qt::LeftButton);
    EXPECT_TRUE(chosen.isEmpty()) << "the selected segment reports nothing";
    EXPECT_EQ(control->animation(), nullptr);

    // The selected index changes and is reported at once; just the drawn position lags behind,
    // moving from 1 to 0 while the animation runs.
    QTest::mouseClick(control->segment(0), Qt::LeftButton);
    EXPECT_EQ(chosen, QList<int> { 0 });
    EXPECT_EQ(control->selected(), 0);
    ASSERT_NE(control->animation(), nullptr);
    EXPECT_EQ(control->animation()->duration(), 250);
    struct Frame {
        int ms;
        double position; // where the selection is drawn, in segments
    };
    // Ease-out cubic: most of the way early, then settling.
    for (const Frame& frame : { Frame { 0, 1.0 }, Frame { 50, 0.4923 }, Frame { 125, 0.1249 }, Frame { 250, 0.0 } }) {
        // Moving the animation's clock by hand makes the frames exact, with no waiting. A plain
        // cubic ease-out from 1 to 0 gives (1 - 0.2)^3 = 0.512 at 50 of 250 ms, and the listed
        // 0.4923 lies 0.0197 away, just inside the tolerance. At 125 ms it gives 0.5^3 = 0.125.
        control->animation()->setCurrentTime(frame.ms);
        EXPECT_NEAR(control->selectionPosition(), frame.position, 0.02) << frame.ms;
        // Emphasis mirrors the position: as the selection slides onto segment 0, its emphasis
        // grows from 0 to 1 by the same amount.
        EXPECT_NEAR(control->emphasis(0), 1 - frame.position, 0.02) << frame.ms;
    }
    // The last frame ended the animation, which is then removed by a deferred delete. No event
    // loop runs here to carry that out, so it is delivered explicitly before the pointer is
    // expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(control->animation(), nullptr);

    // Without motion the selection jumps, and setting it reports nothing.
    Motion::setEnabled(false);
    control->setSelected(1);
    EXPECT_DOUBLE_EQ(control->selectionPosition(), 1.0);
    EXPECT_EQ(chosen, QList<int> { 0 });
}

TEST_F(BlocksTest, PageHeaderParts)
{
    auto* page = new DesktopPage(QStringLiteral("Today"), QStringLiteral("Your day"), new QWidget, &_root);
    // The eyebrow label exists from the start but stays hidden until it has text. The page
    // upper-cases what it is given, so callers pass normal spelling.
    EXPECT_TRUE(page->eyebrowLabel()->isHidden());
    page->setEyebrow(QStringLiteral("Prayer times"));
    EXPECT_EQ(page->eyebrowLabel()->text(), QStringLiteral("PRAYER TIMES"));
    EXPECT_EQ(page->actions(), nullptr);
    EXPECT_EQ(page->titleLabel()->font().family(), QStringLiteral("Instrument Serif"));
}

TEST_F(BlocksTest, GlyphAssetsAndTint)
{
    // With both flags set the second one wins and gives the fill drawing; the first alone gives
    // duotone.
    EXPECT_TRUE(GlyphIcon::assetPath(Glyph{QStringLiteral("moon")}, GlyphIcon::styleFor(true, true)).endsWith(
        QStringLiteral("/icons/desktop/fill/moon.svg")));
    EXPECT_TRUE(GlyphIcon::assetPath(Glyph{QStringLiteral("moon")}, GlyphIcon::styleFor(true, false)).endsWith(
        QStringLiteral("/icons/desktop/duotone/moon.svg")));
    // Checks 34 names in three styles, 102 files in all. An asset missing from one style would
    // otherwise show up only where that style is drawn. A glyph newly used in the interface is
    // covered once its name is added here.
    for (const char* name : {"alarm", "apple-logo", "arrow-clockwise", "arrow-square-out", "bell", "calendar-dots",
             "caret-left", "caret-right", "check", "check-circle", "circle", "clock", "compass", "crosshair-simple",
             "hand-heart", "heart", "list-checks", "magnifying-glass", "map-pin", "minus", "moon", "moon-stars", "plus",
             "plus-minus", "rocket-launch", "sliders-horizontal", "sparkle", "speaker-high", "sun", "sun-horizon",
             "text-align-left", "user-circle", "warning-circle", "x"})
        for (GlyphStyle style : {GlyphStyle::regular, GlyphStyle::duotone, GlyphStyle::fill})
            EXPECT_TRUE(QFile::exists(GlyphIcon::assetPath(Glyph{QLatin1String(name)}, style))) << name;

    // Duotone keeps two opacities, both in the one tint colour.
    const QImage image = GlyphIcon::tinted(Glyph{QStringLiteral("check-circle")}, GlyphStyle::duotone, 64, argb(0xFF123456));
    QSet<int> alphas;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Faint pixels are skipped because rounding at low alpha can shift their colour
            // channels; near-opaque ones must match the tint exactly. The mask drops the alpha
            // byte, which rgb() fills with 0xFF.
            if (c.alpha() < 250)
                continue;
            EXPECT_EQ(c.rgb() & 0xFFFFFF, 0x123456u);
        }
    // Here y serves as the x coordinate, so this walks along the middle row and relies on the
    // image being as wide as it is high. Dividing by 16 groups nearly equal alphas: 255 and 250
    // both fall in group 15, while 51 falls in group 3. At least two groups must appear.
    for (int y = 0; y < image.height(); ++y)
        alphas.insert(image.pixelColor(y, image.height() / 2).alpha() / 16);
    EXPECT_GE(alphas.size(), 2);
    EXPECT_TRUE(GlyphIcon::tinted(Glyph{QStringLiteral("no-such-glyph")}, GlyphStyle::regular, 16, Qt::red).isNull());
}

TEST(AppButtonRules, ColoursAndDisabledHalfOpacity)
{
    const AppThemeColors theme = AppThemes::defaultTheme().light;
    EXPECT_EQ(AppButton::colorsFor(theme, AppButtonVariant::primary, false),
        (AppButton::Colors{theme.primary, argb(0xFFFFFFFF)}));
    // Disabling halves the alpha and keeps the hue. For the opaque white label, 255 * 0.5 = 127.5
    // rounds to 128, which is the 0x80 expected below. A text button's fill stays at 0, as half of
    // nothing.
    const AppButton::Colors disabled = AppButton::colorsFor(theme, AppButtonVariant::primary, true);
    EXPECT_EQ(disabled.fill, ColorUtils::withAlpha(theme.primary, 0.5));
    EXPECT_EQ(disabled.content, argb(0x80FFFFFF));
    EXPECT_EQ(AppButton::colorsFor(theme, AppButtonVariant::text, true).fill.alpha(), 0);
    EXPECT_EQ(AppButton::colorsFor(theme, AppButtonVariant::secondary, false).fill, ColorUtils::withAlpha(theme.primary, 0.12));
    // Half of the fill's own alpha: 31 (0.12) halves to 15.5, which rounds to 16.
    EXPECT_EQ(AppButton::colorsFor(theme, AppButtonVariant::secondary, true).fill.alpha(), 16);
    EXPECT_EQ(AppButton::colorsFor(theme, AppButtonVariant::danger, false).content, theme.error);
    EXPECT_EQ(AppButton::colorsFor(theme, AppButtonVariant::danger, false).fill, ColorUtils::withAlpha(theme.error, 0.12));
}

TEST(AppButtonRules, TheDangerInkReadsOnTheCardInEveryThemeAndLook)
{
    for (const AppTheme& appTheme : AppThemes::themes()) {
        for (const AppThemeColors& colors : {appTheme.light, appTheme.dark}) {
            const QColor ink = AppButton::colorsFor(colors, AppButtonVariant::danger, false).content;
            // The ink is measured against the card, without the danger button's own faint tint.
            // Each theme is tried in both looks, and the id in the message tells which one failed.
            EXPECT_GE(ColorUtils::contrast(ink, colors.backgroundCard), 4.5) << appTheme.id.toStdString();
            // Still the error colour's hue: a warning, not a neutral grey.
            EXPECT_NEAR(ink.hslHueF(), colors.error.hslHueF(), 0.03) << appTheme.id.toStdString();
        }
    }
}

// Every button's label reads where it is drawn, in every theme and mode: on the
// primary fill, on its own tint over a card, or straight on a dialog's card.
TEST(AppButtonRules, EveryLabelReadsOnItsFillInEveryThemeAndLook)
{
    for (const AppTheme& appTheme : AppThemes::themes()) {
        for (const AppThemeColors& colors : {appTheme.light, appTheme.dark}) {
            for (const AppButtonVariant variant :
                {AppButtonVariant::primary, AppButtonVariant::secondary, AppButtonVariant::text, AppButtonVariant::danger}) {
                const AppButton::Colors c = AppButton::colorsFor(colors, variant, false);
                // A warning's faint tint is not counted: its red keeps to the error colour where it can.
                const double tint = variant == AppButtonVariant::danger ? 0 : c.fill.alphaF();
                // Works out the colour the eye sees behind the label by blending the card towards
                // the opaque fill by the fill's alpha. A primary fill gives itself and a text
                // button gives the bare card. For a secondary tint of 0.12, a card channel of 255
                // over a primary channel of 105 gives 255 - 150 * 0.12 = 237. The fill is made
                // opaque first so that its alpha is not counted twice.
                const QColor fill = ColorUtils::lerp(colors.backgroundCard, ColorUtils::withAlpha(c.fill, 1), tint);
                EXPECT_GE(ColorUtils::contrast(c.content, fill), 4.4)
                    << appTheme.id.toStdString() << " variant " << static_cast<int>(variant);
            }
        }
    }
}

TEST_F(BlocksTest, LoadingAppButtonShowsSpinnerOnlyAndIgnoresTaps)
{
    int presses = 0;
    auto* button = new AppButton(QStringLiteral("Send"), [&] { ++presses; }, &_root);
    // Loading is set before the first click, which must therefore be lost, not kept for later. In
    // contrast to DesktopButton, this one counts as disabled while loading and draws its content
    // at half alpha, 128. Ending the loading brings the same callback back to life.
    button->setLoading(true);
    _root.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(button->showsLabel());
    EXPECT_TRUE(button->isDisabled());
    EXPECT_EQ(button->currentColors().content.alpha(), 128);
    button->setLoading(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

TEST_F(BlocksTest, SwitchIsStatelessAndDisabledWithoutCallback)
{
    QList<bool> asked;
    // The switch asks for the opposite of its value and does not flip itself: clicking the one
    // that is on reports false, yet value() remains true until the caller sets it.
    auto* on = new AppSwitch(true, [&](bool v) { asked << v; }, &_root);
    auto* off = new AppSwitch(false, {}, &_root);
    off->move(0, 40);
    _root.show();
    QTest::mouseClick(on, Qt::LeftButton);
    QTest::mouseClick(off, Qt::LeftButton);
    EXPECT_EQ(asked, QList<bool>{false});
    EXPECT_TRUE(on->value()); // the caller passes the new value
    EXPECT_DOUBLE_EQ(off->currentOpacity(), 0.6);
    const AppThemeColors theme = _provider->colors();
    // Without a callback the off track drops from 0.28 to 0.14, half its strength, and the on
    // track from full colour to 0.4. The static trackColor calls below take the value first, then
    // whether the switch is enabled.
    EXPECT_EQ(off->currentTrackColor(), ColorUtils::withAlpha(theme.textTertiary, 0.14));
    EXPECT_EQ(on->currentTrackColor(), theme.primary);
    EXPECT_EQ(AppSwitch::trackColor(theme, true, false), ColorUtils::withAlpha(theme.primary, 0.4));
    EXPECT_EQ(AppSwitch::trackColor(theme, false, true), ColorUtils::withAlpha(theme.textTertiary, 0.28));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(off)->state().disabled);
}

TEST(MaxWidth, CentredInsetsByWindowWidth)
{
    // The side inset is 20 plus half of what exceeds 680, and it never goes below 20. For 1000
    // that is 320 / 2 + 20 = 180, and for 681 it is 0.5 + 20 = 20.5; 680 and 400 both stay at 20.
    const struct {
        double width;
        double side;
    } cases[] = {{1000, 180}, {681, 20.5}, {680, 20}, {400, 20}};
    for (const auto& c : cases) {
        const QMarginsF m = centeredInsetsForWidth(c.width);
        EXPECT_DOUBLE_EQ(m.left(), c.side) << c.width;
        EXPECT_DOUBLE_EQ(m.right(), c.side) << c.width;
        EXPECT_DOUBLE_EQ(m.top(), 20);
        EXPECT_DOUBLE_EQ(m.bottom(), 20);
    }
    // The third argument replaces the side padding of 20: (900 - 680) / 2 + 10 = 120.
    EXPECT_DOUBLE_EQ(centeredInsetsForWidth(900, 4, 10, 6).left(), 120);
}

TEST(MaxWidth, BodyCapsOnlyAbove680)
{
    // Wider than 680, the child is capped and centred: (1000 - 680) / 2 = 160. At or below 680 it
    // fills the body from 0. The height is never capped.
    for (const auto& [width, childX, childWidth] : {std::tuple{680, 0, 680}, std::tuple{1000, 160, 680}, std::tuple{500, 0, 500}}) {
        auto* child = new QWidget;
        MaxWidthBody body(child);
        body.resize(width, 300);
        body.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(child->geometry(), QRect(childX, 0, childWidth, 300)) << width;
    }
}

namespace {

// Runs up to the co_await when called, which leaves the dialog open as the call returns. The
// answer goes out through a pointer so that the test can look at it without awaiting; both the
// context and the optional must outlive the wait.
QCoro::Task<> askToDelete(QWidget* context, std::optional<bool>* answer)
{
    *answer = co_await AppDialog::confirm(context, QStringLiteral("Delete note?"), QStringLiteral("It cannot be undone."),
        QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
}

} // namespace

TEST_F(BlocksTest, DialogConfirmAnswers)
{
    _root.show();
    // Each case acts on the open dialog in its own way. A click at (2, 2) lands on the dialog's
    // own surface near its corner, away from the panel, and counts as a refusal just like Esc. The
    // button cases search by label, so the texts have to match those in askToDelete.
    const struct {
        const char* name;
        std::function<void(AppDialog*)> act;
        bool expected;
    } cases[] = {
        {"tap outside", [](AppDialog* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2)); }, false},
        {"Esc", [](AppDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"confirm", [](AppDialog* d) {
             for (AppButton* b : d->findChildren<AppButton*>())
                 if (b->label() == QStringLiteral("Delete"))
                     QTest::mouseClick(b, Qt::LeftButton);
         }, true},
        {"cancel", [](AppDialog* d) {
             for (AppButton* b : d->findChildren<AppButton*>())
                 if (b->label() == QStringLiteral("Cancel"))
                     QTest::mouseClick(b, Qt::LeftButton);
         }, false},
    };
    for (const auto& c : cases) {
        std::optional<bool> answer;
        auto task = askToDelete(&_root, &answer);
        AppDialog* dialog = nullptr;
        // Looks for the visible dialog, so that one left over from an earlier case cannot be taken
        // for the current one.
        for (AppDialog* d : _root.findChildren<AppDialog*>())
            if (d->isVisible())
                dialog = d;
        ASSERT_NE(dialog, nullptr) << c.name;
        for (AppButton* b : dialog->findChildren<AppButton*>())
            if (b->label() == QStringLiteral("Delete"))
                EXPECT_EQ(b->variant(), AppButtonVariant::danger) << "a destructive answer is drawn in the error colour";
        c.act(dialog);
        // Closing leaves work in the event queue. Both deferred deletes and ordinary events are
        // run before the answer is read; an optional that is still empty means the wait never
        // ended, which differs from an answer of false.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(*answer, c.expected) << c.name;
    }
}

TEST_F(BlocksTest, DialogMakesRoomForAMessageAndGivesItBack)
{
    _root.show();
    const struct {
        const char* name;
        QString message;
    } cases[] = {
        {"one line", QStringLiteral("Enter a number from 1 to 100.")},
        {"several lines", QStringLiteral("Enter a name for the category. It may hold letters, digits and spaces, "
                                         "and it must not be the name of a category you already have.")},
    };
    // The content lays itself out first, then the panel follows on the next turn.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto* field = new QLineEdit(content);
        field->setMinimumHeight(44);
        column->addWidget(field);
        auto* message = new QLabel(c.message, content);
        message->setWordWrap(true);
        // Hidden before the dialog is built, so the heights measured next are those without a
        // message and serve as the baseline for both halves of the test.
        message->hide();
        column->addWidget(message);
        AppDialog dialog(QStringLiteral("Daily reading goal"), content, {new AppButton(QStringLiteral("Save"))}, &_root);
        dialog.show();
        QCoreApplication::processEvents();
        const int closedHeight = dialog.panel()->height();
        const int fieldHeight = field->height();

        message->show();
        settle();
        EXPECT_EQ(field->height(), fieldHeight) << "the field keeps its height";
        EXPECT_GT(message->geometry().top(), field->geometry().bottom()) << "the message sits below the field";
        // A wrapped label needs more height the narrower it is, so it is checked at the width it
        // really got; anything less would cut off its last line.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        // The panel must grow by at least the message's height, not squeeze the field. If it was
        // 200 high and the message takes 34, it must now be 234 or more; spacing may add to that.
        EXPECT_GE(dialog.panel()->height(), closedHeight + message->height());

        message->hide();
        settle();
        EXPECT_EQ(dialog.panel()->height(), closedHeight) << "the room goes with the message";
    }
}

TEST_F(BlocksTest, DialogWithoutActionsHasNoActionRow)
{
    AppDialog dialog(QStringLiteral("Note"), new QLabel(QStringLiteral("Saved")), {}, &_root);
    EXPECT_FALSE(dialog.hasActionRow());
}

TEST_F(BlocksTest, HeaderBandSizes)
{
    AppHeaderBand band(QStringLiteral("Duas"), QStringLiteral("Daily"), {argb(0xFF0A4D4E), argb(0xFF11998E)});
    EXPECT_TRUE(band.watermark().isEmpty());
    band.setWatermark(QStringLiteral("أدعية"));
    EXPECT_DOUBLE_EQ(band.watermarkSize(), 56);
    EXPECT_DOUBLE_EQ(band.titleSize(), 25);
    EXPECT_EQ(band.padding(), QMargins(24, 16, 16, 22));
    // Compact mode and the back button are both set before anything is read, so the smaller sizes
    // and the left padding of 8 instead of 24 are checked for the two together. The margins are in
    // the order left, top, right, bottom.
    band.setCompact(true);
    band.setLeading(AppHeaderBand::backButton([] {}));
    EXPECT_DOUBLE_EQ(band.watermarkSize(), 48);
    EXPECT_EQ(band.titleLabel()->font().pixelSize(), 22);
    EXPECT_EQ(band.padding(), QMargins(8, 16, 16, 18));
}
