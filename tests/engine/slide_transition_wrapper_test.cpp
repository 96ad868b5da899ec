/*
 * Plays the wrapper's entrance by setting its animation's time by hand and reads the offset,
 * counted in widget widths, next to the child's x. The entrance belongs to the wrapper rather than
 * to its child: it runs from construction, and swapping the child does not start it again. With
 * animations switched off there is no animation object at all.
 */
#include "engine/animations.h"
#include "engine/curve.h"
#include "engine/slide_transition_wrapper.h"

#include <QLabel>
#include <QPropertyAnimation>

#include <gtest/gtest.h>

namespace {

void showOffscreen(QWidget& widget)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(200, 40);
    widget.show();
}

TEST(SlideTransitionWrapper, SlidesInFromOneWidthToTheRightAndOvershoots)
{
    SlideTransitionWrapper wrapper(new QLabel("Saved"));
    showOffscreen(wrapper);
    ASSERT_TRUE(wrapper.animation());
    EXPECT_EQ(wrapper.animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(wrapper.animation()->duration(), 400);
    // An offset of 1.0 at the wrapper's width of 200 puts the child at x 200, just out of view.
    EXPECT_EQ(wrapper.child()->x(), 200);

    double leftmost = 1.0;
    for (int ms = 0; ms <= 400; ms += 10) {
        wrapper.animation()->setCurrentTime(ms);
        leftmost = std::min(leftmost, wrapper.offset());
    }
    EXPECT_LT(leftmost, 0.0) << "passes its place before settling";
    EXPECT_DOUBLE_EQ(wrapper.offset(), 0.0);
    EXPECT_EQ(wrapper.child()->x(), 0);
}

TEST(SlideTransitionWrapper, ANewChildKeepsTheEntranceAndANewWrapperReplaysIt)
{
    SlideTransitionWrapper wrapper(new QLabel("first"));
    showOffscreen(wrapper);
    wrapper.animation()->setCurrentTime(400);
    EXPECT_EQ(wrapper.animation()->state(), QAbstractAnimation::Stopped);

    auto* second = new QLabel("second");
    wrapper.setChild(second);
    EXPECT_EQ(wrapper.animation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(second->x(), 0);

    SlideTransitionWrapper another(new QLabel("toast"));
    EXPECT_EQ(another.animation()->state(), QAbstractAnimation::Running);
    EXPECT_DOUBLE_EQ(another.offset(), 1.0);
}

TEST(SlideTransitionWrapper, WithoutAnimationsTheChildIsInPlaceAtOnce)
{
    Animations::setEnabled(false);
    SlideTransitionWrapper wrapper(new QLabel("still"));
    showOffscreen(wrapper);
    // The switch goes back on only after construction and showing, the two steps that must see it
    // off, and before the checks.
    Animations::setEnabled(true);
    EXPECT_EQ(wrapper.animation(), nullptr);
    EXPECT_EQ(wrapper.child()->geometry(), QRect(0, 0, 200, 40));
}

} // namespace
