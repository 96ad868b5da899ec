/*
 * Looks up guide nodes by id and turns their ** and * notation into styled runs and then into rich
 * text. formattedHtml() builds on formatted(), so the notation is parsed in one place.
 */
#include "ui/features/travel/view_models/travel_guide.h"

#include <QRegularExpression>

const QANode& TravelGuide::find(const QString& id)
{
    const QList<QANode>& tree = nodes();
    for (const QANode& node : tree) {
        if (node.id == id)
            return node;
    }
    // The greeting is the tree's first node, so this fallback depends on that order and on the
    // tree not being empty.
    return tree.first();
}

QList<FormattedSpan> TravelGuide::formatted(const QString& text)
{
    // The dot stops at a line break, so a mark never spans two lines.
    static const QRegularExpression marks(QStringLiteral(R"(\*\*(.+?)\*\*|\*([^*\n]+?)\*)"));
    QList<FormattedSpan> spans;
    qsizetype at = 0;
    auto it = marks.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > at)
            spans.append({text.mid(at, match.capturedStart() - at), FormattedSpan::Style::plain});
        // Group 1 starts at -1 when the italic alternative matched. In "**a*" only "*a*" matches,
        // so a plain "*" comes before the italic "a".
        if (match.capturedStart(1) >= 0)
            spans.append({match.captured(1), FormattedSpan::Style::bold});
        else
            spans.append({match.captured(2), FormattedSpan::Style::italic});
        at = match.capturedEnd();
    }
    if (at < text.size())
        spans.append({text.mid(at), FormattedSpan::Style::plain});
    return spans;
}

QString TravelGuide::formattedHtml(const QString& text)
{
    QString html;
    for (const FormattedSpan& span : formatted(text)) {
        QString escaped = span.text.toHtmlEscaped();
        // Comes after the escaping, which would otherwise turn the break tag itself into visible
        // text.
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        switch (span.style) {
        case FormattedSpan::Style::plain:
            html += escaped;
            break;
        case FormattedSpan::Style::bold:
            html += QStringLiteral("<b>") + escaped + QStringLiteral("</b>");
            break;
        case FormattedSpan::Style::italic:
            html += QStringLiteral("<i>") + escaped + QStringLiteral("</i>");
            break;
        }
    }
    return html;
}
