#pragma once

#include <QList>
#include <QUrl>

// Opens addresses in the user's external applications (the browser for web
// addresses); nothing is ever shown inside the app.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True when the desktop accepted the address.
    virtual bool launch(const QUrl& url) = 0;

    // The process-wide launcher: the desktop's unless a test installed another.
    static UrlLauncher& instance();
    // Not owned; nullptr restores the desktop's launcher.
    static void setInstance(UrlLauncher* launcher);
};

// QDesktopServices::openUrl.
class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl& url) override;
};

// Records every address it is asked to open and answers `accepts`.
class RecordingUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl& url) override
    {
        launched.append(url);
        return accepts;
    }
    QList<QUrl> launched;
    bool accepts = true;
};
