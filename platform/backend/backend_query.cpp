/*
 * Turns a chain of builder calls into one PostgREST request and its answer into JSON. The builder
 * methods only record state in the object and return it for chaining; nothing is sent before
 * execute(). That method reads the state through method() and queryItems(), adds the headers and
 * body, and passes it all by value to runQuery(). There the client sends the request, parseBody()
 * reads the answer, and the requested shape decides whether rows, one object, null or an exception
 * comes out.
 */
#include "platform/backend/backend_query.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"

#include <QUrl>

namespace {

// The backend ignores whitespace in a column list except inside quoted names;
// dropping it keeps the query short.
QString compactColumns(const QString& columns)
{
    // Each double quote flips the state, so a doubled quote inside a name flips twice and leaves
    // it unchanged. For example, the list id, "full name" becomes id,"full name".
    QString out;
    bool inQuotes = false;
    for (const QChar c : columns) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        if (c.isSpace() && !inQuotes)
            continue;
        out += c;
    }
    return out;
}

// Builds the same status and code that PostgREST gives when an object was requested and the row
// count is not one, so callers test for one code whether the backend or runQuery() found the
// mismatch.
BackendException notOneRow(qsizetype rows)
{
    return BackendException(BackendException::Kind::Backend, 406, QStringLiteral("PGRST116"),
        QStringLiteral("JSON object requested, multiple (or no) rows returned"),
        QStringLiteral("The result contains %1 rows").arg(rows));
}

// An empty or blank body, such as the answer to a write with return=minimal, becomes JSON null.
// The last argument of parse() turns off nlohmann's exceptions, so bad input comes back as a
// discarded value and is reported as a BackendException.
nlohmann::json parseBody(const BackendClient::Reply& reply)
{
    if (reply.body.trimmed().isEmpty())
        return nullptr;
    nlohmann::json parsed = nlohmann::json::parse(reply.body.constBegin(), reply.body.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        throw BackendException(BackendException::Kind::Backend, reply.status, QStringLiteral("invalid_response"),
            QStringLiteral("The backend answered with a body that is not JSON"));
    return parsed;
}

// Repeats BackendQuery::Shape, which is private and cannot be named by a free function.
enum class ResultShape { Rows, Single, MaybeSingle };

// Takes its arguments by value because a coroutine frame keeps only what it owns: the BackendQuery
// may be a temporary that is gone before the answer arrives. The client is a plain pointer and
// must live until the task ends.
QCoro::Task<nlohmann::json> runQuery(BackendClient* client, BackendClient::Request request,
    std::optional<nlohmann::json> body, ResultShape shape)
{
    // Thrown inside the coroutine, so the caller sees it when awaiting the task, not from the call
    // to execute().
    if (!client)
        throw BackendException::notConfigured();
    if (body)
        request.body = QByteArray::fromStdString(body->dump());
    const BackendClient::Reply reply = co_await client->send(std::move(request));
    nlohmann::json result = parseBody(reply);
    if (shape == ResultShape::Rows)
        co_return result;
    // A maybeSingle() answer arrives here as an array, since it was requested as plain JSON. One
    // row is unwrapped; three rows throw with "The result contains 3 rows".
    if (result.is_array()) {
        if (result.size() == 1)
            co_return result.front();
        if (result.empty() && shape == ResultShape::MaybeSingle)
            co_return nlohmann::json();
        throw notOneRow(static_cast<qsizetype>(result.size()));
    }
    // A write followed by single() needs select() too: without it the backend returns no rows, and
    // the empty body ends here as zero rows.
    if (result.is_null() && shape == ResultShape::Single)
        throw notOneRow(0);
    co_return result;
}

} // namespace

// The client is not owned, and a null one is accepted here; it is reported when the query runs.
BackendQuery::BackendQuery(BackendClient* client, QString table)
    : _client(client)
    , _table(std::move(table))
{
}

// Leaves the action alone, so it combines with a write in either order. Having _columns set is
// what makes execute() ask for the written rows.
BackendQuery& BackendQuery::select(const QString& columns)
{
    _columns = compactColumns(columns);
    return *this;
}

