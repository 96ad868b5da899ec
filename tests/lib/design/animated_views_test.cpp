/*
 * Tests animated and decorated widgets through the values they expose, such as opacities, line
 * counts, offsets and sizes, without comparing pixels. Pure functions are checked with tables of
 * input and expected output, while widgets are resized, shown and clicked, then asked for their
 * state. Motion is a process-wide switch, so a test that turns it on has to turn it off again for
 * those that follow.
 */
#include "design_test_support.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/onboarding_glass.h"
#include "ui/core/widgets/shared_animated_views.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>

TEST(OfflineWifiFrames, ArcsAndCrossByAnimationValue)
{
    const struct {
        double t;
        std::array<double, 4> arcs;
        double first;
        double second;
    } cases[] = {
        {0.75, {1, 1, 1, 1}, 1.0, 1.0},
        {0.2, {1, 0.3, 0.3, 0.3}, 0.4, 0.0},
        {0.0, {1, 0.3, 0.3, 0.3}, 0.0, 0.0},
        {0.3, {1, 1, 0.3, 0.3}, 0.6, 0.2},
        {1.0, {1, 1, 1, 1}, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        const OfflineWifiFrame f = OfflineWifiFrame::at(c.t);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(f.arcOpacity[i], c.arcs[i]) << "t " << c.t << " arc " << i;
        // The strokes come from floating-point arithmetic, so they get a small tolerance; the arcs
        // take fixed values and are compared more tightly.
        EXPECT_NEAR(f.firstStroke, c.first, 1e-12) << c.t;
        EXPECT_NEAR(f.secondStroke, c.second, 1e-12) << c.t;
    }
    // A new colour alone does not ask for a repaint; a different animation value does.
    EXPECT_FALSE(OfflineWifiPainter(Qt::red, Qt::blue, 0.5).shouldRepaint(OfflineWifiPainter(Qt::green, Qt::blue, 0.5)));
    EXPECT_TRUE(OfflineWifiPainter(Qt::red, Qt::blue, 0.5).shouldRepaint(OfflineWifiPainter(Qt::red, Qt::blue, 0.4)));
}

using AnimatedViewsTest = DesignTest;

TEST_F(AnimatedViewsTest, OfflineDefaultsAndRetry)
{
    int retries = 0;
    OfflineAnimation view([&] { ++retries; });
    EXPECT_EQ(view.title(), QStringLiteral("SubhanAllah!"));
    EXPECT_EQ(view.message(), QStringLiteral("Your internet seems a bit shy today. Make a little du'a, and try again"));
    EXPECT_EQ(view.retryButton()->label(), QStringLiteral("Try Again"));
    view.resize(400, 500);
    view.show();
    // One click must run the callback exactly once, which the counter would show if press and
    // release both fired it.
    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    OfflineAnimation custom([] {}, QStringLiteral("Offline"), QStringLiteral("Later"));
    EXPECT_EQ(custom.title(), QStringLiteral("Offline"));
}

// Each non-blank line becomes a paragraph, parted by one blank line whether the source had one
// newline or two. A dash or bullet counts as a list mark only with white space after it, and
// becomes a bullet with two spaces. Lines of backticks are dropped, even with a space among them,
// unless nothing would be left; then the raw content is kept. Stars without a closing pair stay as
// text.
TEST(ContentMarkup, ParagraphsBulletsBoldAndFences)
{
    using Spans = QList<MarkupSpan>;
    const struct {
        const char* name;
        QString content;
        Spans expected;
    } cases[] = {
        {"dash items with bold", QStringLiteral("- one\n\n- two **bold** end"),
            Spans{{QStringLiteral("•  one\n\n•  two "), false}, {QStringLiteral("bold"), true}, {QStringLiteral(" end"), false}}},
        {"fence only keeps the raw content", QStringLiteral("```"), Spans{{QStringLiteral("```"), false}}},
        {"fences dropped", QStringLiteral("```\ntext\n` ``\n"), Spans{{QStringLiteral("text"), false}}},
        {"bullet with tab", QStringLiteral("•\tfirst\r\n  • second  "), Spans{{QStringLiteral("•  first\n\n•  second"), false}}},
        {"hyphen without space is not a bullet", QStringLiteral("-x"), Spans{{QStringLiteral("-x"), false}}},
        {"shortest bold", QStringLiteral("**a** and **b**"),
            Spans{{QStringLiteral("a"), true}, {QStringLiteral(" and "), false}, {QStringLiteral("b"), true}}},
        {"unclosed stars stay", QStringLiteral("**open"), Spans{{QStringLiteral("**open"), false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandableContentSection::parseMarkup(c.content), c.expected) << c.name;
}

// Two separate limits are at work: lines decide whether the text is cut, characters decide whether
// there is a toggle. Ten lines of 18 characters and nine newlines make 189, so the short section
// is cut at four lines and still has no toggle.
TEST_F(AnimatedViewsTest, CollapsedSectionShowsFourLinesAndToggleOnlyForLongContent)
{
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("Line %1 of the text").arg(i).leftJustified(18, QLatin1Char('.'));
    const QString content = lines.join(QLatin1Char('\n'));
    ASSERT_LE(content.size(), 220);
    ExpandableContentSection shortOne(QStringLiteral("VIRTUE"), content, Qt::darkYellow, Qt::black, 14);
    shortOne.resize(360, shortOne.heightForWidth(360));
    EXPECT_EQ(shortOne.visibleLineCount(), 4);
    EXPECT_TRUE(shortOne.isElided());
    EXPECT_FALSE(shortOne.hasToggle());

    // Twice the content is 378 characters, which is over the limit of 220.
    ExpandableContentSection longOne(QStringLiteral("EXPLANATION"), content + content, Qt::darkYellow, Qt::black, 14);
    longOne.resize(360, longOne.heightForWidth(360));
    longOne.show();
    EXPECT_TRUE(longOne.hasToggle());
    EXPECT_EQ(longOne.toggleText(), QStringLiteral("Show more"));
    // Taken before the click, since heightForWidth depends on whether the section is expanded.
    const int collapsedHeight = longOne.heightForWidth(360);
    // The toggle lies along the bottom edge, so the click goes four pixels above it. This needs
    // the resize to the full collapsed height above.
    QTest::mouseClick(&longOne, Qt::LeftButton, {}, QPoint(10, longOne.height() - 4));
    EXPECT_TRUE(longOne.isExpanded());
    EXPECT_EQ(longOne.toggleText(), QStringLiteral("Show less"));
    EXPECT_GT(longOne.heightForWidth(360), collapsedHeight);
    EXPECT_GT(longOne.visibleLineCount(), 4);
}

// A click opens a compact badge, which makes its size hint wider, so a layout around it has to
// follow. A full badge ignores clicks and loses its text only through setCompact.
TEST_F(AnimatedViewsTest, BadgeCompactTogglesNonCompactStays)
{
    FoundingMemberBadge compact(9, true);
    compact.show();
    EXPECT_FALSE(compact.showsText());
    const int narrow = compact.sizeHint().width();
    QTest::mouseClick(&compact, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(compact.showsText());
    EXPECT_GT(compact.sizeHint().width(), narrow);

    FoundingMemberBadge full(10, false);
    full.show();
    QTest::mouseClick(&full, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(full.showsText());
    full.setCompact(true);
    EXPECT_FALSE(full.showsText());
}

TEST(GlassKit, DecorationsAndDots)
{
    // Colours are written as alpha, red, green, blue. Both cards are white glass; passing true
    // raises the fill's alpha from 0x1A to 0x33, that is from 26 to 51 of 255, and makes the
    // outline stronger.
    EXPECT_EQ(OnbGlass::card(), (GlassDecoration{QColor::fromRgba(0x1AFFFFFFu), 16, QColor::fromRgba(0x24FFFFFFu), 1}));
    EXPECT_EQ(OnbGlass::card(true), (GlassDecoration{QColor::fromRgba(0x33FFFFFFu), 16, QColor::fromRgba(0x73FFFFFFu), 1.6}));
    EXPECT_EQ(OnbGlass::dialogPanel().fill.rgba(), 0xFF141A2Fu);
    // Steps count from 1 while the dots are indexed from 0, so step 1 widens dot 0 and step 5
    // widens dot 4. Dots up to the current step are solid white and later ones faint.
    const auto first = OnboardingStepScaffold::dotsFor(1, 5);
    ASSERT_EQ(first.size(), 5);
    EXPECT_DOUBLE_EQ(first[0].width, 22);
    EXPECT_EQ(first[0].color.rgba(), 0xFFFFFFFFu);
    for (int i = 1; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(first[i].width, 7);
        EXPECT_EQ(first[i].color.rgba(), 0x4DFFFFFFu);
    }
    const auto last = OnboardingStepScaffold::dotsFor(5, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(last[i].color.rgba(), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(last[4].width, 22);
}

TEST_F(AnimatedViewsTest, ScaffoldKeepsBackSpaceAndReplaysEntranceFromTheLeft)
{
    OnboardingStepScaffold withBack(0.58, 1, 5, QStringLiteral("Permissions"), QStringLiteral("Why we ask"), new QWidget);
    withBack.setOnBack([] {});
    OnboardingStepScaffold without(0.58, 1, 5, QStringLiteral("Permissions"), QStringLiteral("Why we ask"), new QWidget);
    EXPECT_TRUE(withBack.hasBackButton());
    EXPECT_FALSE(without.hasBackButton());
    // The slot is equally wide with and without a button, so the title does not shift between
    // steps.
    EXPECT_EQ(withBack.backSlot()->width(), 36);
    EXPECT_EQ(without.backSlot()->width(), 36);

    // With motion off there would be no entrance to see. The offsets are read right after show()
    // and didPopNext(), before the event loop can move the animation on.
    Motion::setEnabled(true);
    without.resize(400, 700);
    without.show();
    EXPECT_GT(without.slideOffset(), 0); // first showing comes from the right
    without.didPopNext();
    EXPECT_LT(without.slideOffset(), 0);
    // Later tests share this switch and may count on finished states.
    Motion::setEnabled(false);
}

// A child's own effect (the title's shadow, a page's fade) is not drawn inside a parent
// that keeps an effect, so a finished fade leaves none behind.
TEST_F(AnimatedViewsTest, AFinishedFadeLeavesNoEffectOnTheContent)
{
    QWidget content;
    const struct {
        double opacity;
        bool hasEffect;
    } steps[] = {{0.0, true}, {0.4, true}, {1.0, false}, {0.5, true}, {1.0, false}};
    for (const auto& step : steps) {
        fadeNestedContent(&content, step.opacity);
        // Fetched anew at each step, because QWidget deletes its effect when another one or none
        // is set; a pointer kept from an earlier step could dangle.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content.graphicsEffect());
        EXPECT_EQ(effect != nullptr, step.hasEffect) << step.opacity;
        if (effect)
            EXPECT_DOUBLE_EQ(effect->opacity(), step.opacity);
    }

    Motion::setEnabled(false);
    OnboardingStepScaffold still(0.58, 1, 5, QStringLiteral("Permissions"), QStringLiteral("Why we ask"), new QWidget);
    still.resize(400, 700);
    still.show();
    for (QWidget* child : still.findChildren<QWidget*>()) {
        // Only widgets with a label somewhere below them matter, since an effect there would hide
        // the label's own. The cast skips other effects, so a title's shadow is not taken for a
        // fade.
        if (child->findChild<QLabel*>() && qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect()))
            ADD_FAILURE() << "a fade stays on " << child->metaObject()->className();
    }
}
