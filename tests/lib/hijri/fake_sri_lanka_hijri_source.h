/*
 * Stands in for the Sri Lanka row source in tests. The four query methods choose a date filter, a
 * sort order and a limit; answer() does the shared work of waiting, failing and selecting. QCoro
 * tasks start at the call, so a query that is not held has finished by the time the call returns.
 * hold() acts on queries made after it, and release() lets the suspended ones run to their end.
 */
#pragma once

#include "data/services/sri_lanka_hijri_source.h"
#include "utils/day_key.h"

#include <algorithm>
#include <coroutine>
#include <stdexcept>
#include <vector>

// The hosted table in memory: answers the four queries from its rows, counts
// them, can fail every query, and can hold queries open until released.
class FakeSriLankaHijriSource final : public SriLankaHijriSource {
public:
    nlohmann::json rows = nlohmann::json::array();
    bool failing = false;
    int dayQueries = 0;
    int monthQueries = 0;  // rowsBetween calls
    int inFlight = 0;
    int mostInFlight = 0;

    void addRow(const QString& date, int day, const QString& monthEn, int year, const QString& monthAr = QString())
    {
        nlohmann::json row = {{"date", date.toStdString()}, {"hijri_day", day},
                              {"hijri_month_en", monthEn.toStdString()}, {"hijri_year", year}};
        // An empty Arabic name becomes JSON null rather than an empty string, so the key is
        // present either way.
        row["hijri_month_ar"] = monthAr.isEmpty() ? nlohmann::json(nullptr) : nlohmann::json(monthAr.toStdString());
        rows.push_back(row);
    }

    // Held queries wait for the gate to go.
    void hold() { _holding = true; }
    void release()
    {
        _holding = false;
        // The list is taken out before resuming: a resumed query may run its caller on, and a new
        // held query would then append to _waiting during the loop.
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(_waiting, {});
        for (std::coroutine_handle<> query : waiting)
            query.resume();
    }

    QCoro::Task<nlohmann::json> rowsOn(QDate day) override
    {
        ++dayQueries;
        return answer([day](QDate d) { return d == day; }, 0, 1);
    }
    QCoro::Task<nlohmann::json> rowsBetween(QDate first, QDate last) override
    {
        ++monthQueries;
        return answer([first, last](QDate d) { return d >= first && d <= last; }, 0, -1);
    }
    QCoro::Task<nlohmann::json> lastRowBefore(QDate day) override
    {
        return answer([day](QDate d) { return d < day; }, -1, 1);
    }
    QCoro::Task<nlohmann::json> firstRowAfter(QDate day) override
    {
        return answer([day](QDate d) { return d > day; }, 1, 1);
    }

private:
    struct Gate {
        std::vector<std::coroutine_handle<>>* waiting;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> query) { waiting->push_back(query); }
        void await_resume() const noexcept {}
    };

    bool _holding = false;
    std::vector<std::coroutine_handle<>> _waiting;

    // order: 0 none, 1 ascending, -1 descending by date; limit -1 for all.
    template <typename Match>
    QCoro::Task<nlohmann::json> answer(Match match, int order, int limit)
    {
        ++inFlight;
        mostInFlight = std::max(mostInFlight, inFlight);
        if (_holding) {
            Gate gate{&_waiting};
            co_await gate;
        }
        --inFlight;
        // Read after the wait, like the rows below, so a held query answers or fails by the state
        // at its release. The task keeps the exception for whoever awaits it.
        if (failing)
            throw std::runtime_error("backend unreachable");
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& row : rows) {
            if (match(dateFromDayKey(QString::fromStdString(row.at("date").get<std::string>()))))
                found.push_back(row);
        }
        if (order != 0) {
            // Day keys compare as strings, which gives date order because the year comes first.
            // With rows on 2025-02-20 and 2025-02-28, lastRowBefore(2025-03-01) sorts the 28th to
            // the front and the limit keeps it.
            std::stable_sort(found.begin(), found.end(), [order](const nlohmann::json& a, const nlohmann::json& b) {
                return order > 0 ? a.at("date") < b.at("date") : a.at("date") > b.at("date");
            });
        }
        if (limit >= 0 && static_cast<int>(found.size()) > limit)
            found.resize(limit);
        co_return nlohmann::json(found);
    }
};
