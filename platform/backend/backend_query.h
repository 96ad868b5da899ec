#pragma once

#include "platform/backend/backend_value.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>

class BackendClient;

// A table request built step by step:
//   client.from("prayer_times").select("*").eq("zone_id", 3).limit(1).single().execute()
// Filter values go into the query string as literal text: a value can never
// add a filter, end a list or change an operator.
class BackendQuery {
public:
    BackendQuery(BackendClient* client, QString table);

    // Columns to read; after insert, upsert, update or remove it asks for the rows back.
    BackendQuery& select(const QString& columns = QStringLiteral("*"));
    BackendQuery& insert(nlohmann::json values);
    // Conflicting rows are merged by default, or left as they are with ignoreDuplicates.
    BackendQuery& upsert(nlohmann::json values, const QString& onConflict = QString(), bool ignoreDuplicates = false);
    BackendQuery& update(nlohmann::json values);
    BackendQuery& remove();

    BackendQuery& eq(const QString& column, const BackendValue& value);
    BackendQuery& neq(const QString& column, const BackendValue& value);
    BackendQuery& gt(const QString& column, const BackendValue& value);
    BackendQuery& gte(const QString& column, const BackendValue& value);
    BackendQuery& lt(const QString& column, const BackendValue& value);
    BackendQuery& lte(const QString& column, const BackendValue& value);
    BackendQuery& like(const QString& column, const BackendValue& pattern);
    BackendQuery& ilike(const QString& column, const BackendValue& pattern);
    BackendQuery& in(const QString& column, const QList<BackendValue>& values);
    BackendQuery& isNull(const QString& column);
    // Rows matching any of the conditions.
    BackendQuery& orFilter(const QList<BackendCondition>& conditions);

    // Calls add sort keys in order. nullsFirst unset leaves the backend's default.
    BackendQuery& order(const QString& column, bool ascending = true, std::optional<bool> nullsFirst = std::nullopt);
    BackendQuery& limit(int count);
    // Rows from..to inclusive, counted from 0.
    BackendQuery& range(int from, int to);
    // The same for the rows embedded under `embedded` (its name in select): sorted and
    // bounded per parent row.
    BackendQuery& orderEmbedded(const QString& embedded, const QString& column, bool ascending = true);
    BackendQuery& limitEmbedded(const QString& embedded, int count);
    // Exactly one row, answered as an object; anything else fails with the backend's error.
    BackendQuery& single();
    // One row as an object, or null when there is none; more than one fails.
    BackendQuery& maybeSingle();

    // Rows as a JSON array, one object for single()/maybeSingle() (null when maybe and none),
    // or null when nothing was asked back. Throws BackendException.
    QCoro::Task<nlohmann::json> execute() const;

    // The parts of the request, for callers that log or inspect it.
    QByteArray method() const;
    QList<QPair<QString, QString>> queryItems() const;

private:
    enum class Action { Select, Insert, Upsert, Update, Remove };
    enum class Shape { Rows, Single, MaybeSingle };

    BackendQuery& _filter(const QString& column, const char* op, const QString& value);

    BackendClient* _client;
    QString _table;
    Action _action = Action::Select;
    std::optional<QString> _columns;
    nlohmann::json _body;
    QString _onConflict;
    bool _ignoreDuplicates = false;
    QList<QPair<QString, QString>> _filters;
    QStringList _order;
    std::optional<int> _limit;
    std::optional<int> _offset;
    QList<QPair<QString, QString>> _embeddedShape;
    Shape _shape = Shape::Rows;
};
