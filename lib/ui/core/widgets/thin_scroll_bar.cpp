/*
 * Fills one colour into a fixed style sheet for both orientations; the radius of 4 is half the
 * bar's thickness, which rounds the handle's ends fully.
 */
#include "ui/core/widgets/thin_scroll_bar.h"

QString thinScrollBarStyleSheet(const QColor& handle)
{
    // HexArgb keeps the alpha, and one arg() call replaces both %1 marks.
    return QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; border: none; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
        "QScrollBar::handle:horizontal { background: %1; border-radius: 4px; min-width: 32px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(handle.name(QColor::HexArgb));
}
