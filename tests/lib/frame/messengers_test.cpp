/*
 * Exercises the ways parts of the app signal each other: toasts floating over a page, route
 * requests broadcast to listeners, pages told that the one above them was popped, and named
 * refresh topics. Toast tests show real widgets off screen and move a fake clock by hand, so
 * expiry and geometry are checked without waiting. The services are reached through static calls
 * or shared instances, so their state outlives a single test. Fixtures and test bodies therefore
 * take back listeners, observers and backends, above all those that point at local variables.
 */
#include "data/services/crash_reporter.h"
#include "data/services/navigation_service.h"
#include "data/services/refresh_service.h"
#include "ui/core/widgets/toast_service.h"
#include "engine/animations.h"
#include "engine/navigator.h"
#include "engine/route_observer.h"
#include "engine/slide_transition_wrapper.h"

#include "support/fake_clock.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// ---- toasts ----

class ToastServiceTest : public testing::Test {
protected:
    ToastServiceTest()
    {
        // Lets show() run visibility and layout as usual without a real window appearing on the
        // desktop.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(800, 600);
        window.show();
        // The page belongs to the window and has no layout, so tests that resize the window must
        // resize the page too.
        page = new QWidget(&window);
        page->setGeometry(window.rect());
        page->show();
    }
    // A destructor body runs before the members are destroyed, so the toast goes while the window
    // and the clock still exist.
    ~ToastServiceTest() override { ToastService::_remove(); }

    static QList<CustomToast*> visibleToasts(const QWidget& root)
    {
        QList<CustomToast*> shown;
        // findChildren also returns hidden widgets, so the visibility test leaves out a toast that
        // is dismissed but not yet deleted.
        for (CustomToast* toast : root.findChildren<CustomToast*>())
            if (toast->isVisibleTo(&root))
                shown.append(toast);
        return shown;
    }
    QList<CustomToast*> visibleToasts() const { return visibleToasts(window); }

    // The card's place in the window once its entrance has settled.
    static QRect settledCard(CustomToast* card)
    {
        // The toast's parent is the wrapper that slides it in. Jumping its animation to the end
        // gives the resting place without waiting, and with no wrapper or animation the card is
        // measured where it stands.
        auto* entry = qobject_cast<SlideTransitionWrapper*>(card->parentWidget());
        if (entry && entry->animation())
            entry->animation()->setCurrentTime(SlideTransitionWrapper::durationMs);
        return QRect(card->mapTo(card->window(), QPoint(0, 0)), card->size());
    }

    // Declared before the window, so it is in place before any widget exists and is destroyed
    // after them all.
    FakeClock clock{QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc())};
    QWidget window;
    QWidget* page;
    const QColor green{0xFF2E7D32};
};

