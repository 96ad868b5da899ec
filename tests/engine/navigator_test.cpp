/*
 * Drives navigators and overlays and checks the names on the route stack, the visibility and
 * geometry of widgets, and the values that finished routes hand back. Pushing gives a task that a
 * later pop, replacement or removal completes. Stack tests switch animations off so that a change
 * shows at once; transition tests leave them on and move the animation's clock by hand. The
 * animation switch and the log of leave questions are static and outlive a test, so they are set
 * or cleared before use.
 */
#include "engine/animations.h"
#include "engine/completer.h"
#include "engine/navigator.h"
#include "engine/page_transitions.h"
#include "engine/unsaved_edits.h"

#include "settle.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QMouseEvent>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// The name serves as both text and object name, so a test can tell which page a route holds.
QWidget* pageNamed(const QString& name)
{
    auto* page = new QLabel(name);
    page->setObjectName(name);
    return page;
}

Route* routeNamed(const QString& name) { return Route::page(pageNamed(name), RouteSettings{name, {}}); }

// Lists the stack from the bottom route to the top one, which is the order the expectations are
// written in.
QStringList names(const Navigator& navigator)
{
    QStringList list;
    for (const Route* route : navigator.routes())
        list << route->name();
    return list;
}

class NavigatorTest : public testing::Test {
protected:
    NavigatorTest()
    {
        // The switch is global: it has to be off before the first push, and the destructor turns
        // it on again for tests that run later.
        Animations::setEnabled(false);
        // The widget counts as shown and gets laid out, but no window appears on the screen.
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        navigator.resize(400, 300);
        navigator.show();
        // Tests start with one route on the stack, so a pushed page makes the count two.
        navigator.push(routeNamed("home"));
    }
    ~NavigatorTest() override { Animations::setEnabled(true); }

    Navigator navigator;
};

TEST_F(NavigatorTest, PushAnswersTheValueItIsPoppedWith)
{
    auto answer = navigator.push(routeNamed("city"));
    EXPECT_EQ(names(navigator), (QStringList{"home", "city"}));
    EXPECT_TRUE(navigator.pop(QVariant("Kandy")));

    const auto result = settle(std::move(answer));
    ASSERT_TRUE(result.value);
    EXPECT_EQ(result.value->toString(), "Kandy");
    EXPECT_EQ(names(navigator), QStringList{"home"});
    EXPECT_FALSE(navigator.canPop());
    // With a single route left, pop refuses and returns false, so the navigator does not end up
    // empty.
    EXPECT_FALSE(navigator.pop()) << "the last route stays";
}

TEST_F(NavigatorTest, OnlyTheTopPageAndWhatCoversItAreShown)
{
    QWidget* home = navigator.currentRoute()->widget();
    navigator.push(routeNamed("settings"));
    QWidget* settings = navigator.currentRoute()->widget();
    navigator.showDialog(new QLabel("Choose a method"));
    // A dialog's content sits inside a frame that fills the navigator; the frame is the content's
    // parent.
    QWidget* dialogFrame = navigator.currentRoute()->widget()->parentWidget();

    EXPECT_FALSE(home->isVisibleTo(&navigator));
    EXPECT_TRUE(settings->isVisibleTo(&navigator)) << "a dialog covers its page without hiding it";
    EXPECT_TRUE(dialogFrame->isVisibleTo(&navigator));
    EXPECT_EQ(dialogFrame->geometry(), navigator.rect());

    // The first pop closes the dialog and the second the settings page, which brings home back
    // into view.
    navigator.pop();
    navigator.pop();
    EXPECT_TRUE(home->isVisibleTo(&navigator));
}

