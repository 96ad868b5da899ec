// Every kind of dialog and sheet in the phone window, with Esc pressed where
// the keyboard focus happens to be, and with its page taken away under it.
#include "app/phone_routes.h"
#include "app/phone_shell_window.h"

#include "data/services/app_log.h"
#include "data/services/navigation_service.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_sheet.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/text_prompt.h"
#include "ui/features/quran/views/widgets/quran_goal_dialog.h"
#include "ui/features/tasbih/views/tasbih_dialogs.h"

#include "support/temp_dir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A page with a field of its own, where the focus may still be when a dialog opens.
QWidget* pageWithField()
{
    // The page has no parent here; it is handed to the route that asked for it. The field's object
    // name is what the Esc test finds it by.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page"));
    auto* layout = new QVBoxLayout(page);
    auto* field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("pageField"));
    layout->addWidget(field);
    layout->addStretch();
    return page;
}

// Whether the asking code got its answer back, whatever the answer was.
using Answered = std::function<bool()>;

// A QCoro task can only be moved, while std::function needs something it can copy, so the task
// lives behind a shared pointer. Keeping it there also lets the test ask whether it is ready long
// after the dialog and its page are gone.
template <typename T>
Answered holding(QCoro::Task<T> task)
{
    auto held = std::make_shared<QCoro::Task<T>>(std::move(task));
    return [held] { return held->isReady(); };
}

// For a dialog that is returned as a widget rather than as a task. The flag is shared and not
// stored in the dialog, so it can still be read once the dialog has been deleted.
Answered whenFinished(AppDialog* dialog)
{
    auto finished = std::make_shared<bool>(false);
    QObject::connect(dialog, &AppDialog::finished, dialog, [finished] { *finished = true; });
    return [finished] { return *finished; };
}

// Opening returns at once with a question the test can repeat later: false while the dialog waits,
// true once the asking code has been answered.
struct DialogCase {
    const char* name;
    std::function<Answered(QWidget* page)> open;
};

// Both tests below run through this table. The names are more than labels: the second test skips
// "bottom sheet" and "dialog route" by comparing the text, so renaming either one here means
// changing it there too.
const DialogCase kDialogs[] = {
    {"delete confirmation", [](QWidget* page) {
         return holding(AppDialog::confirm(page, QStringLiteral("Delete \"Work\"?"),
             QStringLiteral("Bookmarks in this category will move to Favorites."), QStringLiteral("Delete"),
             QStringLiteral("Cancel"), true));
     }},
    {"question with its own content", [](QWidget* page) {
         return holding(AppDialog::ask(page, QStringLiteral("Choose"), new QLabel(QStringLiteral("One of these")),
             QStringLiteral("OK")));
     }},
    {"text prompt", [](QWidget* page) {
         return holding(askForText(page, QStringLiteral("Rename"), QStringLiteral("Work"), QStringLiteral("Name"),
             QStringLiteral("Save")));
     }},
    {"daily reading goal", [](QWidget* page) { return holding(showQuranGoalDialog(page, 3)); }},
    {"tasbih form", [](QWidget* page) {
         // The form is only opened and dismissed, never submitted, so the page is all the context
         // it is given.
         return whenFinished(TasbihDialogs::showAddCategory(TasbihDialogs::Context{page, nullptr, nullptr, {}}));
     }},
    {"bottom sheet", [](QWidget* page) {
         auto* content = new QLineEdit;
         content->setObjectName(QStringLiteral("sheetField"));
         return holding(showCappedSheet(page, content, 0.6));
     }},
    {"dialog route", [](QWidget* page) {
         // This one goes through the navigator instead of an AppDialog, so cover() finds it as the
         // top route.
         return holding(Navigator::of(page)->showDialog(new QLabel(QStringLiteral("A note"))));
     }},
};

// Puts a real phone window over a page stack with a single registered page. The preferences,
// routes, navigation and log sink it replaces are shared by the whole process, so the destructor
// puts them back for the next test.
class DialogOwnershipTest : public ::testing::Test {
protected:
    DialogOwnershipTest() : prefs(dir.file(QStringLiteral("prefs.sqlite")))
    {
        Preferences::setInstanceForTesting(&prefs);
        Motion::setEnabled(false);
        PhoneRoutes::resetForTesting();
        NavigationService::resetForTesting();
        setConsoleSinkForTesting([](const QString&) {});
        // Registered after the reset, which would drop it, and before the window opens.
        PhoneRoutes::add(QStringLiteral("Page"), [](const QVariant&) { return pageWithField(); });
        window = PhoneShellWindow::open();
        window->setAttribute(Qt::WA_DontShowOnScreen);
    }
    ~DialogOwnershipTest() override
    {
        // The window goes first, and its deferred deletions are run, while the preferences and
        // routes that its widgets may use are still in place.
        delete PhoneShellWindow::current();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setConsoleSinkForTesting({});
        NavigationService::resetForTesting();
        PhoneRoutes::resetForTesting();
        Preferences::setInstanceForTesting(nullptr);
    }

