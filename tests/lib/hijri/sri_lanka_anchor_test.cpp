/*
 * Tests how Sri Lanka Hijri dates are worked out from a few announced rows. rowsOf() writes rows
 * as the table's JSON, anchorsOf() turns them into a map from Gregorian date to Hijri date, and
 * deriveFromAnchors() counts from the nearest entries to a target day. The month tests enter one
 * level higher, through sriLankaMonthFromRows(), which applies the same counting to a whole
 * Gregorian month and rejects malformed rows. The last test covers the reading of month names, on
 * which the rows depend.
 */
#include "data/services/hijri_cache_service.h"
#include "data/services/sri_lanka_hijri_months.h"
#include "utils/day_key.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Umm al-Qura 1446: Rajab 2025-01-01, Sha'ban 01-31, Ramadan 03-01 (29 days),
// Shawwal 03-30 (30 days), Dhu al-Qa'dah 04-29. The rows below shift Sri Lanka
// against that table so that every case tells counting from converting.
struct Row {
    const char* date;
    int day;
    // Free text as published: spellings such as Ramadhan are meant to be recognised, and an
    // unknown one passes through as it stands.
    const char* monthEn;
    int year;
};

nlohmann::json rowsOf(const std::vector<Row>& rows)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Row& row : rows)
        list.push_back({{"date", row.date}, {"hijri_day", row.day}, {"hijri_month_en", row.monthEn},
                        {"hijri_month_ar", nullptr}, {"hijri_year", row.year}});
    return list;
}

HijriAnchorMap anchorsOf(const nlohmann::json& rows)
{
    HijriAnchorMap anchors;
    // Assigning over an existing date makes the last row for it win, the rule that the month test
    // further down expects of the service.
    for (const nlohmann::json& row : rows)
        anchors.insert_or_assign(SriLankaHijriMonths::rowDate(row), SriLankaHijriMonths::rowToInfo(row));
    return anchors;
}

struct DerivationCase {
    // Becomes the last part of the test's name, so it must be unique in the list and use only
    // letters, digits and underscores.
    const char* name;
    // A vector, not an initializer_list: the cases outlive the expression that builds them.
    std::vector<Row> rows;
    const char* target;
    // Expected date; day 0 means "the converter's date with the Sri Lanka names".
    HijriDateInfo expected;
};

// Day 0 cannot be a real date, which frees it to mark the cases where the expected value comes
// from the converter.
const HijriDateInfo kConverter{};

class AnchorDerivation : public testing::TestWithParam<DerivationCase> {};

TEST_P(AnchorDerivation, DerivesTheDay)
{
    const DerivationCase& c = GetParam();
    const QDate target = dateFromDayKey(QString::fromLatin1(c.target));
    const std::optional<HijriDateInfo> derived = SriLankaHijriMonths::deriveFromAnchors(target, anchorsOf(rowsOf(c.rows)));
    // Ends the case when nothing was derived, since the lines below dereference the value.
    ASSERT_TRUE(derived.has_value());
    const HijriDateInfo expected = c.expected.day == 0 ? HijriCacheService::libraryInfo(target, true) : c.expected;
    EXPECT_EQ(derived->day, expected.day);
    EXPECT_EQ(derived->month, expected.month);
    EXPECT_EQ(derived->year, expected.year);
    EXPECT_EQ(derived->monthName, expected.monthName);
}

const HijriDateInfo ramadan(int day) { return {day, 9, 1446, QStringLiteral("Ramadan")}; }
const HijriDateInfo shawwal(int day) { return {day, 10, 1446, QStringLiteral("Shawwal")}; }