TEST_F(NavigatorTest, ReplacingCompletesTheOldRoute)
{
    auto first = navigator.push(routeNamed("step1"));
    // The second argument is the answer for the route being replaced, not for the new one: first
    // gets 5, while second stays pending until step2 goes.
    auto second = navigator.pushReplacement(routeNamed("step2"), 5);
    EXPECT_EQ(names(navigator), (QStringList{"home", "step2"}));
    EXPECT_EQ(settle(std::move(first)).value, QVariant(5));

    Route* step2 = navigator.currentRoute();
    navigator.replace(step2, routeNamed("step3"));
    EXPECT_EQ(names(navigator), (QStringList{"home", "step3"}));
    const auto replaced = settle(std::move(second));
    // The task did finish, but with an invalid QVariant, since replace is given no answer for the
    // old route.
    ASSERT_TRUE(replaced.value);
    EXPECT_FALSE(replaced.value->isValid());
}

TEST_F(NavigatorTest, PushAndRemoveUntilClearsDownToTheKeptRoute)
{
    auto signIn = navigator.push(routeNamed("signIn"));
    navigator.push(routeNamed("gender"));

    // Routes are removed from the top until the predicate accepts one, and that one stays: gender
    // and signIn go, home is kept.
    navigator.pushAndRemoveUntil(routeNamed("summary"), [](const Route* r) { return r->name() == "home"; });
    EXPECT_EQ(names(navigator), (QStringList{"home", "summary"}));
    EXPECT_TRUE(settle(std::move(signIn)).value) << "removed routes answer null instead of hanging";

    // A predicate that accepts nothing clears the whole stack, home included, leaving just the new
    // route.
    navigator.pushAndRemoveUntil(routeNamed("main"), [](const Route*) { return false; });
    EXPECT_EQ(names(navigator), QStringList{"main"});
}

TEST_F(NavigatorTest, NamedRoutesCarryTheirArguments)
{
    navigator.setRoutes({{"prayerTimes", [](const RouteSettings& settings) {
        // The builder passes no settings to the page, so the name and arguments checked below are
        // put on the route by pushNamed.
        return Route::page(pageNamed(settings.arguments.toString()));
    }}});
    navigator.pushNamed("prayerTimes", "Colombo");
    EXPECT_EQ(navigator.currentRoute()->name(), "prayerTimes");
    EXPECT_EQ(navigator.currentRoute()->arguments(), QVariant("Colombo"));
    EXPECT_EQ(navigator.currentRoute()->widget()->objectName(), "Colombo");
    EXPECT_THROW(navigator.pushNamed("nowhere"), std::invalid_argument);
}

// Writes its page's name and the event to a log shared by several pages, so the order of events
// between pages can be checked as well.
struct Recorder : RouteAware {
    Recorder(QString name, QStringList* log) : name(std::move(name)), log(log) {}
    QString name;
    QStringList* log;
    void didPush() override { *log << name + ".didPush"; }
    void didPop() override { *log << name + ".didPop"; }
    void didPushNext() override { *log << name + ".didPushNext"; }
    void didPopNext() override { *log << name + ".didPopNext"; }
};

TEST_F(NavigatorTest, RouteObserverTellsPagesWhenTheyShowAgain)
{
    RouteObserver observer;
    navigator.addObserver(&observer);
    QStringList log;
    Recorder home("home", &log);
    Recorder details("details", &log);
    // Home is already on top when it subscribes, and the log below shows no didPush for it: it
    // hears about later changes only.
    observer.subscribe(&home, navigator.currentRoute());

    Route* detailsRoute = routeNamed("details");
    // Subscribed before the push, so the page hears its own arrival.
    observer.subscribe(&details, detailsRoute);
    auto popped = navigator.push(detailsRoute);
    EXPECT_EQ(log, (QStringList{"details.didPush", "home.didPushNext"}));
    log.clear();

    navigator.showDialog(new QLabel("Delete?"));
    navigator.pop();
    EXPECT_TRUE(log.isEmpty()) << "dialogs are not pages";

    navigator.pop("done");
    EXPECT_EQ(log, (QStringList{"details.didPop", "home.didPopNext"}));
    EXPECT_EQ(settle(std::move(popped)).value, QVariant("done"));

    log.clear();
    // After this nobody listens for home, and the route pushed next has no subscriber, so the log
    // stays empty.
    observer.unsubscribe(&home);
    navigator.push(routeNamed("again"));
    navigator.pop();
    EXPECT_TRUE(log.isEmpty());
    // The observer is a local and is destroyed before the fixture's navigator, which must not keep
    // a pointer to it.
    navigator.removeObserver(&observer);
}

