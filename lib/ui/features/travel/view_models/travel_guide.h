#pragma once

#include <QList>
#include <QString>

// One answer button of the guide.
struct QAOption {
    QString label;
    QString target; // the id of the node it leads to

    bool operator==(const QAOption&) const = default;
};

// One node of the guide: its answer text (with ** and * marks) and its buttons.
struct QANode {
    QString id;
    QString text;
    QList<QAOption> options;
};

// A run of a formatted text: plain, bold (between **) or italic (between *).
struct FormattedSpan {
    enum class Style { plain, bold, italic };
    QString text;
    Style style = Style::plain;

    bool operator==(const FormattedSpan&) const = default;
};

// The travel guide's fixed question tree and its text notation.
class TravelGuide {
public:
    static const QList<QANode>& nodes();
    // The first node with that id; the greeting when none has it.
    static const QANode& find(const QString& id);
    static const QANode& start() { return find(QStringLiteral("start")); }

    // Splits a node text into runs: `**x**` bold, `*x*` italic, each on one
    // line and non-empty; unmatched asterisks stay as they are.
    static QList<FormattedSpan> formatted(const QString& text);
    // The same as rich text for a label, line breaks kept.
    static QString formattedHtml(const QString& text);
};