// From 1 January to 31 March are 89 days for three months: Rajab and Sha'ban keep the table's 30
// and 29, and Ramadan takes the other 30. With only 1 Ramadan on 2 March, Ramadan ends on 30
// March, Shawwal runs 29 days to 28 April, and both calendars reach 1 Dhu al-Qa'dah on 29 April.
// In the 28-day span 15 March lies 14 days from both ends; 16 March is 13 days from the later one
// and counts back through a 29-day Ramadan to the 17th.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchorDerivation,
    testing::Values(
        // A row answers its own day, named from the Sri Lanka list.
        DerivationCase{"row_for_the_day", {{"2025-03-01", 1, "Ramadhan", 1446}}, "2025-03-01", ramadan(1)},
        // 1 Shawwal 30 days after 1 Ramadan: Ramadan gets 30 days although the table gives 29.
        DerivationCase{"ramadan_30_last_day", {{"2025-03-01", 1, "Ramadan", 1446}, {"2025-03-31", 1, "Shawwal", 1446}},
                       "2025-03-30", ramadan(30)},
        DerivationCase{"ramadan_30_middle", {{"2025-03-01", 1, "Ramadan", 1446}, {"2025-03-31", 1, "Shawwal", 1446}},
                       "2025-03-15", ramadan(15)},
        DerivationCase{"ramadan_29", {{"2025-03-01", 1, "Ramadan", 1446}, {"2025-03-30", 1, "Shawwal", 1446}},
                       "2025-03-29", ramadan(29)},
        DerivationCase{"ramadan_29_next_month", {{"2025-03-01", 1, "Ramadan", 1446}, {"2025-03-30", 1, "Shawwal", 1446}},
                       "2025-03-30", shawwal(1)},
        // Three months between 1 Rajab and a late 1 Shawwal: the last month takes the extra day.
        DerivationCase{"months_between_first", {{"2025-01-01", 1, "Rajab", 1446}, {"2025-03-31", 1, "Shawwal", 1446}},
                       "2025-01-20", {20, 7, 1446, QStringLiteral("Rajab")}},
        DerivationCase{"months_between_middle", {{"2025-01-01", 1, "Rajab", 1446}, {"2025-03-31", 1, "Shawwal", 1446}},
                       "2025-02-15", {16, 8, 1446, QStringLiteral("Sha'ban")}},
        DerivationCase{"months_between_ramadan_30", {{"2025-01-01", 1, "Rajab", 1446}, {"2025-03-31", 1, "Shawwal", 1446}},
                       "2025-03-30", ramadan(30)},
        // Before-anchor only, one day behind the table: 29-day months until in step again.
        DerivationCase{"before_only_same_month", {{"2025-03-02", 1, "Ramadan", 1446}}, "2025-03-30", ramadan(29)},
        DerivationCase{"before_only_next_month", {{"2025-03-02", 1, "Ramadan", 1446}}, "2025-03-31", shawwal(1)},
        DerivationCase{"before_only_month_end", {{"2025-03-02", 1, "Ramadan", 1446}}, "2025-04-28", shawwal(29)},
        DerivationCase{"before_only_in_step", {{"2025-03-02", 1, "Ramadan", 1446}}, "2025-04-29", kConverter},
        // After-anchor only: counts back from the anchor's month start.
        DerivationCase{"after_only_last_day", {{"2025-03-31", 1, "Shawwal", 1446}}, "2025-03-30", ramadan(30)},
        DerivationCase{"after_only_middle", {{"2025-03-31", 1, "Shawwal", 1446}}, "2025-03-15", ramadan(15)},
        DerivationCase{"after_only_in_step", {{"2025-03-31", 1, "Shawwal", 1446}}, "2025-02-20", kConverter},
        // 1 Ramadan and 1 Shawwal 28 days apart cannot be whole months: the nearer anchor
        // counts, the earlier one on a tie.
        DerivationCase{"unjoinable_tie", {{"2025-03-01", 1, "Ramadan", 1446}, {"2025-03-29", 1, "Shawwal", 1446}},
                       "2025-03-15", ramadan(15)},
        DerivationCase{"unjoinable_nearer_after", {{"2025-03-01", 1, "Ramadan", 1446}, {"2025-03-29", 1, "Shawwal", 1446}},
                       "2025-03-16", ramadan(17)},
        DerivationCase{"unjoinable_nearer_before", {{"2025-03-01", 1, "Ramadan", 1446}, {"2025-03-29", 1, "Shawwal", 1446}},
                       "2025-03-10", ramadan(10)},
        // Unknown month name: month 0 with the published name.
        DerivationCase{"unknown_month_name", {{"2025-03-01", 1, "Mystery", 1446}}, "2025-03-03",
                       {3, 0, 1446, QStringLiteral("Mystery")}}),
    [](const testing::TestParamInfo<DerivationCase>& info) { return std::string(info.param.name); });

