#include "data/services/crash_reporter.h"
#include "data/services/navigation_service.h"
#include "data/services/refresh_service.h"
#include "data/services/toast_service.h"

#include "support/fake_clock.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// ---- toasts ----

class ToastServiceTest : public testing::Test {
protected:
    ToastServiceTest()
    {
        window.resize(800, 600);
        window.show();
        page = new QWidget(&window);
    }

    QList<CustomToast*> visibleToasts() const
    {
        QList<CustomToast*> shown;
        for (CustomToast* toast : window.findChildren<CustomToast*>())
            if (toast->isVisible())
                shown.append(toast);
        return shown;
    }

    FakeClock clock{QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc())};
    QWidget window;
    QWidget* page;
    const QColor green{0xFF2E7D32};
};

TEST_F(ToastServiceTest, ASecondToastReplacesTheFirstAndLivesThreeSecondsFromItsOwnShow)
{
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
}

TEST_F(ToastServiceTest, ATapRemovesTheToastAndItsTimerSparesTheNextOne)
{
    ToastService::show(page, QStringLiteral("Cycle tracking enabled. Streak freezes during cycle."), green);
    QTest::mouseClick(ToastService::currentToast(), Qt::LeftButton);
    EXPECT_TRUE(visibleToasts().isEmpty());

    clock.advanceSeconds(1);
    ToastService::show(page, QStringLiteral("Later"), green);
    clock.advanceSeconds(2); // the tapped toast's timer would have fired here
    ASSERT_EQ(visibleToasts().size(), 1);
    EXPECT_EQ(visibleToasts().front()->message(), QStringLiteral("Later"));
    clock.advanceSeconds(1);
    EXPECT_TRUE(visibleToasts().isEmpty());
}

TEST_F(ToastServiceTest, TheCardSitsAtTheTopRightAndWrapsWithinFourHundredPixels)
{
    ToastService::show(page, QStringLiteral("Saved"), green);
    CustomToast* shortToast = ToastService::currentToast();
    ASSERT_NE(shortToast, nullptr);
    EXPECT_EQ(shortToast->parentWidget(), &window);
    EXPECT_EQ(shortToast->y(), 16);
    // It slides in from the right, never from the left of its resting place.
    EXPECT_GE(shortToast->geometry().right() + 1, window.width() - 16);
    const int shortHeight = shortToast->height();

    ToastService::show(page, QString(QStringLiteral("A much longer message that needs wrapping ")).repeated(4), green);
    CustomToast* longToast = ToastService::currentToast();
    EXPECT_LE(longToast->width(), 400);
    EXPECT_GT(longToast->height(), shortHeight);

    // A narrow window keeps 16 pixels free on both sides.
    window.resize(300, 400);
    QCoreApplication::processEvents();
    EXPECT_LE(longToast->width(), 300 - 32);
}

TEST_F(ToastServiceTest, AToastWhoseWindowIsGoneLeavesNothingBehind)
{
    auto* other = new QWidget();
    other->resize(400, 300);
    ToastService::show(other, QStringLiteral("Orphan"), green);
    delete other;
    EXPECT_EQ(ToastService::currentToast(), nullptr);
    clock.advanceSeconds(3);
    EXPECT_EQ(clock.pendingTimers(), 0);
    ToastService::show(nullptr, QStringLiteral("No context"), green);
    EXPECT_EQ(ToastService::currentToast(), nullptr);
}

// ---- navigation broadcasts ----

class NavigationServiceTest : public testing::Test {
protected:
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
    NavigationService::addListener([](const std::optional<QString>&) { NavigationService::addListener([](const std::optional<QString>&) {}); });
    EXPECT_THROW(NavigationService::navigateTo(QStringLiteral("home")), std::logic_error);
    // The refusal does not leave the service stuck.
    NavigationService::resetForTesting();
    int calls = 0;
    NavigationService::addListener([&](const std::optional<QString>&) { ++calls; });
    NavigationService::navigateTo(QStringLiteral("home"));
    EXPECT_EQ(calls, 1);
}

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

// ---- refresh topics ----

TEST(RefreshService, ATriggerNobodyAskedForIsLostAndCreatesNoStream)
{
    RefreshService& service = RefreshService::instance();
    service.triggerRefresh(QString::fromLatin1(RefreshTopics::analytics));
    EXPECT_FALSE(service.hasStream(QString::fromLatin1(RefreshTopics::analytics)));
}

TEST(RefreshService, ListenersHearOnlyLaterTriggersOfTheirOwnTopic)
{
    RefreshService& service = RefreshService::instance();
    const QString home = QString::fromLatin1(RefreshTopics::home);
    RefreshStream* homeStream = service.getRefreshStream(home);
    EXPECT_EQ(service.getRefreshStream(home), homeStream);
    service.triggerRefresh(home); // nobody listens yet

    int first = 0;
    int second = 0;
    int calendar = 0;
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
