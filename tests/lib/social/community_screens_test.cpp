/*
 * Drives the community page, its request sheet and its reply thread against a scripted server, and
 * checks the page's wording helpers on their own. A typical case registers answers by method and
 * path, opens the screen, calls its coroutines directly, and then reads the screen's state, the
 * snack bar and the requests the server recorded. Answers have to be registered before the call
 * that fetches them, and answering the same method and path again changes what the next call gets.
 * Calls that wait for a dialog, or that must overlap, are started detached; the others are awaited
 * to their end.
 */
#include "app/service_locator.h"
#include "platform/backend/backend_exception.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/features/community/view_models/community_texts.h"
#include "ui/features/community/views/community_screen.h"

#include "lib/social/social_screens_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeZone>

namespace {

// Builds one row as the list endpoint returns it. The id also goes into the title, so "req-1" is
// shown as "Request req-1". Description and dates are fixed, which leaves owner, votes, status and
// replies as the things a test can vary.
nlohmann::json communityScreenRow(const char* id, const char* userId, int votes, const char* status,
    const nlohmann::json& replies = nlohmann::json::array())
{
    return {{"id", id}, {"user_id", userId}, {"title", std::string("Request ") + id},
        {"description", "A line about it"}, {"vote_count", votes}, {"status", status},
        {"created_at", "2026-02-27T09:00:00Z"}, {"edited_at", nullptr}, {"replies", replies}};
}

// Gives each test a fresh service locator with a community repository in it, plus default answers
// for the user's votes and feedback count. A test that needs another answer registers its own
// before it opens the screen.
class CommunityScreens : public SocialScreens {
protected:
    CommunityScreens()
    {
        // The locator is shared state, so it is emptied before the registration and again in the
        // destructor; nothing registered here reaches the next test.
        sl.resetForTesting();
        sl.registerLazySingleton<CommunityRepository>([] { return std::make_shared<CommunityRepository>(); });
        // The innermost braces are one key and value, the next make the object, and the outer ones
        // the array's element list. The result is an array with one object, so req-2 is the one
        // request that counts as voted.
        answer("POST", "/rest/v1/rpc/my_feature_votes", nlohmann::json::array({{{"feature_request_id", "req-2"}}}));
        // Zero earlier messages keep the feedback form open; the limit test answers 3 instead.
        answer("POST", "/rest/v1/rpc/my_feedback_count", 0);
    }
    ~CommunityScreens() override { sl.resetForTesting(); }

    // Returns after the first load has ended, so callers may read requests() straight away. The
    // tab is passed on unclamped, which lets tests hand in values such as -3 or 7.
    CommunityScreen* openCommunity(int tab = 0)
    {
        auto* screen = open(new CommunityScreen(tab), "CommunityScreen");
        // This has to be EXPECT: the ASSERT macros return without a value and so do not compile in
        // a function that returns a pointer. A load that never ends is reported here and the test
        // carries on.
        EXPECT_TRUE(settle([&] { return !screen->isLoading(); }));
        pump();
        return screen;
    }
};

SOCIAL_LOOKS(CommunityScreens);

} // namespace