TEST(AnchorDerivationLimits, CountsAtMostTwentyFourMonthsThenConverts)
{
    // Sri Lanka two weeks behind the table never falls into step on its own:
    // every counted month has 29 days until the cap hands over to the converter.
    const HijriAnchorMap anchors = anchorsOf(rowsOf({{"2024-07-21", 1, "Muharram", 1446}}));
    const QDate anchor(2024, 7, 21);

    // 24 months of 29 days and 3 days more, 699 in all, lead to the 4th of the following month,
    // since the anchor itself is the 1st. The later target at 728 days lies one such month
    // further, past the cap.
    const QDate lastCounted = anchor.addDays(29 * 24 + 3);
    const std::optional<HijriDateInfo> counted = SriLankaHijriMonths::deriveFromAnchors(lastCounted, anchors);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->day, 4);
    // Differing from the converter proves that this day was still counted; otherwise a cap that
    // struck too early could go unnoticed.
    EXPECT_NE(*counted, HijriCacheService::libraryInfo(lastCounted, true));

    const QDate beyond = anchor.addDays(29 * 25 + 3);
    EXPECT_EQ(SriLankaHijriMonths::deriveFromAnchors(beyond, anchors), HijriCacheService::libraryInfo(beyond, true));
}

TEST(AnchorDerivationLimits, NoAnchorsNoAnswer)
{
    // Without anchors the result is empty rather than converted, so the caller has to fall back on
    // the converter itself.
    EXPECT_FALSE(SriLankaHijriMonths::deriveFromAnchors(QDate(2025, 3, 1), {}).has_value());
    EXPECT_TRUE(HijriCacheService::sriLankaMonthFromRows(2025, 3, nlohmann::json::array()).isEmpty());
}

TEST(AnchorDerivationLimits, UnjoinableAnchorsGiveNoBetweenAnswer)
{
    const HijriDateInfo before{1, 9, 1446, QStringLiteral("Ramadan")};
    const HijriDateInfo after{1, 10, 1446, QStringLiteral("Shawwal")};
    // The arguments are the target, then each anchor's date with its Hijri date. 1 Ramadan to 1
    // Shawwal must span 29 or 30 days: 1 to 29 March is 28 and gives nothing, while 30 March makes
    // it 29 and the count succeeds.
    EXPECT_FALSE(SriLankaHijriMonths::countBetween(QDate(2025, 3, 10), QDate(2025, 3, 1), before, QDate(2025, 3, 29), after));
    EXPECT_TRUE(SriLankaHijriMonths::countBetween(QDate(2025, 3, 10), QDate(2025, 3, 1), before, QDate(2025, 3, 30), after));
}

TEST(SriLankaMonthFromRows, FillsTheGregorianMonthAroundRamadanOf30Days)
{
    const QMap<int, HijriDateInfo> days = HijriCacheService::sriLankaMonthFromRows(
        2025, 3, rowsOf({{"2025-03-01", 1, "Ramadan", 1446}, {"2025-03-31", 1, "Shawwal", 1446}}));
    ASSERT_EQ(days.size(), 31);
    // Two rows are enough for the whole month: the days between them are counted, and the 30th
    // exists because the second row comes 30 days after the first.
    for (int d = 1; d <= 30; ++d)
        EXPECT_EQ(days.value(d), ramadan(d)) << "March " << d;
    EXPECT_EQ(days.value(31), shawwal(1));
}

