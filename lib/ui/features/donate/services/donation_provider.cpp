/*
 * Offers donations that are completed on a web page, and loads testimonials from the backend. The
 * provider asks the repository whether checkout is available and where the page is, then hands the
 * page to the launcher. It takes part in no payment itself. Testimonials are a separate query that
 * turns JSON rows into plain structs.
 */
#include "ui/features/donate/services/donation_provider.h"

#include "data/repositories/desktop_support_repository.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_query.h"
#include "platform/network/remote_address.h"
#include "platform/url_launcher/url_launcher.h"

#include <nlohmann/json.hpp>

WebDonationProvider::WebDonationProvider(DesktopSupportRepository* repository, UrlLauncher* launcher)
    : _repositoryOverride(repository)
    , _launcherOverride(launcher)
{
}

DesktopSupportRepository& WebDonationProvider::_repository() const
{
    // Looked up on each call; an override is not owned here and has to outlive the provider.
    return _repositoryOverride ? *_repositoryOverride : DesktopSupportRepository::instance();
}

UrlLauncher& WebDonationProvider::_launcher() const { return _launcherOverride ? *_launcherOverride : UrlLauncher::instance(); }

bool WebDonationProvider::isSetUp() const { return _repository().isSiteConfigured(); }

QCoro::Task<DonationOfferings> WebDonationProvider::offerings()
{
    DonationOfferings offered;
    if (!co_await _repository().checkoutAvailable())
        co_return offered;
    offered.monthly << DonationOption{QStringLiteral("monthly"), QStringLiteral("Monthly"),
        QStringLiteral("A monthly gift, set up on our website")};
    offered.oneTime << DonationOption{QStringLiteral("one_time"), QStringLiteral("One-time"),
        QStringLiteral("A single gift, any amount, on our website")};
    co_return offered;
}

// The option is left unnamed because both kinds of gift open the same page. An empty address has
// no https scheme and gives false.
QCoro::Task<bool> WebDonationProvider::checkout(DonationOption)
{
    const QUrl page = _repository().supportPageUrl();
    // Only a secure page of the configured site is handed to the browser.
    if (page.scheme() != QLatin1String("https") || !isAllowedRemoteAddress(page))
        co_return false;
    co_return _launcher().launch(page);
}

QString DonationReview::shownName() const { return name ? *name : QStringLiteral("Anonymous"); }

QString DonationReview::initials(const QString& shownName)
{
    QString result;
    // "ab cd ef" gives "AC". With two blanks, "ab  cd" splits into "ab", an empty piece and "cd",
    // so the result is just "A".
    const QStringList pieces = shownName.trimmed().split(QLatin1Char(' '));
    for (int i = 0; i < std::min<qsizetype>(2, pieces.size()); ++i) {
        const QString& piece = pieces[i];
        if (piece.isEmpty())
            continue;
        // A whole code point: an emoji or a letter outside the first plane stays intact.
        const int length = piece.at(0).isHighSurrogate() && piece.size() > 1 ? 2 : 1;
        result += piece.left(length).toUpper();
    }
    return result;
}

// The coroutine holds client by reference, so the client must live until the task ends. A reply
// that is not an array gives an empty list.
QCoro::Task<QList<DonationReview>> fetchDonationReviews(BackendClient& client)
{
    QList<BackendValue> types;
    types << BackendValue(QStringLiteral("praise")) << BackendValue(QStringLiteral("general"));
    BackendQuery query = client.from(QStringLiteral("feedback"));
    query.select(QStringLiteral("name,message,type")).in(QStringLiteral("type"), types).limit(DonationReview::limit);
    const nlohmann::json rows = co_await query.execute();
    QList<DonationReview> reviews;
    if (!rows.is_array())
        co_return reviews;
    for (const nlohmann::json& row : rows) {
        // The limit is checked here as well as in the query. A row that is not an object ends the
        // reading, and the rows before it are kept.
        if (reviews.size() >= DonationReview::limit || !row.is_object())
            break;
        DonationReview review;
        // A null or non-text value leaves the field unset, which shownName later turns into
        // "Anonymous".
        const auto name = row.find("name");
        if (name != row.end() && name->is_string())
            review.name = QString::fromStdString(name->get<std::string>());
        const auto message = row.find("message");
        if (message != row.end() && message->is_string())
            review.message = QString::fromStdString(message->get<std::string>());
        reviews << review;
    }
    co_return reviews;
}
