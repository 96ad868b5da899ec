#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class Navigator;
class ThemeProvider;

// The phone layout's window ("velunorPhoneRoot"): one navigator that starts at
// the sign-in screen, whose page routes appRouteObserver hears and which
// globalAppNavigatorKey finds while the window is open. Closing the window
// deletes it with its pages and their timers.
//
// Touch gestures come from the keyboard and mouse, sent to the top page when it
// has the matching slot: Esc and Alt+Left go back; F5 and Ctrl+R call
// `pullToRefresh()`; Ctrl+wheel calls `pinch(double factor)`; a horizontal
// drag, the arrow keys and PageUp/PageDown call `swipe(int direction)` (-1
// back/up, +1 forward/down). Keys and clicks that a page uses itself never get here.
class PhoneShellWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* rootObjectName = "velunorPhoneRoot";
    static constexpr const char* frameKey = "VelunorPhoneWindow";
    static constexpr QSize firstSize{430, 900};
    static constexpr QSize smallestSize{360, 640};

    // `appearance`: the one appearance state this window shares with the desktop
    // window (null: the app's); its own provider follows it with phone colours.
    explicit PhoneShellWindow(ThemeProvider* appearance = nullptr, QWidget* parent = nullptr);
    ~PhoneShellWindow() override;

    // Opens the window (or raises the open one) and hands it `route`.
    static PhoneShellWindow* open(const std::optional<QString>& route = std::nullopt);
    // The open window, if any.
    static PhoneShellWindow* current();

    Navigator* navigator() const { return _navigator; }
    ThemeProvider* themeProvider() const { return _theme; }

    // A launch route: held until the main screen is the bottom route, dropped
    // while the first-run journey is under way; the main screen's own names go
    // through NavigationService, unknown names are one console line.
    void deliverRoute(const QString& route);
    std::optional<QString> heldRoute() const { return _heldRoute; }

    // Brings the window forward.
    void raiseWindow();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _placeFirstTime();
    void _saveFrame();
    void _applyBackground();
    void _onRoutesChanged();
    bool _tellPage(const char* slot, QGenericArgument argument = QGenericArgument());

    ThemeProvider* _theme;
    Navigator* _navigator;
    std::optional<QString> _heldRoute;
    std::optional<QPoint> _dragStart;
    bool _placed = false;
};
