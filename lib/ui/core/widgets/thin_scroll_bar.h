#pragma once

#include <QColor>
#include <QString>

// The phone look's scroll bars, as a style sheet for a window or a scroll area:
// 8 wide, a rounded handle in `handle` over a clear track, no arrow buttons.
QString thinScrollBarStyleSheet(const QColor& handle);
