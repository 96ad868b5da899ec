/*
 * Loads and changes feature requests with their votes and replies, and sends app feedback, through
 * backend tables and remote calls. Votes, new requests and feedback carry the id from _getUserId:
 * the account's id, or an anonymous one kept in preferences so that a signed-out sender stays the
 * same between calls. Answers pass through the fromMap functions, which use defaults for optional
 * columns. Analytics and the up-vote notice are started with `detached` after the main call has
 * succeeded, and their results are not awaited.
 */
#include "data/repositories/community_repository.h"

#include "data/repositories/social_backend.h"
#include "data/services/analytics_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "platform/preferences/preferences.h"
#include "utils/iso_time.h"

#include <QRandomGenerator>

#include <algorithm>
#include <set>

namespace {

// Seven days of 86,400 seconds.
constexpr qint64 kFeedbackWeekSeconds = 604'800;
constexpr int kAnonymousFeedbackLimit = 3;

// A missing or null value takes the fallback, but a value of another type throws, so a changed
// column does not pass as a plausible number.
int communityIntOr(const nlohmann::json& row, const char* key, int fallback)
{
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return fallback;
    if (!it->is_number())
        throw std::invalid_argument(std::string("Row value \"") + key + "\" is not a number");
    return it->get<int>();
}

QString communityTextOr(const nlohmann::json& row, const char* key, const QString& fallback)
{
    return SocialBackend::rowOptionalText(row, key).value_or(fallback);
}

// The up-vote notice to the request's author; its answer and failures do not matter.
QCoro::Task<> notifyFeatureUpvote(QString requestId, QString voterId)
{
    // Both strings are by-value parameters and live in this coroutine's frame; toggleVote does not
    // wait for the notice and may finish first.
    try {
        nlohmann::json body = {{"request_id", requestId.toStdString()}, {"voter_user_id", voterId.toStdString()}};
        co_await BackendClient::instance().functions().invoke(QStringLiteral("notify-feature-upvote"), body);
    } catch (const std::exception&) {
        // The vote stands whether or not the author hears of it.
    }
}

} // namespace

// Id and creation time go through the required readers, while the other columns may be absent. A
// reply without a role counts as the requester's.
FeatureRequestReply FeatureRequestReply::fromMap(const nlohmann::json& row)
{
    FeatureRequestReply reply;
    reply.id = SocialBackend::rowText(row, "id");
    reply.authorRole = communityTextOr(row, "author_role", QStringLiteral("requester"));
    reply.authorName = SocialBackend::rowOptionalText(row, "author_name");
    reply.body = communityTextOr(row, "body", QString());
    reply.createdAt = SocialBackend::rowTime(row, "created_at");
    return reply;
}

// The flag from the row covers team replies that were not loaded, since the list query brings just
// the latest few of each thread. The loaded replies are searched when the flag is unset.
bool FeatureRequest::teamReplied() const
{
    return teamInThread || std::any_of(replies.begin(), replies.end(), [](const FeatureRequestReply& r) { return r.fromTeam(); });
}

FeatureRequest FeatureRequest::fromMap(const nlohmann::json& row)
{
    FeatureRequest request;
    request.id = SocialBackend::rowText(row, "id");
    request.userId = communityTextOr(row, "user_id", QString());
    request.title = SocialBackend::rowText(row, "title");
    request.description = communityTextOr(row, "description", QString());
    request.voteCount = communityIntOr(row, "vote_count", 0);
    request.status = communityTextOr(row, "status", QStringLiteral("pending"));
    request.createdAt = SocialBackend::rowTime(row, "created_at");
    request.editedAt = SocialBackend::rowOptionalTime(row, "edited_at");
    const auto replies = row.find("replies");
    // The fallback query in getFeatureRequests brings no "replies" column, which leaves the list
    // empty and is not an error.
    if (replies != row.end() && replies->is_array()) {
        for (const nlohmann::json& reply : *replies)
            request.replies.append(FeatureRequestReply::fromMap(reply));
    }
    // getFeatureRequests asks for the newest replies first, and here they are put oldest first for
    // reading. The stable sort keeps the received order for equal times.
    std::stable_sort(request.replies.begin(), request.replies.end(),
        [](const FeatureRequestReply& a, const FeatureRequestReply& b) { return a.createdAt < b.createdAt; });
    // The column may count more replies than were loaded, and may be absent. A count of 9 with 3
    // loaded gives 9; no count with 2 loaded gives 2.
    request.replyCount = std::max<int>(communityIntOr(row, "reply_count", 0), request.replies.size());
    const auto team = row.find("team_replied");
    // Missing, null or non-boolean values count as false; get<bool> would throw on them.
    request.teamInThread = team != row.end() && team->is_boolean() && team->get<bool>();
    return request;
}

QString CommunityRepository::_generateId()
{
    QString digits;
    // Sixteen random bytes become 32 hex digits. The padding to two digits, 7 as "07", keeps the
    // string at full length for the 8-4-4-4-12 cut below.
    for (int i = 0; i < 16; ++i)
        digits += QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(256), 2, 16, QLatin1Char('0'));
    return digits.mid(0, 8) + '-' + digits.mid(8, 4) + '-' + digits.mid(12, 4) + '-' + digits.mid(16, 4) + '-'
        + digits.mid(20, 12);
}

