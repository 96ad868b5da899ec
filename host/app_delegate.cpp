/*
 * Wires the host together: the constructor builds the status model, the endpoint, the main window
 * and the shared actions, then the status item if wanted. Clicks, shortcuts and command-line
 * arguments end in a few methods that either act on a window or send a message through _menubar.
 * Quitting takes two stages: quit awaits the library's answer, and quitNow ends the program. The
 * popover is built when first needed and kept from then on.
 */
#include "host/app_delegate.h"

#include "engine/font_files.h"
#include "engine/guarded_zone.h"
#include "host/app_group_store.h"
#include "host/azan_clip.h"
#include "host/login_item.h"
#include "host/main_window.h"
#include "host/menubar_endpoint.h"
#include "host/menubar_popover_view.h"
#include "host/status_item_model.h"
#include "host/widget_data_endpoint.h"
#include "host/widget_use_relay.h"
#include "platform/paths/app_paths.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDirIterator>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <cstdio>

namespace {

// Panels on these desktops are dark whatever the application palette says.
bool panelIsDark()
{
    // The variable can be a list such as "ubuntu:GNOME", so it is lower-cased and searched rather
    // than compared whole.
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toLower();
    if (desktop.contains("gnome") || desktop.contains("unity") || desktop.contains("pantheon"))
        return true;
    return MenuBarPopoverView::paletteIsDark();
}

QColor panelForeground() { return panelIsDark() ? QColor(Qt::white) : QColor(Qt::black); }

// Puts the program-wide actions into every top-level window as it is shown: an
// application shortcut fires only while a visible widget holds its action, and
// the phone layout's window is built by the library, out of the host's reach.
class EveryWindowActions final : public QObject {
public:
    EveryWindowActions(QList<QAction*> actions, QObject* parent) : QObject(parent), _actions(std::move(actions))
    {
        // A filter on the application object sees the events of every widget, including windows
        // created elsewhere.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // Popups and tooltips count as windows too and are left out. A window shown again does
            // not end up with duplicates, since a widget holds an action once.
            if (widget->isWindow() && !(widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip))
                widget->addActions(_actions);
        }
        // The event is only observed; returning true would keep it from its receiver.
        return false;
    }

private:
    QList<QAction*> _actions;
};

} // namespace

// Member order matters here: _menubar borrows _loginItem and _statusModel, so both must exist
// before it. The refresh trigger and the widget relay are declared after _menubar and so are
// destroyed before it, as their callbacks use it.
AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent)
    , _loginItem(options.loginItem ? std::move(options.loginItem) : std::make_unique<AutostartLoginItem>())
    , _statusModel(new StatusItemModel(this))
    , _terminate(options.terminate ? std::move(options.terminate) : std::function<void()>([] { QCoreApplication::exit(0); }))
{
    const QString storePath = options.storePath.isEmpty() ? AppGroupStore::defaultPath() : options.storePath;
    _menubar = std::make_unique<MenubarEndpoint>(*_statusModel, *_loginItem,
        [](const QString& file) { return MediaAzanClip::load(file.isEmpty() ? MediaAzanClip::bundledPath() : file); });
    _backgroundRefresh = std::make_unique<BackgroundRefreshTrigger>(
        [this](const QString& reason) { _menubar->sendBackgroundRefresh(reason); });
    _widgetUses = std::make_unique<WidgetUseRelay>([this](const QString& kind) { _menubar->sendWidgetShown(kind); });
    WidgetDataEndpoint::install(storePath, [] { AppGroupStore::signalReload(); });

    // The program lives on in the status area; it ends through "Quit" only.
    QApplication::setQuitOnLastWindowClosed(false);
    // Copied out so that the lambda below does not refer to options, which ends with the
    // constructor.
    const bool useStatusArea = options.useStatusArea;
    std::function<bool()> statusArea = options.statusAreaAvailable;
    if (!statusArea)
        statusArea = [useStatusArea] { return useStatusArea && QSystemTrayIcon::isSystemTrayAvailable(); };
    _mainWindow = new MainWindow(MainWindow::preferenceFrames(), statusArea, this);
    // The popover may never have been built, hence the check; an open one closes together with the
    // window.
    connect(_mainWindow, &MainWindow::closed, this, [this] {
        if (_popover)
            _popover->close();
        _menubar->sendWindowClosed();
    });

    _popoverStorePath = storePath;
    MenuBarPopoverView::keepSystemFamily();

    // "Show Prayer Times" works in every window of the program.
    _showPrayerTimes = new QAction(QStringLiteral("Show Prayer Times"), this);
    _showPrayerTimes->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    _showPrayerTimes->setShortcutContext(Qt::ApplicationShortcut);
    connect(_showPrayerTimes, &QAction::triggered, this, &AppDelegate::togglePopover);
    // Ctrl+Q ends the program from any of its windows, status area or not.
    _quit = new QAction(QStringLiteral("Quit Velunor"), this);
    _quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    _quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(_quit, &QAction::triggered, this, &AppDelegate::quit);
    // "Quit Velunor" in the library's own pages (Preferences) ends the program the same way.
    _menubar->setQuitHandler([this] { quitNow(); });
    // Owned by this object. Only _quit is spread this way; _showPrayerTimes is added separately to
    // the adopted main window and to the popover.
    new EveryWindowActions({_quit}, this);
    // The flag is shared with _setUpStatusItem, so the notice is printed once even if both find no
    // status area.
    connect(_mainWindow, &MainWindow::keptWithoutStatusArea, this, [this] {
        if (!_toldNoStatusArea)
            std::fprintf(stderr, "No status area on this desktop: Velunor keeps its window (minimised when closed).\n");
        _toldNoStatusArea = true;
    });

    if (useStatusArea)
        _setUpStatusItem();
    // The window is taken over when App shows it; the action must live in it to fire there.
    connect(_mainWindow, &MainWindow::adopted, this, [this](QWidget* window) { window->addAction(_showPrayerTimes); });
}