    QWidget* pushPage()
    {
        // The push is not waited for; settling is enough to make the new page the current route,
        // whose widget is returned.
        detached(window->navigator()->push(PhoneRoutes::route(QStringLiteral("Page"))));
        settle();
        return window->navigator()->currentRoute()->widget();
    }

    static void settle()
    {
        // processEvents() leaves deferred deletions waiting when no event loop is running, so
        // every round sends them by hand. Repeating it lets work started by one round, such as a
        // close that ends in a deletion, finish in the next.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // What covers the page: a shown dialog of the window, or a modal route on the navigator.
    QWidget* cover() const
    {
        // A dialog that is closed but not yet deleted is still a child of the window, so only a
        // visible one counts.
        for (AppDialog* dialog : window->findChildren<AppDialog*>())
            if (dialog->isVisible())
                return dialog;
        Route* top = window->navigator()->currentRoute();
        return top && !top->isPageRoute() ? top->widget() : nullptr;
    }

    // The order matters: the preferences file lies in this folder, so the folder is made first and
    // removed last.
    TempDir dir;
    Preferences prefs;
    PhoneShellWindow* window = nullptr;
};

} // namespace

TEST_F(DialogOwnershipTest, EscClosesTheDialogAndLeavesItsPageWhereverTheFocusIs)
{
    // The focus may sit in the dialog (its field or the dialog itself) or still on the page below.
    for (const bool focusOnPage : {false, true}) {
        // Seven dialogs with the focus in two places make 14 runs in one window, so each run has
        // to leave the stack as it found it.
        for (const DialogCase& c : kDialogs) {
            SCOPED_TRACE(std::string(c.name) + (focusOnPage ? ", focus on the page" : ", focus in the dialog"));
            QWidget* page = pushPage();
            auto* pageField = page->findChild<QLineEdit*>(QStringLiteral("pageField"));
            pageField->setFocus();
            const Answered answered = c.open(page);
            settle();
            QWidget* shown = cover();
            ASSERT_NE(shown, nullptr);
            QWidget* target = pageField;
            if (!focusOnPage) {
                const QList<QLineEdit*> fields = shown->findChildren<QLineEdit*>();
                // Esc goes to the first text field inside, as in the text prompt. If there is
                // none, or what is shown is itself a field, it goes to the shown widget.
                target = qobject_cast<QLineEdit*>(shown) || fields.isEmpty() ? shown : fields.first();
            }
            // The key is sent straight to the target, so with focusOnPage it lands in the field
            // beneath the dialog, and the dialog must still be the one to close.
            QTest::keyClick(target, Qt::Key_Escape);
            settle();
            EXPECT_EQ(window->navigator()->currentRoute()->widget(), page) << "the page stays current";
            // The bottom route and the pushed page: one Esc may close the dialog but must not go
            // back as well.
            EXPECT_EQ(window->navigator()->routes().size(), 2);
            EXPECT_EQ(cover(), nullptr) << "the dialog is gone";
            EXPECT_TRUE(answered()) << "the asking code heard the dialog was dismissed";
            // Back to the bottom route alone for the next run.
            window->navigator()->pop();
            settle();
        }
    }
}

TEST_F(DialogOwnershipTest, ADialogGoesWithThePageThatOpenedIt)
{
    const struct {
        const char* name;
        std::function<void(PhoneShellWindow*, QWidget* page)> takeAway;
    } leavings[] = {
        {"back with Alt+Left", [](PhoneShellWindow* w, QWidget*) { QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier); }},
        {"taken off the stack", [](PhoneShellWindow* w, QWidget*) { w->navigator()->removeRoute(w->navigator()->currentRoute()); }},
        {"destroyed", [](PhoneShellWindow* w, QWidget* page) {
             // The widget is destroyed while its route is still on the stack, and the route is
             // removed afterwards, so all three ways end with the same single route.
             delete page;
             w->navigator()->removeRoute(w->navigator()->currentRoute());
         }},
    };
    // Dialogs drawn over the whole window; a modal route leaves with the stack by itself.
    for (const DialogCase& c : kDialogs) {
        if (std::string_view(c.name) == "bottom sheet" || std::string_view(c.name) == "dialog route")
            continue;
        for (const auto& leaving : leavings) {
            SCOPED_TRACE(std::string(c.name) + ", page " + leaving.name);
            QWidget* page = pushPage();
            const Answered answered = c.open(page);
            settle();
            // Without a dialog on show beforehand, finding none at the end would prove nothing.
            ASSERT_NE(cover(), nullptr);
            leaving.takeAway(window, page);
            settle();
            EXPECT_EQ(window->navigator()->routes().size(), 1);
            EXPECT_EQ(cover(), nullptr) << "no dialog is left over the page below";
            // The asking code must get an answer even though its page is gone; otherwise it would
            // stay suspended for good.
            EXPECT_TRUE(answered());
        }
    }
}