// A plain TEST without the fixture, because the helpers receive what they depend on as arguments:
// the colours, the request and the current time.
TEST(CommunityTexts, BadgesRepliesAgesAndTabs)
{
    AppThemeColors colors;
    // This grey differs from both fixed badge colours in the table, so a badge that shows it must
    // have taken it from the theme.
    colors.textSecondary = QColor(0xFF777777);
    // Statuses are matched exactly. "Planned" with a capital is therefore not the known "planned"
    // and ends as "Pending" in the secondary colour, just like an unknown word would. "completed"
    // and "done" share one label.
    const struct {
        const char* status;
        const char* label;
        QColor color;
    } badges[] = {
        {"planned", "Planned", QColor(0xFF0277BD)}, {"in_progress", "In Progress", QColor(0xFF0277BD)},
        {"shipped", "Shipped", QColor(0xFF2E7D32)}, {"resolved", "Resolved", QColor(0xFF2E7D32)},
        {"done", "Done", QColor(0xFF2E7D32)}, {"completed", "Done", QColor(0xFF2E7D32)},
        {"declined", "Not planned", QColor(0xFF777777)}, {"Planned", "Pending", QColor(0xFF777777)},
        {"pending", "Pending", QColor(0xFF777777)},
    };
    for (const auto& b : badges) {
        EXPECT_EQ(CommunityTexts::statusBadge(b.status, colors).label, b.label) << b.status;
        EXPECT_EQ(CommunityTexts::statusBadge(b.status, colors).color, b.color) << b.status;
    }

    FeatureRequest request;
    // The label is checked on one growing request: no replies give an empty text, one gives the
    // singular, two give a count. The third reply is from the team, and that outranks the count,
    // so the label does not become "3 replies".
    EXPECT_EQ(CommunityTexts::repliesLabel(request), "");
    request.replies.append(FeatureRequestReply {"r1", "requester", std::nullopt, "hi", {}});
    EXPECT_EQ(CommunityTexts::repliesLabel(request), "1 reply");
    request.replies.append(FeatureRequestReply {"r2", "requester", std::nullopt, "again", {}});
    EXPECT_EQ(CommunityTexts::repliesLabel(request), "2 replies");
    request.replies.append(FeatureRequestReply {"r3", "team", std::nullopt, "on it", {}});
    EXPECT_EQ(CommunityTexts::repliesLabel(request), "Velunor replied");

    // A fixed moment keeps the expected ages independent of the day on which the test runs.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    // The values sit on the edges between units. 59 seconds is still "just now" and 60 is "1m
    // ago"; 59 minutes 59 seconds is cut down to 59 minutes, and 49 hours to 2 days. The entry -30
    // is a time half a minute in the future, as happens when two clocks disagree, and must not
    // give a negative age.
    const struct {
        qint64 secondsAgo;
        const char* text;
    } ages[] = {{-30, "just now"}, {59, "just now"}, {60, "1m ago"}, {59 * 60 + 59, "59m ago"}, {3600, "1h ago"},
        {23 * 3600 + 59 * 60, "23h ago"}, {24 * 3600, "1d ago"}, {49 * 3600, "2d ago"}};
    for (const auto& a : ages)
        EXPECT_EQ(CommunityTexts::ago(now.addSecs(-a.secondsAgo), now), a.text) << a.secondsAgo;

    // The page has tabs 0 and 1, and an index outside that range goes to the nearer end.
    EXPECT_EQ(CommunityTexts::clampTab(-3), 0);
    EXPECT_EQ(CommunityTexts::clampTab(7), 1);
    EXPECT_EQ(CommunityTexts::ratingLabel(5), "Love it!");
    EXPECT_EQ(CommunityTexts::storeListing(), QUrl("https://flathub.org/apps/com.quillmark.velunor"));
}

