#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QScrollArea>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>

// The visible labels under `root` whose words do not all show: a one-line label
// narrower than its text, a wrapping label shorter than its text needs, or a
// label that runs past the right edge of `root` or of its scroll view; and any
// page that does not scroll sideways yet is wider than its view (its cards run off
// the edge); a one-line label whose ink comes within a few pixels of a shown
// scroll bar counts too (it reads as covered). Each entry names the text or page
// and what is wrong.
inline constexpr double kScrollBarGap = 4;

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
            // Ink that reaches a shown scroll bar reads as covered by it ("AM/PM" under the bar).
            const QScrollBar* bar = scroll->verticalScrollBar();
            if (viewport->isAncestorOf(label) && bar && bar->isVisibleTo(root) && !label->wordWrap()) {
                double widest = 0;
                for (const QString& line : text.split(QLatin1Char('\n')))
                    widest = std::max(widest, metrics.horizontalAdvance(line));
                const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
                const double inkLeft = align & Qt::AlignRight ? box.right() + 1 - widest
                    : align & Qt::AlignHCenter ? box.center().x() - widest / 2 : box.left();
                const double inkRight = label->mapTo(viewport, QPointF(inkLeft + widest, 0)).x();
                if (inkRight > viewport->width() - kScrollBarGap)
                    clipped << QStringLiteral("\"%1\": ends %2 from the scroll bar").arg(shown).arg(viewport->width() - inkRight, 0, 'f', 1);
            }
        }
    }
    return clipped;
}

// The visible controls under `root` (anything that takes focus by click, or shows
// the pointing hand)
// that lie partly beyond the right edge of `root` or of a scroll view that does
// not scroll sideways: a switch or a "+" out there cannot be reached.
inline QStringList unreachableControls(const QWidget* root)
{
    QStringList out;
    const QRect area = root->rect();
    for (const QWidget* control : root->findChildren<QWidget*>()) {
        // Tapped controls that take no focus show the pointing hand.
        const bool tapped = control->testAttribute(Qt::WA_SetCursor) && control->cursor().shape() == Qt::PointingHandCursor;
        if (!control->isVisibleTo(root) || !((control->focusPolicy() & Qt::ClickFocus) || tapped)
            || qobject_cast<const QAbstractScrollArea*>(control)
            || qobject_cast<const QScrollBar*>(control))
            continue;
        QString name = control->accessibleName();
        if (name.isEmpty())
            name = QString::fromLatin1(control->metaObject()->className());
        const QRect onRoot(control->mapTo(root, QPoint(0, 0)), control->size());
        if (onRoot.right() > area.right() + 1) {
            out << QStringLiteral("control \"%1\": runs %2 past the right edge").arg(name).arg(onRoot.right() - area.right());
            continue;
        }
        for (const QWidget* up = control->parentWidget(); up && up != root; up = up->parentWidget()) {
            const auto* scroll = qobject_cast<const QAbstractScrollArea*>(up);
            if (!scroll || scroll->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || !scroll->viewport()->isAncestorOf(control))
                continue;
            const int right = control->mapTo(scroll->viewport(), QPoint(control->width(), 0)).x();
            if (right > scroll->viewport()->width() + 1)
                out << QStringLiteral("control \"%1\": runs %2 past its scroll view").arg(name).arg(right - scroll->viewport()->width());
        }
    }
    return out;
}
