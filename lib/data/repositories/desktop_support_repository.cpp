/*
 * Decides whether the app may invite the user to support it. promptMilestone compares the days
 * since install with the highest dismissed milestone and asks the web site only when one is due;
 * dismiss then raises the stored mark, which silences that milestone and the lower ones. The site
 * is fixed at construction, and instance() gives one shared object unless a test has put its own
 * in place.
 */
#include "data/repositories/desktop_support_repository.h"

#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "engine/app_clock.h"
#include "platform/env/dotenv.h"
#include "platform/preferences/preferences.h"

#include <QCoro/QCoroNetworkReply>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

DesktopSupportRepository* g_testSupportRepository = nullptr;

} // namespace

DesktopSupportRepository::DesktopSupportRepository(QUrl site, std::function<QCoro::Task<int>()> daysSinceInstall,
    bool siteConfigured)
    : _site(std::move(site))
    , _siteConfigured(siteConfigured)
    , _daysSinceInstall(std::move(daysSinceInstall))
    , _client(std::make_unique<QNetworkAccessManager>())
{
    // The tracker is looked up when the count is asked for, not here, so this object can be built
    // before the tracker is registered.
    if (!_daysSinceInstall)
        _daysSinceInstall = [] { return sl.get<ActivityTrackerRepository>()->getDaysSinceInstall(); };
}

DesktopSupportRepository::~DesktopSupportRepository() = default;

DesktopSupportRepository& DesktopSupportRepository::instance()
{
    // The product web site from the configuration (the same address sign-in uses).
    static DesktopSupportRepository* app = [] {
        // The configuration is read once, on first use, so a later change of SITE_URL does not
        // reach this object.
        const std::optional<QUrl> configured = configuredSite();
        return new DesktopSupportRepository(configured.value_or(QUrl(QString::fromLatin1(defaultSite))), {},
            configured.has_value());
    }();
    return g_testSupportRepository ? *g_testSupportRepository : *app;
}

std::optional<QUrl> DesktopSupportRepository::configuredSite()
{
    const QUrl configured(DotEnv::current().value(QStringLiteral("SITE_URL")).trimmed());
    // A host name written without a scheme parses as a relative path with an empty host, and so
    // counts as not configured.
    if (!configured.isValid() || configured.host().isEmpty())
        return std::nullopt;
    return configured;
}

void DesktopSupportRepository::setInstanceForTesting(DesktopSupportRepository* repository)
{
    g_testSupportRepository = repository;
}

const QList<int>& DesktopSupportRepository::milestones()
{
    // The order must stay ascending, because dueMilestone keeps the last entry that fits.
    static const QList<int> days{3, 7, 14, 21, 30, 60, 90, 100, 150, 200, 250, 300, 365, 500, 730, 1000};
    return days;
}

// The leading slash makes the path replace any path in the site address.
QUrl DesktopSupportRepository::statusUrl() const { return _site.resolved(QUrl(QStringLiteral("/api/support-status"))); }

QUrl DesktopSupportRepository::supportPageUrl() const { return _site.resolved(QUrl(QStringLiteral("/support"))); }

QCoro::Task<bool> DesktopSupportRepository::checkoutAvailable()
{
    QPointer<QNetworkReply> reply = _client->get(QNetworkRequest(statusUrl()));
    // Aborting finishes the reply with an error, so a timeout ends the wait below and is answered
    // like a network failure.
    const quint64 deadline = AppClock::singleShot(statusTimeoutMs, reply, [reply] {
        if (reply)
            reply->abort();
    });
    co_await qCoro(reply.data()).waitForFinished();
    AppClock::cancel(deadline);
    // The pointer is null if the reply was destroyed during the wait, for instance together with
    // the network manager that owns it.
    if (!reply)
        co_return false;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        co_return false;
    const QJsonDocument body = QJsonDocument::fromJson(reply->readAll());
    // The comparison includes the JSON type, so the text "true" or the number 1 does not count.
    co_return body.isObject() && body.object().value(QStringLiteral("available")) == QJsonValue(true);
}

std::optional<int> DesktopSupportRepository::dueMilestone(int days, int dismissed)
{
    std::optional<int> reached;
    // With 25 days and 14 dismissed, the loop stops at 21, which is due; once 21 is dismissed,
    // nothing is due until day 30. Before day 3 no milestone is reached.
    for (const int milestone : milestones())
        if (milestone <= days)
            reached = milestone;
    if (!reached || *reached <= dismissed)
        return std::nullopt;
    return reached;
}

QCoro::Task<std::optional<DesktopSupportRepository::Prompt>> DesktopSupportRepository::promptMilestone()
{
    const int days = co_await _daysSinceInstall();
    const int dismissed = static_cast<int>(Preferences::instance().getInt(QString::fromLatin1(dismissedMilestoneKey), 0));
    const std::optional<int> milestone = dueMilestone(days, dismissed);
    if (!milestone)
        co_return std::nullopt;
    const bool open = co_await checkoutAvailable();
    if (!open)
        co_return std::nullopt;
    co_return Prompt{days, *milestone};
}

QCoro::Task<> DesktopSupportRepository::dismiss(int milestone)
{
    Preferences& prefs = Preferences::instance();
    const QString key = QString::fromLatin1(dismissedMilestoneKey);
    if (prefs.getInt(key, 0) < milestone)
        prefs.setInt(key, milestone);
    co_return;
}