TEST_F(NavigatorTest, BarrierTapDismissesOnlyWhenAllowed)
{
    auto* content = new QLabel("Sheet");
    content->setFixedSize(100, 50);
    auto dismissible = navigator.showDialog(content);
    QWidget* barrier = content->parentWidget();

    // The click goes straight to the barrier, which must work out for itself that the point is
    // over the content. A 100 by 50 label centred in 400 by 300 covers x 150 to 249 and y 125 to
    // 174, so (200, 150) hits it and (5, 5) does not.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(200, 150)); // on the content
    EXPECT_EQ(navigator.routes().size(), 2);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(navigator.routes().size(), 1);
    const auto result = settle(std::move(dismissible));
    ASSERT_TRUE(result.value);
    // Dismissing by a tap completes the route without a value, just like a plain pop.
    EXPECT_FALSE(result.value->isValid());

    ModalOptions locked;
    locked.barrierDismissible = false;
    locked.barrierLabel = "Immersive Home";
    navigator.showDialog(new QLabel("Stay"), locked);
    QWidget* lockedBarrier = navigator.currentRoute()->widget()->parentWidget();
    // The label is exposed as the barrier's accessible name.
    EXPECT_EQ(lockedBarrier->accessibleName(), "Immersive Home");
    QTest::mouseClick(lockedBarrier, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(navigator.routes().size(), 2);
}

TEST_F(NavigatorTest, ADialogSitsInTheMiddleAtTheSizeItReallyTakes)
{
    struct Case {
        const char* what;
        std::function<void(QWidget*)> size;
        // A width or height of -1 is not checked, as it depends on the font; QSize() leaves out
        // both.
        QSize taken;
    };
    const Case cases[] = {
        {"its hint", [](QWidget*) {}, QSize()},
        {"a fixed width wider than its hint", [](QWidget* c) { c->setFixedWidth(340); }, QSize(340, -1)},
        {"a floor above its hint", [](QWidget* c) { c->setMinimumSize(300, 120); }, QSize(300, 120)},
        {"a ceiling under its hint", [](QWidget* c) { c->setMaximumWidth(40); }, QSize(40, -1)},
        {"wider than the navigator", [](QWidget* c) { c->setFixedWidth(900); }, QSize(400, -1)},
    };
    for (const Case& c : cases) {
        auto* content = new QLabel("Adjust duration");
        c.size(content);
        navigator.showDialog(content);
        // Lets pending layout requests run, since they could still move or resize the content.
        QCoreApplication::processEvents();
        const QRect shown = content->geometry();
        if (c.taken.width() > 0)
            EXPECT_EQ(shown.width(), c.taken.width()) << c.what;
        if (c.taken.height() > 0)
            EXPECT_EQ(shown.height(), c.taken.height()) << c.what;
        // QRect's centre is (left + right) / 2 with right = left + width - 1, so doubling it and
        // adding 1 gives about twice the true middle. A width of 340 at x 30 ends at 369; its
        // centre is 199, giving 399, which is within 1 of 400. The tolerance covers that rounding
        // and odd sizes.
        EXPECT_LE(std::abs(shown.center().x() * 2 + 1 - 400), 1) << c.what << ": x " << shown.x();
        EXPECT_LE(std::abs(shown.center().y() * 2 + 1 - 300), 1) << c.what << ": y " << shown.y();
        navigator.pop();
    }
}

TEST_F(NavigatorTest, BottomSheetSitsAtTheBottom)
{
    auto* content = new QLabel("Save to…");
    content->setFixedHeight(120);
    navigator.showBottomSheet(content);
    // The sheet takes the full width, and its top is at 300 - 120 = 180.
    EXPECT_EQ(content->geometry(), QRect(0, 180, 400, 120));

    auto* tall = new QLabel("Browser");
    ModalOptions full;
    full.fullHeight = true;
    navigator.showBottomSheet(tall, full);
    EXPECT_EQ(tall->geometry(), QRect(0, 0, 400, 300));
}

// Content that asks for a height without insisting on it.
class HintedContent final : public QWidget {
public:
    explicit HintedContent(int height) : _height(height) { }
    // The width of 10 is far below the 400 expected later, which shows that a sheet is stretched
    // whatever its hint says.
    QSize sizeHint() const override { return { 10, _height }; }

private:
    int _height;
};

TEST_F(NavigatorTest, BottomSheetIsCappedAtItsHeightFraction)
{
    const struct {
        int contentHeight;
        bool fullHeight;
        double fraction;
        int expectedHeight;
    } cases[] = {
        { 120, false, 0.9, 120 }, // shorter than the cap: its own height
        { 290, false, 0.9, 270 }, // taller: cut at 90 % of 300
        { 50, true, 0.5, 150 },   // full height obeys the cap too
        { 120, false, 1.7, 120 }, // a fraction above 1 means the whole height
    };
    for (const auto& c : cases) {
        auto* content = new HintedContent(c.contentHeight);
        ModalOptions options;
        options.fullHeight = c.fullHeight;
        options.maxHeightFraction = c.fraction;
        navigator.showBottomSheet(content, options);
        // The sheet keeps its bottom edge on the navigator's, so the cap moves its top: a height
        // of 270 starts at y 30.
        EXPECT_EQ(content->geometry(), QRect(0, 300 - c.expectedHeight, 400, c.expectedHeight))
            << c.contentHeight << " at " << c.fraction;
        navigator.pop();
    }
}

TEST_F(NavigatorTest, TheLastRowOfALongFixedHeightSheetCanBeReached)
{
    // A sheet that fixes its own height above its hint, as the passage browser does.
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(new QLabel("Go to a passage"));
    auto* list = new QListWidget;
    for (int surah = 1; surah <= 114; ++surah)
        list->addItem(QString("Surah %1").arg(surah));
    // The stretch gives the list the height left under the label, so it has to scroll when the
    // sheet is short.
    column->addWidget(list, 1);
    sheet->setFixedHeight(250);
    // Guards the setup: the fixed height has to exceed the hint, or the test would not cover that
    // case.
    ASSERT_LT(sheet->sizeHint().height(), 250);
    ModalOptions options;
    // The cap is 0.85 * 300 = 255, so the sheet keeps its 250 and starts at y 50. After the resize
    // to 200 the cap is 170, which beats the fixed height and puts the top at 30.
    options.maxHeightFraction = 0.85;
    navigator.showBottomSheet(sheet, options);
    QCoreApplication::processEvents();

    const auto lastRowInWindow = [&] {
        list->scrollToBottom();
        QCoreApplication::processEvents();
        const QRect row = list->visualItemRect(list->item(list->count() - 1));
        // The row's rectangle is relative to the list's viewport and is mapped to the navigator
        // before comparing. If the sheet ran past the bottom edge, the list would count the row as
        // scrolled into view while it lay outside the window.
        const QRect inNavigator(list->viewport()->mapTo(&navigator, row.topLeft()), row.size());
        return navigator.rect().contains(inNavigator);
    };
    EXPECT_EQ(sheet->geometry(), QRect(0, 50, 400, 250));
    EXPECT_TRUE(lastRowInWindow());

    // A window shorter than the sheet: the room wins over the sheet's own height.
    navigator.resize(400, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->geometry(), QRect(0, 30, 400, 170));
    EXPECT_TRUE(lastRowInWindow());
}

TEST_F(NavigatorTest, OverlayEntriesStayAboveNewRoutes)
{
    auto* toast = new QLabel("Saved");
    // The callback places the entry from the size of the area: 400 - 116 = 284 leaves a margin of
    // 16 to the right of a width of 100. It runs again on a resize, so at 500 the toast moves to
    // 384.
    navigator.insertOverlay(toast, [](const QSize& area, QWidget*) { return QRect(area.width() - 116, 16, 100, 40); });
    EXPECT_EQ(toast->geometry(), QRect(284, 16, 100, 40));
    navigator.push(routeNamed("next"));
    navigator.showDialog(new QLabel("Dialog"));
    // Qt keeps child widgets in stacking order, so the last child is the one on top.
    EXPECT_EQ(navigator.children().last(), toast);

    navigator.resize(500, 300);
    EXPECT_EQ(toast->geometry(), QRect(384, 16, 100, 40));
    navigator.removeOverlay(toast);
    EXPECT_TRUE(navigator.overlayEntries().isEmpty());
}

TEST_F(NavigatorTest, OfFindsTheNearestOrTheRootNavigator)
{
    auto* inner = new Navigator();
    navigator.push(Route::page(inner));
    auto* label = new QLabel("deep");
    inner->push(Route::page(label));
    EXPECT_EQ(Navigator::of(label), inner);
    // By default the search stops at the closest navigator around the widget; true carries it on
    // to the outermost one.
    EXPECT_EQ(Navigator::of(label, true), &navigator);
    EXPECT_EQ(Navigator::of(nullptr), nullptr);
}

TEST(Overlay, AWindowWithoutNavigatorGetsOneThatStaysAboveItsContent)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(400, 300);
    window.show();
    auto* sidebar = new QLabel("Sidebar", &window);
    auto* content = new QLabel("Content", sidebar);

    // Asked from a nested label, the overlay still belongs to the window at the top of the parent
    // chain.
    Overlay* overlay = Overlay::of(content);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->host(), &window);
    EXPECT_EQ(Overlay::of(sidebar), overlay) << "one overlay per window";

    auto* toast = new QLabel("Saved");
    overlay->insert(toast, [](const QSize& area, QWidget*) { return QRect(area.width() - 116, 16, 100, 40); });
    EXPECT_EQ(toast->parentWidget(), &window);
    EXPECT_EQ(toast->geometry(), QRect(284, 16, 100, 40));

    // Widgets added or raised later go under the entry.
    auto* later = new QLabel("Later", &window);
    later->show();
    // The point (300, 20) lies inside the toast, which spans x 284 to 383 and y 16 to 55, so
    // childAt tells which widget is on top there.
    EXPECT_EQ(window.childAt(300, 20), toast);
    // Now the widget covers the whole window, so raising it would hide the toast unless the
    // overlay puts its entry back on top.
    later->setGeometry(window.rect());
    later->raise();
    EXPECT_EQ(window.childAt(300, 20), toast);
    sidebar->raise();
    EXPECT_EQ(window.childAt(300, 20), toast);

    window.resize(500, 300);
    EXPECT_EQ(toast->geometry(), QRect(384, 16, 100, 40));

    overlay->remove(toast);
    EXPECT_TRUE(overlay->entries().isEmpty());
    // The toast is read after its removal, so remove may hide it but must not destroy it on the
    // spot.
    EXPECT_FALSE(toast->isVisible());
    EXPECT_EQ(Overlay::of(nullptr), nullptr);
}