TEST_F(ToastServiceTest, ASecondToastReplacesTheFirstAndLivesThreeSecondsFromItsOwnShow)
{
    // Timeline: First is shown at 0 s and would expire at 3 s. Second replaces it at 2 s and so
    // expires at 5 s. The checks fall at 4 s, 4.999 s and exactly 5 s.
    ToastService::show(page, QStringLiteral("First"), green);
    clock.advanceSeconds(2);
    ToastService::show(page, QStringLiteral("Second"), green);
    ASSERT_EQ(visibleToasts().size(), 1);
    EXPECT_EQ(visibleToasts().front()->message(), QStringLiteral("Second"));

    // The first toast's three seconds pass without touching the second.
    clock.advanceSeconds(2);
    ASSERT_NE(ToastService::currentToast(), nullptr);
    EXPECT_EQ(ToastService::currentToast()->message(), QStringLiteral("Second"));

    clock.advanceMs(999);
    EXPECT_EQ(visibleToasts().size(), 1);
    clock.advanceMs(1);
    EXPECT_TRUE(visibleToasts().isEmpty());
    EXPECT_EQ(ToastService::currentToast(), nullptr);
    // Zero also proves that the replaced toast left no timer of its own behind.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(ToastServiceTest, ATapRemovesTheToastAndItsTimerSparesTheNextOne)
{
    ToastService::show(page, QStringLiteral("Cycle tracking enabled. Streak freezes during cycle."), green);
    QTest::mouseClick(ToastService::currentToast(), Qt::LeftButton);
    EXPECT_TRUE(visibleToasts().isEmpty());
    EXPECT_EQ(ToastService::currentToast(), nullptr);

    // The tapped toast was due at 3 s. Later is shown at 1 s and due at 4 s, so the check at 3 s
    // fails if the old timer still removes whatever toast is current.
    clock.advanceSeconds(1);
    ToastService::show(page, QStringLiteral("Later"), green);
    clock.advanceSeconds(2); // the tapped toast's timer would have fired here
    ASSERT_EQ(visibleToasts().size(), 1);
    EXPECT_EQ(visibleToasts().front()->message(), QStringLiteral("Later"));
    clock.advanceSeconds(1);
    EXPECT_TRUE(visibleToasts().isEmpty());
}

TEST_F(ToastServiceTest, RemovingWithNoToastOnScreenDoesNothing)
{
    // Removal is tried before any toast exists, then twice after one show, so the second of that
    // pair meets an already empty state.
    ToastService::_remove();
    ToastService::show(page, QStringLiteral("Saved"), green);
    ToastService::_remove();
    ToastService::_remove();
    EXPECT_EQ(ToastService::currentToast(), nullptr);
    EXPECT_TRUE(visibleToasts().isEmpty());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(ToastServiceTest, TheCardSitsInTheWindowsTopRightAndWrapsWithinFourHundredPixels)
{
    ToastService::show(page, QStringLiteral("Saved"), green);
    CustomToast* shortToast = ToastService::currentToast();
    ASSERT_NE(shortToast, nullptr);
    // No navigator: the toast floats in the window's own overlay.
    EXPECT_EQ(shortToast->parentWidget()->parentWidget(), &window);
    // It enters from one card width to the right of its place.
    EXPECT_EQ(shortToast->x(), shortToast->width());
    const QRect shortCard = settledCard(shortToast);
    EXPECT_EQ(shortCard.top(), 16);
    // QRect::right() is left + width - 1, so adding 1 gives the true edge: 800 - 16 = 784.
    EXPECT_EQ(shortCard.right() + 1, window.width() - 16);
    EXPECT_LT(shortCard.width(), 200) << "as narrow as its content";
    // Kept as a number because the next show replaces this toast.
    const int shortHeight = shortCard.height();

    ToastService::show(page, QString(QStringLiteral("A much longer message that needs wrapping ")).repeated(4), green);
    CustomToast* longToast = ToastService::currentToast();
    const QRect longCard = settledCard(longToast);
    EXPECT_EQ(longCard.width(), 400);
    EXPECT_GT(longCard.height(), shortHeight);
    EXPECT_EQ(longCard.right() + 1, window.width() - 16);

    // A narrow window keeps 16 pixels free on both sides.
    window.resize(300, 400);
    page->resize(window.size());
    const QRect narrowCard = settledCard(longToast);
    EXPECT_EQ(narrowCard.left(), 16);
    EXPECT_EQ(narrowCard.right() + 1, 300 - 16);
    EXPECT_TRUE(window.rect().contains(narrowCard));
    EXPECT_GT(narrowCard.height(), longCard.height());

    // Content raised over the page later stays under the toast.
    auto* cover = new QWidget(&window);
    cover->setGeometry(window.rect());
    cover->show();
    cover->raise();
    EXPECT_EQ(window.childAt(narrowCard.center()), longToast);
}

TEST_F(ToastServiceTest, InsideANavigatorTheToastFloatsAboveItsPagesAndDialogs)
{
    Navigator navigator;
    navigator.setAttribute(Qt::WA_DontShowOnScreen);
    navigator.resize(600, 400);
    navigator.show();
    auto* home = new QWidget;
    navigator.push(Route::page(home));

    ToastService::show(home, QStringLiteral("Saved"), green);
    CustomToast* toast = ToastService::currentToast();
    ASSERT_NE(toast, nullptr);
    // The navigator lists the wrapper, not the toast inside it.
    EXPECT_EQ(navigator.overlayEntries(), QList<QWidget*>{toast->parentWidget()});
    const QRect card = settledCard(toast);
    // Measured against the navigator's 600 pixels, not the fixture window's 800, because the
    // navigator is the top-level window here.
    EXPECT_EQ(card.right() + 1, 600 - 16);

    // Both are added after the toast, so the overlay has to stay above later content too.
    navigator.push(Route::page(new QWidget));
    navigator.showDialog(new QLabel(QStringLiteral("Delete?")));
    EXPECT_EQ(navigator.childAt(card.center()), toast);
    // The overload with a root is needed, since the fixture's own version searches only its
    // window.
    EXPECT_EQ(visibleToasts(navigator).size(), 1);
    ToastService::_remove();
    EXPECT_TRUE(navigator.overlayEntries().isEmpty());
}

TEST_F(ToastServiceTest, AToastWhoseWindowIsGoneLeavesNothingBehind)
{
    auto* other = new QWidget();
    other->resize(400, 300);
    ToastService::show(other, QStringLiteral("Orphan"), green);
    // Deleting the window takes the toast with it, so the service must forget its pointer rather
    // than return a dangling one. Advancing 3 s then passes the deadline the toast would have had.
    delete other;
    EXPECT_EQ(ToastService::currentToast(), nullptr);
    clock.advanceSeconds(3);
    EXPECT_EQ(clock.pendingTimers(), 0);
    // Without a widget there is no window to float in, and the call must leave no current toast.
    ToastService::show(nullptr, QStringLiteral("No context"), green);
    EXPECT_EQ(ToastService::currentToast(), nullptr);
}

// ---- navigation broadcasts ----

class NavigationServiceTest : public testing::Test {
protected:
    // Listeners in these tests capture locals by reference, so none may survive into the next
    // test.
    void TearDown() override
    {
        NavigationService::resetForTesting();
        CrashReporter::setBackend(nullptr);
    }
};

TEST_F(NavigationServiceTest, EveryListenerHearsTheRouteInOrder)
{
    QStringList heard;
    NavigationService::addListener([&](const std::optional<QString>& route) { heard << QStringLiteral("a:") + route.value_or(QString()); });
    // The returned id is the handle for removal. The first listener's id is dropped because only
    // the second is removed.
    const int b = NavigationService::addListener([&](const std::optional<QString>& route) { heard << QStringLiteral("b:") + route.value_or(QString()); });
    NavigationService::navigateTo(QStringLiteral("home"));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("a:home"), QStringLiteral("b:home")}));
    EXPECT_EQ(NavigationService::requestedRoute(), QStringLiteral("home"));

    NavigationService::removeListener(b);
    heard.clear();
    NavigationService::navigateTo(QStringLiteral("settings"));
    EXPECT_EQ(heard, QStringList{QStringLiteral("a:settings")});
}

