#pragma once

#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/text_style.h"

#include <QCoro/QCoroTask>
#include <QSize>
#include <QVariant>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QToolButton;
class QWidget;

// Pieces the place and method screens share.
namespace PlaceScreenKit {

// A label in a text style and colour.
QLabel* label(const QString& text, const TextStyle& style, const QColor& color);

// Lays out the screen's column inside 32-pixel margins, starting with the
// serif title, the "x" control at its right (`closeTip` its tooltip) and the
// lead line under them; answers the column for the rest.
QVBoxLayout* column(QWidget* screen, const DesktopPalette& palette, const QString& title, double titleSize,
                    const QString& closeTip, const QString& lead, std::function<void()> onClose);

// The "x" control of a screen's title row.
QToolButton* closeButton(const QString& tooltip, const DesktopPalette& palette);

// Shows `content` as a modal dialog of `size` over the navigator nearest to
// `context`, or over the context's window when it has none; answers the value
// the dialog is closed with (null when dismissed). A click on the barrier
// closes it without a value unless `barrierDismissible` is false.
QCoro::Task<QVariant> showDialog(QWidget* context, QWidget* content, QSize size, bool barrierDismissible = true,
                                 QColor barrier = QColor(0, 0, 0, 138));

// Closes the route that holds `screen` with `result`; false when it holds no route.
bool closeRoute(QWidget* screen, const QVariant& result = {});

// A colour as style sheets write it, alpha included.
QString css(const QColor& color);

// A transparent scroll area with a thin scroll bar in the palette's colours.
void styleScrollArea(QScrollArea* area, const DesktopPalette& palette);

// Hides and deletes (later) a screen's layout and child widgets before it is
// built again in a new palette.
void clearChildren(QWidget* screen);

// Paints the screen's background: the palette's base, in a dialog as a card
// with anti-aliased round corners.
void paintBackground(QWidget* screen, bool dialog);

} // namespace PlaceScreenKit
