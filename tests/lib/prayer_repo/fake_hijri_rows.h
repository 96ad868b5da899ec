/*
 * An in-memory source of announced Hijri dates for tests, in which every query runs through one
 * coroutine that waits at an optional gate, then fails or filters the rows. A test fills the rows,
 * and calls hold before the look-up it wants to suspend and release to let it go on.
 */
#pragma once

#include "data/services/sri_lanka_hijri_source.h"
#include "utils/day_key.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <memory>
#include <stdexcept>

// The announced Hijri dates table in memory. Queries can be held open until
// released, so a test can act while a look-up is under way.
class FakeHijriRows final : public SriLankaHijriSource {
public:
    nlohmann::json rows = nlohmann::json::array();
    // Read after the gate, so setting it while a query is held still makes that query fail.
    bool failing = false;

    void addRow(QDate date, int day, const char* monthEn, int year)
    {
        rows.push_back({{"date", dayKey(date).toStdString()}, {"hijri_day", day}, {"hijri_month_en", monthEn},
                        {"hijri_month_ar", nullptr}, {"hijri_year", year}});
    }

    // A second call while held destroys the first gate and so releases the queries waiting on it.
    void hold() { _gate = std::make_unique<QObject>(); }
    // Destroying the object emits destroyed, the signal the held queries await.
    void release() { _gate.reset(); }

    QCoro::Task<nlohmann::json> rowsOn(QDate day) override { return _answer(day, day); }
    QCoro::Task<nlohmann::json> rowsBetween(QDate first, QDate last) override { return _answer(first, last); }
    // Invalid dates match no row, so this answers an empty array, though the gate and the failure
    // still apply.
    QCoro::Task<nlohmann::json> lastRowBefore(QDate) override { return _answer(QDate(), QDate()); }
    QCoro::Task<nlohmann::json> firstRowAfter(QDate) override { return _answer(QDate(), QDate()); }

private:
    QCoro::Task<nlohmann::json> _answer(QDate first, QDate last)
    {
        if (_gate)
            co_await qCoro(_gate.get(), &QObject::destroyed);
        if (failing)
            throw std::runtime_error("backend unreachable");
        nlohmann::json found = nlohmann::json::array();
        // Both ends are inclusive, which lets rowsOn pass the same day twice.
        for (const nlohmann::json& row : rows) {
            const QDate date = dateFromDayKey(QString::fromStdString(row.at("date").get<std::string>()));
            if (first.isValid() && date >= first && date <= last)
                found.push_back(row);
        }
        co_return found;
    }

    std::unique_ptr<QObject> _gate;
};