AppDelegate::~AppDelegate()
{
    // The tray icon is a child object and outlives _statusMenu during destruction, so it is hidden
    // before its menu goes.
    if (_tray)
        _tray->hide();
}

void AppDelegate::registerFonts()
{
    const QString fonts = AppPaths::assets() + QStringLiteral("/fonts");
    QStringList files{fonts + QStringLiteral("/reem_kufi/reem-kufi-arabic-700-normal.ttf")};
    // Without the subdirectories flag only the .otf files directly in this folder are found.
    QDirIterator tabular(fonts + QStringLiteral("/inter_tabular"), {QStringLiteral("*.otf")}, QDir::Files);
    while (tabular.hasNext())
        files << tabular.next();
    // A face that is missing or refused leaves the popover on the default font.
    for (const QString& file : files)
        registerFontFileOnce(file);
}

void AppDelegate::_setUpStatusItem()
{
    // The item is created even then: Qt adds a visible tray icon by itself if a status area
    // appears later.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::fprintf(stderr, "No status area on this desktop: Velunor keeps its window.\n");
        _toldNoStatusArea = true;
    }
    _tray = new QSystemTrayIcon(this);
    // Panels show the menu themselves on a right click, so it stays attached.
    _statusMenu.reset(buildStatusMenu(*this));
    // The tray does not take ownership of the menu; _statusMenu keeps it alive.
    _tray->setContextMenu(_statusMenu.get());
    connect(_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePopover();
    });
    connect(_statusModel, &StatusItemModel::changed, this, &AppDelegate::_refreshTrayIcon);
    // The icon must be set before the item is shown, and no change signal may have come yet.
    _refreshTrayIcon();
    _tray->show();
}

