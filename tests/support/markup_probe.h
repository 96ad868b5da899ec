#pragma once

#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

// Text that would show in bold with an image beside it if a label guessed it to be markup.
inline const QString markupProbe = QStringLiteral("<b>x</b><img src=\"/nonexistent/probe.png\">");

// The labels under `root` (and `root` itself) that would render the probe as markup rather
// than show it as written; each described by its object name and text.
inline QStringList labelsRenderingMarkup(QWidget* root)
{
    QList<QLabel*> labels = root->findChildren<QLabel*>();
    if (auto* self = qobject_cast<QLabel*>(root))
        labels << self;
    QStringList found;
    for (QLabel* label : labels) {
        if (!label->text().contains(QStringLiteral("<b>x</b>")))
            continue;
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (rich)
            found << QStringLiteral("%1: %2").arg(label->objectName(), label->text());
    }
    return found;
}
