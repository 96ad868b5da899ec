/*
 * Drives the phone window end to end: opening and closing, the start page, launch routes, the
 * appearance shared with the desktop, the settings signal, input that replaces touch, and scroll
 * bars. A request enters through PhoneShellWindow::open() or the desktop's method channel, and its
 * effect is read from the navigator's route names and the captured console lines. The stored
 * onboarding step decides the first page, so tests write it before they create a window.
 * Preferences, routes, navigation and the console sink are process-wide, and the fixture swaps or
 * resets them around each test. Much of the work finishes in a later event loop turn, which is why
 * many checks poll or process events first.
 */
#include "app/phone_lifecycle.h"
#include "app/phone_routes.h"
#include "app/phone_shell_window.h"

#include "data/services/app_log.h"
#include "data/services/navigation_service.h"
#include "data/services/prayer_settings_signal.h"
#include "engine/guarded_zone.h"
#include "engine/method_call_recorder.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/services/desktop_window_events.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "platform/backend/await_task.h"

#include "support/temp_dir.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PhoneShellWindowTest : public ::testing::Test {
protected:
    PhoneShellWindowTest()
        : prefs(dir.file(QStringLiteral("prefs.sqlite")))
    {
        // Has to be in place before a test opens a window, because the window reads and writes the
        // onboarding keys through the current instance.
        Preferences::setInstanceForTesting(&prefs);
        Motion::setEnabled(false);
        PhoneRoutes::resetForTesting();
        NavigationService::resetForTesting();
        // The sink captures this, so the destructor must take it out before the console list is
        // destroyed.
        setConsoleSinkForTesting([this](const QString& line) { console << line; });
    }
    ~PhoneShellWindowTest() override
    {
        // The window goes first, while the preferences, routes and navigation state it works with
        // are still in place. A test that already closed its window leaves nothing to delete here.
        if (PhoneShellWindow* window = PhoneShellWindow::current())
            delete window;
        setConsoleSinkForTesting({});
        NavigationService::resetForTesting();
        PhoneRoutes::resetForTesting();
        Preferences::setInstanceForTesting(nullptr);
    }

    // The returned window is not the caller's to keep: closing it destroys it, and the fixture's
    // destructor deletes one that is still open.
    PhoneShellWindow* openWindow(const std::optional<QString>& route = std::nullopt)
    {
        PhoneShellWindow* window = PhoneShellWindow::open(route);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        return window;
    }

    // Lists the stack from the bottom page to the top one, so the current page comes last.
    static QStringList routeNames(const PhoneShellWindow* window)
    {
        QStringList names;
        for (const Route* route : window->navigator()->routes())
            names << route->name();
        return names;
    }

    // Runs the event loop until the condition holds or 5000 ms pass. A timeout returns false
    // instead of failing, so the caller has to assert on the result where it matters.
    bool settle(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    // Declared before prefs because the database file lives in this directory: it must exist when
    // prefs is constructed and outlast it on destruction.
    TempDir dir;
    Preferences prefs;
    QStringList console;
};

} // namespace

TEST_F(PhoneShellWindowTest, OpensOnceStartsAtSignInAndLeavesNothingBehindWhenClosed)
{
    PhoneShellWindow* window = openWindow();
    EXPECT_EQ(window->objectName(), QStringLiteral("velunorPhoneRoot"));
    EXPECT_EQ(window->minimumSize(), QSize(360, 640));
    EXPECT_EQ(window->size(), QSize(430, 900));
    EXPECT_EQ(PhoneShellWindow::open(), window) << "a second request raises the open window";
    // With empty preferences there is no onboarding step, so the sign-in page is the whole stack.
    EXPECT_EQ(routeNames(window), QStringList{QStringLiteral("LoginScreen")});
    EXPECT_EQ(globalAppNavigatorKey().currentNavigator(), window->navigator());

    // A QPointer turns null when its object is destroyed, which allows checking the window and its
    // page after close() without touching freed memory.
    QPointer<PhoneShellWindow> watched(window);
    QPointer<QWidget> page(window->navigator()->currentRoute()->widget());
    window->close();
    // Delivers the pending deferred deletions at once. Without it the window would still exist
    // when the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(PhoneShellWindow::current(), nullptr);
    EXPECT_EQ(globalAppNavigatorKey().currentNavigator(), nullptr);
    // Reopened, it starts afresh at its saved frame.
    EXPECT_NE(openWindow(), nullptr);
}

