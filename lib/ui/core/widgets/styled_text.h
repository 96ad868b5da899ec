#pragma once

#include "ui/core/theme/text_style.h"

class QLabel;

namespace StyledText {

// Gives a label the style's face and colour (the style's own colour when `color` is invalid).
void apply(QLabel* label, const TextStyle& style, const QColor& color = {});

} // namespace StyledText
