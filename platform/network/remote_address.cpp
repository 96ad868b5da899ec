/*
 * Decides which URLs may be requested and builds URLs below a base address.
 */
#include "platform/network/remote_address.h"

#include <QHostAddress>

bool isLoopbackHost(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Nothing is resolved here: a host name gives a null address, and only literal loopback IPs
    // pass.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAllowedRemoteAddress(const QUrl& url)
{
    // Credentials inside the URL are refused even with https.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url);
}

QUrl urlUnderBase(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString prefix = base.path();
    // Avoids a double slash: "/api/" and "/v1" give "/api/v1".
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path, QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}
