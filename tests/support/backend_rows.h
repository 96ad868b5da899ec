/*
 * Builds a request handler that answers from a fixed JSON array as a paged table query would. Each
 * request is counted, may be failed on purpose, and then goes through filter, sort, slice and
 * column pick in that order, so offset and limit apply to rows already filtered and sorted.
 * Requests do not change the rows; only the counter carries over between them.
 */
#pragma once

// A table of the hosted backend over rows made in the test: answers GET
// /rest/v1/<table> with the rows that pass the plain equality filters, in the
// requested order (nulls last, as the backend sorts ascending), sliced by
// offset and limit, with the requested columns. `fails(n)` makes the n-th
// request (from 1) answer 500, so a test can fail any page it chooses.
#include "support/http_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>

// The counter is shared by pointer: copies of the handler count together, and a test that passes
// its own can read the number of requests. Without one, each call makes a new counter.
inline HttpServer::Handler backendRowsHandler(
    nlohmann::json rows, std::function<bool(int request)> fails = {}, std::shared_ptr<int> counter = std::make_shared<int>())
{
    return [rows = std::move(rows), fails = std::move(fails), counter](const HttpServerRequest& request) {
        // Failed requests are counted too, so if request 2 fails, its retry is request 3.
        const int number = ++*counter;
        if (fails && fails(number))
            return HttpServerResponse::json(R"({"message":"stand-in failure"})", 500);
        nlohmann::json kept = nlohmann::json::array();
        for (const nlohmann::json& row : rows) {
            bool passes = true;
            for (const auto& [column, condition] : request.query) {
                // Conditions without the eq. prefix do not filter, which lets order, offset, limit
                // and select pass through this loop.
                if (!condition.startsWith(QStringLiteral("eq.")))
                    continue;
                const nlohmann::json& value = row.contains(column.toStdString()) ? row[column.toStdString()]
                                                                                  : nlohmann::json();
                const QString wanted = condition.mid(3);
                // Values compare as text: the number 5 matches eq.5, and a null or absent column
                // matches eq.null.
                const QString actual = value.is_string() ? QString::fromStdString(value.get<std::string>())
                    : value.is_null()                    ? QStringLiteral("null")
                                                         : QString::fromStdString(value.dump());
                passes = passes && actual == wanted;
            }
            if (passes)
                kept.push_back(row);
        }
        const QStringList order = request.queryValue(QStringLiteral("order")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // The first key that differs decides; rows equal on all keys stay in the order the test
        // gave them.
        std::stable_sort(kept.begin(), kept.end(), [&order](const nlohmann::json& a, const nlohmann::json& b) {
            for (const QString& key : order) {
                const std::string column = key.section(QLatin1Char('.'), 0, 0).toStdString();
                const bool ascending = key.section(QLatin1Char('.'), 1, 1) != QStringLiteral("desc");
                const nlohmann::json left = a.value(column, nlohmann::json());
                const nlohmann::json right = b.value(column, nlohmann::json());
                if (left == right)
                    continue;
                // Two nulls were caught by the equality test above, so exactly one side is null
                // here and the ordering stays strict.
                if (left.is_null() || right.is_null())
                    return right.is_null(); // nulls last
                return ascending ? left < right : right < left;
            }
            return false;
        });
        const int offset = request.queryValue(QStringLiteral("offset")).toInt();
        const QString limitText = request.queryValue(QStringLiteral("limit"));
        // Without a limit all kept rows qualify. With 5 kept rows, offset 2 and limit 2, indexes 2
        // and 3 are answered.
        const int limit = limitText.isNull() ? static_cast<int>(kept.size()) : limitText.toInt();
        const QStringList columns = request.queryValue(QStringLiteral("select")).split(QLatin1Char(','));
        nlohmann::json answer = nlohmann::json::array();
        for (int i = offset; i < static_cast<int>(kept.size()) && i < offset + limit; ++i) {
            if (columns.contains(QStringLiteral("*"))) {
                answer.push_back(kept[i]);
                continue;
            }
            nlohmann::json picked = nlohmann::json::object();
            for (const QString& column : columns)
                picked[column.toStdString()] = kept[i].value(column.toStdString(), nlohmann::json());
            answer.push_back(picked);
        }
        return HttpServerResponse::json(QByteArray::fromStdString(answer.dump()));
    };
}
