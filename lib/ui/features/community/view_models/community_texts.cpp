/*
 * Turns community data and failures into the words, colours and addresses that the pages show,
 * without touching a widget. A failure passes through a chain: failureMessage() looks for a
 * missing set-up first, then asks refusalSentence() for a refusal it knows, and falls back to the
 * generic sentence. Callers with a better fallback of their own can use refusalSentence()
 * directly. No function changes any state, so they can be called in any order.
 */
#include "ui/features/community/view_models/community_texts.h"

#include "platform/env/dotenv.h"
#include "platform/url_launcher/url_launcher.h"
#include "data/repositories/social_backend.h"
#include "platform/backend/backend_exception.h"
#include "platform/network/remote_address.h"
#include "ui/core/widgets/not_set_up_notice.h"

#include <QHash>

#include <algorithm>

namespace CommunityTexts {

QString notSetUpText() { return NotSetUp::sentence(QStringLiteral("Community")); }

std::optional<QString> refusalSentence(const std::exception& failure)
{
    // Built once, on the first call. The keys are the backend's codes and are matched exactly,
    // including case.
    static const QHash<QString, QString> sentences = {
        {QStringLiteral("title_required"), QStringLiteral("Please enter a title")},
        {QStringLiteral("title_too_long"), QStringLiteral("That title is too long. Keep it to 200 characters.")},
        {QStringLiteral("title_invalid"),
            QStringLiteral("That title has hidden characters or line breaks. Please remove them.")},
        {QStringLiteral("description_too_long"), QStringLiteral("That description is too long. Keep it to 2,000 characters.")},
        {QStringLiteral("description_invalid"),
            QStringLiteral("That description has hidden control characters. Please remove them.")},
        {QStringLiteral("reply_body_required"), QStringLiteral("Please write a reply first.")},
        {QStringLiteral("reply_too_long"), QStringLiteral("That reply is too long. Keep it to 2,000 characters.")},
        {QStringLiteral("reply_invalid"), QStringLiteral("That reply has hidden control characters. Please remove them.")},
        {QStringLiteral("rate_limited"), QStringLiteral("You've posted a lot today. Please try again tomorrow.")},
        {QStringLiteral("feature_request_not_found"), QStringLiteral("This request is no longer available.")},
        {QStringLiteral("account_removed"), QString::fromLatin1(SocialBackend::accountRemoved)},
    };
    // The cast gives null for any other exception type. The kind is checked too, so a failure of
    // another kind whose message equals a key still gets no sentence.
    const auto* refusal = dynamic_cast<const BackendException*>(&failure);
    if (!refusal || refusal->kind() != BackendException::Kind::Backend)
        return std::nullopt;
    const auto found = sentences.constFind(refusal->message());
    // A code missing from the table gives none, so the raw code does not reach the user.
    if (found == sentences.constEnd())
        return std::nullopt;
    return *found;
}

QString failureMessage(const std::exception& failure)
{
    if (NotSetUp::isCause(failure))
        return notSetUpText();
    return refusalSentence(failure).value_or(QString::fromLatin1(SocialBackend::genericFailure));
}

Badge statusBadge(const QString& status, const AppThemeColors& colors)
{
    // These two colours are fixed in both themes; the neutral chips below take theirs from the
    // theme.
    const QColor blue(0xFF0277BD);
    const QColor green(0xFF2E7D32);
    if (status == QLatin1String("planned"))
        return {QStringLiteral("Planned"), blue};
    if (status == QLatin1String("in_progress"))
        return {QStringLiteral("In Progress"), blue};
    if (status == QLatin1String("shipped"))
        return {QStringLiteral("Shipped"), green};
    if (status == QLatin1String("resolved"))
        return {QStringLiteral("Resolved"), green};
    if (status == QLatin1String("done") || status == QLatin1String("completed"))
        return {QStringLiteral("Done"), green};
    if (status == QLatin1String("declined"))
        return {QStringLiteral("Not planned"), colors.textSecondary};
    return {QStringLiteral("Pending"), colors.textSecondary};
}

QString repliesLabel(const FeatureRequest& request)
{
    if (request.teamReplied())
        return QStringLiteral("Velunor replied");
    // The stored count and the loaded list can differ, so the larger one wins: a count of 1 with 3
    // loaded replies reads "3 replies".
    const qsizetype count = std::max<qsizetype>(request.replyCount, request.replies.size());
    if (count == 0)
        return {};
    return QString::number(count) + (count == 1 ? QStringLiteral(" reply") : QStringLiteral(" replies"));
}

QString ago(const QDateTime& time, const QDateTime& now)
{
    const qint64 seconds = time.secsTo(now);
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    const qint64 days = seconds / 86400;
    // A time later than `now` gives a negative or zero minute count and also ends here. As an
    // example further down, 7500 seconds are 125 minutes, 2 hours and 0 days, which gives "2h
    // ago"; 90000 seconds reach 1 day and give "1d ago".
    if (minutes < 1)
        return QStringLiteral("just now");
    if (hours < 1)
        return QString::number(minutes) + QStringLiteral("m ago");
    if (days >= 1)
        return QString::number(days) + QStringLiteral("d ago");
    return QString::number(hours) + QStringLiteral("h ago");
}

int clampTab(int tab) { return std::clamp(tab, 0, 1); }

QString ratingLabel(int rating)
{
    static const char* labels[] = {"Terrible", "Bad", "Okay", "Good", "Love it!"};
    // The range is tested before the array is read, so a rating of 0, which stands for no stars
    // chosen, gives an empty text and no read outside the five labels.
    return rating >= 1 && rating <= 5 ? QString::fromLatin1(labels[rating - 1]) : QString();
}

QUrl storeListing()
{
    const QUrl configured(DotEnv::current().value(QString::fromLatin1(storeUrlKey)).trimmed());
    // A configured address that isAllowedRemoteAddress() turns down gives way to the built-in one,
    // so a mistyped setting does not break the store link.
    return isAllowedRemoteAddress(configured) ? configured : QUrl(QString::fromLatin1(defaultStoreUrl));
}

} // namespace CommunityTexts
