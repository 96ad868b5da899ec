#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

// The bodies of the start-up steps. The standard set wires the services of the
// tree; tests replace any of them. An empty body means the service is not part
// of the build yet: the step prints "⏭️ <step> skipped: not available yet".
struct StartupSteps {
    using Async = std::function<QCoro::Task<>()>;

    std::function<void()> ensureBindings;
    std::function<void()> registerFonts;
    // Answers nothing; throws when the configuration asset cannot be read. On
    // success the configuration is current for every later reader.
    std::function<void()> loadConfiguration;
    // Record adapters and the seven boxes; a failure ends start-up.
    Async openBoxes;
    // The service registry; a failure ends start-up.
    std::function<void()> registerServices;
    // Bookmark defaults; a failure ends start-up.
    Async seedBookmarks;
    Async prepareContentPacks;
    // Reads the backend address and key from the configuration (empty when missing).
    std::function<QString(const QString& key)> configValue;
    std::function<void(const QUrl& url, const QString& anonKey)> initBackend;
    Async initCrashReporting;
    Async initNotifications;
    Async loadHomeVariant;
    // Builds and shows the UI root; answers its window.
    std::function<QWidget*()> buildUiRoot;
    // Answers the host's calls on the menu-bar channel (links, window events,
    // the phone layout) from the moment the UI root is up.
    std::function<void()> listenToHost;
    // Calls the callback once the root's first frame is on screen.
    std::function<void(QWidget* root, std::function<void()> callback)> afterFirstFrame;

    // After the first frame.
    Async countAppOpen;
    Async checkDuasPackUpdate;
    Async syncIqamahCountdown;

    static StartupSteps standard();
};

// Runs the start-up sequence inside the guarded zone, whose handler reports
// uncaught errors through CrashReporter::recordFatal; returns at once.
void bootstrap();
void bootstrap(StartupSteps steps);

// The sequence itself; awaited by bootstrap's detached task.
QCoro::Task<> _bootstrap(StartupSteps steps);
// The steps that wait for the first frame plus 2.5 s.
QCoro::Task<> _initializeServicesInBackground(const StartupSteps& steps);
// Awaits body; a failure becomes a non-fatal report "bootstrap step failed: <name>".
QCoro::Task<> _step(QString name, StartupSteps::Async body);

// The window the UI root lives in, once built (null before).
QWidget* startupRootWindow();
// Drops the root window (tests run the sequence more than once per process).
void resetStartupForTesting();

constexpr int kPostFrameDelayMs = 2500;