TEST_F(PhoneShellWindowTest, SomeoneWhoSetUpAPlaceOnTheDesktopSkipsTheJourney)
{
    struct Case {
        std::optional<QString> city;
        std::optional<int> step;
        // The step expected after construction. With a city and no step the window writes 6 and
        // marks the first launch as over; a step of 2 already stored stays 2; with neither,
        // nothing is written.
        std::optional<int> storedStep;
        std::optional<bool> firstLaunch;
    };
    const Case cases[] = {
        {QStringLiteral("London"), std::nullopt, 6, false},
        {QStringLiteral("London"), 2, 2, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        prefs.clear();
        if (c.city)
            prefs.setString(QStringLiteral("user_city"), *c.city);
        if (c.step)
            prefs.setInt(QStringLiteral("onboarding_step"), *c.step);
        // Constructing the window is enough to update the stored step, so no launch route or event
        // loop is needed. It is destroyed before the next case clears the preferences.
        PhoneShellWindow window;
        const auto step = prefs.getInt(QStringLiteral("onboarding_step"));
        // Narrows the stored value to int but keeps a missing step distinct from step 0.
        EXPECT_EQ(step ? std::optional<int>(static_cast<int>(*step)) : std::nullopt, c.storedStep);
        EXPECT_EQ(prefs.getBool(QStringLiteral("is_first_launch")), c.firstLaunch);
    }
}

TEST_F(PhoneShellWindowTest, LaunchRoutesWaitForTheMainScreenAndAreDroppedDuringTheJourney)
{
    PhoneRoutes::add(QStringLiteral("tasbih"), [](const QVariant&) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tasbih"));
        return page;
    });
    struct Case {
        // Step 6 starts at MainScreen, where a launch route can open on top. Step 2 resumes the
        // journey at PermissionScreen, where the same route is dropped.
        int step;
        QString route;
        QStringList routes;  // once settled
        QString consoleLine; // part of a line, empty: none
    };
    const Case cases[] = {
        {6, QStringLiteral("tasbih"), {QStringLiteral("MainScreen"), QStringLiteral("tasbih")}, {}},
        {6, QStringLiteral("PrivacyPolicyScreen"), {QStringLiteral("MainScreen"), QStringLiteral("PrivacyPolicyScreen")}, {}},
        {6, QStringLiteral("x"), {QStringLiteral("MainScreen")}, QStringLiteral("no page named \"x\"")},
        {2, QStringLiteral("tasbih"), {QStringLiteral("PermissionScreen")}, QStringLiteral("\"tasbih\" dropped")},
    };
    for (const Case& c : cases) {
        prefs.clear();
        console.clear();
        prefs.setInt(QStringLiteral("onboarding_step"), c.step);
        PhoneShellWindow* window = openWindow(c.route);
        // The route is pushed some time after open() returns, so the stack is polled rather than
        // read once.
        EXPECT_TRUE(settle([&] { return routeNames(window) == c.routes; }))
            << c.route.toStdString() << ": " << routeNames(window).join(',').toStdString();
        // Whether the route was opened, refused or dropped, nothing may stay held, or it could
        // still open later.
        EXPECT_FALSE(window->heldRoute());
        if (c.consoleLine.isEmpty())
            EXPECT_TRUE(console.filter(QStringLiteral("Phone layout")).isEmpty()) << console.join('\n').toStdString();
        else
            EXPECT_EQ(console.filter(c.consoleLine).size(), 1) << console.join('\n').toStdString();
        // open() hands back an existing window, so without this the next case would reuse the
        // stack and start page of this one.
        delete window;
    }
}