// The account's id wins while signed in. The stored anonymous id is left alone, so the same one is
// used again after signing out.
QString CommunityRepository::_getUserId()
{
    if (const std::optional<QString> id = SocialBackend::currentUserId())
        return *id;
    Preferences& prefs = Preferences::instance();
    if (const std::optional<QString> stored = prefs.getString(QLatin1String(anonIdKey)))
        return *stored;
    const QString made = _generateId();
    // Stored before it is returned, so the next signed-out call finds this id and votes and
    // feedback stay with one sender.
    prefs.setString(QLatin1String(anonIdKey), made);
    return made;
}

QCoro::Task<QList<FeatureRequest>> CommunityRepository::getFeatureRequests()
{
    const QString senderId = _getUserId();
    nlohmann::json rows;
    bool embedRefused = false;
    try {
        // Only the latest few replies of each request: a thread can be long, the list is read by everyone.
        auto withReplies = co_await BackendClient::instance()
                               .from(QString::fromLatin1(requestListView))
                               .select(QStringLiteral("*, replies:feature_request_replies(id, author_role, author_name, body, created_at)"))
                               .order(QStringLiteral("vote_count"), false)
                               .orderEmbedded(QStringLiteral("replies"), QStringLiteral("created_at"), false)
                               .orderEmbedded(QStringLiteral("replies"), QStringLiteral("id"), false)
                               .limitEmbedded(QStringLiteral("replies"), listedReplies)
                               .execute();
        rows = std::move(withReplies);
    } catch (const BackendException& e) {
        // Just errors of kind Backend lead to the plain query; other kinds go to the caller
        // without a second request.
        if (e.kind() != BackendException::Kind::Backend)
            throw;
        // C++ does not allow co_await inside a catch handler, so the handler sets a flag and the
        // second query runs after it.
        embedRefused = true;
    }
    if (embedRefused) {
        // Without the thread table the list still loads, every request without replies.
        auto plain = co_await BackendClient::instance()
                         .from(QString::fromLatin1(requestListView))
                         .select()
                         .order(QStringLiteral("vote_count"), false)
                         .execute();
        rows = std::move(plain);
    }
    QList<FeatureRequest> requests;
    for (const nlohmann::json& row : rows)
        requests.append(FeatureRequest::fromMap(row));

    // The sender's own votes only: the backend hands nobody another sender's id.
    nlohmann::json voteParams = {{"p_user_id", senderId.toStdString()}};
    const nlohmann::json votes = co_await BackendClient::instance().rpc(QStringLiteral("my_feature_votes"), voteParams);
    // The voted ids go into a set first, so each request needs one lookup and not a pass over the
    // votes.
    std::set<QString> votedIds;
    for (const nlohmann::json& vote : votes)
        votedIds.insert(SocialBackend::rowText(vote, "feature_request_id"));
    for (FeatureRequest& request : requests)
        request.voted = votedIds.count(request.id) > 0;
    co_return requests;
}

QCoro::Task<FeatureRequestSubmission> CommunityRepository::submitFeatureRequest(QString title, QString description)
{
    const QString senderId = _getUserId();
    // Title and description are trimmed here; the result is not checked for being empty before it
    // is sent.
    nlohmann::json params = {{"p_user_id", senderId.toStdString()}, {"p_title", title.trimmed().toStdString()},
        {"p_description", description.trimmed().toStdString()}};
    const nlohmann::json stored = co_await BackendClient::instance().rpc(QStringLiteral("submit_feature_request"), params);
    if (!stored.is_object())
        throw std::invalid_argument("submit_feature_request answered no request");
    // Logged once the backend has answered with a stored request. Below, "held" is the one status
    // reported as held for review; any other counts as listed.
    detached(AnalyticsService::logFeatureRequestSubmitted(), QStringLiteral("feature_request_submitted"));
    // A request the backend holds for review is stored, just not listed yet.
    co_return SocialBackend::rowText(stored, "status") == QLatin1String("held") ? FeatureRequestSubmission::HeldForReview
                                                                                 : FeatureRequestSubmission::Listed;
}

QCoro::Task<> CommunityRepository::editFeatureRequest(QString requestId, QString title, QString description)
{
    nlohmann::json params = {{"p_request_id", requestId.toStdString()}, {"p_title", title.trimmed().toStdString()},
        {"p_description", description.trimmed().toStdString()}};
    co_await BackendClient::instance().rpc(QStringLiteral("edit_feature_request"), params);
}

QCoro::Task<> CommunityRepository::deleteFeatureRequest(QString requestId)
{
    co_await BackendClient::instance()
        .from(QStringLiteral("feature_requests"))
        .remove()
        .eq(QStringLiteral("id"), requestId)
        .execute();
}

