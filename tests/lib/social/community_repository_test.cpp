/*
 * Checks CommunityRepository from both ends: the requests it sends to a scripted HTTP server, and
 * the objects or exceptions it makes of the replies. A test sets the replies, awaits a repository
 * call, then reads the recorded requests. The sender is the signed-in account or else an id kept
 * in the preferences, so session and preferences decide what goes out as p_user_id. Vote
 * notifications and analytics run on after the awaited call has returned, so tests wait for them
 * separately. The last tests also cover the texts derived from the results and failures.
 */
#include "data/repositories/community_repository.h"
#include "ui/features/community/view_models/community_texts.h"

#include "lib/social/social_test_support.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Leaves out reply_count and team_replied on purpose; tests that need them add them, and the
// others show what the repository works out from the replies alone.
nlohmann::json communityRequestRow(const char* id, int votes, const nlohmann::json& replies = nlohmann::json::array())
{
    return {{"id", id}, {"user_id", "user-1"}, {"title", "Dark widgets"}, {"description", "Please"},
        {"vote_count", votes}, {"status", "planned"}, {"created_at", "2026-02-01T10:00:00Z"}, {"edited_at", nullptr},
        {"replies", replies}};
}

// Records analytics events in memory. The backend is set through a static call and outlives a
// single repository, so the fixture removes it again in its destructor, whose body runs while the
// recorder member still exists.
class CommunityRepositoryTest : public SocialFixture {
protected:
    CommunityRepositoryTest() { AnalyticsService::setBackend(analytics); }
    ~CommunityRepositoryTest() override { AnalyticsService::setBackend(nullptr); }

    // Loading the requests also asks for the sender's votes, so tests of a successful list have to
    // answer this procedure as well.
    void answerVotes(const nlohmann::json& rows) { answer("POST", "/rest/v1/rpc/my_feature_votes", rows); }

    CommunityRepository repository;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
};

} // namespace

// The id is made on first need and then reused, so a signed-out sender remains the same person to
// the backend from one call to the next.
TEST_F(CommunityRepositoryTest, ASignedOutSenderGetsOneAnonymousIdForGood)
{
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array());
    answerVotes(nlohmann::json::array());
    answer("POST", "/rest/v1/rpc/my_feedback_count", 0);
    awaitTask(repository.getFeatureRequests());
    const std::optional<QString> anon = prefs->getString("community_anon_id");
    ASSERT_TRUE(anon);
    // The id has the usual UUID layout in lower-case hex: groups of 8, 4, 4, 4 and 12 digits.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(*anon).hasMatch())
        << anon->toStdString();
    // The last request of a list load is the vote lookup, and it carries the very id that was
    // stored.
    EXPECT_EQ(bodyOf(server.lastRequest()), (nlohmann::json {{"p_user_id", anon->toStdString()}}));
    awaitTask(repository.checkFeedbackLimit());
    // A different call sends the same id. The start date is sent as an explicit null, since a
    // signed-out sender's count has no time window.
    EXPECT_EQ(bodyOf(server.lastRequest()), (nlohmann::json {{"p_user_id", anon->toStdString()}, {"p_since", nullptr}}));
    EXPECT_EQ(prefs->getString("community_anon_id"), anon);
    EXPECT_NE(CommunityRepository::_generateId(), CommunityRepository::_generateId());
}

TEST_F(CommunityRepositoryTest, ASignedInSenderNeverMakesAnAnonymousId)
{
    signIn();
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array());
    answerVotes(nlohmann::json::array());
    awaitTask(repository.getFeatureRequests());
    // Checks the preferences as well as the request: the id must not be created and left unused.
    EXPECT_FALSE(prefs->containsKey("community_anon_id"));
    EXPECT_EQ(bodyOf(server.lastRequest()), (nlohmann::json {{"p_user_id", "user-1"}}));
}

