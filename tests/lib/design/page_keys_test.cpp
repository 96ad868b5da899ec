/*
 * Checks which key presses reach the shortcuts that PageKeys gives a page and which stay with a
 * child, a dialog or another page. The fixture binds two keys to handlers that write to a log, and
 * the tests send keys to different widgets and read that log. Since the log gathers entries until
 * it is cleared, the order of the steps within a test matters.
 */
#include "engine/navigator.h"
#include "engine/route.h"
#include "ui/core/widgets/page_keys.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A page as the phone pages are: a scrolling list and a text field, under a
// navigator with a page below it.
class PageKeysTest : public testing::Test {
protected:
    PageKeysTest()
    {
        // Shown without appearing on the screen, because focus and visibility need a shown window.
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        navigator.resize(430, 600);
        navigator.show();
        navigator.push(Route::page(new QWidget, {"below", {}}));
        page = new QWidget;
        auto* column = new QVBoxLayout(page);
        field = new QLineEdit;
        column->addWidget(field);
        scroll = new QScrollArea;
        auto* tall = new QLabel("tall");
        // Far taller than the 600-pixel navigator, so an unhandled Page Down would move the scroll
        // bar and give itself away.
        tall->setMinimumHeight(4000);
        scroll->setWidget(tall);
        column->addWidget(scroll, 1);
        (*new PageKeys(page))
            .on(Qt::Key_PageDown, [this] { log << "next"; })
            .on(Qt::Key_Left, [this] { log << "previous"; });
        navigator.push(Route::page(page, {"page", {}}));
        QCoreApplication::processEvents();
    }

    Navigator navigator;
    QWidget* page = nullptr;
    QLineEdit* field = nullptr;
    QScrollArea* scroll = nullptr;
    QStringList log;
};

} // namespace

TEST_F(PageKeysTest, ThePageHasItsKeysWhateverChildHasTheFocus)
{
    struct Case {
        const char* where;
        std::function<QWidget*()> receiver;
    };
    // The receivers are functions because they are looked up when the case runs, through the
    // fixture's members.
    const Case cases[] = {
        {"the page", [this] { return page; }},
        {"a clicked scroll area", [this] { return static_cast<QWidget*>(scroll); }},
        {"its viewport", [this] { return scroll->viewport(); }},
        {"the window, nothing focused", [this] { return page->window(); }},
    };
    for (const Case& c : cases) {
        log.clear();
        QTest::keyClick(c.receiver(), Qt::Key_PageDown);
        QTest::keyClick(c.receiver(), Qt::Key_Left);
        EXPECT_EQ(log, (QStringList{"next", "previous"})) << c.where;
        // The log alone would not show a key that was handled twice, once by the page and once by
        // the scroll area.
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << c.where << ": the child scrolled instead";
    }
}

TEST_F(PageKeysTest, KeysStayWithATextFieldAModifierADialogOrAHiddenPage)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_PageDown);
    EXPECT_TRUE(log.isEmpty()) << "a text field being edited keeps its keys";

    // The same field with the same focus now lets the key through, so being editable is what holds
    // it back, not the widget's type.
    field->setReadOnly(true);
    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_EQ(log, QStringList{"previous"}) << "a read-only field is no text being edited";
    log.clear();

    scroll->setFocus();
    // Page Down is bound but comes with Shift; Right comes plain but is not bound. Neither may log
    // anything.
    QTest::keyClick(scroll, Qt::Key_PageDown, Qt::ShiftModifier);
    QTest::keyClick(scroll, Qt::Key_Right);
    EXPECT_TRUE(log.isEmpty()) << "only the keys asked for, without modifiers";

    navigator.showDialog(new QLabel("Adjust duration"));
    QCoreApplication::processEvents();
    // Sent straight to the page's own scroll area, so the dialog has to count even when the key
    // does not arrive through it.
    QTest::keyClick(scroll, Qt::Key_PageDown);
    EXPECT_TRUE(log.isEmpty()) << "a dialog over the page has the keys";
    navigator.pop();
    QCoreApplication::processEvents();

    navigator.push(Route::page(new QWidget, {"above", {}}));
    QCoreApplication::processEvents();
    QTest::keyClick(page->window(), Qt::Key_PageDown);
    EXPECT_TRUE(log.isEmpty()) << "a covered page has no keys";
    navigator.pop();
    QCoreApplication::processEvents();
    QTest::keyClick(page->window(), Qt::Key_PageDown);
    // The bindings survive being covered: after the upper page is popped, the same key works again
    // without a new registration.
    EXPECT_EQ(log, QStringList{"next"});
}
