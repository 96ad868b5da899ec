/*
 * Starts a browser sign-in and takes in the link that ends it. signIn checks the configuration,
 * then the connection, and asks the backend for an authorize address that UrlLauncher opens;
 * handleLink later passes the returning link to the same backend auth object. The redirect is
 * worked out afresh from DotEnv on each use, so no state is kept here.
 */
#include "data/services/auth_service.h"

#include "data/services/app_log.h"
#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "platform/connectivity/connectivity.h"
#include "platform/env/dotenv.h"
#include "platform/url_launcher/url_launcher.h"
#include "platform/network/remote_address.h"

#include <optional>

namespace {

// Empty when the site address is blank or not an allowed remote address. Query, fragment and
// trailing slash go before the page is appended, so a site path of "/app/" gives "/app/signed-in"
// without a double slash.
std::optional<QUrl> configuredRedirect()
{
    const QString site = DotEnv::current().value(QString::fromLatin1(AuthService::siteUrlKey)).trimmed();
    const QUrl base(site);
    if (site.isEmpty() || !isAllowedRemoteAddress(base))
        return std::nullopt;
    QUrl redirect = base.adjusted(QUrl::StripTrailingSlash | QUrl::RemoveQuery | QUrl::RemoveFragment);
    redirect.setPath(redirect.path() + QStringLiteral("/signed-in"));
    return redirect;
}

} // namespace

bool AuthService::isSetUp() { return BackendClient::isInitialized() && configuredRedirect().has_value(); }

QCoro::Task<bool> AuthService::signIn(SignInProvider provider)
{
    // A missing configuration is no network fault: it is named before the connection is asked about.
    if (!isSetUp())
        throw BackendException(BackendException::Kind::NotConfigured, 0, QStringLiteral("not_configured"),
            QStringLiteral("sign_in_failed: the backend's keys or the web site's https address (SITE_URL) are not configured"));
    const QList<ConnectionKind> kinds = co_await Connectivity::instance().checkConnectivity();
    // Only a reported "none" refuses; an empty list or any other kind goes on to the browser.
    if (kinds.contains(ConnectionKind::none))
        throw AccountError(noConnectionMessage);
    const bool opened = co_await _signInWithBrowser(signInProviderName(provider));
    co_return opened;
}

QCoro::Task<bool> AuthService::_signInWithBrowser(QString providerName)
{
    const QUrl redirect = redirectAddress();
    const QUrl authorize = co_await BackendClient::instance().auth().startSignIn(providerName, redirect);
    co_return UrlLauncher::instance().launch(authorize);
}

QUrl AuthService::redirectAddress()
{
    // Checked here too, because this method and _signInWithBrowser can be called without passing
    // through signIn's isSetUp test.
    const std::optional<QUrl> redirect = configuredRedirect();
    if (!redirect)
        throw AccountError("sign_in_failed: the product web site's address (SITE_URL) is not set to an https address");
    return *redirect;
}

QCoro::Task<bool> AuthService::handleLink(QUrl link)
{
    // Tested first so that a link arriving on an unconfigured install is logged and answered with
    // false, without touching the backend instance.
    if (!BackendClient::isInitialized()) {
        consolePrint(QStringLiteral("[Auth] a link arrived but the backend is not configured; ignored"));
        co_return false;
    }
    const bool taken = co_await BackendClient::instance().auth().handleCallbackLink(std::move(link));
    co_return taken;
}