TEST_F(NavigatorTest, TheNearestNavigatorsOverlayServesItsPagesAndDialogs)
{
    auto* inner = new Navigator();
    navigator.push(Route::page(inner));
    auto* deep = new QLabel("deep");
    inner->push(Route::page(deep));
    EXPECT_EQ(Overlay::of(deep), inner->overlay());
    // A navigator passed in itself counts as the nearest one and gives its own overlay.
    EXPECT_EQ(Overlay::of(&navigator), navigator.overlay());

    auto* question = new QLabel("Delete?");
    navigator.showDialog(question);
    EXPECT_EQ(Overlay::of(question), navigator.overlay());
}

TEST(NavigatorKey, FindsTheAttachedNavigatorOnlyWhileItLives)
{
    NavigatorKey key;
    EXPECT_EQ(key.currentNavigator(), nullptr);
    auto navigator = std::make_unique<Navigator>();
    key.attach(navigator.get());
    EXPECT_EQ(key.currentNavigator(), navigator.get());
    // Destroyed without a detach, so the key has to notice by itself and must not return a
    // dangling pointer.
    navigator.reset();
    EXPECT_EQ(key.currentNavigator(), nullptr);

    Navigator other;
    key.attach(&other);
    // The navigator is still alive here; detaching alone makes the key forget it.
    key.detach();
    EXPECT_EQ(key.currentNavigator(), nullptr);
}

