/*
 * Produces the text of filter values and of the conditions inside an or=(...) list. The condition
 * factories put column, operator and value together, passing values through quoted() or
 * quotedList(), while column names go in exactly as given. BackendQuery also uses quotedList() for
 * its own in-filter.
 */
#include "platform/backend/backend_value.h"

#include <QLocale>
#include <QStringList>

// Uses the fewest digits that read back as the same double, so 0.1 gives 0.1 and not a long tail
// of digits.
BackendValue::BackendValue(double number)
    : _text(QString::number(number, 'g', QLocale::FloatingPointShortest))
{
}

// For example, a"b becomes "a\"b", with the outer quotes included.
QString BackendCondition::quoted(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        // The backslash needs escaping as well: otherwise a value ending in one would escape the
        // closing quote.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Numbers are quoted too, so 1 and 2 give ("1","2"); an empty list gives ().
QString BackendCondition::quotedList(const QList<BackendValue>& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const BackendValue& v : values)
        parts << quoted(v.text());
    return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

BackendCondition BackendCondition::eq(const QString& column, const BackendValue& value)
{
    return BackendCondition(column + QStringLiteral(".eq.") + quoted(value.text()));
}

BackendCondition BackendCondition::neq(const QString& column, const BackendValue& value)
{
    return BackendCondition(column + QStringLiteral(".neq.") + quoted(value.text()));
}

BackendCondition BackendCondition::gt(const QString& column, const BackendValue& value)
{
    return BackendCondition(column + QStringLiteral(".gt.") + quoted(value.text()));
}

BackendCondition BackendCondition::gte(const QString& column, const BackendValue& value)
{
    return BackendCondition(column + QStringLiteral(".gte.") + quoted(value.text()));
}

BackendCondition BackendCondition::lt(const QString& column, const BackendValue& value)
{
    return BackendCondition(column + QStringLiteral(".lt.") + quoted(value.text()));
}

BackendCondition BackendCondition::lte(const QString& column, const BackendValue& value)
{
    return BackendCondition(column + QStringLiteral(".lte.") + quoted(value.text()));
}

// Wildcards such as % pass through unchanged, since quoted() escapes only quotes and backslashes.
BackendCondition BackendCondition::like(const QString& column, const BackendValue& pattern)
{
    return BackendCondition(column + QStringLiteral(".like.") + quoted(pattern.text()));
}

BackendCondition BackendCondition::ilike(const QString& column, const BackendValue& pattern)
{
    return BackendCondition(column + QStringLiteral(".ilike.") + quoted(pattern.text()));
}

BackendCondition BackendCondition::in(const QString& column, const QList<BackendValue>& values)
{
    return BackendCondition(column + QStringLiteral(".in.") + quotedList(values));
}

// Here null is a keyword, so it stands without quotes.
BackendCondition BackendCondition::isNull(const QString& column)
{
    return BackendCondition(column + QStringLiteral(".is.null"));
}
