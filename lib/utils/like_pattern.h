#pragma once

#include <QString>

// A LIKE/ILIKE pattern matching `text` anywhere, with the user's own '%', '_'
// and '\' taken literally (escaped by '\', SQLite needs ESCAPE '\').
inline QString likeContainsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
