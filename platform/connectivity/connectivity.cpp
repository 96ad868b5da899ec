/*
 * Answers which kinds of connection the computer has by translating Qt's network information into
 * ConnectionKind values. checkConnectivity reads the backend, reachOf and mediumOf convert Qt's
 * enums to the class's own, and kindsFor makes the decision from those alone, so it can be
 * exercised without a network backend. Callers reach the service through instance(), which prefers
 * an installed override.
 */
#include "platform/connectivity/connectivity.h"

#include <QNetworkInformation>

namespace {

Connectivity* g_connectivityOverride = nullptr;

// Unknown leaves the switch and shares the final return with values the switch does not list;
// mediumOf works the same way.
SystemConnectivity::Reach reachOf(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return SystemConnectivity::Reach::disconnected;
    case QNetworkInformation::Reachability::Local:
        return SystemConnectivity::Reach::local;
    case QNetworkInformation::Reachability::Site:
        return SystemConnectivity::Reach::site;
    case QNetworkInformation::Reachability::Online:
        return SystemConnectivity::Reach::online;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return SystemConnectivity::Reach::unknown;
}

SystemConnectivity::Medium mediumOf(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return SystemConnectivity::Medium::ethernet;
    case QNetworkInformation::TransportMedium::Cellular:
        return SystemConnectivity::Medium::cellular;
    case QNetworkInformation::TransportMedium::WiFi:
        return SystemConnectivity::Medium::wifi;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return SystemConnectivity::Medium::bluetooth;
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return SystemConnectivity::Medium::unknown;
}

} // namespace

QString connectionKindName(ConnectionKind kind)
{
    switch (kind) {
    case ConnectionKind::wifi:
        return QStringLiteral("wifi");
    case ConnectionKind::ethernet:
        return QStringLiteral("ethernet");
    case ConnectionKind::mobile:
        return QStringLiteral("mobile");
    case ConnectionKind::bluetooth:
        return QStringLiteral("bluetooth");
    case ConnectionKind::vpn:
        return QStringLiteral("vpn");
    case ConnectionKind::other:
        return QStringLiteral("other");
    case ConnectionKind::none:
        break;
    }
    return QStringLiteral("none");
}

Connectivity& Connectivity::instance()
{
    // The override is checked on each call, so setInstance takes effect at once, though references
    // fetched earlier still point to the previous service.
    if (g_connectivityOverride)
        return *g_connectivityOverride;
    static SystemConnectivity system;
    return system;
}

void Connectivity::setInstance(Connectivity* connectivity) { g_connectivityOverride = connectivity; }

// Disconnected is tested first and outweighs the medium: disconnected with wifi gives none, while
// local with wifi gives wifi. An empty reach equals no Reach value, so having no backend falls
// through to the medium, which is then unknown, and gives other.
QList<ConnectionKind> SystemConnectivity::kindsFor(std::optional<Reach> reach, Medium medium)
{
    if (reach == Reach::disconnected)
        return {ConnectionKind::none};
    switch (medium) {
    case Medium::ethernet:
        return {ConnectionKind::ethernet};
    case Medium::cellular:
        return {ConnectionKind::mobile};
    case Medium::wifi:
        return {ConnectionKind::wifi};
    case Medium::bluetooth:
        return {ConnectionKind::bluetooth};
    case Medium::unknown:
        break;
    }
    return {ConnectionKind::other};
}

// Contains no co_await, so the answer is ready without waiting on the event loop.
QCoro::Task<QList<ConnectionKind>> SystemConnectivity::checkConnectivity()
{
    // Loading twice is harmless; a failed load leaves no instance.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation* information = QNetworkInformation::instance();
    if (!information
        || !information->supports(QNetworkInformation::Feature::Reachability))
        co_return kindsFor(std::nullopt, Medium::unknown);
    // Only reachability support is required above; a backend that cannot tell the medium reports
    // Unknown, which ends as other unless the machine is disconnected.
    co_return kindsFor(reachOf(information->reachability()), mediumOf(information->transportMedium()));
}
