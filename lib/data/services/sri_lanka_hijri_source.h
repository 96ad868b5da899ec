#pragma once

#include <QCoro/QCoroTask>
#include <QDate>

#include <nlohmann/json.hpp>

// Rows of the hosted table `sri_lanka_hijri` (date, hijri_day, hijri_month_en,
// hijri_month_ar, hijri_year), each query answering a JSON array of row objects.
// Every query throws on failure.
class SriLankaHijriSource {
public:
    virtual ~SriLankaHijriSource() = default;

    // The row of `day`, if any (at most one).
    virtual QCoro::Task<nlohmann::json> rowsOn(QDate day) = 0;
    // Rows from `first` to `last`, both included, in no particular order.
    virtual QCoro::Task<nlohmann::json> rowsBetween(QDate first, QDate last) = 0;
    // The latest row before `day` (at most one).
    virtual QCoro::Task<nlohmann::json> lastRowBefore(QDate day) = 0;
    // The earliest row after `day` (at most one).
    virtual QCoro::Task<nlohmann::json> firstRowAfter(QDate day) = 0;
};

// The table through the app's backend client; fails while no client is set up.
class BackendSriLankaHijriSource final : public SriLankaHijriSource {
public:
    QCoro::Task<nlohmann::json> rowsOn(QDate day) override;
    QCoro::Task<nlohmann::json> rowsBetween(QDate first, QDate last) override;
    QCoro::Task<nlohmann::json> lastRowBefore(QDate day) override;
    QCoro::Task<nlohmann::json> firstRowAfter(QDate day) override;
};