class PageTransitionTest : public testing::Test {
protected:
    PageTransitionTest()
    {
        // Set here as well, so the fixture does not depend on what an earlier test left behind.
        Animations::setEnabled(true);
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        navigator.resize(400, 300);
        navigator.show();
        navigator.push(routeNamed("home"));
    }

    Navigator navigator;
};

TEST_F(PageTransitionTest, JourneyStepFadesInThenOutWithItsOwnCurves)
{
    EXPECT_EQ(navigator.activeTransition(), nullptr) << "the first route appears at once";
    auto popped = navigator.push(PageTransitions::journeyStep(pageNamed("gender")));
    QVariantAnimation* entrance = navigator.activeTransition();
    ASSERT_TRUE(entrance);
    EXPECT_EQ(entrance->duration(), 350);
    // Moving the clock by hand avoids waiting: 175 of 350 ms is halfway, so the opacity is the
    // curve's value at 0.5.
    entrance->setCurrentTime(175);
    EXPECT_NEAR(navigator.transitionOpacity(), Curve::easeOut().transform(0.5), 1e-9);
    EXPECT_DOUBLE_EQ(navigator.transitionScale(), 1.0);
    // Reaching the full duration ends the transition, and the navigator lets go of it.
    entrance->setCurrentTime(350);
    EXPECT_EQ(navigator.activeTransition(), nullptr);

    navigator.pop();
    QVariantAnimation* exit = navigator.activeTransition();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->duration(), 300);
    // The exit has its own length and curve: 150 of 300 ms is again halfway, now read from easeIn.
    exit->setCurrentTime(150);
    EXPECT_NEAR(navigator.transitionOpacity(), Curve::easeIn().transform(0.5), 1e-9);
    EXPECT_EQ(navigator.routes().size(), 1) << "the stack changes at once; only the picture lags";
    EXPECT_TRUE(settle(std::move(popped)).value);
}

