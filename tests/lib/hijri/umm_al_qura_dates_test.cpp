#include "data/services/hijri_cache_service.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"
#include "utils/umm_al_qura.h"

#include <gtest/gtest.h>

namespace {

// Published first days of Ramadan, Shawwal (Eid al-Fitr), Dhu al-Hijjah 10 (Eid al-Adha)
// and Muharram in the Umm al-Qura calendar.
TEST(UmmAlQuraDates, PublishedDates)
{
    struct Case {
        QDate gregorian;
        HijriDateInfo hijri;
    };
    const Case cases[] = {
        {QDate(2023, 3, 23), {1, 9, 1444, "Ramadan"}},
        {QDate(2023, 4, 21), {1, 10, 1444, "Shawwal"}},
        {QDate(2023, 6, 28), {10, 12, 1444, "Dhu Al-Hijjah"}},
        {QDate(2024, 3, 11), {1, 9, 1445, "Ramadan"}},
        {QDate(2024, 4, 10), {1, 10, 1445, "Shawwal"}},
        {QDate(2024, 6, 16), {10, 12, 1445, "Dhu Al-Hijjah"}},
        {QDate(2024, 7, 7), {1, 1, 1446, "Muharram"}},
        {QDate(2025, 3, 1), {1, 9, 1446, "Ramadan"}},
        {QDate(2025, 3, 30), {1, 10, 1446, "Shawwal"}},
        {QDate(2025, 6, 6), {10, 12, 1446, "Dhu Al-Hijjah"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HijriCacheService::libraryInfo(c.gregorian, false), c.hijri) << c.gregorian.toString().toStdString();
        // The day before is the last day of the previous month.
        EXPECT_NE(HijriCacheService::libraryInfo(c.gregorian.addDays(-1), false).day, 1);
    }
}

TEST(UmmAlQuraDates, MonthLengths)
{
    // Muharram to Dhu al-Hijjah of three recent years.
    const std::map<int, std::array<int, 12>> lengths = {
        {1445, {29, 30, 30, 30, 29, 30, 29, 29, 30, 29, 29, 30}},
        {1446, {29, 30, 30, 30, 30, 29, 30, 29, 29, 30, 29, 29}},
        {1447, {30, 29, 30, 30, 30, 29, 30, 29, 30, 29, 30, 29}},
    };
    for (const auto& [year, months] : lengths) {
        for (int month = 1; month <= 12; ++month) {
            const QDate start = UmmAlQura::toGregorian(year, month, 1);
            const int length = months[month - 1];
            EXPECT_EQ(HijriCacheService::libraryInfo(start.addDays(length - 1), false).day, length) << year << "/" << month;
            EXPECT_EQ(HijriCacheService::libraryInfo(start.addDays(length), false).day, 1) << year << "/" << month;
        }
    }
}

TEST(UmmAlQuraDates, YearLengthsOverTwoDecades)
{
    // 354 or 355 days per year, and the almanac's month arithmetic lands on the next 1 Muharram.
    for (int year = 1440; year <= 1460; ++year) {
        const QDate newYear = UmmAlQura::toGregorian(year, 1, 1);
        const QDate nextNewYear = UmmAlQura::toGregorian(year + 1, 1, 1);
        const qint64 length = newYear.daysTo(nextNewYear);
        EXPECT_TRUE(length == 354 || length == 355) << year;
        const HijriAlmanac almanac{newYear, 1, 1, year};
        EXPECT_EQ(almanac.daysUntil(year + 1, 1, 1), length) << year;
    }
}

}  // namespace