void AppDelegate::_refreshTrayIcon()
{
    if (!_tray)
        return;
    const QColor foreground = panelForeground();
    // Only a panel that reports a wide slot gets the title drawn beside the ring.
    const QRect slot = _tray->geometry();
    // With a height of 24 the limit is 36, so a slot 37 wide gets the title and one 36 wide does
    // not. An invalid geometry counts as narrow.
    const bool wide = slot.isValid() && slot.width() > slot.height() * 3 / 2;
    QIcon icon;
    // One image each for normal and double-density screens; the bundled icon stands in only if
    // both come out null.
    for (const qreal scale : {1.0, 2.0}) {
        const QImage image = statusIconImage(*_statusModel, foreground, scale, wide);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/velunor/host/velunor.svg"));
    _tray->setIcon(icon);
    _tray->setToolTip(_statusModel->toolTip());
}

QMenu* AppDelegate::buildStatusMenu(AppDelegate& delegate, QWidget* parent)
{
    // Without a parent the caller owns the menu.
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Open Velunor"), &delegate, &AppDelegate::showMainWindow);
    QAction* preferences = menu->addAction(QStringLiteral("Preferences…"), &delegate, &AppDelegate::openPreferences);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit Velunor"), &delegate, &AppDelegate::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    return menu;
}

void AppDelegate::showMainWindow() { _mainWindow->show(); }

void AppDelegate::openPreferences()
{
    showMainWindow();
    _menubar->sendOpenPreferences();
}

void AppDelegate::quit()
{
    // A second Ctrl+Q while the library asks changes nothing.
    if (_askingToQuit)
        return;
    // Set before the coroutine starts, so a repeated request is ignored until the answer arrives.
    _askingToQuit = true;
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures would die with the temporary lambda at the first suspension.
    detached([](QPointer<AppDelegate> self) -> QCoro::Task<> {
        QCoro::Task<bool> asking = self->_menubar->askMayQuit();
        const bool mayQuit = co_await asking;
        // The delegate may have been destroyed during the wait.
        if (!self)
            co_return;
        // Cleared whatever the answer, so a refusal leaves a later quit able to ask again.
        self->_askingToQuit = false;
        if (mayQuit)
            self->quitNow();
    }(QPointer<AppDelegate>(this)), QStringLiteral("quitting"));
}

void AppDelegate::quitNow()
{
    _mainWindow->allowClose();
    if (_terminate)
        _terminate();
}

MenuBarPopoverView& AppDelegate::popover()
{
    if (!_popover) {
        MenuBarPopoverView::Sources sources{_popoverStorePath, &MenuBarPopoverView::storedThemeMode,
            &MenuBarPopoverView::paletteIsDark};
        MenuBarPopoverView::Actions actions{[this] { showMainWindow(); }, [this] { quit(); }};
        _popover = std::make_unique<MenuBarPopoverView>(_popoverVisibility, sources, actions);
        // Lets the shortcut fire while the popover is visible, even if the main window is hidden;
        // it then closes the popover.
        _popover->addAction(_showPrayerTimes);
    }
    return *_popover;
}

void AppDelegate::togglePopover()
{
    // Tests the pointer rather than calling popover(), which would build the view just to learn
    // that it is not visible.
    if (_popover && _popover->isVisible()) {
        _popover->close();
        return;
    }
    // Called for its side effect: from here on _popover is set.
    popover();
    const QPoint pointer = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the area shrinks to the popover's own size at the origin, so the
    // placement still has a rectangle to work with.
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), _popover->size());
    const QRect item = _tray ? _tray->geometry() : QRect();
    // An empty item rectangle means that no tray position is known; the pointer is passed along as
    // well. Moving before showing makes the popover open in its place.
    _popover->move(MenuBarPopoverView::position(item, pointer, available, _popover->size()));
    _popover->show();
    _popover->raise();
    _popover->activateWindow();
}

void AppDelegate::handleArguments(const QStringList& arguments)
{
    // Links are sent first and in either case, whether the phone layout or the main window then
    // comes forward.
    openLinks(arguments);
    if (!openPhoneShellIfAsked(arguments))
        showMainWindow();
}

// The outer optional says whether the phone layout was asked for, the inner one whether a route
// was named: "--phone --route=home" gives "home", "--phone" alone gives an empty inner value, and
// "--route=home" alone gives nothing.
std::optional<std::optional<QString>> AppDelegate::phoneRequest(const QStringList& arguments)
{
    if (!arguments.contains(QLatin1String("--phone")))
        return std::nullopt;
    std::optional<QString> route;
    for (const QString& argument : arguments) {
        // The prefix is 8 characters long, so a bare "--route=" is skipped. If several routes are
        // given, the last one wins.
        if (argument.startsWith(QLatin1String("--route=")) && argument.size() > 8)
            route = argument.mid(8);
    }
    // An empty route is still wrapped in a filled outer optional, so callers must test the outer
    // one first.
    return route;
}

bool AppDelegate::openPhoneShellIfAsked(const QStringList& arguments, bool firstStart)
{
    const auto request = phoneRequest(arguments);
    if (!request)
        return false;
    // Applies to the first start only; a later request leaves the desktop window as it is.
    if (firstStart)
        _mainWindow->keepHiddenOnFirstShow();
    _menubar->sendOpenPhoneShell(*request);
    return true;
}

void AppDelegate::openLinks(const QStringList& arguments)
{
    // The scheme is case-insensitive; the link itself goes on exactly as it came.
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("velunor:"), Qt::CaseInsensitive))
            _menubar->sendLink(argument);
    }
}