TEST_F(PageTransitionTest, ZoomFadeIsOpaqueFromSixtyFivePercentWhileStillScaling)
{
    navigator.push(PageTransitions::zoomFade(pageNamed("main")));
    QVariantAnimation* entrance = navigator.activeTransition();
    ASSERT_TRUE(entrance);
    EXPECT_EQ(entrance->duration(), 450);
    entrance->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(navigator.transitionOpacity(), 0.0);
    EXPECT_NEAR(navigator.transitionScale(), 0.88, 1e-9);
    // 293 / 450 is about 0.651. The fade is over by then, while the scale still has a third of its
    // time to run.
    entrance->setCurrentTime(293); // just past 65 %
    EXPECT_DOUBLE_EQ(navigator.transitionOpacity(), 1.0);
    // The curve behind the scale overshoots, so the difference from 1 is taken without regard to
    // its sign.
    EXPECT_GT(std::abs(navigator.transitionScale() - 1.0), 1e-3);
}

TEST_F(PageTransitionTest, ANewPushFinishesTheRunningTransitionFirst)
{
    navigator.push(PageTransitions::fadeScale(pageNamed("splash")));
    ASSERT_TRUE(navigator.activeTransition());
    // A plain page brings no transition of its own, so finding none active afterwards shows that
    // the splash one was ended.
    navigator.push(Route::page(pageNamed("plain")));
    EXPECT_EQ(navigator.activeTransition(), nullptr);
    EXPECT_TRUE(navigator.currentRoute()->widget()->isVisibleTo(&navigator));
}

