#pragma once

class QWidget;

// The app's window until the sidebar shell exists: the Today page for the
// stored place (the reconnect state when none is stored). Answers the shown window.
QWidget* buildTodayRoot();
