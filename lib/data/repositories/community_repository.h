#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>

// One message of a request's thread.
struct FeatureRequestReply {
    QString id;
    QString authorRole = QStringLiteral("requester");
    std::optional<QString> authorName;
    QString body;
    QDateTime createdAt;

    bool fromTeam() const { return authorRole == QLatin1String("team"); }
    static FeatureRequestReply fromMap(const nlohmann::json& row);
};

// One feature request. The list, its card and an open thread share one object
// and change it in place (edits, optimistic votes, new replies).
struct FeatureRequest {
    QString id;
    QString userId;
    QString title;
    QString description;
    int voteCount = 0;
    QString status = QStringLiteral("pending");
    QDateTime createdAt;
    std::optional<QDateTime> editedAt;
    bool voted = false;
    QList<FeatureRequestReply> replies; // oldest first; the list holds only the latest few
    // The whole thread's size and whether the team is in it, also when not all of it is loaded.
    int replyCount = 0;
    bool teamInThread = false;

    bool teamReplied() const;
    bool allRepliesLoaded() const { return replies.size() >= replyCount; }
    static FeatureRequest fromMap(const nlohmann::json& row);
};

// Where a new request went: onto the list, or held by the backend for review.
enum class FeatureRequestSubmission { Listed, HeldForReview };

struct FeatureVoteResult {
    int voteCount = 0;
    bool voted = false;
};

// The community feature on the hosted backend, for signed-in and signed-out
// users alike; a signed-out sender is an anonymous id kept on the device.
class CommunityRepository {
public:
    static constexpr const char* anonIdKey = "community_anon_id";
    static constexpr const char* weeklyLimitMessage =
        "You've already shared feedback this week. Come back in a few days!";
    static constexpr const char* anonymousLimitMessage =
        "You've shared a lot of feedback - thank you! Sign in to keep sharing.";
    // The public list: every listed request, with `user_id` only on the caller's own.
    static constexpr const char* requestListView = "feature_request_list";
    // Replies embedded per request in the list; an opened thread reads the rest.
    static constexpr int listedReplies = 3;
    // The most an opened thread reads: its latest replies.
    static constexpr int threadReplies = 200;

    QCoro::Task<QList<FeatureRequest>> getFeatureRequests();
    QCoro::Task<FeatureRequestSubmission> submitFeatureRequest(QString title, QString description);
    QCoro::Task<> editFeatureRequest(QString requestId, QString title, QString description);
    QCoro::Task<> deleteFeatureRequest(QString requestId);
    QCoro::Task<FeatureVoteResult> toggleVote(QString requestId);
    QCoro::Task<FeatureRequestReply> replyToFeatureRequest(QString requestId, QString body);
    // A request's thread, oldest first (its latest `threadReplies`).
    QCoro::Task<QList<FeatureRequestReply>> getReplies(QString requestId);
    QCoro::Task<std::optional<QString>> checkFeedbackLimit();
    QCoro::Task<> submitFeedback(QString message, int rating);

    // The signed-in user's id, else the anonymous id (made and stored on first need).
    QString _getUserId();
    // 16 secure random bytes as 8-4-4-4-12 lower-case hexadecimal digits.
    static QString _generateId();
};