TEST(PageTransitions, CurvesFollowTheirDefinitions)
{
    struct Case {
        const char* name;
        PageTransition transition;
        double t;
        // Picks the curves for the way back, where t runs from 1 (fully shown) down to 0; a
        // reverse t of 0.8 is therefore early in the exit.
        bool reverse;
        double opacity;
        double scale;
    };
    // Scales are start + (1 - start) * curve(t): fadeScale starts at 0.95 and gives 0.95 + 0.05 *
    // 0 = 0.95 at the start and 0.95 + 0.05 * 1 = 1 at the end.
    const Case cases[] = {
        {"journey start", PageTransitions::journeyStepTransition(), 0.0, false, 0.0, 1.0},
        {"journey end", PageTransitions::journeyStepTransition(), 1.0, true, 1.0, 1.0},
        {"fadeScale start", PageTransitions::fadeScaleTransition(), 0.0, false, 0.0, 0.95},
        {"fadeScale end", PageTransitions::fadeScaleTransition(), 1.0, false, 1.0, 1.0},
        {"fadeScale back halfway", PageTransitions::fadeScaleTransition(), 0.5, true,
            Curve::easeInQuart().transform(0.5), 0.95 + 0.05 * Curve::easeInQuart().transform(0.5)},
        {"zoomFade at 65 %", PageTransitions::zoomFadeTransition(), 0.65, false, 1.0,
            0.88 + 0.12 * Curve::easeOutBack().transform(0.65)},
        {"zoomFade back at 80 %", PageTransitions::zoomFadeTransition(), 0.8, true, 1.0,
            0.88 + 0.12 * Curve::easeIn().transform(0.8)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.transition.opacityAt(c.t, c.reverse), c.opacity, 1e-9) << c.name;
        EXPECT_NEAR(c.transition.scaleAt(c.t, c.reverse), c.scale, 1e-9) << c.name;
    }
}

TEST(Curves, EaseInAndOutStayInRangeWhileBackOvershoots)
{
    double peak = 0;
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        for (const Curve& curve : {Curve::easeIn(), Curve::easeOut(), Curve::easeInQuart(), Curve::easeOutQuart()}) {
            // The small margins here and below allow for rounding at the ends of the range.
            EXPECT_GE(curve.transform(t), -1e-9);
            EXPECT_LE(curve.transform(t), 1 + 1e-9);
        }
        peak = std::max(peak, Curve::easeOutBack().transform(t));
    }
    EXPECT_GT(peak, 1.05);
    EXPECT_LT(Curve::easeIn().transform(0.5), 0.5);
    EXPECT_GT(Curve::easeOut().transform(0.5), 0.5);
    // The overshoot is gone by the end, so an animation using this curve lands on its target.
    EXPECT_DOUBLE_EQ(Curve::easeOutBack().transform(1.0), 1.0);
    // An interval squeezes the curve into part of the time. 0.75 is past the end of 0 to 0.5, so
    // the result stays at 1; in 0.5 to 1 it is (0.75 - 0.5) / 0.5 = 0.5.
    EXPECT_DOUBLE_EQ(Curve::easeOut().interval(0.0, 0.5).transform(0.75), 1.0);
    EXPECT_DOUBLE_EQ(Curve::linear().interval(0.5, 1.0).transform(0.75), 0.5);
}

} // namespace

namespace {

// A page with edits; its questions wait for the test's answer.
class EditedPage final : public QLabel, public UnsavedEditsGuard {
public:
    explicit EditedPage(const QString& name) : QLabel(name)
    {
        setObjectName(name);
        // The page is both the widget and the guard registered for it, which is how the navigator
        // finds it inside a route.
        UnsavedEdits::provide(this, this);
    }
    bool hasUnsavedEdits() const override { return edits; }
    QCoro::Task<bool> confirmLeave() override
    {
        questions() << objectName();
        // A fresh completer for each question: one that was already answered would settle the next
        // question at once with the old answer.
        answer = Completer<bool>();
        QCoro::Task<bool> waiting = answer.future();
        co_return co_await waiting;
    }
    bool edits = true;
    Completer<bool> answer;
    // One list for all pages, so the order of questions across pages shows. It keeps its entries
    // between tests, hence the clearing at their start.
    static QStringList& questions()
    {
        static QStringList all;
        return all;
    }
};

} // namespace

