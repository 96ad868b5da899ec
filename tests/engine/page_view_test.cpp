#include "engine/animations.h"
#include "engine/page_view.h"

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

    QTest::keyClick(pager, Qt::Key_Right);
    pager->animation()->setCurrentTime(PageView::settleMs);
    EXPECT_EQ(pager->currentPage(), 2);
    EXPECT_DOUBLE_EQ(pager->position(), 2.0);
}

} // namespace
