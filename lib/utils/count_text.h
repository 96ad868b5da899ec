#pragma once

#include <QString>

// "1 day", "3 days": a count with the noun that agrees with it.
inline QString countText(qint64 count, const QString& singular, const QString& plural)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}