TEST_F(PhoneShellWindowTest, ARouteHandedOverByASecondCopyOpensItsPageOverAnotherPageOrSaysWhyNot)
{
    prefs.setInt(QStringLiteral("onboarding_step"), 6);
    // What a second `velunor --phone --route=NAME` reaches here: the host's "openPhoneShell".
    MethodCallRecorder host(QString::fromLatin1(MenubarChannel::channelName));
    // Installs the handler that answers the channel, so it has to run before the first handOver().
    DesktopWindowEvents::listen();
    // Sends the call as the host would and waits for its reply. The reply does not mean the page
    // is open, so each use is followed by settle().
    const auto handOver = [&](const QString& route) {
        EncodableMap arguments;
        arguments.emplace(EncodableValue("route"), EncodableValue(route));
        awaitTask(host.invokeMethod(QString::fromLatin1(DesktopWindowEvents::openPhoneShellMethod),
            EncodableValue(std::move(arguments))));
    };
    // No window exists yet, so this first call must also create one, which is then picked up
    // through current().
    handOver(QStringLiteral("PrivacyPolicyScreen"));
    PhoneShellWindow* window = PhoneShellWindow::current();
    ASSERT_NE(window, nullptr);
    // Set by hand here because the window was not made through openWindow().
    window->setAttribute(Qt::WA_DontShowOnScreen);
    const QStringList below{QStringLiteral("MainScreen"), QStringLiteral("PrivacyPolicyScreen")};
    ASSERT_TRUE(settle([&] { return routeNames(window) == below; })) << routeNames(window).join(',').toStdString();

    struct Case {
        QString route;
        QStringList routes;  // once settled
        QString consoleLine; // part of the one line said, empty: none
    };
    // The three outcomes: a widget name that has a page, a known prefix with an unknown widget
    // behind it, and a name matching no entry. The last two leave the stack alone and report
    // different messages.
    const Case cases[] = {
        {QStringLiteral("widget_config:prayer_small"), below + QStringList{QStringLiteral("widget_config:prayer_small")}, {}},
        {QStringLiteral("widget_config:no_such_widget"), below, QStringLiteral("\"widget_config:no_such_widget\" names no page")},
        {QStringLiteral("NoSuchPage"), below, QStringLiteral("no page named \"NoSuchPage\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        console.clear();
        handOver(c.route);
        // For a refused route the stack already equals the expected one, so the first half is true
        // at once. Waiting for heldRoute() to clear as well shows that the request was really
        // handled.
        EXPECT_TRUE(settle([&] { return routeNames(window) == c.routes && !window->heldRoute(); }))
            << routeNames(window).join(',').toStdString();
        QCoreApplication::processEvents();
        if (c.consoleLine.isEmpty())
            EXPECT_TRUE(console.filter(QStringLiteral("Phone layout")).isEmpty()) << console.join('\n').toStdString();
        else
            EXPECT_EQ(console.filter(c.consoleLine).size(), 1) << console.join('\n').toStdString();
        // Returns to the two base pages before the next case. The wait after pop() matters,
        // because looping on before the route has left the list could pop one page too many.
        while (routeNames(window).size() > below.size()) {
            window->navigator()->pop();
            settle([&] { return routeNames(window).size() == below.size(); });
        }
    }
    DesktopWindowEvents::resetForTesting();
}

TEST_F(PhoneShellWindowTest, BothWindowsShareOneAppearanceWithTheirOwnColours)
{
    DesktopThemeProvider desktop;
    // Flushes events already posted to the provider, so they cannot reach the spies created below
    // and upset the comparison of their counts.
    QCoreApplication::sendPostedEvents(&desktop);
    // The window receives the desktop's provider, which is how a change made on one side reaches
    // the other.
    PhoneShellWindow window(&desktop);
    ThemeProvider* phone = window.themeProvider();
    QSignalSpy desktopChanged(&desktop, &ChangeNotifier::changed);
    QSignalSpy phoneChanged(phone, &ChangeNotifier::changed);

    const AppTheme& indigo = AppThemes::getThemeById(QStringLiteral("midnight_indigo"));
    phone->previewTheme(indigo);
    EXPECT_EQ(desktop.effectiveTheme().id, indigo.id);
    EXPECT_EQ(phone->effectiveTheme().id, indigo.id);
    EXPECT_FALSE(prefs.getString(QStringLiteral("color_theme_id"))) << "a preview is never stored";
    // Cancelled on the desktop although it was started on the phone, which shows that the preview
    // is shared state and not a copy.
    desktop.cancelPreview();
    EXPECT_NE(phone->effectiveTheme().id, indigo.id);

    // One setting is changed from each side and then read from the opposite one, covering both
    // directions.
    desktop.setThemeMode(ThemeMode::dark);
    phone->setFontScale(0.9);
    EXPECT_TRUE(phone->isDarkMode());
    EXPECT_DOUBLE_EQ(desktop.fontScale(), 0.9);
    EXPECT_EQ(prefs.getInt(QStringLiteral("theme_mode")), 2);
    // Compares the two counts without fixing a number: each change must be announced equally often
    // on both sides.
    EXPECT_EQ(desktopChanged.size(), phoneChanged.size());
    // The phone window paints the theme's own colours, the desktop its palette.
    EXPECT_EQ(phone->colors().background, phone->currentTheme().dark.background);
    EXPECT_EQ(window.palette().color(QPalette::Window), phone->colors().background);
}

TEST_F(PhoneShellWindowTest, OnlyPhoneScreensRaiseTheSettingsSignalAndABurstArrivesOnce)
{
    QSignalSpy changed(&PrayerSettingsSignal::instance(), &PrayerSettingsSignal::changed);
    // Does not belong to a phone window, so raising the signal from it must have no effect even
    // after the events are processed.
    QWidget desktopDialog;
    PrayerSettingsSignal::raiseFrom(&desktopDialog);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 0);

    PhoneShellWindow* window = openWindow();
    QWidget* page = window->navigator()->currentRoute()->widget();
    // Two raises within one turn of the event loop merge into one: the spy still counts 0 right
    // after them and 1 once events have been processed.
    PrayerSettingsSignal::raiseFrom(page);
    PrayerSettingsSignal::raiseFrom(page);
    EXPECT_EQ(changed.size(), 0) << "sent once the turn is over";
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 1);
}

