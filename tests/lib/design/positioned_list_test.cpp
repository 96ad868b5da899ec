/*
 * Drives a PositionedList of 6403 items with known, index-dependent heights and checks where items
 * land after jumps, scrolls, key presses, inset changes and a reset. The fixture builds the list
 * with animation off, and its builder callback records each index it is asked for. Tests move the
 * list, then read itemPositions(), whose edges are fractions of the viewport height, so pixel
 * distances are divided by viewportHeight() before comparing.
 */
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/positioned_list.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An item whose height depends on its index: 40, 60 or 80.
class SizedItem final : public QWidget {
public:
    explicit SizedItem(int index) : _index(index) {}
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return 40 + (_index % 3) * 20; }

private:
    int _index;
};

// Repeats SizedItem's formula so that a test can work out a height without a widget: item 254 has
// remainder 2 and is 80 high.
int heightOf(int index) { return 40 + (index % 3) * 20; }

class PositionedListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Motion is a process-wide switch, so TearDown turns it back on for the tests that follow.
        Motion::setEnabled(false);
        list = std::make_unique<PositionedList>(6403, [this](int index) {
            built << index;
            return new SizedItem(index);
        });
        list->setAttribute(Qt::WA_DontShowOnScreen);
        list->resize(300, 400);
        list->show();
    }
    void TearDown() override { Motion::setEnabled(true); }

    // Gives nullopt when the list does not report the index, so tests can tell a missing item from
    // one at edge 0.
    std::optional<PositionedList::ItemPosition> positionOf(int index) const
    {
        for (const auto& position : list->itemPositions())
            if (position.index == index)
                return position;
        return std::nullopt;
    }
    int viewportHeight() const { return list->viewport()->height(); }

    // Declared before list, so it is destroyed after it and the builder callback never writes to a
    // dead container.
    QList<int> built;
    std::unique_ptr<PositionedList> list;
};

} // namespace

TEST_F(PositionedListTest, BuildsOnlyTheItemsNearTheViewport)
{
    // A viewport above and below is kept: at most about three viewports of 40-pixel items.
    EXPECT_LE(list->builtIndices().size(), 3 * viewportHeight() / 40 + 2);
    EXPECT_EQ(list->builtIndices().first(), 0);
    // built keeps indices whose widgets were dropped since, so its maximum shows that nothing far
    // down was built even briefly.
    EXPECT_LE(*std::max_element(built.begin(), built.end()), 3 * viewportHeight() / 40 + 2);
    list->jumpTo(3000);
    // No event loop runs here, so pending deleteLater calls are delivered by hand before the list
    // is inspected again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(list->builtIndices().contains(0));
    EXPECT_TRUE(list->builtIndices().contains(3000));
    EXPECT_LE(list->builtIndices().size(), 3 * viewportHeight() / 40 + 2);
}

TEST_F(PositionedListTest, JumpsPlaceTheItemAtItsAlignment)
{
    const struct {
        int index;
        double alignment;
        double leading;
    } cases[] = { { 254, 0.0, 0.0 }, { 254, 0.12, 0.12 }, { 20, 0.5, 0.5 }, { 0, 0.0, 0.0 },
        // The start never leaves the top: item 1 cannot be pushed to the middle.
        { 1, 0.5, 0.1 } };
    // Placement may be off by one pixel, but heights must be exact. Item 1 asks for 0.5 yet has
    // only the 40 pixels of item 0 above it, which gives 40 / 400 = 0.1.
    for (const auto& c : cases) {
        list->jumpTo(c.index, c.alignment);
        const auto position = positionOf(c.index);
        ASSERT_TRUE(position) << c.index;
        EXPECT_NEAR(position->itemLeadingEdge, c.leading, 1.0 / viewportHeight()) << c.index << " " << c.alignment;
        EXPECT_NEAR(position->itemTrailingEdge - position->itemLeadingEdge, double(heightOf(c.index)) / viewportHeight(),
            1e-9);
    }
}

