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

QLabel* label(const QString& text, const TextStyle& style, const QColor& color, const QString& objectName, bool wordWrap)
{
    auto* label = new QLabel(text);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setWordWrap(wordWrap);
    apply(label, style, color);
    return label;
}

} // namespace StyledText
