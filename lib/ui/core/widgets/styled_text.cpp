/*
 * Dresses labels in a text style and cuts long text to a number of lines. label() builds a
 * plain-text label and passes it through apply(), which can also restyle an existing one.
 * elidedLines() works on strings alone and measures with the given font, so that font must be the
 * one the text is drawn in.
 */
#include "ui/core/widgets/styled_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>
#include <QTextOption>

namespace StyledText {

void apply(QLabel* label, const TextStyle& style, const QColor& color)
{
    // Names, titles and messages come from users, packs and the network: a label shows them as
    // written unless its maker chose markup (Qt::RichText) on purpose.
    if (label->textFormat() == Qt::AutoText)
        label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    const QColor c = color.isValid() ? color : style.color;
    // With neither colour valid the label keeps its palette.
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
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setWordWrap(wordWrap);
    apply(label, style, color);
    return label;
}

QString elidedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    // Without a width or a line count there is nothing to break against, so the text comes back
    // unchanged.
    if (width <= 0 || maxLines <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just what fits, so an ellipsis
        // appears if the rest is too wide. With maxLines 2 this happens on the second line.
        if (lines.size() == maxLines - 1) {
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

} // namespace StyledText