TEST_F(PositionedListTest, TheEndNeverRisesAboveTheBottomAndTheStartNeverDropsBelowTheTop)
{
    list->jumpTo(6402);
    EXPECT_NEAR(positionOf(6402)->itemTrailingEdge, 1.0, 1e-9);
    list->scrollByPixels(500);
    EXPECT_NEAR(positionOf(6402)->itemTrailingEdge, 1.0, 1e-9);
    list->jumpTo(0);
    list->scrollByPixels(-500);
    EXPECT_NEAR(positionOf(0)->itemLeadingEdge, 0.0, 1e-9);
}

TEST_F(PositionedListTest, ReportedEdgesAreContiguousInIndexOrder)
{
    list->jumpTo(100, 0.3);
    const QList<PositionedList::ItemPosition> positions = list->itemPositions();
    ASSERT_GE(positions.size(), 3);
    for (int i = 1; i < positions.size(); ++i) {
        EXPECT_EQ(positions[i].index, positions[i - 1].index + 1);
        EXPECT_NEAR(positions[i].itemLeadingEdge, positions[i - 1].itemTrailingEdge, 1e-9);
    }
}

TEST_F(PositionedListTest, KeysAndWheelScrollByPixels)
{
    list->jumpTo(10);
    const double before = positionOf(10)->itemLeadingEdge;
    const struct {
        Qt::Key key;
        int pixels;
    } cases[] = { { Qt::Key_Down, 40 }, { Qt::Key_Up, -40 }, { Qt::Key_PageDown, 0 }, { Qt::Key_PageUp, 0 } };
    // A pixel count of 0 marks the page keys, which move nine tenths of the viewport: 400 * 9 / 10
    // = 360. After Page Down item 10, 60 high, lies wholly above the viewport and must still be
    // reported.
    for (const auto& c : cases) {
        list->jumpTo(10);
        QTest::keyClick(list.get(), c.key);
        const int expected = c.pixels != 0 ? c.pixels : (c.key == Qt::Key_PageDown ? 1 : -1) * viewportHeight() * 9 / 10;
        const auto position = positionOf(10);
        ASSERT_TRUE(position) << c.key;
        EXPECT_NEAR(before - position->itemLeadingEdge, double(expected) / viewportHeight(), 1e-9) << c.key;
    }
}

TEST_F(PositionedListTest, InsetsFrameTheItemsAndPositionsAreReportedOnChange)
{
    list->setInsets(QMargins(20, 8, 20, 24));
    EXPECT_EQ(list->builtItem(0)->geometry(), QRect(20, 8, list->viewport()->width() - 40, 40));
    QSignalSpy changed(list.get(), &PositionedList::itemPositionsChanged);
    list->jumpTo(6402);
    EXPECT_EQ(changed.count(), 1);
    // The bottom inset stays under the last item.
    EXPECT_NEAR(positionOf(6402)->itemTrailingEdge, 1.0 - 24.0 / viewportHeight(), 1e-9);
    // Repeating the jump moves nothing, so the signal count has to stay at 1.
    list->jumpTo(6402);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PositionedListTest, AnimatedScrollWithoutMotionLandsAtOnce)
{
    list->scrollTo(300, 0.12, 320, QEasingCurve::OutCubic);
    EXPECT_FALSE(list->isAnimating());
    EXPECT_NEAR(positionOf(300)->itemLeadingEdge, 0.12, 1.0 / viewportHeight());
}

TEST_F(PositionedListTest, ResetRebuildsWithTheNewCount)
{
    list->jumpTo(50);
    // Forgets the earlier builds so that only those caused by reset() count. The three items need
    // 40 + 60 + 80 = 180 pixels, so all of them are built; sorting makes the check independent of
    // build order.
    built.clear();
    list->reset(3);
    EXPECT_EQ(list->count(), 3);
    std::sort(built.begin(), built.end());
    EXPECT_EQ(built, (QList<int> { 0, 1, 2 }));
    EXPECT_NEAR(positionOf(0)->itemLeadingEdge, 0.0, 1e-9);
}