TEST_F(NavigationServiceTest, ChangingListenersWhileNotifyingIsRefused)
{
    // The inner call runs while navigateTo is still going through the listeners. Its exception
    // passes through the listener and out of navigateTo.
    NavigationService::addListener([](const std::optional<QString>&) { NavigationService::addListener([](const std::optional<QString>&) {}); });
    EXPECT_THROW(NavigationService::navigateTo(QStringLiteral("home")), std::logic_error);
    // The refusal does not leave the service stuck.
    NavigationService::resetForTesting();
    int calls = 0;
    // This would throw as well if the service still believed a notification was running.
    NavigationService::addListener([&](const std::optional<QString>&) { ++calls; });
    NavigationService::navigateTo(QStringLiteral("home"));
    EXPECT_EQ(calls, 1);
}

// Keeps breadcrumbs only; error reports are accepted and discarded.
class BreadcrumbBackend final : public CrashBackend {
public:
    void log(const QString& message) override { crumbs << message; }
    QCoro::Task<> recordError(QString, QString, QString, bool) override { co_return; }
    QStringList crumbs;
};

TEST_F(NavigationServiceTest, TheInitialRouteIsAlwaysNoneAndIsLogged)
{
    auto backend = std::make_shared<BreadcrumbBackend>();
    CrashReporter::setBackend(backend);
    EXPECT_FALSE(NavigationService::getInitialRoute().has_value());
    EXPECT_EQ(backend->crumbs, QStringList{QStringLiteral("🔍 NavigationService.getInitialRoute(): null")});
}

// ---- app route observer and navigator key ----

struct PopNextLog : RouteAware {
    // The list belongs to the caller and must outlive this object. Several subscribers share one
    // list, which is what makes the order of calls visible.
    PopNextLog(QString name, QStringList* log) : name(std::move(name)), log(log) {}
    QString name;
    QStringList* log;
    void didPopNext() override { *log << name; }
};

TEST(AppRouteObserver, ThePageBelowAPoppedPageHearsDidPopNext)
{
    // Only popping a page counts; closing a dialog or sheet stays silent. In "each page in turn"
    // the stack is home, page1, page2: the first pop uncovers page1 and the second uncovers home,
    // hence {"page1", "home"}.
    enum class Step { pushPage, showDialog, showSheet, pop };
    const struct {
        const char* name;
        bool attached;
        std::vector<Step> steps;
        QStringList heard;
    } cases[] = {
        {"a page popped", true, {Step::pushPage, Step::pop}, {"home"}},
        {"each page in turn", true, {Step::pushPage, Step::pushPage, Step::pop, Step::pop}, {"page1", "home"}},
        {"a dialog closed", true, {Step::showDialog, Step::pop}, {}},
        {"a sheet closed", true, {Step::showSheet, Step::pop}, {}},
        {"a dialog on the page above", true, {Step::pushPage, Step::showDialog, Step::pop, Step::pop}, {"home"}},
        {"observer not attached", false, {Step::pushPage, Step::pop}, {}},
    };
    // The setting is global, so it is switched back on after the last case.
    Animations::setEnabled(false);
    for (const auto& c : cases) {
        Navigator navigator;
        if (c.attached)
            navigator.addObserver(&appRouteObserver());
        QStringList heard;
        // The observer keeps raw pointers. Holding each subscriber in its own allocation keeps its
        // address fixed when the vector grows.
        std::vector<std::unique_ptr<PopNextLog>> subscribers;
        auto pushSubscribedPage = [&](const QString& name) {
            // The route is both what gets pushed and the key the subscriber is registered under,
            // so the pointer is needed before the push.
            Route* route = Route::page(new QWidget);
            subscribers.push_back(std::make_unique<PopNextLog>(name, &heard));
            appRouteObserver().subscribe(subscribers.back().get(), route);
            navigator.push(route);
        };
        pushSubscribedPage(QStringLiteral("home"));
        int pages = 0;
        for (Step step : c.steps) {
            switch (step) {
            case Step::pushPage:
                pushSubscribedPage(QStringLiteral("page%1").arg(++pages));
                break;
            case Step::showDialog:
                navigator.showDialog(new QLabel(QStringLiteral("Sure?")));
                break;
            case Step::showSheet:
                navigator.showBottomSheet(new QLabel(QStringLiteral("Options")));
                break;
            case Step::pop:
                navigator.pop();
                break;
            }
        }
        EXPECT_EQ(heard, c.heard) << c.name;
        // The observer is shared between cases, so subscribers must leave it before they and the
        // navigator are destroyed.
        for (const auto& subscriber : subscribers)
            appRouteObserver().unsubscribe(subscriber.get());
        // Also runs in the case that never attached the observer, so removing an unknown one has
        // to be harmless.
        navigator.removeObserver(&appRouteObserver());
    }
    Animations::setEnabled(true);
}