// One screen passes through its states in sequence: loaded, a failed and then a successful
// removal, a failed reload, and an empty reload. Later steps rely on what the earlier ones left,
// so their order matters.
TEST_P(CommunityScreens, RequestsLoadedEmptyAndFailed)
{
    // The signed-in account is user-1, the owner of req-1, while user-9 owns the other two rows.
    // That is what the isMine checks below rest on.
    signIn();
    answer("GET", "/rest/v1/feature_request_list",
        nlohmann::json::array({communityScreenRow("req-1", "user-1", 12, "planned",
                                   nlohmann::json::array({{{"id", "r-1"}, {"author_role", "team"},
                                       {"created_at", "2026-02-28T09:00:00Z"}, {"body", "Soon"}}})),
            communityScreenRow("req-2", "user-9", 5, "pending"), communityScreenRow("req-3", "user-9", 1, "declined")}));
    auto* screen = openCommunity(-3);
    EXPECT_EQ(screen->currentTab(), 0);
    ASSERT_EQ(screen->requests().size(), 3);
    // The list row has no vote flag. This value is joined in from the fixture's my_feature_votes
    // answer, which names req-2.
    EXPECT_TRUE(screen->requests()[1]->voted);
    EXPECT_TRUE(screen->isMine(*screen->requests()[0]));
    EXPECT_FALSE(screen->isMine(*screen->requests()[1]));
    QStringList badges;
    for (QLabel* label : screen->findChildren<QLabel*>("statusBadge"))
        badges << label->text();
    EXPECT_EQ(badges, (QStringList {"Planned", "Not planned"})) << "pending shows no badge on a card";
    shoot("community_requests_loaded");

    // Two taps on delete ask once; a failed removal keeps the card.
    answer("DELETE", "/rest/v1/feature_requests", {{"message", "boom"}}, 500);
    // Both calls are detached because the removal waits for a dialog that the test answers further
    // down; awaiting the first call here would never get that far. The second call arrives while
    // the question is still open.
    detached(screen->deleteRequest(screen->requests()[0]));
    detached(screen->deleteRequest(screen->requests()[0]));
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(settle([&] { return snack() == "Could not remove request. Please try again."; }));
    EXPECT_EQ(sentTo("/rest/v1/feature_requests").size(), 1) << "one removal";
    EXPECT_EQ(screen->requests().size(), 3);
    // The same path now succeeds, which shows that a failed removal leaves the request free to be
    // removed again. A 204 answer has no body, hence the null.
    answer("DELETE", "/rest/v1/feature_requests", nullptr, 204);
    detached(screen->deleteRequest(screen->requests()[0]));
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(settle([&] { return screen->requests().size() == 2; }));
    // The refused attempt is still in the record, so last() picks the one that worked. The filter
    // "eq.req-1" limits the removal to that one row.
    EXPECT_EQ(sentTo("/rest/v1/feature_requests").last().queryValue("id"), "eq.req-1");

    // Two cards are still held when this reload fails, so the test can tell a real error page from
    // cards that were simply left standing.
    answer("GET", "/rest/v1/feature_request_list", {{"message", "boom"}}, 503);
    awaitTask(screen->loadRequests());
    EXPECT_TRUE(screen->loadFailed());
    EXPECT_TRUE(settle([&] { return emptyTitle() == "Could not load requests"; })) << "not the old cards";
    shoot("community_requests_error");

    // A good answer after a failure has to clear the error as well, or its title would hide the
    // empty state.
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array());
    awaitTask(screen->loadRequests());
    EXPECT_TRUE(settle([&] { return emptyTitle() == "No requests yet"; }));
    shoot("community_requests_empty");
}

TEST_P(CommunityScreens, AVoteIsOptimisticSentOnceAndUndoneOnFailure)
{
    // Nobody signs in here, yet the votes below are sent, so voting does not depend on an account.
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array({communityScreenRow("req-1", "user-9", 5, "pending")}));
    auto* screen = openCommunity();
    // This is the object the screen itself holds. toggleVote changes it in place, so the test sees
    // the new vote without asking for the list again.
    SharedFeatureRequest request = screen->requests().first();
    EXPECT_FALSE(screen->isMine(*request)) << "a signed-out user owns no request";
    // A stalled answer keeps the vote in flight. The optimistic state can be examined meanwhile,
    // and only the timeout ends the call.
    server.on("POST", "/rest/v1/rpc/toggle_feature_vote", HttpServerResponse::stalled());
    detached(screen->toggleVote(request));
    // The second call must be ignored while the first is pending. Taken as another toggle, it
    // would bring the count from 6 back to 5 and clear the vote.
    detached(screen->toggleVote(request));
    EXPECT_TRUE(request->voted);
    EXPECT_EQ(request->voteCount, 6);
    // The vote has to reach the server before the clock moves, so that what fails is a request
    // that was really sent.
    ASSERT_TRUE(waitForRequests("/rest/v1/rpc/toggle_feature_vote", 1));
    // The test clock jumps one millisecond past the client's own limit. No real time is spent, and
    // the test keeps working if the limit changes.
    clock.advanceMs(BackendClient::instance().requestTimeoutMs() + 1);
    ASSERT_TRUE(settle([&] { return !screen->isVoting(request->id); }));
    EXPECT_FALSE(request->voted);
    EXPECT_EQ(request->voteCount, 5);
    EXPECT_EQ(snack(), "Could not update vote. Try again.");
    EXPECT_EQ(sentTo("/rest/v1/rpc/toggle_feature_vote").size(), 1);
    shoot("community_vote_refused");

    // Adding one to 5 would give 6. Answering 9 makes it visible which of the two numbers is kept.
    answer("POST", "/rest/v1/rpc/toggle_feature_vote", {{"voted", true}, {"vote_count", 9}});
    awaitTask(screen->toggleVote(request));
    EXPECT_TRUE(request->voted);
    EXPECT_EQ(request->voteCount, 9) << "the backend's count replaces the guess";
}

