#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class DesktopRoot;
class ThemeProvider;
class TodayViewModel;

// Publishes the colour theme and both brightness palettes to the widget store,
// so the host's popover and the widgets paint with the window's colours.
class NativeAppearance {
public:
    using Entries = QList<QPair<QString, QString>>;

    // The map in its fixed order: theme id, mode, the dark then the light
    // palette's nine roles, then both accents.
    static Entries entries(const ThemeProvider& provider);
    // Sends the map only when its text differs from the last one sent.
    static void sync(const ThemeProvider& provider);
    static void resetForTesting();
};

// The root of the desktop window: themed around the desktop root, with the
// user's font scale over the system's text size. Each change of the theme
// provider syncs the native appearance first.
class DesktopApp final : public QWidget {
    Q_OBJECT
public:
    DesktopApp(ThemeProvider* theme, TodayViewModel* viewModel, QWidget* parent = nullptr);

    DesktopRoot* root() const { return _root; }

    // fontScale / 0.8 × the system's text scale: 0.8 keeps the system size.
    static double textScaleFor(double fontScale, double systemTextScale);

private:
    void _rebuild();

    ThemeProvider* _theme;
    DesktopRoot* _root;
};

// Builds and shows the app's window (the UI root of start-up): one theme
// provider and one Today view model, whose first load starts at once.
QWidget* buildDesktopApp();
