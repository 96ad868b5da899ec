#include "ui/core/widgets/styled_text.h"

#include <QLabel>

namespace StyledText {

void apply(QLabel* label, const TextStyle& style, const QColor& color)
{
    label->setFont(style.font());
    const QColor c = color.isValid() ? color : style.color;
    if (c.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, c);
        palette.setColor(QPalette::Text, c);
        label->setPalette(palette);
    }
}

} // namespace StyledText
