/*
 * Checks how a feeling chip reacts to being held and let go. The test presses a chip on a screen
 * that is never displayed, then sets the time of the chip's own animation by hand and reads the
 * resulting scale from a property, so it does not depend on real time.
 */
#include "ui/core/widgets/motion.h"
#include "ui/features/content/views/feelings_screen.h"

#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

TEST(FeelingChipPress, AChipShrinksWhileHeldAndGrowsBackWhenLetGo)
{
    Motion::setEnabled(true);
    FeelingsScreen screen;
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.resize(420, 860);
    screen.show();
    QWidget* chip = screen.findChild<QWidget*>(QStringLiteral("feelingChip"));
    ASSERT_NE(chip, nullptr);
    auto* press = chip->findChild<QVariantAnimation*>();
    ASSERT_NE(press, nullptr);
    const auto scale = [chip] { return chip->property("pressScale").toDouble(); };
    EXPECT_DOUBLE_EQ(scale(), 1.0);

    // Pressed inside, released outside (a cancelled touch): down to 93 % in 110 ms, then back.
    QTest::mousePress(chip, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(press->duration(), 110);
    // Halfway, an even shrink would stand at 1 - 0.07 / 2 = 0.965, inside the bounds below.
    press->setCurrentTime(55);
    EXPECT_LT(scale(), 0.97);
    EXPECT_GT(scale(), 0.93);
    press->setCurrentTime(110);
    EXPECT_DOUBLE_EQ(scale(), 0.93);
    QTest::mouseRelease(chip, Qt::LeftButton, {}, QPoint(-50, -50));
    press->setCurrentTime(110);
    EXPECT_DOUBLE_EQ(scale(), 1.0);
}

} // namespace
