#pragma once

#include <QList>
#include <QString>

#include <concepts>

// A value that goes into a filter, written as the backend's text form.
class BackendValue {
public:
    BackendValue(const QString& text)
        : _text(text)
    {
    }
    BackendValue(const char* text)
        : _text(QString::fromUtf8(text))
    {
    }
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    BackendValue(I number)
        : _text(QString::number(number))
    {
    }
    BackendValue(double number);
    BackendValue(bool flag)
        : _text(flag ? QStringLiteral("true") : QStringLiteral("false"))
    {
    }

    const QString& text() const { return _text; }

private:
    QString _text;
};

// One condition of an `or` filter, e.g. BackendCondition::ilike("title", "%" + text + "%").
// Values are always quoted, so no text can add a condition or close the list.
class BackendCondition {
public:
    static BackendCondition eq(const QString& column, const BackendValue& value);
    static BackendCondition neq(const QString& column, const BackendValue& value);
    static BackendCondition gt(const QString& column, const BackendValue& value);
    static BackendCondition gte(const QString& column, const BackendValue& value);
    static BackendCondition lt(const QString& column, const BackendValue& value);
    static BackendCondition lte(const QString& column, const BackendValue& value);
    static BackendCondition like(const QString& column, const BackendValue& pattern);
    static BackendCondition ilike(const QString& column, const BackendValue& pattern);
    static BackendCondition in(const QString& column, const QList<BackendValue>& values);
    static BackendCondition isNull(const QString& column);

    // "column.op.value" as it stands inside an or=(...) list.
    const QString& expression() const { return _expression; }

    // A value enclosed in double quotes with '\' and '"' escaped by a backslash.
    static QString quoted(const QString& value);
    // ("a","b") for in-lists.
    static QString quotedList(const QList<BackendValue>& values);

private:
    explicit BackendCondition(QString expression)
        : _expression(std::move(expression))
    {
    }
    QString _expression;
};

