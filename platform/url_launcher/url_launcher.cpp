/*
 * Hands addresses to Qt's desktop services through a process-wide launcher; a replacement is held
 * by raw pointer and must outlive its installation.
 */
#include "platform/url_launcher/url_launcher.h"

#include <QDesktopServices>

namespace {

UrlLauncher* g_urlLauncherOverride = nullptr;

} // namespace

bool DesktopUrlLauncher::launch(const QUrl& url) { return QDesktopServices::openUrl(url); }

UrlLauncher& UrlLauncher::instance()
{
    if (g_urlLauncherOverride)
        return *g_urlLauncherOverride;
    static DesktopUrlLauncher desktop;
    return desktop;
}

void UrlLauncher::setInstance(UrlLauncher* launcher) { g_urlLauncherOverride = launcher; }
