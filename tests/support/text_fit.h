#pragma once

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

// The visible labels under `root` whose words do not all show: a one-line label
// narrower than its text, a wrapping label shorter than its text needs, or a
// label that runs past the right edge of `root` or of its scroll view; and any
// page that does not scroll sideways yet is wider than its view (its cards run off
// the edge). Each entry names the text or page and what is wrong.
inline QStringList clippedLabels(const QWidget* root)
{
    QStringList clipped;
    for (const QScrollArea* scroll : root->findChildren<QScrollArea*>()) {
        const QWidget* page = scroll->widget();
        if (page && scroll->isVisibleTo(root) && scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
            && page->width() > scroll->viewport()->width() + 1)
            clipped << QStringLiteral("a page %1 wide in a view of %2").arg(page->width()).arg(scroll->viewport()->width());
    }
    const QRect area = root->rect();
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            continue;
        QString text = label->text();
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        const QRect box = label->contentsRect();
        const QFontMetricsF metrics(label->font());
        const QString shown = text.left(40);
        if (!label->wordWrap()) {
            double widest = 0;
            for (const QString& line : text.split(QLatin1Char('\n')))
                widest = std::max(widest, metrics.horizontalAdvance(line));
            if (widest > box.width() + 1.5)
                clipped << QStringLiteral("\"%1\": %2 wide in %3").arg(shown).arg(widest, 0, 'f', 1).arg(box.width());
        } else if (label->heightForWidth(label->width()) > label->height() + 1) {
            clipped << QStringLiteral("\"%1\": %2 high in %3").arg(shown).arg(label->heightForWidth(label->width())).arg(label->height());
        }
        const QRect onRoot(label->mapTo(root, QPoint(0, 0)), label->size());
        if (onRoot.right() > area.right() + 1)
            clipped << QStringLiteral("\"%1\": runs %2 past the right edge").arg(shown).arg(onRoot.right() - area.right());
        // Inside a scrolling page, the part right of its viewport is never seen either.
        for (const QWidget* up = label->parentWidget(); up && up != root; up = up->parentWidget()) {
            const auto* scroll = qobject_cast<const QAbstractScrollArea*>(up);
            if (!scroll)
                continue;
            const QWidget* viewport = scroll->viewport();
            const int right = label->mapTo(viewport, QPoint(label->width(), 0)).x();
            if (viewport->isAncestorOf(label) && right > viewport->width() + 1)
                clipped << QStringLiteral("\"%1\": runs %2 past its scroll view").arg(shown).arg(right - viewport->width());
        }
    }
    return clipped;
}