// A way back from a page with unsaved edits pops it only once the page agrees;
// without edits it pops at once. The page may sit inside the route's widget.
TEST_F(NavigatorTest, MaybePopAsksAPageWithUnsavedEditsFirst)
{
    EditedPage::questions().clear();
    auto* edited = new EditedPage(QStringLiteral("iqamah"));
    navigator.push(routeNamed("settings"));
    // Puts the page one level below the route's widget, so the guard has to be found among its
    // descendants.
    auto* wrapper = new QWidget;
    auto* column = new QVBoxLayout(wrapper);
    column->addWidget(edited);
    navigator.push(Route::page(wrapper, RouteSettings{"iqamah", {}}));

    // False means nothing was popped yet; the pop waits for the page's answer.
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_EQ(EditedPage::questions(), QStringList{"iqamah"});
    EXPECT_EQ(names(navigator), (QStringList{"home", "settings", "iqamah"}));
    edited->answer.complete(false); // keep editing
    // Gives a pop that wrongly followed the refusal a chance to happen before the stack is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(names(navigator), (QStringList{"home", "settings", "iqamah"}));

    EXPECT_FALSE(navigator.maybePop());
    edited->answer.complete(true); // discard
    // The pop comes after the answer has travelled back through the waiting coroutines, so the
    // test waits up to a second for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return navigator.routes().size() == 2; }, 1000));
    EXPECT_EQ(names(navigator), (QStringList{"home", "settings"}));
    EXPECT_EQ(EditedPage::questions(), (QStringList{"iqamah", "iqamah"}));

    auto* saved = new EditedPage(QStringLiteral("saved"));
    saved->edits = false;
    navigator.push(Route::page(saved, RouteSettings{"saved", {}}));
    EXPECT_TRUE(navigator.maybePop());
    EXPECT_EQ(names(navigator), (QStringList{"home", "settings"}));
    EXPECT_EQ(EditedPage::questions().size(), 2);
}

// Quitting asks each page with unsaved edits in turn; the first that keeps
// editing stops it, and pages without edits are not asked.
TEST_F(NavigatorTest, LeavingEverythingAsksEachPageWithEditsInTurn)
{
    EditedPage::questions().clear();
    auto* first = new EditedPage(QStringLiteral("first"));
    auto* clean = new EditedPage(QStringLiteral("clean"));
    clean->edits = false;
    auto* second = new EditedPage(QStringLiteral("second"));
    // Pushed in this order, first ends up covered by the other two, yet it is still asked.
    for (EditedPage* page : {first, clean, second})
        navigator.push(Route::page(page, RouteSettings{page->objectName(), {}}));

    auto kept = UnsavedEdits::confirmLeavingAll();
    QCoreApplication::processEvents();
    first->answer.complete(false);
    EXPECT_EQ(settle(std::move(kept)).value, std::optional<bool>(false));
    EXPECT_EQ(EditedPage::questions(), QStringList{"first"});

    EditedPage::questions().clear();
    auto left = UnsavedEdits::confirmLeavingAll();
    QCoreApplication::processEvents();
    first->answer.complete(true);
    // The second answer must wait until its question is asked: confirmLeave replaces the
    // completer, so an earlier answer would be lost and the task would never finish.
    EXPECT_TRUE(QTest::qWaitFor([] { return EditedPage::questions().size() == 2; }, 1000));
    second->answer.complete(true);
    EXPECT_EQ(settle(std::move(left)).value, std::optional<bool>(true));
    EXPECT_EQ(EditedPage::questions(), (QStringList{"first", "second"}));
}