TEST_F(CommunityRepositoryTest, RequestsComeWithRepliesOldestFirstAndTheSendersVotes)
{
    signIn();
    // The first row lists its newer reply first and gives the older one a null role and body. The
    // second row has nulls in its optional fields and no replies key, so it exercises the
    // defaults.
    answer("GET", "/rest/v1/feature_request_list",
        nlohmann::json::array({communityRequestRow("req-1", 12,
                                   nlohmann::json::array({{{"id", "r-2"}, {"author_role", "team"},
                                                              {"author_name", nullptr}, {"body", "On it"},
                                                              {"created_at", "2026-02-03T10:00:00Z"}},
                                       {{"id", "r-1"}, {"author_role", nullptr}, {"body", nullptr},
                                           {"created_at", "2026-02-02T10:00:00Z"}}})),
            {{"id", "req-2"}, {"title", "Widgets"}, {"created_at", "2026-02-05T10:00:00Z"}, {"description", nullptr},
                {"vote_count", nullptr}, {"status", nullptr}, {"user_id", nullptr}, {"edited_at", nullptr}}}));
    // Only req-2 is named here, so voted has to end up false on the first request and true on the
    // second.
    answerVotes(nlohmann::json::array({{{"feature_request_id", "req-2"}}}));
    const QList<FeatureRequest> requests = awaitTask(repository.getFeatureRequests());

    const HttpServerRequest list = sentTo("/rest/v1/feature_request_list").first();
    EXPECT_EQ(list.queryValue("select"), "*,replies:feature_request_replies(id,author_role,author_name,body,created_at)");
    EXPECT_EQ(list.queryValue("order"), "vote_count.desc");
    // Only the latest few replies of each request come with the list.
    EXPECT_EQ(list.queryValue("replies.order"), "created_at.desc,id.desc");
    EXPECT_EQ(list.queryValue("replies.limit"), "3");
    // The sender's own votes come from a procedure: the vote table names nobody else.
    EXPECT_TRUE(sentTo("/rest/v1/feature_request_votes").isEmpty());
    EXPECT_EQ(bodyOf(sentTo("/rest/v1/rpc/my_feature_votes").first()), (nlohmann::json {{"p_user_id", "user-1"}}));

    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests[0].voted);
    ASSERT_EQ(requests[0].replies.size(), 2);
    // The older reply, r-1 of 2 February, comes first although the server sent r-2 of 3 February
    // ahead of it.
    EXPECT_EQ(requests[0].replies[0].id, "r-1");
    // A missing role reads as "requester" and a null body as empty text, so callers need not
    // handle either.
    EXPECT_EQ(requests[0].replies[0].authorRole, "requester");
    EXPECT_EQ(requests[0].replies[0].body, "");
    // This row carries no team_replied field; the answer comes from r-2, whose role is "team".
    EXPECT_TRUE(requests[0].teamReplied());
    // Null columns turn into usable defaults: empty text, zero votes and the status "pending".
    // Only editedAt keeps the difference between null and a value.
    const FeatureRequest& bare = requests[1];
    EXPECT_TRUE(bare.voted);
    EXPECT_EQ(bare.description, "");
    EXPECT_EQ(bare.voteCount, 0);
    EXPECT_EQ(bare.status, "pending");
    EXPECT_EQ(bare.userId, "");
    EXPECT_FALSE(bare.editedAt);
    EXPECT_TRUE(bare.replies.isEmpty());
}

TEST_F(CommunityRepositoryTest, ARefusedEmbedFallsBackOnceAndOtherFailuresAreNotRetried)
{
    // Refuses any select other than "*", as PostgREST does with code PGRST200 when it knows no
    // relationship for an embed. The load can only succeed by asking again without the replies.
    server.on("GET", "/rest/v1/feature_request_list", [](const HttpServerRequest& request) {
        if (request.queryValue("select") != "*")
            return HttpServerResponse::json(R"({"code":"PGRST200","message":"no relationship"})", 400);
        return HttpServerResponse::json(QByteArray::fromStdString(
            nlohmann::json::array({communityRequestRow("req-1", 3)}).dump()));
    });
    answerVotes(nlohmann::json::array());
    const QList<FeatureRequest> requests = awaitTask(repository.getFeatureRequests());
    ASSERT_EQ(requests.size(), 1);
    const QList<HttpServerRequest> tries = sentTo("/rest/v1/feature_request_list");
    // Exactly one refused and one plain request. The second keeps the order by votes, so the
    // fallback loses the replies but not the sorting.
    ASSERT_EQ(tries.size(), 2);
    EXPECT_EQ(tries[1].queryValue("order"), "vote_count.desc");

    // A time-out is no refusal by the backend: it is not retried.
    server.clearRequests();
    server.on("GET", "/rest/v1/feature_request_list", HttpServerResponse::stalled());
    // The task is kept in a variable and not awaited yet, because the clock must be moved while
    // its request hangs. It is moved into awaitTask afterwards, as a QCoro task cannot be copied.
    QCoro::Task<QList<FeatureRequest>> stalled = repository.getFeatureRequests();
    ASSERT_TRUE(waitForRequests("/rest/v1/feature_request_list", 1));
    clock.advanceMs(BackendClient::instance().requestTimeoutMs() + 1);
    EXPECT_THROW(awaitTask(std::move(stalled)), BackendException);
    EXPECT_EQ(sentTo("/rest/v1/feature_request_list").size(), 1);
}

