#pragma once

class QWidget;
class ThemeProvider;

// The provider given to `context` or one of its ancestors with ThemeProvider::provide();
// null when none is (ThemeProvider::of then lends the window's). Bindings use it to tell
// a widget placed in a tree from one built before it had a parent.
ThemeProvider* providedThemeFor(const QWidget* context);
