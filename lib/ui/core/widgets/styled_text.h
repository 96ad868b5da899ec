#pragma once

#include "ui/core/theme/text_style.h"

class QFont;
class QLabel;

namespace StyledText {

// Gives a label the style's face and colour (the style's own colour when `color` is invalid).
// A label left on Qt::AutoText becomes plain text; one set to Qt::RichText keeps it.
void apply(QLabel* label, const TextStyle& style, const QColor& color = {});

// A new plain-text label with the style applied; named (for tests and assistive
// technology) when `objectName` is given.
QLabel* label(const QString& text, const TextStyle& style, const QColor& color = {}, const QString& objectName = {},
    bool wordWrap = false);

// The text broken into at most `maxLines` lines of `width`, one a line, the
// last ending in an ellipsis when the text goes on; a word longer than a line
// breaks anywhere.
QString elidedLines(const QString& text, const QFont& font, int width, int maxLines);

} // namespace StyledText