namespace {

// A page that takes the stand-ins for touch gestures.
class GesturePage final : public QWidget {
    Q_OBJECT
public:
    QStringList heard;

public slots:
    // These are slots so that they can be called by name through the meta-object; the window
    // cannot know this class, which is local to the test.
    void pullToRefresh() { heard << QStringLiteral("refresh"); }
    // The direction is 1 for forwards and -1 for backwards: Page Down and Right give 1, Up gives
    // -1.
    void swipe(int direction) { heard << QStringLiteral("swipe %1").arg(direction); }
    // Records only the side of 1 the factor falls on, so the test does not depend on the exact
    // zoom step.
    void pinch(double factor) { heard << QStringLiteral("pinch %1").arg(factor > 1 ? "out" : "in"); }
};

} // namespace

TEST_F(PhoneShellWindowTest, KeysAndTheMouseStandInForTouchGestures)
{
    PhoneRoutes::add(QStringLiteral("Page"), [](const QVariant&) { return new GesturePage; });
    PhoneShellWindow* window = openWindow();
    Navigator* navigator = window->navigator();
    // The push's task is let go instead of awaited. The new route is on the stack as soon as
    // push() returns, as the size check below requires.
    detached(navigator->push(PhoneRoutes::route(QStringLiteral("Page"))));
    ASSERT_EQ(navigator->routes().size(), 2);
    auto* page = qobject_cast<GesturePage*>(navigator->currentRoute()->widget());
    ASSERT_NE(page, nullptr);

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString heard;
    };
    const Case cases[] = {
        {Qt::Key_F5, Qt::NoModifier, QStringLiteral("refresh")},
        {Qt::Key_R, Qt::ControlModifier, QStringLiteral("refresh")},
        {Qt::Key_PageDown, Qt::NoModifier, QStringLiteral("swipe 1")},
        {Qt::Key_Up, Qt::NoModifier, QStringLiteral("swipe -1")},
        {Qt::Key_Right, Qt::NoModifier, QStringLiteral("swipe 1")},
    };
    for (const Case& c : cases) {
        page->heard.clear();
        // The key goes to the window and not to the page, so the page hears it only if the window
        // translates and forwards it.
        QTest::keyClick(window, c.key, c.modifiers);
        EXPECT_EQ(page->heard, QStringList{c.heard}) << c.heard.toStdString();
    }
    page->heard.clear();
    // An angle delta of 120 is one wheel notch away from the user; with Ctrl held it counts as
    // zooming in, hence "pinch out".
    QWheelEvent zoom(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &zoom);
    // The drag runs from x 300 to x 100, 200 pixels to the left against 20 down, so it counts as a
    // horizontal swipe to the next page. Press and release are enough; no move events are sent.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 400));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 420));
    EXPECT_EQ(page->heard, (QStringList{QStringLiteral("pinch out"), QStringLiteral("swipe 1")}));

    // Esc and Alt+Left go back; the first page stays.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(settle([&] { return navigator->routes().size() == 1; }));
    detached(navigator->push(PhoneRoutes::route(QStringLiteral("Page"))));
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(settle([&] { return navigator->routes().size() == 1; }));
    // With one route left, going back must do nothing.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(navigator->routes().size(), 1);
}