// Action and body are single slots: a later insert(), upsert() or update() replaces both.
BackendQuery& BackendQuery::insert(nlohmann::json values)
{
    _action = Action::Insert;
    _body = std::move(values);
    return *this;
}

BackendQuery& BackendQuery::upsert(nlohmann::json values, const QString& onConflict, bool ignoreDuplicates)
{
    _action = Action::Upsert;
    _body = std::move(values);
    _onConflict = onConflict;
    _ignoreDuplicates = ignoreDuplicates;
    return *this;
}

BackendQuery& BackendQuery::update(nlohmann::json values)
{
    _action = Action::Update;
    _body = std::move(values);
    return *this;
}

// A body stored by an earlier call stays in _body, but execute() does not send it for this action.
BackendQuery& BackendQuery::remove()
{
    _action = Action::Remove;
    return *this;
}

// Filters accumulate, even for the same column, so gte() and lt() on one column form a range.
// eq("zone_id", 3) stores the pair zone_id and eq.3.
BackendQuery& BackendQuery::_filter(const QString& column, const char* op, const QString& value)
{
    // A plain filter takes everything after "op." literally, so the value needs no quoting here.
    _filters.append(qMakePair(column, QLatin1String(op) + QLatin1Char('.') + value));
    return *this;
}

BackendQuery& BackendQuery::eq(const QString& column, const BackendValue& value) { return _filter(column, "eq", value.text()); }
BackendQuery& BackendQuery::neq(const QString& column, const BackendValue& value) { return _filter(column, "neq", value.text()); }
BackendQuery& BackendQuery::gt(const QString& column, const BackendValue& value) { return _filter(column, "gt", value.text()); }
BackendQuery& BackendQuery::gte(const QString& column, const BackendValue& value) { return _filter(column, "gte", value.text()); }
BackendQuery& BackendQuery::lt(const QString& column, const BackendValue& value) { return _filter(column, "lt", value.text()); }
BackendQuery& BackendQuery::lte(const QString& column, const BackendValue& value) { return _filter(column, "lte", value.text()); }
BackendQuery& BackendQuery::like(const QString& column, const BackendValue& pattern) { return _filter(column, "like", pattern.text()); }
BackendQuery& BackendQuery::ilike(const QString& column, const BackendValue& pattern) { return _filter(column, "ilike", pattern.text()); }

// Commas separate the list entries, so unlike in a plain filter each value is quoted: 1 and 2 give
// in.("1","2").
BackendQuery& BackendQuery::in(const QString& column, const QList<BackendValue>& values)
{
    return _filter(column, "in", BackendCondition::quotedList(values));
}

// SQL equality with null does not match, hence the separate "is" operator.
BackendQuery& BackendQuery::isNull(const QString& column)
{
    return _filter(column, "is", QStringLiteral("null"));
}

// All conditions go into one item, for example or=(a.eq."1",b.is.null). Separate items are
// combined with AND, so two calls produce two groups that must both match.
BackendQuery& BackendQuery::orFilter(const QList<BackendCondition>& conditions)
{
    QStringList parts;
    for (const BackendCondition& c : conditions)
        parts << c.expression();
    _filters.append(qMakePair(QStringLiteral("or"), QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')')));
    return *this;
}

// order("day", false, true) adds day.desc.nullsfirst. Earlier keys take precedence when sorting.
BackendQuery& BackendQuery::order(const QString& column, bool ascending, std::optional<bool> nullsFirst)
{
    QString key = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
    if (nullsFirst)
        key += *nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast");
    _order << key;
    return *this;
}

BackendQuery& BackendQuery::limit(int count)
{
    _limit = count;
    return *this;
}

// Both ends count, hence the + 1: range(20, 29) gives offset 20 and limit 10. It shares _limit
// with limit(), so the later call sets the count.
BackendQuery& BackendQuery::range(int from, int to)
{
    _offset = from;
    _limit = to - from + 1;
    return *this;
}