// One form goes from missing rating to refusal to success on the same screen, so each step also
// shows what the previous one left in place.
TEST_P(CommunityScreens, FeedbackNeedsARatingAndTheStoreCardNamesThisPlatform)
{
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array());
    auto* screen = openCommunity(7);
    EXPECT_EQ(screen->currentTab(), 1);
    EXPECT_FALSE(screen->showsRequestButton());
    awaitTask(screen->submitFeedback());
    EXPECT_EQ(snack(), "Please select a star rating first");
    screen->setRating(4);
    screen->feedbackField()->setPlainText("Lovely");
    shoot("community_feedback_form");

    // The limit check is a separate call, and refusing it is enough to stop the submission. For
    // this identifier the user reads the generic sentence, while the form stays open with its
    // text.
    refuse("POST", "/rest/v1/rpc/check_feedback_limit", "feedback_limit_reached");
    awaitTask(screen->submitFeedback());
    EXPECT_EQ(snack(), "Something went wrong. Please try again.");
    EXPECT_FALSE(screen->feedbackSent());
    EXPECT_EQ(screen->feedbackField()->toPlainText(), "Lovely") << "the form is kept";

    // Both steps now succeed: the check with 204, then the insert with 201. Rating 4 and the text
    // survived the refusal, so the test submits again without filling in anything.
    answer("POST", "/rest/v1/rpc/check_feedback_limit", nullptr, 204);
    answer("POST", "/rest/v1/app_feedback", nullptr, 201);
    awaitTask(screen->submitFeedback());
    EXPECT_TRUE(screen->feedbackSent());
    pump();
    QWidget* store = screen->findChild<QWidget*>("storeCard");
    ASSERT_NE(store, nullptr);
    screen->openStoreListing();
    // The fixture's browser records the addresses it is asked to open, which is how the link can
    // be compared without launching anything.
    ASSERT_EQ(browser.launched.size(), 1);
    EXPECT_EQ(browser.launched.first(), QUrl("https://flathub.org/apps/com.quillmark.velunor"));
    shoot("community_feedback_sent");
}

TEST_P(CommunityScreens, ALimitMessageReplacesTheForm)
{
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array());
    // This replaces the fixture's 0 and has to come before the screen opens, because the count is
    // fetched on opening.
    answer("POST", "/rest/v1/rpc/my_feedback_count", 3);
    auto* screen = openCommunity(1);
    // The end of the list load does not promise that the count has arrived too, so the message
    // gets a wait of its own.
    ASSERT_TRUE(settle([&] { return screen->limitMessage().has_value(); }));
    // The test is signed out, which is why the sentence ends with the offer to sign in.
    EXPECT_EQ(*screen->limitMessage(), "You've shared a lot of feedback - thank you! Sign in to keep sharing.");
    shoot("community_feedback_limited");
}