TEST(AppRouteObserver, AnUnsubscribedViewHearsNothing)
{
    Navigator navigator;
    navigator.addObserver(&appRouteObserver());
    QStringList heard;
    PopNextLog home(QStringLiteral("home"), &heard);
    Route* homeRoute = Route::page(new QWidget);
    navigator.push(homeRoute);
    appRouteObserver().subscribe(&home, homeRoute);
    EXPECT_TRUE(appRouteObserver().isSubscribed(&home));
    appRouteObserver().unsubscribe(&home);
    EXPECT_FALSE(appRouteObserver().isSubscribed(&home));
    // This pair would notify home if it were still subscribed.
    navigator.push(Route::page(new QWidget));
    navigator.pop();
    EXPECT_TRUE(heard.isEmpty());
    navigator.removeObserver(&appRouteObserver());
}

TEST(GlobalAppNavigatorKey, FindsNoNavigatorUntilOneIsAttached)
{
    EXPECT_EQ(globalAppNavigatorKey().currentNavigator(), nullptr);
    {
        // Nothing detaches the navigator before the block ends, so the key has to notice the
        // destruction and return null by itself.
        Navigator navigator;
        globalAppNavigatorKey().attach(&navigator);
        EXPECT_EQ(globalAppNavigatorKey().currentNavigator(), &navigator);
    }
    EXPECT_EQ(globalAppNavigatorKey().currentNavigator(), nullptr);
}

// ---- refresh topics ----

TEST(RefreshService, ATriggerNobodyAskedForIsLostAndCreatesNoStream)
{
    RefreshService& service = RefreshService::instance();
    // The instance is shared by the whole process, so this holds only while no earlier test has
    // asked for the analytics stream.
    service.triggerRefresh(QString::fromLatin1(RefreshTopics::analytics));
    EXPECT_FALSE(service.hasStream(QString::fromLatin1(RefreshTopics::analytics)));
}

TEST(RefreshService, ListenersHearOnlyLaterTriggersOfTheirOwnTopic)
{
    RefreshService& service = RefreshService::instance();
    const QString home = QString::fromLatin1(RefreshTopics::home);
    RefreshStream* homeStream = service.getRefreshStream(home);
    EXPECT_EQ(service.getRefreshStream(home), homeStream);
    // Its effect is checked by first still being 0 after connecting: triggers are not replayed to
    // late listeners.
    service.triggerRefresh(home); // nobody listens yet

    int first = 0;
    int second = 0;
    int calendar = 0;
    // Context object for the connections. The streams outlive this test, and destroying scope cuts
    // the lambdas off before the counters they refer to are gone.
    QObject scope;
    QObject::connect(homeStream, &RefreshStream::refreshRequested, &scope, [&] { ++first; });
    QObject::connect(homeStream, &RefreshStream::refreshRequested, &scope, [&] { ++second; });
    QObject::connect(service.getRefreshStream(QString::fromLatin1(RefreshTopics::hijriCalendar)), &RefreshStream::refreshRequested,
                     &scope, [&] { ++calendar; });
    EXPECT_EQ(first, 0);

    service.triggerRefresh(home);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(calendar, 0);
    service.triggerRefresh(QString::fromLatin1(RefreshTopics::hijriCalendar));
    EXPECT_EQ(calendar, 1);
    EXPECT_EQ(first, 1);
}

} // namespace
