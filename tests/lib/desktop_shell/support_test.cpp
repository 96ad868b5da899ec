/*
 * Checks the support feature on three levels: the repository that picks a milestone and asks the
 * site whether contributions are open, the page that shows the answer, and the prompt the shell
 * raises on milestone days. A local HTTP server plays the site, and the page and the shell reach
 * the repository through a shared instance that the fixtures install and clear. Two kinds of time
 * run side by side. Server answers arrive in real time, so tests poll for them with short waits,
 * while timeouts, delays and toasts follow a fake clock that is moved by hand.
 */
#include "desktop_shell_support.h"

#include "support/http_server.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_modal.h"
#include "ui/features/desktop/views/support_development_screen.h"
#include "ui/features/desktop/views/support_milestone_dialog.h"
#include "platform/env/dotenv.h"
#include "platform/network/remote_address.h"

#include <QLabel>

using namespace desktopshell;

namespace {

// ---- Repository ----

TEST(SupportMilestones, TheLargestReachedMilestoneAboveTheDismissedOne)
{
    struct Case {
        int days;
        int dismissed;
        std::optional<int> due;
    };
    // With 20 days and nothing dismissed the answer is 14, the largest milestone already reached.
    // With 13 days and 7 dismissed it is empty, because 7 is used up and 14 lies one day ahead.
    // With 1200 days, 1000 is due until it has been dismissed.
    const Case cases[] = {
        {0, 0, std::nullopt}, {2, 0, std::nullopt}, {3, 0, 3}, {6, 0, 3}, {20, 0, 14}, {13, 7, std::nullopt},
        {14, 7, 14}, {1200, 0, 1000}, {1200, 1000, std::nullopt}, {365, 300, 365},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopSupportRepository::dueMilestone(c.days, c.dismissed), c.due) << c.days << "/" << c.dismissed;
}

class SupportSite : public ::testing::Test, public todaytest::TodayStores {
protected:
    // The day count is read from the member on each call of the lambda, so a test can change it
    // without building a new repository.
    SupportSite() : clock(at(wednesday, 10, 0), todaytest::london), repository(server.url(), [this]() -> QCoro::Task<int> {
        co_return days;
    })
    {
    }

    // Clears the routes first, so the new answer is the one registered route and a test can change
    // the site's reply halfway through.
    void answerStatus(const QByteArray& body, int status = 200)
    {
        server.clearRoutes();
        server.on("GET", QStringLiteral("/api/support-status"), HttpServerResponse::json(body, status));
    }