// Covers two forms in turn, the sheet for a new request and the composer in a thread. Each is
// refused first, to show that a refusal keeps what the user typed.
TEST_P(CommunityScreens, TheSheetNeedsATitleAndTheThreadSendsOneReply)
{
    signIn();
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array({communityScreenRow("req-1", "user-1", 2, "pending")}));
    auto* screen = openCommunity();
    detached(screen->showAddRequestSheet());
    AddRequestSheet* sheet = nullptr;
    // The condition assigns and tests at once, so sheet is set as soon as the wait succeeds. The
    // ASSERT matters, as the following lines use the pointer.
    ASSERT_TRUE(settle([&] { return (sheet = window.findChild<AddRequestSheet*>()) != nullptr; }));
    // Three spaces count as no title, so the check looks at the trimmed text.
    sheet->titleField()->setText("   ");
    awaitTask(sheet->submit());
    EXPECT_EQ(snack(), "Please enter a title");
    EXPECT_TRUE(sentTo("/rest/v1/feature_request_list").size() == 1) << "only the first load";
    shoot("community_request_sheet");
    refuse("POST", "/rest/v1/rpc/submit_feature_request", "rate_limited");
    sheet->titleField()->setText(" Qibla on the tray ");
    awaitTask(sheet->submit());
    EXPECT_EQ(snack(), "You've posted a lot today. Please try again tomorrow.");
    EXPECT_FALSE(sheet->isSubmitting());
    // The outer spaces are still there: trimming applies to what is sent, not to the field.
    EXPECT_EQ(sheet->titleField()->text(), " Qibla on the tray ");
    // A refused sheet stays open, so the test closes it itself before it opens the thread.
    navigator->pop();

    detached(screen->openThread(screen->requests().first()));
    RequestThreadScreen* thread = nullptr;
    ASSERT_TRUE(settle([&] { return (thread = window.findChild<RequestThreadScreen*>()) != nullptr; }));
    ASSERT_TRUE(thread->hasComposer());
    refuse("POST", "/rest/v1/rpc/reply_to_feature_request", "reply_invalid");
    // U+202E is the right-to-left override. It is invisible but changes the order in which the
    // text after it is drawn, and this reply gets the sentence about hidden characters.
    thread->composer()->setPlainText("See\u202ethis");
    awaitTask(thread->send());
    EXPECT_EQ(snack(), "That reply has hidden control characters. Please remove them.");
    EXPECT_EQ(thread->composer()->toPlainText(), "See\u202ethis") << "the reply is kept";
    // Forgets the refused reply, so that the count of 1 below covers just the two sends that
    // follow.
    server.clearRequests();
    server.on("POST", "/rest/v1/rpc/reply_to_feature_request", [](const HttpServerRequest&) {
        return HttpServerResponse::json(
            R"({"id":"r-9","author_role":"requester","author_name":null,"body":"More detail","created_at":"2026-03-01T08:59:00Z"})");
    });
    thread->composer()->setPlainText("  More detail ");
    // The second send starts while the first is under way and must not post the reply again.
    detached(thread->send());
    detached(thread->send());
    // The check reads the request from the list screen, not from the thread, so it also shows that
    // the new reply reaches the list's copy.
    ASSERT_TRUE(settle([&] { return screen->requests().first()->replies.size() == 1; }));
    EXPECT_EQ(sentTo("/rest/v1/rpc/reply_to_feature_request").size(), 1);
    // The request belongs to user-1, who is signed in, so a reply with the role "requester" is
    // shown as "You". Another viewer reads "The person who asked".
    EXPECT_EQ(thread->authorLines(), QStringList {"You"});
    EXPECT_TRUE(thread->composer()->toPlainText().isEmpty());
    shoot("community_thread");
}

