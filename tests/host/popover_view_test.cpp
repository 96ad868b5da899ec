/*
 * Drives the real popover widget against a temporary store and a fake clock. Showing the view
 * starts a read of the store each second and hiding it stops them, so the tests move the clock and
 * compare the countdown with what was stored. Key presses and button clicks are observed through
 * callbacks that count. The placement test at the end calls a static function with plain
 * rectangles and needs no widget.
 */
#include "host/menubar_popover_view.h"

#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class PopoverViewTest : public ::testing::Test {
protected:
    // The sources and actions are callbacks that reach back into this fixture, so tests see their
    // effect in its counters.
    PopoverViewTest()
    {
        MenuBarPopoverView::Sources sources{storePath, [this] { return themeMode; }, [] { return false; }};
        MenuBarPopoverView::Actions actions{[this] { ++opened; }, [this] { ++quits; }};
        view = std::make_unique<MenuBarPopoverView>(visibility, sources, actions);
    }

    // Writes straight to the file without telling the view, which finds the new value at its next
    // read.
    void store(const QString& key, const QString& value) { Preferences(storePath).setString(key, value); }

    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(17, 0), QTimeZone::utc())};
    TempDir dir;
    QString storePath = dir.file("group.sqlite");
    qint64 themeMode = 0;
    PopoverVisibility visibility;
    int opened = 0;
    int quits = 0;
    // Declared last, so it is destroyed first, while the clock, the visibility object and the
    // counters it refers to still exist.
    std::unique_ptr<MenuBarPopoverView> view;
};

} // namespace

TEST_F(PopoverViewTest, TheStoreIsReadEverySecondOnlyWhileShown)
{
    EXPECT_EQ(view->size(), QSize(340, 440));
    store("next_prayer_time_raw", "2026-03-14T18:04:00.000");
    // Closed: nothing is read, however long it stays closed.
    clock.advanceSeconds(5);
    EXPECT_EQ(view->state().countdown(), "—");
    EXPECT_EQ(clock.pendingTimers(), 0);

    view->show();
    EXPECT_TRUE(visibility.isVisible());
    // Showing reads at once, without waiting for a tick. The clock stands at 17:00:05, and
    // 18:04:00 is 1:03:55 away.
    EXPECT_EQ(view->state().countdown(), "01:03:55");
    clock.advanceSeconds(1);
    EXPECT_EQ(view->state().countdown(), "01:03:54");
    store("next_prayer_time_raw", "2026-03-14T19:00:00.000");
    clock.advanceSeconds(1);
    // Seven seconds have gone by since 17:00:00, so 19:00:00 is 1:59:53 away; the changed value
    // was picked up by the tick.
    EXPECT_EQ(view->state().countdown(), "01:59:53");

    view->hide();
    EXPECT_FALSE(visibility.isVisible());
    EXPECT_FALSE(view->timerActive());
    EXPECT_EQ(clock.pendingTimers(), 0);
    clock.advanceSeconds(10);
    // The last state is kept while hidden, neither cleared nor counted down.
    EXPECT_EQ(view->state().countdown(), "01:59:53");
}

TEST_F(PopoverViewTest, ReturnOpensTheMainWindowAndClosesThePopover)
{
    view->show();
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(quits, 0);
}

TEST_F(PopoverViewTest, TheFooterButtonsOpenAndQuit)
{
    view->show();
    const QList<QAbstractButton*> buttons = view->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // Quit is found by its accessible name, not by its position. If no button had that name, the
    // count below would stay at zero.
    for (QAbstractButton* button : buttons) {
        if (button->accessibleName() == QLatin1String("Quit")) {
            EXPECT_EQ(button->toolTip(), "Quit Velunor");
            button->click();
        }
    }
    EXPECT_EQ(quits, 1);
}

TEST(PopoverPlacement, UnderTheItemOrAtThePointerInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(340, 440);
    // The first item spans x 1000 to 1023, so its centre is 1011 and the left edge 1011 - 340 / 2
    // = 841. Near the right edge the centre would give 1739, which is held at 1920 - 340 = 1580.
    // At the bottom there is no room below, so the top is 1056 - 4 - 440 = 612. The pointer counts
    // only when the item's rectangle is empty: x is 600 - 170 = 430, with the same choice of below
    // or above.
    const struct {
        QRect item;
        QPoint pointer;
        QPoint expected;
    } cases[] = {
        // A top panel with geometry: centred under the item.
        {QRect(1000, 0, 24, 24), QPoint(5, 5), QPoint(841, 28)},
        // Near the right edge: kept on screen.
        {QRect(1900, 0, 20, 24), QPoint(), QPoint(1580, 28)},
        // A bottom panel: above the item.
        {QRect(1000, 1056, 24, 24), QPoint(), QPoint(841, 612)},
        // No geometry: at the pointer.
        {QRect(), QPoint(600, 10), QPoint(430, 15)},
        {QRect(), QPoint(600, 1070), QPoint(430, 626)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarPopoverView::position(c.item, c.pointer, screen, size), c.expected)
            << c.item.x() << "," << c.pointer.y();
}
