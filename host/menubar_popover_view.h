#pragma once

#include "host/popover_state.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class ClockTicker;
class PopoverButton;
class PopoverFooter;
class PopoverRowWidget;
class PopoverSkyHeader;
class QPainter;
struct SkyScene;

// The popover under the status item: the sky header with the next prayer and
// its countdown, the day's five prayers, and a footer with the Hijri date and
// the "Quit" and "Open Velunor" buttons. A frameless popup that closes when the
// user clicks elsewhere; while shown it reads the shared store once a second.
class MenuBarPopoverView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 340;
    static constexpr int height = 440;

    struct Sources {
        QString storePath;
        // The library's theme_mode (0 system, 1 light, 2 dark).
        std::function<qint64()> themeMode;
        // Whether the desktop's appearance is dark.
        std::function<bool()> systemDark;
    };
    struct Actions {
        std::function<void()> openMainWindow;
        std::function<void()> quit;
    };

    MenuBarPopoverView(PopoverVisibility& visibility, Sources sources, Actions actions, QWidget* parent = nullptr);
    ~MenuBarPopoverView() override;

    // Reads the store and redraws.
    void refresh();
    // Runs the one-second refresh exactly while the popover is visible.
    void updateTimer();
    bool timerActive() const;
    const PopoverState& state() const { return _state; }

    // Places the popover under (or over) the status item, or at the pointer when
    // the panel gives no geometry, inside the screen's free area.
    static QPoint position(const QRect& itemGeometry, const QPoint& pointer, const QRect& available, const QSize& size);

    // The sky of the header: stars or clouds, the orb's halo and disc, and the crescent at night.
    static void paintSky(QPainter& painter, const QSizeF& size, const SkyScene& sky);

    // The library's theme mode from its preference store (0 when absent or unreadable).
    static qint64 storedThemeMode();
    // The desktop's own face for the popover's text, as the application font
    // resolves before the library registers its faces: the popover is built on
    // first use, and by then a registered face (an italic-only sans) would win
    // the generic family.
    static void keepSystemFamily();
    static QString systemFamily();
    // A dark window colour in the application palette.
    static bool paletteIsDark();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _redraw();

    PopoverVisibility& _visibility;
    Sources _sources;
    Actions _actions;
    PopoverState _state;
    ClockTicker* _timer = nullptr;
    PopoverSkyHeader* _header;
    std::vector<PopoverRowWidget*> _rows;
    PopoverFooter* _footer;
    QStringList _lastLook;
};