    // Members are built in the order they are declared. The repository takes server.url(), so the
    // server has to come before it, and it is also destroyed after it.
    FakeClock clock;
    HttpServer server;
    int days = 0;
    DesktopSupportRepository repository;
};

TEST_F(SupportSite, TheStatusIsOpenOnlyForABooleanTrue)
{
    struct Case {
        QByteArray body;
        int status;
        bool open;
    };
    // The string "true", the number 1 and a bare array are all refused, so no loose conversion to
    // bool may creep in. The last two rows carry a good body with an error status, which must
    // count as closed too.
    const Case cases[] = {
        {R"({"available": true})", 200, true},
        {R"({"available": false})", 200, false},
        {R"({"available": "true"})", 200, false},
        {R"({"available": 1})", 200, false},
        {R"([true])", 200, false},
        {"not json", 200, false},
        {R"({"available": true})", 503, false},
        {R"({"available": true})", 404, false},
    };
    for (const Case& c : cases) {
        answerStatus(c.body, c.status);
        EXPECT_EQ(finish(repository.checkoutAvailable()), c.open) << c.body.toStdString() << " " << c.status;
    }
    // Nothing is cached: each call asked again.
    EXPECT_EQ(server.requests().size(), std::size(cases));
    EXPECT_EQ(server.requests().first().path, QStringLiteral("/api/support-status"));
}

TEST_F(SupportSite, AStatusThatNeverComesIsClosedAfterFiveSeconds)
{
    server.on("GET", QStringLiteral("/api/support-status"), HttpServerResponse::stalled());
    // Shared between the test and the detached coroutine, so the result has an owner on both sides
    // even if the coroutine outlasts the test body.
    auto done = std::make_shared<std::optional<bool>>();
    // The repository and the result are parameters and not captures. Parameters live in the
    // coroutine's frame, while captures would go with the temporary lambda at the end of this
    // statement.
    detached([](DesktopSupportRepository& r, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
        const bool open = co_await r.checkoutAvailable();
        *out = open;
    }(repository, done));
    // Waits up to 50 times 10 ms of real time for the request to reach the server. Moving the fake
    // clock earlier could run out a timeout for a request not yet sent.
    for (int i = 0; i < 50 && server.requests().isEmpty(); ++i)
        QTest::qWait(10);
    // Stops one millisecond short of the limit, where there must be no answer yet. The single
    // millisecond added below then has to bring it.
    clock.advanceMs(DesktopSupportRepository::statusTimeoutMs - 1);
    settle();
    EXPECT_FALSE(done->has_value());
    clock.advanceMs(1);
    for (int i = 0; i < 50 && !done->has_value(); ++i)
        settle();
    // A timeout has to give a definite false; an answer that never came would leave this empty and
    // fail the check.
    EXPECT_EQ(*done, std::optional<bool>(false));
}

TEST_F(SupportSite, APromptNeedsAMilestoneAndAnOpenStatus)
{
    answerStatus(R"({"available": true})");
    days = 2;
    EXPECT_EQ(finish(repository.promptMilestone()), std::nullopt);
    // Two days reach no milestone, so the site is not even asked.
    EXPECT_TRUE(server.requests().isEmpty());
    days = 20;
    // The prompt carries the real day count next to the milestone: 20 days, of which 14 is the
    // milestone due.
    EXPECT_EQ(finish(repository.promptMilestone()), (DesktopSupportRepository::Prompt{20, 14}));

    answerStatus(R"({"available": false})");
    EXPECT_EQ(finish(repository.promptMilestone()), std::nullopt);
    // Asking for a prompt must not store anything. Otherwise a closed site would use up a
    // milestone the user never saw.
    EXPECT_FALSE(prefs->containsKey(QString::fromLatin1(DesktopSupportRepository::dismissedMilestoneKey)));
}

TEST_F(SupportSite, DismissingOnlyEverRaisesTheStoredMilestone)
{
    const QString key = QString::fromLatin1(DesktopSupportRepository::dismissedMilestoneKey);
    finish(repository.dismiss(14));
    EXPECT_EQ(prefs->getInt(key), 14);
    // A lower value is ignored: 14 stays when 7 arrives and is replaced when 30 arrives. Lowering
    // it would make milestones already dismissed come due again.
    finish(repository.dismiss(7));
    EXPECT_EQ(prefs->getInt(key), 14);
    finish(repository.dismiss(30));
    EXPECT_EQ(prefs->getInt(key), 30);
}

TEST(SupportAddresses, PathsOnTheSiteAndOnlyHttpsLeavesTheApp)
{
    DesktopSupportRepository repository(QUrl(QStringLiteral("https://velunor.example")));
    EXPECT_EQ(repository.statusUrl(), QUrl(QStringLiteral("https://velunor.example/api/support-status")));
    EXPECT_EQ(repository.supportPageUrl(), QUrl(QStringLiteral("https://velunor.example/support")));
    EXPECT_TRUE(isAllowedRemoteAddress(repository.supportPageUrl()));
    // Refused in turn: plain http, a local file, a script, https without a host, and an address
    // without a scheme.
    for (const char* refused : {"http://velunor.example/support", "file:///etc/passwd", "javascript:alert(1)", "https://",
             "velunor.example/support"})
        EXPECT_FALSE(isAllowedRemoteAddress(QUrl(QString::fromLatin1(refused)))) << refused;
}

// ---- Page ----

class SupportPage : public ::testing::Test, public ShellWorld {
protected:
    SupportPage()
    {
        DesktopSupportRepository::setInstanceForTesting(nullptr);
        site = std::make_unique<DesktopSupportRepository>(server.url());
        // Only a raw pointer is installed and the fixture keeps ownership. The destructor clears
        // it in its body, which runs before the members are destroyed.
        DesktopSupportRepository::setInstanceForTesting(site.get());
    }
    ~SupportPage() { DesktopSupportRepository::setInstanceForTesting(nullptr); }

