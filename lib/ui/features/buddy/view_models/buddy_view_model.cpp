/*
 * Loads and revokes the buddy links behind a screen that listens for change notifications, and
 * builds the texts and links that invite and accept pages show. Revoking ends in a fresh load, so
 * the list comes from the repository and is not edited in place. The text functions keep no state
 * of their own: both share messages are built around one invite link, and accept errors are turned
 * into sentences by a lookup.
 */
#include "ui/features/buddy/view_models/buddy_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/social_backend.h"
#include "engine/guarded_zone.h"
#include "platform/env/dotenv.h"
#include "utils/app_formatters.h"
#include "utils/prayer_utils.h"

#include <QHash>
#include <QPointer>

BuddyViewModel::BuddyViewModel(std::shared_ptr<BuddyRepository> repository)
    : _repository(repository ? std::move(repository) : sl.get<BuddyRepository>())
{
}

QCoro::Task<> BuddyViewModel::load()
{
    // Checked after the wait, because the page that owns this object may close during the request.
    // The local repository pointer keeps the repository alive even if this object and its member
    // are gone.
    QPointer<BuddyViewModel> self(this);
    std::shared_ptr<BuddyRepository> repository = _repository;
    _loading = true;
    notifyListeners();
    // Runs beside the list request; the load does not wait for the name to be synced.
    detached(repository->syncOwnDisplayName(), QStringLiteral("buddy display name"));
    try {
        // Received into a local first, so the member is touched only once the object is known to
        // exist. A throw skips the assignment.
        QList<BuddyLink> links = co_await repository->getActiveLinks();
        if (self)
            _links = std::move(links);
    } catch (const std::exception&) {
        // The list never shows an error: the previous links stay.
    }
    // Reached after success and failure alike, so a failed load also ends the loading state and
    // the screen does not stay on its loading view.
    if (!self)
        co_return;
    _loading = false;
    notifyListeners();
}

QCoro::Task<> BuddyViewModel::revokeLink(QString linkId)
{
    QPointer<BuddyViewModel> self(this);
    std::shared_ptr<BuddyRepository> repository = _repository;
    // A throw here skips the reload and reaches the caller; the buddy card turns it into a snack
    // bar.
    co_await repository->revokeLink(linkId);
    if (self)
        co_await load();
}

namespace SocialTexts {

QString linkDate(const QDateTime& time) { return AppFormatters::pattern(time, QStringLiteral("MMM d, y")); }

QString shownName(const std::optional<QString>& nickname, const std::optional<QString>& displayName,
    const QString& fallback)
{
    // An empty string counts as missing: nickname "" with display name "Sam" gives "Sam".
    if (nickname && !nickname->isEmpty())
        return *nickname;
    if (displayName && !displayName->isEmpty())
        return *displayName;
    return fallback;
}

QString messageText(const std::optional<QString>& nickname, const std::optional<QString>& displayName,
    const std::optional<QString>& highlightedPrayer, QDate today)
{
    // The empty fallback means "no name", which gives "Salaam!" where a known name gives "Salaam
    // Sam!".
    const QString name = shownName(nickname, displayName, QString());
    const QString greeting = name.isEmpty() ? QStringLiteral("Salaam") : QStringLiteral("Salaam ") + name;
    const QString palms = QStringLiteral(" \U0001F932");
    if (highlightedPrayer && !highlightedPrayer->isEmpty()) {
        return greeting + QStringLiteral("! Have you had a chance to pray ")
            + PrayerUtils::getPrayerDisplayName(*highlightedPrayer, today) + QStringLiteral(" yet?") + palms;
    }
    return greeting + QStringLiteral("! Just a gentle reminder to catch your prayers today") + palms;
}

QString inviteLink(const QString& path, const QString& token)
{
    QString site = DotEnv::current().value(QStringLiteral("SITE_URL")).trimmed();
    // Paths passed in begin with a slash, so every trailing one is cut here: a site ending in "//"
    // loses both. The token is percent-encoded, turning "a+b/c" into "a%2Bb%2Fc".
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + path + QString::fromUtf8(QUrl::toPercentEncoding(token));
}

// The invite message of either feature around its own opening line, page and name.
static QString socialShareMessage(const QString& opening, const QString& path, const QString& feature,
    const QString& token)
{
    // The token appears twice: encoded inside the link, and as it is for typing into the accept
    // page.
    return opening + QStringLiteral("\n\nTap to accept: ") + inviteLink(path, token)
        + QStringLiteral("\n\nDon't have the app yet? That link will get you there. Already installed? Open it, go to ")
        + feature + QStringLiteral(", and enter this code:\n\n") + token
        + QStringLiteral("\n\nThis code expires in 7 days.");
}

QString buddyShareMessage(const QString& token)
{
    return socialShareMessage(QStringLiteral("Join me as my Spiritual Buddy on Velunor \U0001F91D"),
        QStringLiteral("/invite/"), QStringLiteral("Spiritual Buddy"), token);
}

QString familyShareMessage(const QString& token)
{
    return socialShareMessage(QStringLiteral("Join our family on Velunor \U0001F932"),
        QStringLiteral("/family-invite/"), QStringLiteral("Family Circle"), token);
}

QString acceptErrorText(std::exception_ptr error)
{
    static const QHash<QString, QString> sentences = {
        {QStringLiteral("invite_invalid_or_expired"), QStringLiteral("That code is invalid or has expired.")},
        {QStringLiteral("cannot_accept_own_invite"), QStringLiteral("You can't accept your own invite code.")},
        {QStringLiteral("already_linked_to_this_buddy"), QStringLiteral("You're already linked with this buddy.")},
        {QStringLiteral("too_many_attempts"), QString::fromLatin1(SocialBackend::tooManyAttempts)},
        {QStringLiteral("account_removed"), QString::fromLatin1(SocialBackend::accountRemoved)},
    };
    const std::optional<QString> id = SocialBackend::refusalIdentifier(error);
    // An error without an identifier looks up the empty string, which is not a key, so it gets the
    // generic sentence just as an unlisted identifier does.
    return sentences.value(id.value_or(QString()), QString::fromLatin1(SocialBackend::genericFailure));
}

} // namespace SocialTexts
