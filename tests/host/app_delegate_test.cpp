/*
 * Runs AppDelegate with its surroundings replaced: preferences and store in a temporary directory,
 * a login item that does nothing, a counter in place of ending the program, and a handler on the
 * menu-bar channel that plays the library. A fixture test makes the delegate first and then shows
 * a window under the root's object name, which the delegate takes over. Window changes are mostly
 * read at once, while messages to the library arrive through the event loop and are waited for.
 * The last two tests call static helpers and need none of this.
 */
#include "host/app_delegate.h"
#include "host/login_item.h"
#include "host/main_window.h"
#include "host/menubar_endpoint.h"
#include "host/menubar_popover_view.h"
#include "tests/host/host_test_support.h"

#include "engine/completer.h"
#include "engine/font_files.h"
#include "engine/method_channel.h"
#include "platform/preferences/preferences.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class NoLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override {}
};

// The library's end of the menu-bar channel, recording the host's events.
class LibraryEvents {
public:
    LibraryEvents()
    {
        MethodChannel(QString::fromLatin1(MenubarEndpoint::channelName), BinaryMessenger::app())
            .setMethodCallHandler([this](const MethodCall& call) -> QCoro::Task<EncodableValue> {
                received << call.method;
                if (call.method == QLatin1String("openLink"))
                    links << call.arguments.toString();
                co_return EncodableValue();
            });
    }
    // The handler captures this object, so it is taken off the channel before the lists it writes
    // to are gone.
    ~LibraryEvents() { MethodChannel(QString::fromLatin1(MenubarEndpoint::channelName), BinaryMessenger::app()).setMethodCallHandler(nullptr); }
    QStringList received;
    QStringList links; // the argument of every "openLink"
};

class AppDelegateTest : public ::testing::Test {
protected:
    // The shared instance points at a member of the fixture, and the destructor's body clears it
    // before prefs is destroyed, so the pointer does not outlive its object.
    AppDelegateTest() : prefs(dir.file("prefs.sqlite")) { Preferences::setInstanceForTesting(&prefs); }
    ~AppDelegateTest() override { Preferences::setInstanceForTesting(nullptr); }

    std::unique_ptr<AppDelegate> makeDelegate(bool statusArea = true)
    {
        AppDelegate::Options options;
        // Ending the program is only counted, so a test can go on after a quit and even quit
        // twice, as the Ctrl+Q test does. The lambda points at the fixture, so the delegate must
        // be gone before it; as a local of the test body it is.
        options.terminate = [this] { ++terminations; };
        options.storePath = dir.file("group.sqlite");
        options.loginItem = std::make_unique<NoLoginItem>();
        options.useStatusArea = false;
        // Captured by value, since this function object outlives the call and its parameter.
        options.statusAreaAvailable = [statusArea] { return statusArea; };
        return std::make_unique<AppDelegate>(std::move(options));
    }

    // What App does: build its root window and show it.
    std::unique_ptr<QWidget> showRoot(const char* name = MainWindow::rootObjectName)
    {
        auto root = std::make_unique<QWidget>();
        root->setObjectName(QString::fromLatin1(name));
        // Differs from the 1080 by 780 that the takeover gives, so a test can tell whether the
        // delegate touched the window.
        root->resize(1100, 760);
        root->show();
        return root;
    }

    // Declaration order matters: prefs keeps its file in dir, so dir has to be built first and is
    // destroyed after it.
    TempDir dir;
    Preferences prefs;
    LibraryEvents library;
    int terminations = 0;
};

} // namespace

