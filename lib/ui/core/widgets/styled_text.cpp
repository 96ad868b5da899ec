#include "ui/core/widgets/styled_text.h"
// ElidedLabel is the one-line form of the same eliding; it lives here beside elidedLines.
#include "ui/core/widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>
#include <QTextOption>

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

QString elidedLines(const QString& text, const QFont& font, int width, int maxLines)
{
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

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    _fullText = text;
    _elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return QSize(metrics.horizontalAdvance(_fullText) + margins.left() + margins.right() + 2 * margin(),
        QLabel::sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    _elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        _elide();
}

void ElidedLabel::_elide()
{
    const int available = contentsRect().width() - 2 * margin();
    const QString shown = QFontMetrics(font()).elidedText(_fullText, Qt::ElideRight, qMax(0, available));
    if (shown != text())
        setText(shown);
    // The tooltip is rich text by guess: the user's text goes in escaped.
    setToolTip(shown == _fullText ? QString() : QStringLiteral("<p>%1</p>").arg(_fullText.toHtmlEscaped()));
}