// Keys for the same embedded name are merged into one parameter: day ascending, then id descending
// under "items", gives items.order=day.asc,id.desc.
BackendQuery& BackendQuery::orderEmbedded(const QString& embedded, const QString& column, bool ascending)
{
    const QString key = embedded + QStringLiteral(".order");
    const QString part = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
    for (QPair<QString, QString>& item : _embeddedShape) {
        if (item.first == key) {
            item.second += QLatin1Char(',') + part;
            return *this;
        }
    }
    _embeddedShape.append(qMakePair(key, part));
    return *this;
}

BackendQuery& BackendQuery::limitEmbedded(const QString& embedded, int count)
{
    _embeddedShape.append(qMakePair(embedded + QStringLiteral(".limit"), QString::number(count)));
    return *this;
}

BackendQuery& BackendQuery::single()
{
    _shape = Shape::Single;
    return *this;
}

// Keeps the plain JSON Accept header, unlike single(), so that zero rows arrive as an empty array
// and not as a backend error.
BackendQuery& BackendQuery::maybeSingle()
{
    _shape = Shape::MaybeSingle;
    return *this;
}

QByteArray BackendQuery::method() const
{
    switch (_action) {
    case Action::Select: return "GET";
    case Action::Insert:
    case Action::Upsert: return "POST";
    case Action::Update: return "PATCH";
    case Action::Remove: return "DELETE";
    }
    return "GET";
}

// The pairs hold plain text; unlike the table name in execute(), nothing is percent-encoded here.
QList<QPair<QString, QString>> BackendQuery::queryItems() const
{
    QList<QPair<QString, QString>> items;
    // A read without select() asks for all columns, while a write without it sends no column list.
    if (_columns)
        items.append(qMakePair(QStringLiteral("select"), *_columns));
    else if (_action == Action::Select)
        items.append(qMakePair(QStringLiteral("select"), QStringLiteral("*")));
    items += _filters;
    if (!_order.isEmpty())
        items.append(qMakePair(QStringLiteral("order"), _order.join(QLatin1Char(','))));
    if (_limit)
        items.append(qMakePair(QStringLiteral("limit"), QString::number(*_limit)));
    if (_offset)
        items.append(qMakePair(QStringLiteral("offset"), QString::number(*_offset)));
    items += _embeddedShape;
    if (_action == Action::Upsert && !_onConflict.isEmpty())
        items.append(qMakePair(QStringLiteral("on_conflict"), _onConflict));
    return items;
}

// Not a coroutine itself: it copies everything needed out of the object before returning the task.
// Being const, it leaves the query ready to run again.
QCoro::Task<nlohmann::json> BackendQuery::execute() const
{
    BackendClient::Request request;
    request.method = method();
    // Encoding keeps a slash or question mark in the name from changing the path: a/b becomes
    // a%2Fb.
    request.path = QStringLiteral("/rest/v1/") + QString::fromLatin1(QUrl::toPercentEncoding(_table));
    request.query = queryItems();
    // The object media type makes the backend itself insist on exactly one row.
    request.headers.append(qMakePair(QByteArray("Accept"),
        _shape == Shape::Single ? QByteArray("application/vnd.pgrst.object+json") : QByteArray("application/json")));

    // An upsert with select() yields resolution=merge-duplicates,return=representation.
    QByteArrayList prefer;
    if (_action == Action::Upsert)
        prefer << (_ignoreDuplicates ? "resolution=ignore-duplicates" : "resolution=merge-duplicates");
    if (_action != Action::Select)
        prefer << (_columns ? "return=representation" : "return=minimal");
    if (!prefer.isEmpty())
        request.headers.append(qMakePair(QByteArray("Prefer"), prefer.join(',')));

    // The optional separates "no body" from a body that is JSON null.
    std::optional<nlohmann::json> body;
    if (_action == Action::Insert || _action == Action::Upsert || _action == Action::Update) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        body = _body;
    }
    const ResultShape shape = _shape == Shape::Single ? ResultShape::Single
        : _shape == Shape::MaybeSingle                ? ResultShape::MaybeSingle
                                                      : ResultShape::Rows;
    return runQuery(_client, std::move(request), std::move(body), shape);
}
