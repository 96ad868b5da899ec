/*
 * Drives a three-page PageView with synthetic keys, mouse events and hand-set animation times, and
 * checks which page it names, when it reports a change and when it reports coming to rest. The
 * fixture turns animations off, so a test that looks at a slide must turn them on first. The tests
 * do not wait for the clock: they move the running animation to a chosen time and read the result
 * at once. The switch is not tied to one pager, so the fixture's destructor puts it back on.
 */
#include "engine/animations.h"
#include "engine/page_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

// A parent that records the keys the pager lets through.
class KeyCatcher final : public QWidget {
public:
    QList<int> keys;

protected:
    // Qt offers a key event to the parent widget once the child it was sent to ignores it, which
    // is how a key pressed on the pager can end up here.
    void keyPressEvent(QKeyEvent* event) override
    {
        // The test's own presses of modifier keys are not what is looked at.
        if (event->key() != Qt::Key_Alt)
            keys.append(event->key());
    }
};

class PageViewKeysTest : public testing::Test {
protected:
    PageViewKeysTest()
    {
        Animations::setEnabled(false);
        pager = new PageView(&parent);
        for (int i = 0; i < 3; ++i)
            pager->addPage(new QLabel(QString::number(i)));
        parent.setAttribute(Qt::WA_DontShowOnScreen);
        parent.resize(300, 200);
        pager->resize(300, 200);
        parent.show();
    }
    ~PageViewKeysTest() override { Animations::setEnabled(true); }

    // Owns the pager through Qt's parent link, so the pager goes when this member is destroyed and
    // needs no delete.
    KeyCatcher parent;
    PageView* pager;
};

TEST_F(PageViewKeysTest, ArrowAndPageKeysTurnOnePageAndLeaveTheEndsToTheParent)
{
    struct Case {
        int start;
        int key;
        Qt::KeyboardModifiers modifiers;
        int page;
        bool passedOn;
    };
    const Case cases[] = {
        { 0, Qt::Key_Right, Qt::NoModifier, 1, false },
        { 1, Qt::Key_PageDown, Qt::NoModifier, 2, false },
        { 2, Qt::Key_Left, Qt::NoModifier, 1, false },
        { 1, Qt::Key_PageUp, Qt::NoModifier, 0, false },
        { 0, Qt::Key_Left, Qt::NoModifier, 0, true },
        { 2, Qt::Key_Right, Qt::NoModifier, 2, true },
        { 1, Qt::Key_Left, Qt::AltModifier, 1, true }, // Alt+Left is the window's back
        { 1, Qt::Key_Up, Qt::NoModifier, 1, true },
    };
    for (const Case& c : cases) {
        pager->jumpToPage(c.start);
        parent.keys.clear();
        QSignalSpy changes(pager, &PageView::pageChanged);
        QTest::keyClick(pager, static_cast<Qt::Key>(c.key), c.modifiers);
        SCOPED_TRACE(testing::Message() << "from " << c.start << " key " << c.key);
        EXPECT_EQ(pager->currentPage(), c.page);
        EXPECT_EQ(changes.size(), c.page == c.start ? 0 : 1);
        EXPECT_EQ(parent.keys, c.passedOn ? QList<int> { c.key } : QList<int> {});
    }
}

TEST_F(PageViewKeysTest, AKeyDuringASlideGoesOnFromThePageBeingApproached)
{
    Animations::setEnabled(true);
    QTest::keyClick(pager, Qt::Key_Right);
    ASSERT_NE(pager->animation(), nullptr);
    EXPECT_EQ(pager->animation()->duration(), PageView::settleMs);
    pager->animation()->setCurrentTime(PageView::settleMs / 10);
    ASSERT_EQ(pager->currentPage(), 0) << "still mostly on the first page";

    // The current page is still 0 here, so counting from it would lead to page 1 again. The second
    // key has to add to the target of the running slide, which is already page 1.
    QTest::keyClick(pager, Qt::Key_Right);
    pager->animation()->setCurrentTime(PageView::settleMs);
    EXPECT_EQ(pager->currentPage(), 2);
    EXPECT_DOUBLE_EQ(pager->position(), 2.0);
}

TEST_F(PageViewKeysTest, AMoveIsReportedSettledOnceWhenItComesToRestOnAnotherPage)
{
    Animations::setEnabled(true);
    QSignalSpy settled(pager, &PageView::pageSettled);
    // A drag past the middle and back names page 1 on the way but settles nowhere new.
    QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(250, 100));
    // Dragging from x 250 to 80 moves 170 of the 300 pixels, about 0.57 of a page, so the nearest
    // page is 1. The event is built by hand to carry the left button as still held.
    QMouseEvent past(QEvent::MouseMove, QPointF(80, 100), pager->mapToGlobal(QPointF(80, 100)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pager, &past);
    EXPECT_EQ(pager->currentPage(), 1);
    QMouseEvent back(QEvent::MouseMove, QPointF(250, 100), pager->mapToGlobal(QPointF(250, 100)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pager, &back);
    EXPECT_EQ(pager->currentPage(), 0);
    EXPECT_TRUE(settled.isEmpty());

    // A slide over two pages passes page 1 but settles once, on page 2.
    QTest::mouseRelease(pager, Qt::LeftButton, {}, QPoint(250, 100));
    // The release may leave an animation running or none; if there is one it is brought to its
    // end, so that the next slide starts from rest on page 0.
    if (pager->animation())
        pager->animation()->setCurrentTime(PageView::settleMs);
    EXPECT_TRUE(settled.isEmpty());
    pager->animateToPage(2, 400);
    ASSERT_NE(pager->animation(), nullptr);
    pager->animation()->setCurrentTime(200);
    EXPECT_TRUE(settled.isEmpty()) << "still sliding";
    pager->animation()->setCurrentTime(400);
    EXPECT_EQ(settled.size(), 1);
    EXPECT_EQ(settled.value(0).value(0).toInt(), 2);

    // A jump settles at once; a jump to where it stands says nothing.
    pager->jumpToPage(0);
    pager->jumpToPage(0);
    EXPECT_EQ(settled.size(), 2);
    EXPECT_EQ(settled.value(1).value(0).toInt(), 0);
}

} // namespace
