#pragma once

#include "host/background_refresh_trigger.h"
#include "host/login_item.h"
#include "host/popover_state.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class LoginItem;
class MainWindow;
class MenuBarPopoverView;
class MenubarEndpoint;
class WidgetUseRelay;
class QAction;
class QMenu;
class QSystemTrayIcon;
class StatusItemModel;

// The host program around the App library: the status item with its popover
// and menu, the main window's behaviour, the "Show Prayer Times" action and the
// two channel endpoints. Created before App is loaded, so the endpoints answer
// from the library's first message.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString storePath;                    // the shared app-group store
        std::unique_ptr<LoginItem> loginItem; // the XDG autostart entry by default
        bool useStatusArea = true;            // whether to put an item in the status area at all
        // Whether a status area exists now (decides what closing the window does); the system's answer by default.
        std::function<bool()> statusAreaAvailable;
        // Ends the program; `QCoreApplication::exit(0)` by default.
        std::function<void()> terminate;
    };

    explicit AppDelegate(Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Registers the Reem Kufi face and the tabular digits the popover uses.
    static void registerFonts();

    void showMainWindow();
    void openPreferences();
    // Ctrl+Q, the status menu's and the popover's Quit: the library's pages with
    // unsaved edits are asked first (MenubarEndpoint::askMayQuit), then the program ends.
    void quit();
    // Ends the program at once (the library's "quit", which asked already).
    void quitNow();
    void togglePopover();
    // A later copy of the program handed over its arguments (without the program's
    // name): its sign-in links go to the library and the window comes forward;
    // with `--phone` the phone layout comes forward instead.
    void handleArguments(const QStringList& arguments);
    // `--phone` [`--route=NAME`] among `arguments` asks the library for the phone
    // layout ("openPhoneShell"); on the program's first start the desktop window
    // then stays out of sight. Answers whether the phone layout was asked for.
    bool openPhoneShellIfAsked(const QStringList& arguments, bool firstStart = false);
    // The route of a `--phone` request (an empty optional without `--route=`); none without `--phone`.
    static std::optional<std::optional<QString>> phoneRequest(const QStringList& arguments);
    // Sends every `velunor:` link among `arguments` to the library; the rest are ignored.
    // The program's own arguments go through here too.
    void openLinks(const QStringList& arguments);

    StatusItemModel& statusItem() const { return *_statusModel; }
    // Built on first use: start-up does not pay for a popover not yet opened.
    MenuBarPopoverView& popover();
    bool popoverBuilt() const { return _popover != nullptr; }
    MainWindow& mainWindow() const { return *_mainWindow; }
    MenubarEndpoint& menubarEndpoint() const { return *_menubar; }
    PopoverVisibility& popoverVisibility() { return _popoverVisibility; }
    QSystemTrayIcon* trayIcon() const { return _tray; }
    QAction* showPrayerTimesAction() const { return _showPrayerTimes; }
    // "Quit Velunor" (Ctrl+Q), present in every window of the program.
    QAction* quitAction() const { return _quit; }

    // The status menu: "Open Velunor", "Preferences…", a separator, "Quit Velunor".
    static QMenu* buildStatusMenu(AppDelegate& delegate, QWidget* parent = nullptr);

private:
    void _setUpStatusItem();
    void _refreshTrayIcon();

    PopoverVisibility _popoverVisibility;
    std::unique_ptr<LoginItem> _loginItem;
    StatusItemModel* _statusModel;
    std::unique_ptr<MenubarEndpoint> _menubar;
    std::unique_ptr<BackgroundRefreshTrigger> _backgroundRefresh;
    std::unique_ptr<WidgetUseRelay> _widgetUses;
    MainWindow* _mainWindow;
    QString _popoverStorePath;
    std::unique_ptr<MenuBarPopoverView> _popover;
    std::unique_ptr<QMenu> _statusMenu;
    QSystemTrayIcon* _tray = nullptr;
    QAction* _showPrayerTimes;
    QAction* _quit;
    std::function<void()> _terminate;
    bool _toldNoStatusArea = false;
    bool _askingToQuit = false;
};