TEST_F(CommunityRepositoryTest, ABadRowFailsTheWholeLoad)
{
    // Three kinds of damage: an id that is a number, a request date that cannot be parsed, and a
    // sound request holding a reply with a bad date. None of them is skipped; the load throws
    // std::invalid_argument.
    for (const nlohmann::json& bad : {nlohmann::json {{"id", 5}, {"title", "x"}, {"created_at", "2026-02-01T10:00:00Z"}},
             nlohmann::json {{"id", "a"}, {"title", "x"}, {"created_at", "yesterday"}},
             communityRequestRow("a", 1, nlohmann::json::array({{{"id", "r"}, {"created_at", "soon"}}}))}) {
        answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array({bad}));
        answerVotes(nlohmann::json::array());
        EXPECT_THROW(awaitTask(repository.getFeatureRequests()), std::invalid_argument) << bad.dump();
    }
}

TEST_F(CommunityRepositoryTest, AnUpVoteWhileSignedInNotifiesTheAuthorOnce)
{
    signIn();
    answer("POST", "/rest/v1/rpc/toggle_feature_vote", {{"voted", true}, {"vote_count", 13}});
    // The notification is made to fail with a 500 to show that the vote's result does not depend
    // on it.
    answer("POST", "/functions/v1/notify-feature-upvote", {{"message", "down"}}, 500);
    const FeatureVoteResult vote = awaitTask(repository.toggleVote("req-1"));
    EXPECT_TRUE(vote.voted);
    EXPECT_EQ(vote.voteCount, 13);
    EXPECT_EQ(bodyOf(sentTo("/rest/v1/rpc/toggle_feature_vote").first()),
        (nlohmann::json {{"p_user_id", "user-1"}, {"p_request_id", "req-1"}}));
    // toggleVote returns without waiting for the notification, so reading the recorded request
    // straight away could find nothing.
    ASSERT_TRUE(waitForRequests("/functions/v1/notify-feature-upvote", 1));
    EXPECT_EQ(bodyOf(sentTo("/functions/v1/notify-feature-upvote").first()),
        (nlohmann::json {{"request_id", "req-1"}, {"voter_user_id", "user-1"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !analytics->events.isEmpty(); }, 5000));
    EXPECT_EQ(analytics->events.first().first, "feature_request_voted");
    // The analytics value is the integer 1, not a boolean, and the comparison is made against that
    // type.
    EXPECT_EQ(analytics->events.first().second.value("voted"), AnalyticsValue(qint64(1)));
}

TEST_F(CommunityRepositoryTest, RemovedVotesAndSignedOutVotesNotifyNobody)
{
    // The two halves each lack one condition for a notification: here the vote is added but nobody
    // is signed in, below somebody is signed in but the vote is taken back.
    answer("POST", "/rest/v1/rpc/toggle_feature_vote", {{"voted", true}, {"vote_count", 4}});
    EXPECT_TRUE(awaitTask(repository.toggleVote("req-1")).voted);
    signIn();
    answer("POST", "/rest/v1/rpc/toggle_feature_vote", {{"voted", false}, {"vote_count", 3}});
    EXPECT_FALSE(awaitTask(repository.toggleVote("req-1")).voted);
    // A later request proves the detached work had its turn.
    answer("POST", "/rest/v1/rpc/edit_feature_request", nullptr, 204);
    // Also shows that an edit trims both fields: " T " and " D " go out as "T" and "D".
    awaitTask(repository.editFeatureRequest("req-1", " T ", " D "));
    EXPECT_TRUE(sentTo("/functions/v1/notify-feature-upvote").isEmpty());
    EXPECT_EQ(bodyOf(server.lastRequest()),
        (nlohmann::json {{"p_request_id", "req-1"}, {"p_title", "T"}, {"p_description", "D"}}));
}

TEST_F(CommunityRepositoryTest, NewRequestsRepliesAndDeletesSendWhatTheBackendExpects)
{
    signIn();
    answer("POST", "/rest/v1/rpc/submit_feature_request", {{"id", "req-7"}, {"status", "pending"}});
    // The title loses its outer blanks, while a description made only of blanks is sent as an
    // empty string, not as null.
    EXPECT_EQ(awaitTask(repository.submitFeatureRequest("  Qibla on the tray  ", "   ")),
        FeatureRequestSubmission::Listed);
    EXPECT_EQ(bodyOf(server.lastRequest()),
        (nlohmann::json {{"p_user_id", "user-1"}, {"p_title", "Qibla on the tray"}, {"p_description", ""}}));
    // Submitting goes through the procedure alone; a direct insert into the table would show up
    // here.
    EXPECT_TRUE(sentTo("/rest/v1/feature_requests").isEmpty());

    answer("POST", "/rest/v1/rpc/reply_to_feature_request",
        {{"id", "r-9"}, {"author_role", "requester"}, {"body", "Thanks"}, {"created_at", "2026-03-01T09:00:00Z"}});
    // Trimming covers line breaks too: " Thanks \n" is sent as "Thanks".
    const FeatureRequestReply reply = awaitTask(repository.replyToFeatureRequest("req-1", " Thanks \n"));
    EXPECT_EQ(reply.id, "r-9");
    EXPECT_FALSE(reply.fromTeam());
    EXPECT_EQ(bodyOf(server.lastRequest()), (nlohmann::json {{"p_request_id", "req-1"}, {"p_body", "Thanks"}}));

    answer("DELETE", "/rest/v1/feature_requests", nullptr, 204);
    awaitTask(repository.deleteFeatureRequest("req-1"));
    // The PostgREST filter limits the delete to one row. Without it the request would address all
    // rows the sender is allowed to delete.
    EXPECT_EQ(server.lastRequest().queryValue("id"), "eq.req-1");
}

TEST_F(CommunityRepositoryTest, FeedbackLimitsForSignedInAndSignedOutSenders)
{
    // The rows sit on either side of each limit: a signed-in sender is stopped at one message
    // within the window, a signed-out one at three in total. They are grouped by session, so the
    // loop signs in once and out once.
    const struct {
        bool signedIn;
        int count;
        std::optional<QString> message;
    } cases[] = {
        {true, 0, std::nullopt},
        {true, 1, QString("You've already shared feedback this week. Come back in a few days!")},
        {false, 2, std::nullopt},
        {false, 3, QString("You've shared a lot of feedback - thank you! Sign in to keep sharing.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        if (c.signedIn && !auth().currentUser())
            signIn();
        if (!c.signedIn && auth().currentUser())
            awaitTask(auth().signOut());
        answer("POST", "/rest/v1/rpc/my_feedback_count", c.count);
        EXPECT_EQ(awaitTask(repository.checkFeedbackLimit()), c.message);
        // Seven days before 09:00 on 1 March, for a signed-in sender only; a device's
        // feedback counts for good.
        const nlohmann::json sent = bodyOf(server.lastRequest());
        // The fallback for a missing key is null as well, so for a signed-out sender an absent
        // p_since and an explicit null both pass.
        EXPECT_EQ(sent.value("p_since", nlohmann::json()),
            c.signedIn ? nlohmann::json("2026-02-22T09:00:00.000Z") : nlohmann::json());
        // Read only after checkFeedbackLimit() has run, because the first signed-out round is what
        // creates the id; any earlier the optional would be empty.
        const std::string sender = c.signedIn ? "user-1" : prefs->getString("community_anon_id")->toStdString();
        EXPECT_EQ(sent.value("p_user_id", ""), sender);
    }
    EXPECT_TRUE(sentTo("/rest/v1/app_feedback").isEmpty()) << "the feedback table is not read";
}

TEST_F(CommunityRepositoryTest, ARequestHeldForReviewIsToldApart)
{
    answer("POST", "/rest/v1/rpc/submit_feature_request", {{"id", "req-8"}, {"status", "held"}});
    // The status in the reply decides the result: "held" gives HeldForReview, whereas "pending"
    // gave Listed in the earlier test.
    EXPECT_EQ(awaitTask(repository.submitFeatureRequest("Dark mode", "")), FeatureRequestSubmission::HeldForReview);
    EXPECT_EQ(bodyOf(server.lastRequest()),
        (nlohmann::json {{"p_user_id", prefs->getString("community_anon_id")->toStdString()}, {"p_title", "Dark mode"},
            {"p_description", ""}}));

    // Two failures that callers can tell apart by type: a refusal from the backend arrives as
    // BackendException, while a successful reply with no content, and so no status to read, is
    // std::invalid_argument.
    refuse("POST", "/rest/v1/rpc/submit_feature_request", "rate_limited");
    EXPECT_THROW(awaitTask(repository.submitFeatureRequest("Dark mode", "")), BackendException);
    answer("POST", "/rest/v1/rpc/submit_feature_request", nullptr, 204);
    EXPECT_THROW(awaitTask(repository.submitFeatureRequest("Dark mode", "")), std::invalid_argument);
}

TEST_F(CommunityRepositoryTest, AnOverLimitSenderStoresNothing)
{
    signIn();
    refuse("POST", "/rest/v1/rpc/check_feedback_limit", "feedback_limit_reached");
    // The insert would succeed if it were sent, so its absence below is due to the refused limit
    // check and nothing else.
    answer("POST", "/rest/v1/app_feedback", nullptr, 201);
    EXPECT_THROW(awaitTask(repository.submitFeedback("Lovely", 5)), BackendException);
    // The limit check is the last request made, which shows that it runs before the insert and
    // that its refusal ends the submission.
    EXPECT_EQ(bodyOf(server.lastRequest()), (nlohmann::json {{"p_user_id", "user-1"}, {"p_is_signed_in", true}}));
    EXPECT_TRUE(sentTo("/rest/v1/app_feedback").isEmpty());

    answer("POST", "/rest/v1/rpc/check_feedback_limit", nullptr, 204);
    awaitTask(repository.submitFeedback("  Lovely app ", 4));
    EXPECT_EQ(bodyOf(sentTo("/rest/v1/app_feedback").first()),
        (nlohmann::json {{"user_id", "user-1"}, {"rating", 4}, {"message", "Lovely app"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !analytics->events.isEmpty(); }, 5000));
    // Two submissions but one event, with the rating 4 of the second: the refused one is not
    // counted as feedback.
    EXPECT_EQ(analytics->events.size(), 1);
    EXPECT_EQ(analytics->events.first().first, "feedback_submitted");
    EXPECT_EQ(analytics->events.first().second.value("rating"), AnalyticsValue(qint64(4)));
}

TEST_F(CommunityRepositoryTest, TheListTellsEachThreadsSizeAndAnOpenedThreadReadsTheRest)
{
    nlohmann::json latest = nlohmann::json::array();
    // The ids run from newest to oldest, as the list request orders them, and none of these
    // replies is from the team.
    for (const char* id : {"r-5", "r-4", "r-3"})
        latest.push_back({{"id", id}, {"author_role", "requester"}, {"body", id}, {"created_at", "2026-02-03T10:00:00Z"}});
    nlohmann::json answered = communityRequestRow("req-1", 5, latest);
    // Five replies in the thread but only three in the row, so allRepliesLoaded() must be false
    // and the count must come from this field, not from the size of the list.
    answered["reply_count"] = 5;
    // Since the three replies at hand are all the requester's, the team's answer can only be known
    // from this flag.
    answered["team_replied"] = true;
    nlohmann::json quiet = communityRequestRow("req-2", 1, latest);
    quiet["reply_count"] = 9;
    quiet["team_replied"] = false;
    // The third row has neither extra field: its count falls back to the empty list, giving 0,
    // which also counts as fully loaded.
    answer("GET", "/rest/v1/feature_request_list", nlohmann::json::array({answered, quiet, communityRequestRow("req-3", 0)}));
    answerVotes(nlohmann::json::array());
    const QList<FeatureRequest> requests = awaitTask(repository.getFeatureRequests());
    ASSERT_EQ(requests.size(), 3);
    // The label prefers the team's answer over the number of replies, shows the number otherwise,
    // and is empty for a thread without replies.
    const struct {
        int replyCount;
        bool allLoaded;
        const char* label;
    } expected[] = {{5, false, "Velunor replied"}, {9, false, "9 replies"}, {0, true, ""}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].replyCount, expected[i].replyCount);
        EXPECT_EQ(requests[i].allRepliesLoaded(), expected[i].allLoaded);
        EXPECT_EQ(CommunityTexts::repliesLabel(requests[i]), expected[i].label);
    }

    // The thread reads its latest replies, newest first, and hands them on oldest first.
    answer("GET", "/rest/v1/feature_request_replies",
        nlohmann::json::array({{{"id", "r-2"}, {"author_role", "requester"}, {"body", "Later"},
                                   {"created_at", "2026-02-02T10:00:00Z"}},
            {{"id", "r-1"}, {"author_role", "team"}, {"author_name", "Noor"}, {"body", "Planned"},
                {"created_at", "2026-02-01T10:00:00Z"}}}));
    const QList<FeatureRequestReply> thread = awaitTask(repository.getReplies("req-1"));
    const HttpServerRequest read = sentTo("/rest/v1/feature_request_replies").first();
    EXPECT_EQ(read.queryValue("select"), "id,author_role,author_name,body,created_at");
    EXPECT_EQ(read.queryValue("request_id"), "eq.req-1");
    // Descending order together with the limit keeps the latest 200 replies; ascending order would
    // keep the earliest ones of a longer thread. The result is turned round afterwards, so r-1
    // comes before r-2.
    EXPECT_EQ(read.queryValue("order"), "created_at.desc,id.desc");
    EXPECT_EQ(read.queryValue("limit"), "200");
    ASSERT_EQ(thread.size(), 2);
    EXPECT_EQ(thread[0].id, "r-1");
    EXPECT_TRUE(thread[0].fromTeam());
    EXPECT_EQ(thread[1].id, "r-2");
}

TEST_F(CommunityRepositoryTest, EveryRefusalOfASendHasItsSentence)
{
    signIn();
    // Pairs refusal identifiers with the sentence shown to the user. The last entry has no
    // sentence of its own and shows the general fallback.
    const struct {
        const char* identifier;
        const char* sentence;
    } refusals[] = {
        {"title_required", "Please enter a title"},
        {"title_too_long", "That title is too long. Keep it to 200 characters."},
        {"title_invalid", "That title has hidden characters or line breaks. Please remove them."},
        {"description_too_long", "That description is too long. Keep it to 2,000 characters."},
        {"description_invalid", "That description has hidden control characters. Please remove them."},
        {"reply_body_required", "Please write a reply first."},
        {"reply_too_long", "That reply is too long. Keep it to 2,000 characters."},
        {"reply_invalid", "That reply has hidden control characters. Please remove them."},
        {"rate_limited", "You've posted a lot today. Please try again tomorrow."},
        {"feature_request_not_found", "This request is no longer available."},
        {"account_removed", "This account has been deleted. Please sign in again."},
        {"not_request_owner", "Something went wrong. Please try again."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.identifier);
        // One procedure serves for all identifiers, including those about titles, because the
        // sentence is chosen from the exception and not from the call that failed.
        refuse("POST", "/rest/v1/rpc/reply_to_feature_request", r.identifier);
        // A try block instead of EXPECT_THROW, since the caught exception is needed for its
        // message. Catching by reference keeps its real type, which failureMessage() needs to
        // recognise a refusal.
        try {
            awaitTask(repository.replyToFeatureRequest("req-1", "More"));
            // Reached only if nothing was thrown; without it such a round would pass unnoticed.
            ADD_FAILURE() << "the refusal did not reach the caller";
        } catch (const std::exception& error) {
            EXPECT_EQ(CommunityTexts::failureMessage(error), r.sentence);
        }
    }
    // A transport failure is not a refusal, whatever its text.
    EXPECT_EQ(CommunityTexts::failureMessage(BackendException(BackendException::Kind::Network, 0, {}, "rate_limited")),
        "Something went wrong. Please try again.");
    // The same holds for the exception type: a known identifier inside a std::invalid_argument
    // yields no sentence.
    EXPECT_EQ(CommunityTexts::refusalSentence(std::invalid_argument("reply_invalid")), std::nullopt);
}