TEST_F(AppDelegateTest, TheRootWindowIsTakenOverWithItsSizesAndItsFrameIsKept)
{
    auto delegate = makeDelegate();
    // Shown first under another name, to see that the object name and not the order of showing
    // picks the main window.
    auto other = showRoot("somethingElse");
    auto root = showRoot();
    ASSERT_EQ(delegate->mainWindow().window(), root.get());
    EXPECT_EQ(root->minimumSize(), QSize(940, 680));
    EXPECT_EQ(root->size(), QSize(1080, 780));
    // Centred (to a pixel or two of rounding).
    EXPECT_LE((root->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength(), 4);
    EXPECT_EQ(other->minimumSize(), QSize(0, 0));
    // Not smaller than the minimum.
    root->resize(500, 400);
    EXPECT_EQ(root->size(), QSize(940, 680));

    // The stored text is x, y, width and height, and it is there right after the change, without a
    // close or a quit.
    root->setGeometry(40, 50, 1200, 800);
    EXPECT_EQ(prefs.getString("VelunorMainWindow"), "40,50,1200,800");

    // The next start restores that frame.
    root.reset();
    delegate.reset();
    delegate = makeDelegate();
    root = showRoot();
    EXPECT_EQ(root->geometry(), QRect(40, 50, 1200, 800));
}

TEST_F(AppDelegateTest, ClosingTheMainWindowHidesItAndTellsTheLibraryOnce)
{
    auto delegate = makeDelegate();
    auto root = showRoot();
    auto other = showRoot("aDialog");
    other->close();
    root->close();
    EXPECT_FALSE(root->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.received.isEmpty(); }));
    // One more pass through the event loop gives an unwanted second message the chance to arrive
    // before the list is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(library.received, QStringList{"windowClosed"});
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

    // A later copy's hand-over brings it back.
    delegate->handleArguments({QStringLiteral("--whatever")});
    EXPECT_TRUE(root->isVisible());
}

TEST_F(AppDelegateTest, OnlyVelunorLinksAmongTheArgumentsReachTheLibraryAsTheyCame)
{
    auto delegate = makeDelegate();
    auto root = showRoot();
    root->close();
    const QString first = QStringLiteral("velunor://auth/callback?code=a1&state=s");
    const QString second = QStringLiteral("VeLuNoR:auth/callback?code=b2");
    // Matching goes by scheme, without regard to case: the second link passes with its odd
    // capitals and without slashes. The https link, the longer scheme velunorx, the file path with
    // velunor: inside and the empty string are dropped, and the two that pass keep their spelling
    // and order.
    delegate->handleArguments({QStringLiteral("--hidden"), first, QStringLiteral("https://velunor.example/x"),
        QStringLiteral("velunorx://auth"), QStringLiteral("/tmp/velunor:file"), second, QString()});
    EXPECT_TRUE(root->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.links.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(library.links, (QStringList{first, second}));

    // The program's own arguments: the link goes on, the window is left to App.
    library.links.clear();
    root->close();
    delegate->openLinks({QStringLiteral("--verbose"), first});
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.links.size() == 1; }));
    EXPECT_EQ(library.links, QStringList{first});
    EXPECT_FALSE(root->isVisible());
}

// Without a status area there is no icon to reopen a hidden window from, so a close turns into
// minimising and the library is not told of one.
TEST_F(AppDelegateTest, WithoutAStatusAreaClosingKeepsTheWindow)
{
    auto delegate = makeDelegate(false);
    auto root = showRoot();
    root->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(root->isVisible());
    EXPECT_TRUE(root->isMinimized());
    EXPECT_TRUE(library.received.isEmpty());
    delegate->showMainWindow();
    EXPECT_FALSE(root->isMinimized());
}

TEST_F(AppDelegateTest, PreferencesShowsTheWindowThenAsksTheLibrary)
{
    auto delegate = makeDelegate();
    auto root = showRoot();
    root->hide();
    delegate->openPreferences();
    EXPECT_TRUE(root->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.received.size() == 1; }));
    EXPECT_EQ(library.received, QStringList{"openPreferences"});
}

