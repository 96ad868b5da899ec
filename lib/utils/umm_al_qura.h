#pragma once

#include <QDate>

#include <optional>

struct HijriYmd {
    int year;
    int month;
    int day;
};

// The Umm al-Qura calendar from its published month table (1 Muharram 1356 AH
// to the end of 1500 AH). Outside the table every call answers "no date".
class UmmAlQura {
public:
    static std::optional<HijriYmd> fromGregorian(QDate date);  // nullopt outside the table
    static QDate toGregorian(int year, int month, int day);     // invalid outside / for an invalid day
    // 29 or 30 (the table keeps one 28-day month, Sha'ban 1364); 0 outside the table.
    static int monthLength(int year, int month);
    static bool inRange(QDate date);

    static constexpr int firstYear = 1356;
    static constexpr int lastYear = 1500;
};
