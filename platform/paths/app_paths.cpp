/*
 * Works out the app's folders on each call from two process-wide overrides and the platform's
 * standard locations. An override affects later calls only; paths already handed out stay as they
 * were.
 */
#include "platform/paths/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

QString g_root;
QString g_assets;

// Creates missing parent folders as well, and an existing folder counts as success.
QString ensure(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

QString standard(QStandardPaths::StandardLocation location, const QString& leaf)
{
    if (!g_root.isEmpty())
        return ensure(g_root + QLatin1Char('/') + leaf);
    // The leaf counts only under an override: root "/tmp/t" gives "/tmp/t/support", while here the
    // location alone tells the folders apart.
    return ensure(QStandardPaths::writableLocation(location) + QStringLiteral("/Velunor"));
}

} // namespace

QString AppPaths::documents() { return standard(QStandardPaths::GenericDataLocation, QStringLiteral("documents")); }
QString AppPaths::support() { return standard(QStandardPaths::GenericConfigLocation, QStringLiteral("support")); }
QString AppPaths::cache() { return standard(QStandardPaths::GenericCacheLocation, QStringLiteral("cache")); }

QString AppPaths::assets()
{
    if (!g_assets.isEmpty())
        return g_assets;
    // Installed layout first, then the source tree the build came from.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velunor/assets");
    // Resolves the ".." and any links in the path.
    if (QDir(beside).exists())
        return QDir(beside).canonicalPath();
    return QStringLiteral(VELUNOR_ASSETS_DIR);
}

void AppPaths::overrideRoot(const QString& root) { g_root = root; }
void AppPaths::overrideAssets(const QString& assets) { g_assets = assets; }
