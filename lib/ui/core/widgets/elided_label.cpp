/*
 * Keeps the full text apart from the shown one and shortens it again whenever the text, the width
 * or the font changes. QLabel knows only the shortened string, so the width hint is measured from
 * the full one.
 */
#include "ui/core/widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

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
    _full = text;
    setAccessibleName(text);
    _elide();
    updateGeometry();
}

// A minimum width of 0 lets a layout squeeze the label below the width of its text.
QSize ElidedLabel::minimumSizeHint() const { return { 0, QLabel::minimumSizeHint().height() }; }

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return { fontMetrics().horizontalAdvance(_full) + margins.left() + margins.right() + 2 * margin(),
        QLabel::sizeHint().height() };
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
    // With no width yet, as before the first layout, the full text is kept.
    const QString shown = available > 0 ? fontMetrics().elidedText(_full, Qt::ElideRight, available) : _full;
    if (shown != text())
        setText(shown);
    // A tooltip is rich text by guess: the user's text goes in escaped.
    setToolTip(shown == _full ? QString() : QStringLiteral("<p>%1</p>").arg(_full.toHtmlEscaped()));
}