TEST_F(AppDelegateTest, ShowPrayerTimesTogglesThePopoverFromTheMainWindow)
{
    auto delegate = makeDelegate();
    auto root = showRoot();
    QAction* action = delegate->showPrayerTimesAction();
    EXPECT_EQ(action->text(), "Show Prayer Times");
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);
    EXPECT_TRUE(root->actions().contains(action));
    // Nothing of the popover is built before it is first asked for.
    EXPECT_FALSE(delegate->popoverBuilt());

    action->trigger();
    EXPECT_TRUE(delegate->popover().actions().contains(action));
    EXPECT_TRUE(delegate->popover().isVisible());
    EXPECT_TRUE(delegate->popoverVisibility().isVisible());
    EXPECT_TRUE(delegate->popover().timerActive());
    action->trigger();
    EXPECT_FALSE(delegate->popover().isVisible());
    EXPECT_FALSE(delegate->popoverVisibility().isVisible());
    EXPECT_FALSE(delegate->popover().timerActive());
}

// The popover is built when first opened, after the library has registered its
// faces; an italic-only sans among them must not become the popover's text face.
TEST_F(AppDelegateTest, ThePopoverKeepsTheDesktopsFaceWhenAnItalicOnlySansComesLater)
{
    // Taken before the italic font is registered, as this is the face the popover must still
    // report afterwards.
    const QString desktopFace = QFontInfo(QApplication::font()).family();
    auto delegate = makeDelegate();
    ASSERT_GE(registerFontFileOnce(TestEnv::sourceDir() + QStringLiteral("/assets/fonts/noto_sans/noto-sans-latin-400-italic.ttf")), 0);
    delegate->showPrayerTimesAction()->trigger();
    ASSERT_TRUE(delegate->popover().isVisible());
    EXPECT_EQ(MenuBarPopoverView::systemFamily(), desktopFace);
    EXPECT_FALSE(QFontInfo(QFont(MenuBarPopoverView::systemFamily())).italic());
}

TEST_F(AppDelegateTest, CtrlQQuitsFromEitherWindowWithoutAStatusArea)
{
    auto delegate = makeDelegate(false);
    EXPECT_EQ(delegate->quitAction()->text(), "Quit Velunor");
    auto root = showRoot();
    // The phone layout's window is another top-level window of the library.
    auto phone = showRoot("phoneWindow");
    // One quit action has to answer in both windows. Qt looks at the active window when it matches
    // a shortcut, so each is made active before the key is sent.
    for (QWidget* window : {root.get(), phone.get()}) {
        SCOPED_TRACE(window->objectName().toStdString());
        const int before = terminations;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        // No library listens here: nothing stands in the way.
        EXPECT_TRUE(QTest::qWaitFor([&] { return terminations == before + 1; }, 2000));
    }
    // Quitting lets the main window close instead of minimising it.
    root->close();
    EXPECT_FALSE(root->isVisible());
}

TEST_F(AppDelegateTest, QuitFromTheLibraryEndsTheProgramThroughTheSameQuitAsCtrlQ)
{
    auto delegate = makeDelegate(false);
    auto root = showRoot();
    // What the library's "Quit Velunor" (Preferences) sends.
    const hosttest::CallOutcome outcome = hosttest::callHost(BinaryMessenger::app(),
        QString::fromLatin1(MenubarEndpoint::channelName), QStringLiteral("quit"));
    EXPECT_EQ(outcome.kind, hosttest::CallOutcome::Success);
    // The count is read without waiting: by the time the call has its answer, the termination has
    // already been asked for.
    EXPECT_EQ(terminations, 1);
    // As with Ctrl+Q, the main window may now close instead of minimising.
    root->close();
    EXPECT_FALSE(root->isVisible());
}