TEST_P(CommunityScreens, AnOpenedThreadShowsTheRepliesTheListLeftOut)
{
    nlohmann::json row = communityScreenRow("req-1", "user-2", 4, "planned",
        nlohmann::json::array({{{"id", "r-3"}, {"author_role", "requester"}, {"body", "Any news?"},
            {"created_at", "2026-02-28T09:00:00Z"}}}));
    // The row claims three replies, one of them from the team, but carries just the newest. The
    // thread has to fetch the others.
    row["reply_count"] = 3;
    row["team_replied"] = true;
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array({row}));
    // Answered newest first, and r-3 is also in the row above. It must not be counted twice: the
    // thread ends with three lines, not four.
    answer("GET", "/rest/v1/feature_request_replies",
        nlohmann::json::array({{{"id", "r-3"}, {"author_role", "requester"}, {"body", "Any news?"},
                                   {"created_at", "2026-02-28T09:00:00Z"}},
            {{"id", "r-2"}, {"author_role", "requester"}, {"body", "Thanks!"}, {"created_at", "2026-02-27T11:00:00Z"}},
            {{"id", "r-1"}, {"author_role", "team"}, {"author_name", "Noor"}, {"body", "Planned for spring"},
                {"created_at", "2026-02-27T10:00:00Z"}}}));
    auto* screen = openCommunity();
    ASSERT_EQ(screen->requests().size(), 1);
    detached(screen->openThread(screen->requests().first()));
    RequestThreadScreen* thread = nullptr;
    ASSERT_TRUE(settle([&] { return (thread = window.findChild<RequestThreadScreen*>()) != nullptr; }));
    ASSERT_TRUE(settle([&] { return thread->authorLines().size() == 3; }));
    // The thread shows the oldest reply first, the reverse of the answer. The team's reply goes by
    // its author name; nobody is signed in, so the requester is described rather than called
    // "You".
    EXPECT_EQ(thread->authorLines(), (QStringList {"Noor", "The person who asked", "The person who asked"}));
    EXPECT_EQ(sentTo("/rest/v1/feature_request_replies").first().queryValue("request_id"), "eq.req-1");
    EXPECT_EQ(screen->requests().first()->replies.size(), 3) << "the list's request holds the whole thread now";
}

TEST_P(CommunityScreens, ARequestHeldForReviewIsAcknowledgedAndTheListReloads)
{
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array());
    auto* screen = openCommunity();
    // Both submissions succeed, close the sheet and reload the list. Only "held" is followed by a
    // message; the empty text for "pending" means that the snack bar says nothing.
    const struct {
        const char* status;
        const char* snackShown;
    } cases[] = {{"held", "Thanks \u2014 your request will appear after review."}, {"pending", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Drops the opening load in the first round and the first round's traffic in the second,
        // so that each round can expect exactly one reload.
        server.clearRequests();
        answer("POST", "/rest/v1/rpc/submit_feature_request", {{"id", "req-5"}, {"status", c.status}});
        detached(screen->showAddRequestSheet());
        AddRequestSheet* sheet = nullptr;
        ASSERT_TRUE(settle([&] { return (sheet = window.findChild<AddRequestSheet*>()) != nullptr; }));
        // A QPointer becomes null when its widget is destroyed, whereas the raw pointer would be
        // left dangling. It is therefore the one to ask whether the sheet has gone.
        QPointer<AddRequestSheet> open(sheet);
        sheet->titleField()->setText(" Dark mode ");
        awaitTask(sheet->submit());
        ASSERT_TRUE(settle([&] { return open.isNull(); })) << "the sheet closes";
        EXPECT_EQ(bodyOf(sentTo("/rest/v1/rpc/submit_feature_request").first()).value("p_title", ""), "Dark mode");
        EXPECT_EQ(sentTo("/rest/v1/feature_request_list").size(), 1) << "the list reloads";
        EXPECT_EQ(snack(), QString::fromUtf8(c.snackShown));
        if (std::string(c.status) == "held")
            shoot("community_request_held");
        // A message left standing could still be read in the next round, which expects none.
        SnackBar::dismiss();
    }
}