TEST(SriLankaMonthFromRows, LaterRowForTheSameDateWins)
{
    const QMap<int, HijriDateInfo> days = HijriCacheService::sriLankaMonthFromRows(
        2025, 3, rowsOf({{"2025-03-01", 29, "Sha'ban", 1446}, {"2025-03-01", 1, "Ramadan", 1446}}));
    EXPECT_EQ(days.value(1), ramadan(1));
    // Checks that the replaced row has no say in the counting either: from 29 Sha'ban on 1 March,
    // the 10th of March could not be 10 Ramadan.
    EXPECT_EQ(days.value(10), ramadan(10));
}

TEST(SriLankaMonthFromRows, ArabicNameDecidesTheMonth)
{
    nlohmann::json rows = rowsOf({{"2025-03-01", 1, "Shawwal", 1446}});
    // The two names now disagree. Month 9 must win, and the name in the answer follows that number
    // and not the English text.
    rows[0]["hijri_month_ar"] = "رمضان";
    EXPECT_EQ(HijriCacheService::sriLankaMonthFromRows(2025, 3, rows).value(1), ramadan(1));
}

TEST(SriLankaMonthFromRows, MalformedRowsFail)
{
    const nlohmann::json good = rowsOf({{"2025-03-01", 1, "Ramadan", 1446}})[0];
    // Copies the good row and replaces one value, so each bad row fails for that value alone.
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json row = good;
        row[key] = std::move(value);
        return row;
    };
    // Numbers must be JSON integers: neither the text "1" nor 1.5 is converted. Null is accepted
    // for the Arabic name, as the good row shows, but not for the date, the year or the English
    // name.
    const std::vector<nlohmann::json> badRows = {
        with("hijri_day", "1"),        with("hijri_day", 1.5),       with("hijri_year", nullptr),
        with("hijri_month_en", nullptr), with("hijri_month_en", 9),  with("date", "1 March 2025"),
        with("date", nullptr),         nlohmann::json("not a row"),
    };
    for (const nlohmann::json& row : badRows) {
        // One bad row fails the whole month instead of being left out, and the error has to be
        // HijriError and not one from the JSON library.
        EXPECT_THROW(HijriCacheService::sriLankaMonthFromRows(2025, 3, nlohmann::json::array({row})), HijriError)
            << row.dump();
    }
}

TEST(HijriMonthNames, ParseMonthNumber)
{
    struct Case {
        const char* english;
        const char* arabic;
        int expected;
    };
    // The pairs that share a first word, Rabi and Jumada, are told apart by what follows: al-Awwal
    // is 3, while al-Akhir, II and al-Thani are all 4. A name that matches nothing gives 0, as
    // does an empty one.
    const Case cases[] = {
        {"Muharram", nullptr, 1},          {"Safar", nullptr, 2},
        {"Rabi' al-Awwal", nullptr, 3},    {"Rabi' al-Akhir", nullptr, 4},
        {"Rabi II", nullptr, 4},           {"Rabi al-Thani", nullptr, 4},
        {"Jumada al-Ula", nullptr, 5},     {"Jumada al-Akhirah", nullptr, 6},
        {"Rajab", nullptr, 7},             {"Sha'aban", nullptr, 8},
        {"Ramadhan", nullptr, 9},          {"Shawwal", nullptr, 10},
        {"Dhul Qadah", nullptr, 11},       {"Zul Hijjah", nullptr, 12},
        {"Dhul Hijjah", nullptr, 12},      {"Mystery", nullptr, 0},
        {"", nullptr, 0},
        // A matching Arabic name wins; one that matches nothing leaves the English.
        {"Shawwal", "ربيع الآخر", 4},       {"Shawwal", "جمادى الآخرة", 6},
        {"Safar", "ذو القعدة", 11},         {"Safar", "ذو الحجة", 12},
        {"Shawwal", "غير معروف", 10},
    };
    for (const Case& c : cases) {
        // A null pointer becomes an absent Arabic name, which is a different input from a name
        // that is present but unknown.
        const std::optional<QString> arabic = c.arabic ? std::optional(QString::fromUtf8(c.arabic)) : std::nullopt;
        EXPECT_EQ(HijriDateInfo::parseMonthNumber(QString::fromUtf8(c.english), arabic), c.expected)
            << c.english << " / " << (c.arabic ? c.arabic : "-");
    }
}

}  // namespace