// Ctrl+Q and the status area's Quit ask the library first, which asks its pages
// with unsaved edits; the program ends only when it may.
TEST_F(AppDelegateTest, QuittingAsksTheLibraryAndEndsOnlyWhenItMay)
{
    auto delegate = makeDelegate(false);
    QStringList asked;
    // Renewed at each request from the host, so has_value tells that one has arrived, and the test
    // decides when it is answered.
    std::optional<Completer<bool>> answer;
    MethodChannel(QString::fromLatin1(MenubarEndpoint::channelName), BinaryMessenger::app())
        .setMethodCallHandler([&](const MethodCall& call) -> QCoro::Task<EncodableValue> {
            asked << call.method;
            answer.emplace();
            QCoro::Task<bool> waiting = answer->future();
            const bool mayQuit = co_await waiting;
            co_return EncodableValue(mayQuit);
        });
    delegate->quitAction()->trigger();
    delegate->quit(); // a second request while the library asks is the same one
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    EXPECT_EQ(asked, QStringList{QStringLiteral("mayQuit")});
    EXPECT_EQ(terminations, 0) << "ended before the library answered";
    answer->complete(false); // a page kept its edits
    // Once that answer is in, quitting asks again; the program has not ended meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The refused quit is over only once its answer has travelled back, and a quit made before
        // that counts as the same request. So quit is repeated while waiting until a second
        // mayQuit turns up; calls after that would join the second one.
        delegate->quit();
        return asked.size() == 2;
    }, 2000));
    EXPECT_EQ(terminations, 0);
    answer->complete(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 2000));
    // The handler refers to locals of this test, so it comes off before they go out of scope.
    MethodChannel(QString::fromLatin1(MenubarEndpoint::channelName), BinaryMessenger::app()).setMethodCallHandler(nullptr);
}

TEST_F(AppDelegateTest, TheStatusMenuHoldsItsThreeItems)
{
    auto delegate = makeDelegate();
    // The menu is the caller's to delete. It is declared after the delegate it was built from, so
    // it is destroyed first.
    std::unique_ptr<QMenu> menu(AppDelegate::buildStatusMenu(*delegate));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Open Velunor");
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Preferences\u2026"));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), "Quit Velunor");
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    auto root = showRoot();
    root->hide();
    actions[0]->trigger();
    EXPECT_TRUE(root->isVisible());
}

TEST(MainWindowFrame, FrameTextsReadBackAndBadOnesAreIgnored)
{
    EXPECT_EQ(MainWindow::frameFromText(MainWindow::frameText(QRect(-20, 30, 1000, 700))), QRect(-20, 30, 1000, 700));
    // Refused are a wrong count of numbers, letters, and sizes that are not positive, such as a
    // width of 0 or a height of -5. The negative x above is fine, since a screen may lie to the
    // left of the primary one.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,b,c,d", "1,2,0,700", "1,2,900,-5"})
        EXPECT_FALSE(MainWindow::frameFromText(QString::fromLatin1(bad))) << bad;
}

TEST(AppDelegatePhoneRequest, OnlyThePhoneFlagAsksForThePhoneLayoutAndTheLastRouteCounts)
{
    struct Case {
        QStringList arguments;
        // Two levels: an empty outer optional means the phone layout was not asked for, an empty
        // inner one that it was asked for without a route. A bare --route= counts as no route, the
        // route may stand before or after --phone, and with a followed by b the result is b.
        std::optional<std::optional<QString>> request;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{QStringLiteral("--route=tasbih")}, std::nullopt},
        {{QStringLiteral("velunor://auth/callback?code=1")}, std::nullopt},
        {{QStringLiteral("--phone")}, std::optional<QString>()},
        {{QStringLiteral("--phone"), QStringLiteral("--route=")}, std::optional<QString>()},
        {{QStringLiteral("--route=tasbih"), QStringLiteral("--phone")}, std::optional<QString>(QStringLiteral("tasbih"))},
        {{QStringLiteral("--phone"), QStringLiteral("--route=a"), QStringLiteral("--route=b")},
            std::optional<QString>(QStringLiteral("b"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppDelegate::phoneRequest(c.arguments), c.request) << c.arguments.join(' ').toStdString();
}