TEST_P(CommunityScreens, WithoutABackendThePageSaysItIsNotSetUpAndOffersNoForm)
{
    // The client is removed before the screen opens, so the page meets the missing set-up on its
    // very first load.
    BackendClient::reset();
    const QString reason = "Community is not set up on this computer.";
    auto* screen = openCommunity();
    EXPECT_TRUE(screen->isNotSetUp());
    // What is ruled out is the combination: a failed load together with the network title. A load
    // marked as failed passes as long as the page does not blame the network.
    EXPECT_FALSE(screen->loadFailed() && emptyTitle() == "Could not load requests") << "no network wording";
    // Hidden notices are skipped, since a tab that is not in front may keep its own in the widget
    // tree.
    const auto notices = [&] {
        QStringList texts;
        for (NotSetUpNotice* notice : window.findChildren<NotSetUpNotice*>())
            if (notice->isVisible())
                texts << notice->text();
        return texts;
    };
    const auto visibleButtons = [&](const QString& label) {
        int count = 0;
        // The comparison and the visibility test give a bool, which adds 0 or 1 to the count.
        for (AppButton* button : window.findChildren<AppButton*>())
            count += button->isVisible() && button->label() == label;
        return count;
    };
    EXPECT_EQ(notices(), QStringList {reason});
    EXPECT_EQ(visibleButtons("Request"), 0) << "no request that cannot be sent";
    EXPECT_EQ(visibleButtons("Try again"), 0) << "no retry that cannot mend it";
    shoot("community_not_set_up");
    screen->setTab(1);
    pump();
    EXPECT_EQ(notices(), QStringList {reason});
    EXPECT_EQ(visibleButtons("Submit Feedback"), 0);
    EXPECT_EQ(screen->feedbackField()->isVisible(), false);
    shoot("community_feedback_not_set_up");

    // A send that meets the missing set-up names it; any other failure keeps the generic sentence.
    auto* sheet = open(new AddRequestSheet([](QString, QString) -> QCoro::Task<> {
        throw BackendException::notConfigured();
        // Never reached, but it makes the lambda a coroutine. The exception is then stored in the
        // task and thrown where the sheet awaits it, instead of leaving the call itself.
        co_return;
    }),
        "AddRequestSheet");
    sheet->titleField()->setText("Qibla on the tray");
    awaitTask(sheet->submit());
    EXPECT_EQ(snack(), reason);
    EXPECT_EQ(CommunityTexts::failureMessage(BackendException::fromResponse(500, "boom")),
        "Something went wrong. Please try again.");
    // Restores the shared client that was removed at the start. The checks in this test are
    // EXPECTs, so a failed one does not skip this line.
    BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
}

TEST_P(CommunityScreens, TheRequestSheetTitleReadsOnTheSheetInEitherLook)
{
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array());
    auto* screen = openCommunity();
    detached(screen->showAddRequestSheet());
    AddRequestSheet* sheet = nullptr;
    ASSERT_TRUE(settle([&] { return (sheet = window.findChild<AddRequestSheet*>()) != nullptr; }));
    pump();
    // The title as drawn: its strongest ink against the sheet's card colour.
    auto* title = sheet->findChild<QLabel*>("requestSheetTitle");
    ASSERT_NE(title, nullptr);
    const QColor card = theme.colors().backgroundCard;
    const QImage drawn = sheet->grab(title->geometry()).toImage();
    // A contrast of 1 means two equal colours and is the lowest possible value, which makes it a
    // neutral start for the maximum.
    double strongest = 1;
    // The edges of drawn letters are blended with the background, so an average would rate the
    // text too low. The strongest pixel comes nearest to the real text colour.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            strongest = std::max(strongest, ColorUtils::contrast(drawn.pixelColor(x, y), card));
    EXPECT_GE(strongest, 4.5) << "the title must read on the sheet";
    shoot("community_request_sheet_title");
}
