#pragma once

#include "data/services/hijri_cache_service.h"

#include <QDate>
#include <QMap>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

// Known Hijri dates by Gregorian day.
using HijriAnchorMap = std::map<QDate, HijriDateInfo>;

// Fills the days between announced Sri Lanka dates by counting whole months of
// 29 and 30 days from the nearest announced days (the anchors), and follows the
// Umm al-Qura table where the anchors give out. Pure; throws HijriError on a
// malformed row or a date outside the table.
class SriLankaHijriMonths {
public:
    SriLankaHijriMonths() = delete;

    static HijriDateInfo rowToInfo(const nlohmann::json& row);
    static QDate rowDate(const nlohmann::json& row);
    // Day of the Gregorian month -> derived date; underivable days are absent.
    static QMap<int, HijriDateInfo> monthFromRows(int year, int month, const nlohmann::json& rows);

    static std::optional<HijriDateInfo> deriveFromAnchors(QDate date, const HijriAnchorMap& anchors);
    static HijriDateInfo countForward(QDate target, QDate anchorDate, const HijriDateInfo& anchor);
    static HijriDateInfo countBackward(QDate target, QDate anchorDate, const HijriDateInfo& anchor);
    // None when the anchors cannot be joined by whole months of 29 and 30 days.
    static std::optional<HijriDateInfo> countBetween(QDate target, QDate beforeDate, const HijriDateInfo& before,
                                                     QDate afterDate, const HijriDateInfo& after);

    // Longest stretch of months counted along the converter before handing over to it.
    static constexpr int maxCountedMonths = 24;
};