QCoro::Task<FeatureVoteResult> CommunityRepository::toggleVote(QString requestId)
{
    const QString senderId = _getUserId();
    nlohmann::json params = {{"p_user_id", senderId.toStdString()}, {"p_request_id", requestId.toStdString()}};
    const nlohmann::json result = co_await BackendClient::instance().rpc(QStringLiteral("toggle_feature_vote"), params);
    // The whole shape is checked before anything is read, so the conversions below meet the
    // expected types. State and count come from one answer and therefore belong together.
    if (!result.is_object() || !result.contains("voted") || !result.at("voted").is_boolean()
        || !result.contains("vote_count") || !result.at("vote_count").is_number_integer())
        throw std::invalid_argument("toggle_feature_vote answered no vote state");
    FeatureVoteResult vote {result.at("vote_count").get<int>(), result.at("voted").get<bool>()};
    detached(AnalyticsService::logFeatureRequestVoted(vote.voted), QStringLiteral("feature_request_voted"));
    // Just an added vote by a signed-in user is announced; withdrawing a vote or voting
    // anonymously sends nothing.
    if (vote.voted && SocialBackend::currentUser())
        detached(notifyFeatureUpvote(requestId, senderId), QStringLiteral("notify-feature-upvote"));
    co_return vote;
}

QCoro::Task<FeatureRequestReply> CommunityRepository::replyToFeatureRequest(QString requestId, QString body)
{
    nlohmann::json params = {{"p_request_id", requestId.toStdString()}, {"p_body", body.trimmed().toStdString()}};
    const nlohmann::json row = co_await BackendClient::instance().rpc(QStringLiteral("reply_to_feature_request"), params);
    // The answer is the stored reply, parsed like a listed one, so the caller can add it to the
    // thread without reloading.
    co_return FeatureRequestReply::fromMap(row);
}

QCoro::Task<QList<FeatureRequestReply>> CommunityRepository::getReplies(QString requestId)
{
    // Newest first together with the limit keeps the latest replies of a long thread; oldest first
    // would cut those off. The id decides between equal times, so the cut falls at a definite
    // place.
    const nlohmann::json rows = co_await BackendClient::instance()
                                    .from(QStringLiteral("feature_request_replies"))
                                    .select(QStringLiteral("id, author_role, author_name, body, created_at"))
                                    .eq(QStringLiteral("request_id"), requestId)
                                    .order(QStringLiteral("created_at"), false)
                                    .order(QStringLiteral("id"), false)
                                    .limit(threadReplies)
                                    .execute();
    QList<FeatureRequestReply> replies;
    // Prepending turns the order round: rows arriving as 5, 4, 3 are returned as 3, 4, 5, oldest
    // first.
    for (const nlohmann::json& row : rows)
        replies.prepend(FeatureRequestReply::fromMap(row));
    co_return replies;
}

// Returns the message to show when the sender has reached the limit, and none when feedback may be
// sent.
QCoro::Task<std::optional<QString>> CommunityRepository::checkFeedbackLimit()
{
    const bool signedIn = SocialBackend::currentUser().has_value();
    const QString senderId = _getUserId();
    // The sender's own count only: the backend hands nobody another sender's rows.
    nlohmann::json params = {{"p_user_id", senderId.toStdString()}, {"p_since", nullptr}};
    // A signed-in sender is counted over the last seven days. For an anonymous one "p_since" stays
    // null, so no start time limits the count.
    if (signedIn)
        params["p_since"] = formatUtcMillis(AppClock::now().addSecs(-kFeedbackWeekSeconds)).toStdString();
    const nlohmann::json count = co_await BackendClient::instance().rpc(QStringLiteral("my_feedback_count"), params);
    if (!count.is_number_integer())
        throw std::invalid_argument("my_feedback_count answered no count");
    // One message within the week is enough to refuse a signed-in sender. An anonymous one passes
    // with 2 and is refused at 3.
    if (signedIn && count.get<int>() > 0)
        co_return QString::fromLatin1(weeklyLimitMessage);
    if (!signedIn && count.get<int>() >= kAnonymousFeedbackLimit)
        co_return QString::fromLatin1(anonymousLimitMessage);
    co_return std::nullopt;
}

QCoro::Task<> CommunityRepository::submitFeedback(QString message, int rating)
{
    const bool signedIn = SocialBackend::currentUser().has_value();
    const QString senderId = _getUserId();
    nlohmann::json check = {{"p_user_id", senderId.toStdString()}, {"p_is_signed_in", signedIn}};
    // Runs before the insert, and its answer is not read: just an exception from it keeps the
    // feedback from being stored.
    co_await BackendClient::instance().rpc(QStringLiteral("check_feedback_limit"), check);
    nlohmann::json values = {{"user_id", senderId.toStdString()}, {"rating", rating},
        {"message", message.trimmed().toStdString()}};
    co_await BackendClient::instance().from(QStringLiteral("app_feedback")).insert(std::move(values)).execute();
    // Reached after the insert has succeeded, so feedback that was not stored is not logged.
    detached(AnalyticsService::logFeedbackSubmitted(rating), QStringLiteral("feedback_submitted"));
}