#include "phone_shell_window_test.moc"

// Pages in the phone window scroll with the phone look's thin bar: no arrow
// buttons, no wide bright track over a dark page.
TEST_F(PhoneShellWindowTest, PagesScrollWithTheThinPhoneBar)
{
    PhoneRoutes::add(QStringLiteral("Tall"), [](const QVariant&) {
        auto* page = new QScrollArea;
        page->setObjectName(QStringLiteral("Tall"));
        auto* content = new QWidget;
        // Larger than the 430 by 900 window in both directions, so both scroll bars are needed.
        content->setMinimumSize(1200, 3000);
        page->setWidget(content);
        return page;
    });
    PhoneShellWindow* window = openWindow();
    detached(window->navigator()->push(PhoneRoutes::route(QStringLiteral("Tall"))), QStringLiteral("tall page"));
    ASSERT_TRUE(settle([&] { return window->navigator()->currentRoute()->name() == QStringLiteral("Tall"); }));
    auto* page = qobject_cast<QScrollArea*>(window->navigator()->currentRoute()->widget());
    ASSERT_TRUE(page);
    // Lets pending layout and polish events run, so the bars have their final size before they are
    // measured.
    QCoreApplication::processEvents();
    for (QScrollBar* bar : {page->verticalScrollBar(), page->horizontalScrollBar()}) {
        SCOPED_TRACE(bar->orientation() == Qt::Vertical ? "vertical" : "horizontal");
        ASSERT_TRUE(bar->isVisible());
        const int thickness = bar->orientation() == Qt::Vertical ? bar->width() : bar->height();
        EXPECT_LE(thickness, 8);
        // Filled by hand because QScrollBar::initStyleOption() is protected. The style needs the
        // orientation and range to place the parts of the bar.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
            // Asks the style where it would draw the arrow; an empty rectangle means it reserves
            // no room for one.
            const QRect drawn = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
            EXPECT_TRUE(drawn.isEmpty()) << "an arrow button of " << drawn.width() << "x" << drawn.height();
        }
    }
}