    SupportDevelopmentScreen* show()
    {
        return host([](QWidget* parent) { return new SupportDevelopmentScreen(parent); });
    }
    // Gives up after 200 waits of 5 ms without failing by itself, so the checks that follow a call
    // are what notice a status that never came.
    void waitFor(SupportDevelopmentScreen* page, SupportDevelopmentScreen::Status status)
    {
        for (int i = 0; i < 200 && page->status() != status; ++i)
            QTest::qWait(5);
        settle();
    }
    // Lists labels first and button texts after them, whatever the layout, which is why mixed
    // results are compared without regard to order.
    QStringList texts(QWidget* area)
    {
        QStringList all;
        for (QLabel* label : area->findChildren<QLabel*>())
            all << label->text();
        for (DesktopButton* button : area->findChildren<DesktopButton*>())
            all << button->label();
        return all;
    }

    HttpServer server;
    std::unique_ptr<DesktopSupportRepository> site;
};

TEST_F(SupportPage, AnOpenStatusOffersTheWebsiteWhichOpensInTheBrowser)
{
    server.on("GET", QStringLiteral("/api/support-status"), HttpServerResponse::json(R"({"available": true})"));
    SupportDevelopmentScreen* page = show();
    waitFor(page, SupportDevelopmentScreen::Status::open);
    EXPECT_THAT(texts(page->statusArea()),
        testing::UnorderedElementsAre(QStringLiteral("Choose an amount on our website"),
            QStringLiteral("Your browser opens a secure checkout. No payment details are entered in this app.")));
    // A plain http site on another machine: its page never reaches the browser.
    DesktopSupportRepository plain(QUrl(QStringLiteral("http://velunor.example")));
    // The page looks the repository up when the button is pressed, so swapping the instance under
    // a page already shown changes the address it tries to open.
    DesktopSupportRepository::setInstanceForTesting(&plain);
    page->statusArea()->findChild<DesktopButton*>()->accessiblePress();
    EXPECT_TRUE(browser.launched.isEmpty());
    ASSERT_NE(ToastService::currentToast(), nullptr);
    // Removed so that the check for no toast after the next opening cannot see this one.
    ToastService::_remove();

    // An https site's page opens in the browser.
    DesktopSupportRepository secure(QUrl(QStringLiteral("https://velunor.example")));
    DesktopSupportRepository::setInstanceForTesting(&secure);
    page->openSupportPage();
    EXPECT_EQ(browser.launched, QList<QUrl>{QUrl(QStringLiteral("https://velunor.example/support"))});
    EXPECT_EQ(ToastService::currentToast(), nullptr);

    // The address is a good one this time, but the browser refuses the launch, and that too must
    // be reported in a toast.
    browser.accepts = false;
    page->openSupportPage();
    // The instance points to a repository local to this test. It is set back before the assertion
    // below, which may leave the test early.
    DesktopSupportRepository::setInstanceForTesting(site.get());
    ASSERT_NE(ToastService::currentToast(), nullptr);
    EXPECT_EQ(ToastService::currentToast()->message(), QStringLiteral("Could not open the support page. Please try again."));
    // Four seconds on screen.
    clock.advanceMs(SupportDevelopmentScreen::supportPageFailureVisibleMs - 1);
    settle();
    EXPECT_NE(ToastService::currentToast(), nullptr);
    clock.advanceMs(1);
    settle();
    EXPECT_EQ(ToastService::currentToast(), nullptr);
}

TEST_F(SupportPage, AClosedStatusCanBeCheckedAgain)
{
    server.on("GET", QStringLiteral("/api/support-status"), HttpServerResponse::json(R"({"available": false})"));
    SupportDevelopmentScreen* page = show();
    waitFor(page, SupportDevelopmentScreen::Status::closed);
    EXPECT_THAT(texts(page->statusArea()),
        testing::UnorderedElementsAre(
            QStringLiteral("Desktop contributions are being prepared. The mobile app has support options already."),
            QStringLiteral("Check again")));
    // The new answer is in place before the press, so the second request meets an open site.
    server.clearRoutes();
    server.on("GET", QStringLiteral("/api/support-status"), HttpServerResponse::json(R"({"available": true})"));
    page->statusArea()->findChild<DesktopButton*>()->accessiblePress();
    // Checked before any event is processed: the press itself must switch to pending, without
    // waiting for the network.
    EXPECT_EQ(page->status(), SupportDevelopmentScreen::Status::pending);
    waitFor(page, SupportDevelopmentScreen::Status::open);
    // One request from opening the page and one from the press.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(SupportPage, WithoutASiteItSaysDonationsAreNotSetUpAndOffersNothing)
{
    // The app's own repository, with no SITE_URL in the configuration.
    DotEnv::setCurrent(DotEnv());
    DesktopSupportRepository::setInstanceForTesting(nullptr);
    SupportDevelopmentScreen* page = show();
    // There is no event to wait for here, so 200 ms of real time gives an unwanted request the
    // chance to show up.
    for (int i = 0; i < 40; ++i)
        QTest::qWait(5);
    settle();
    EXPECT_THAT(texts(page->statusArea()),
        testing::ElementsAre(QStringLiteral("Donations are not set up on this computer.")));
    EXPECT_EQ(page->statusArea()->findChild<DesktopButton*>(), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
}

// ---- Milestone prompt ----

// The shell starts the prompt itself once its first frame is painted.
class MilestonePrompt : public ::testing::Test, public ShellWorld {
protected:
    MilestonePrompt()
    {
        DesktopSupportRepository::setInstanceForTesting(nullptr);
        site = std::make_unique<DesktopSupportRepository>(server.url(), [this]() -> QCoro::Task<int> { co_return days; });
        DesktopSupportRepository::setInstanceForTesting(site.get());
        // An open site is the default. A test that needs another answer has to clear the routes
        // first.
        server.on("GET", QStringLiteral("/api/support-status"), HttpServerResponse::json(R"({"available": true})"));
    }
    ~MilestonePrompt() { DesktopSupportRepository::setInstanceForTesting(nullptr); }

    // Paints the shell and lets its status request answer (in real time).
    DesktopShell* start()
    {
        DesktopShell* shell = showShell(QSize(1200, 800), true);
        // Ends as soon as a request arrives. On a day without a milestone none comes, and the
        // whole two seconds pass, which is what lets a test claim that nothing was asked.
        for (int i = 0; i < 400 && server.requests().isEmpty(); ++i)
            QTest::qWait(5);
        // A request seen by the server is not yet an answer handled by the shell, hence this
        // further wait.
        QTest::qWait(30);
        return shell;
    }
    // Moves the fake clock on in 100 ms steps until the dialog shows; answers
    // the clock time that took, or -1.
    int advanceUntilDialog(int limitMs = 3000)
    {
        // The dialog is looked for before each step, so the result is the clock time already
        // passed, rounded up to a full 100 ms. A dialog due at 250 ms would be found at 300.
        for (int elapsed = 0; elapsed <= limitMs; elapsed += 100) {
            if (modal())
                return elapsed;
            clock.advanceMs(100);
            QTest::qWait(5);
        }
        return -1;
    }
    std::optional<qint64> dismissed()
    {
        // The dismissal is stored by work that runs on after the click, so it gets several rounds
        // to finish. An empty result then means nothing was stored.
        for (int i = 0; i < 50; ++i)
            settle();
        return prefs->getInt(QString::fromLatin1(DesktopSupportRepository::dismissedMilestoneKey));
    }
    DesktopModal* modal() { return window->findChild<DesktopModal*>(); }

    HttpServer server;
    std::unique_ptr<DesktopSupportRepository> site;
};

TEST_F(MilestonePrompt, OnAMilestoneDayTheDialogShowsTheDaysAndADismissalIsRemembered)
{
    days = 3;
    DesktopShell* shell = start();
    // The site has answered by now, but the delay on the fake clock has not begun to pass, so no
    // dialog may be up.
    EXPECT_EQ(modal(), nullptr);
    const int waited = advanceUntilDialog();
    EXPECT_GE(waited, DesktopShell::promptDelayMs);
    // The extra 100 ms is the step size of advanceUntilDialog, which cannot place the dialog more
    // precisely.
    EXPECT_LE(waited, DesktopShell::promptDelayMs + 100);
    ASSERT_NE(modal(), nullptr);
    auto* dialog = modal()->findChild<SupportMilestoneDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("milestoneDays"))->text(), QStringLiteral("3"));
    EXPECT_TRUE(shell->supportPromptShown());
    // A click outside the card.
    QTest::mouseClick(modal(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dismissed(), 3);
    EXPECT_EQ(shell->section(), DesktopSection::today);

    // Shown once per run.
    finish(shell->maybeShowSupportPrompt());
    // The count stays at the one request from the start, so the second attempt stopped before
    // asking the site.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(MilestonePrompt, SupportDevelopmentOpensTheSupportSection)
{
    days = 14;
    // With 7 already dismissed, 14 days make the next milestone due, so the dialog still appears.
    prefs->setInt(QString::fromLatin1(DesktopSupportRepository::dismissedMilestoneKey), 7);
    DesktopShell* shell = start();
    advanceUntilDialog();
    ASSERT_NE(modal(), nullptr);
    QList<DesktopButton*> buttons = modal()->findChildren<DesktopButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->label(), QStringLiteral("Support development"));
    EXPECT_EQ(buttons[1]->label(), QStringLiteral("Remember us in your duas"));
    buttons[0]->accessiblePress();
    // Choosing to support counts as a dismissal as well, so the same milestone does not come back.
    EXPECT_EQ(dismissed(), 14);
    EXPECT_EQ(shell->section(), DesktopSection::support);
}

TEST_F(MilestonePrompt, RememberUsLeavesTodayShown)
{
    days = 60;
    DesktopShell* shell = start();
    advanceUntilDialog();
    ASSERT_NE(modal(), nullptr);
    // The second button stores the milestone just like the first but leaves the section alone.
    modal()->findChildren<DesktopButton*>().at(1)->accessiblePress();
    EXPECT_EQ(dismissed(), 60);
    EXPECT_EQ(shell->section(), DesktopSection::today);
}

TEST_F(MilestonePrompt, MovingAwayFromTodayDuringTheWaitCancelsItAndStoresNothing)
{
    days = 30;
    DesktopShell* shell = start();
    // start() does not move the fake clock, so this change of section falls inside the delay
    // before the dialog.
    shell->select(DesktopSection::hijriCalendar);
    EXPECT_EQ(advanceUntilDialog(), -1);
    EXPECT_FALSE(shell->supportPromptShown());
    // A cancelled prompt is not a dismissal, so the milestone stays due.
    EXPECT_EQ(dismissed(), std::nullopt);
}

TEST_F(MilestonePrompt, NoMilestoneOrAClosedStatusShowsNothingAndStoresNothing)
{
    days = 2;
    DesktopShell* early = start();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(advanceUntilDialog(), -1);
    EXPECT_FALSE(early->supportPromptShown());

    days = 3;
    server.clearRoutes();
    server.on("GET", QStringLiteral("/api/support-status"), HttpServerResponse::json(R"({"available": false})"));
    DesktopShell* closed = start();
    // The first shell made no request, so this one belongs to the second shell: the site was
    // asked, and its answer alone kept the dialog away.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(advanceUntilDialog(), -1);
    EXPECT_FALSE(closed->supportPromptShown());
    EXPECT_EQ(dismissed(), std::nullopt);
}

} // namespace
