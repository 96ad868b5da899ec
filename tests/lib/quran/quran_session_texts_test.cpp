/*
 * Checks the plain functions that turn session numbers, dates and Arabic words into labels, fill
 * levels and tajweed rules. They are called directly with values, without a pack, a service or a
 * window. Most tests are tables of input and expected output whose rows sit at the limits where
 * the wording or the rule changes.
 */
#include "ui/features/quran/views/quran_session_texts.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

// Builds a word from its UTF-16 codes. Combining marks stay visible as numbers this way, where two
// spellings that look alike on screen would be hard to tell apart in the source.
QString arabic(std::initializer_list<char16_t> codes)
{
    QString text;
    for (const char16_t code : codes)
        text += QChar(code);
    return text;
}

} // namespace

TEST(QuranSessionTexts, ReadingTimeIsSecondsBelowAMinuteThenWholeMinutes)
{
    // Seconds left over are dropped, not rounded: 119 is still 1 min and 359 is 5 min. There is no
    // hour unit, so 3600 reads 60 min.
    const std::pair<int, const char*> cases[] = { { 0, "0 sec" }, { 45, "45 sec" }, { 59, "59 sec" }, { 60, "1 min" },
        { 119, "1 min" }, { 359, "5 min" }, { 3600, "60 min" } };
    for (const auto& [seconds, label] : cases)
        EXPECT_EQ(quranSessionTimeLabel(seconds), QString::fromLatin1(label)) << seconds;
}

TEST(QuranSessionTexts, RemainingSentenceSpellsUpToTenThenUsesDigits)
{
    // Zero and negative numbers, when more was read than the goal asks, share the sentence for a
    // finished goal. 10 and 11 are the two sides of the change from words to digits.
    const std::pair<int, const char*> cases[] = { { -3, "Your daily goal is complete." }, { 0, "Your daily goal is complete." },
        { 1, "One more, at your own pace." }, { 4, "Four more, at your own pace." }, { 10, "Ten more, at your own pace." },
        { 11, "11 more, at your own pace." }, { 38, "38 more, at your own pace." } };
    for (const auto& [remaining, sentence] : cases)
        EXPECT_EQ(quranRemainingAyahsSentence(remaining), QString::fromLatin1(sentence)) << remaining;
}

// A segment's fill is read / goal * 10 minus its index, kept within 0 and 1. For 3 of 7 the
// product is about 4.286: index 3 gives 1.286 and is cut to 1, index 5 gives -0.714 and is raised
// to 0.
TEST(QuranSessionTexts, EachGoalSegmentIsATenthOfTheGoal)
{
    // Goal 7, 3 read: four full, the fifth at 3/7*10-4, the rest empty.
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(quranGoalSegmentFill(3, 7, i), 1.0) << i;
    EXPECT_NEAR(quranGoalSegmentFill(3, 7, 4), 0.2857, 0.001);
    for (int i = 5; i < 10; ++i)
        EXPECT_DOUBLE_EQ(quranGoalSegmentFill(3, 7, i), 0.0) << i;
    // Above the goal every segment is full; nothing read leaves them empty.
    EXPECT_DOUBLE_EQ(quranGoalSegmentFill(15, 10, 9), 1.0);
    EXPECT_DOUBLE_EQ(quranGoalSegmentFill(0, 10, 0), 0.0);
}

TEST(QuranSessionTexts, GoalEntryAcceptsOnlyWholeNumbersFromOneToHundred)
{
    // Spaces around the number are ignored, but a fraction is refused and not rounded. 0 and 101
    // are the nearest numbers outside the range.
    const std::pair<const char*, std::optional<int>> cases[] = { { "0", std::nullopt }, { "101", std::nullopt },
        { "ab", std::nullopt }, { "", std::nullopt }, { "2.5", std::nullopt }, { "-4", std::nullopt }, { " 25 ", 25 },
        { "1", 1 }, { "100", 100 } };
    for (const auto& [text, goal] : cases)
        EXPECT_EQ(parseQuranDailyGoal(QString::fromLatin1(text)), goal) << text;
}

TEST(QuranSessionTexts, TheWeekEndsTodayWithWeekdayInitialsOfRealDates)
{
    // A Wednesday.
    const QList<QDate> week = quranReadingWeekDates(QDate(2026, 12, 16));
    ASSERT_EQ(week.size(), 7);
    // Oldest day first: six days before the given date, which itself comes last.
    EXPECT_EQ(week.first(), QDate(2026, 12, 10));
    EXPECT_EQ(week.last(), QDate(2026, 12, 16));
    QString initials;
    for (const QDate& date : week)
        initials += quranWeekdayInitial(date);
    // From Thursday the 10th to Wednesday the 16th. The initials depend on the date, so a row of
    // fixed letters starting on Monday would fail here.
    EXPECT_EQ(initials, QStringLiteral("TFSSMTW"));
    // Across a month and a year end the dates still follow the calendar.
    EXPECT_EQ(quranReadingWeekDates(QDate(2027, 1, 2)).first(), QDate(2026, 12, 27));
}

TEST(QuranSessionTexts, PlayerTimesShowHoursFromOneHour)
{
    // A negative position shows as zero, and part of a second is dropped: 3,599,999 ms stays
    // 59:59. From one hour on the hour has no leading zero while minutes and seconds keep theirs,
    // so 3,725 s is 1:02:05.
    const std::pair<qint64, const char*> cases[] = { { -5, "00:00" }, { 0, "00:00" }, { 247'000, "04:07" },
        { 3'599'999, "59:59" }, { 3'600'000, "1:00:00" }, { 3'725'000, "1:02:05" } };
    for (const auto& [ms, label] : cases)
        EXPECT_EQ(quranPlayerTimeLabel(ms), QString::fromLatin1(label)) << ms;
}

TEST(QuranSessionTexts, SpeedCyclesThroughTheListAndUnknownSpeedsRestartIt)
{
    double speed = 1.0;
    QStringList labels;
    // Six steps lead from 1.0 through the whole list and back to 1.0, passing from 2.0 to 0.5 at
    // the end.
    for (int i = 0; i < 6; ++i) {
        speed = nextQuranPlaybackSpeed(speed);
        labels << quranSpeedLabel(speed);
    }
    EXPECT_EQ(labels, (QStringList { "1.25x", "1.5x", "2.0x", "0.5x", "0.75x", "1.0x" }));
    // 1.1 is not in the list, so the cycle starts at its first speed, not at the nearest one.
    EXPECT_EQ(nextQuranPlaybackSpeed(1.1), 0.5);
}

TEST(QuranSessionTexts, TajweedRulesFireOnThePacksSpelling)
{
    struct Case {
        const char* what;
        QString text;
        QuranTajweedRule rule;
    };
    // The same rule is tried with more than one spelling, such as U+0652 and U+06E1 for the sukun,
    // since a rule that knows just one of them would miss words. The entries expected to give none
    // guard the other side: a qaf with sukun followed by another letter, and a sukun on a letter
    // in mid-word.
    const Case cases[] = {
        // inna: noon with shadda
        { "noon shadda", arabic({ 0x0625, 0x0650, 0x0646, 0x0651, 0x064E }), QuranTajweedRule::ghunna },
        { "meem shadda", arabic({ 0x062B, 0x064F, 0x0645, 0x0651, 0x064E }), QuranTajweedRule::ghunna },
        // The pack's sukun (U+06E1) after a final qaf.
        { "final qaf, pack sukun", arabic({ 0x0641, 0x064E, 0x0627, 0x0641, 0x0652, 0x0642, 0x06E1 }), QuranTajweedRule::qalqalah },
        { "final dal, sukun", arabic({ 0x0642, 0x064E, 0x062F, 0x0652 }), QuranTajweedRule::qalqalah },
        { "qaf not at the end", arabic({ 0x0642, 0x06E1, 0x0644 }), QuranTajweedRule::none },
        // The pack's alef followed by the combining maddah.
        { "alef + maddah", arabic({ 0x0621, 0x0627, 0x0653, 0x0645, 0x064E, 0x0646, 0x064F }), QuranTajweedRule::madd },
        { "alef with madda", arabic({ 0x0622, 0x0645, 0x064E, 0x0646, 0x064F }), QuranTajweedRule::madd },
        { "tatweel alef", arabic({ 0x0643, 0x0640, 0x0627 }), QuranTajweedRule::madd },
        // The first rule that holds wins.
        { "shadda and final qaf", arabic({ 0x0646, 0x0651, 0x0642, 0x0652 }), QuranTajweedRule::ghunna },
        { "plain", arabic({ 0x0628, 0x0650, 0x0633, 0x0652, 0x0645, 0x0650 }), QuranTajweedRule::none },
        { "empty", QString(), QuranTajweedRule::none },
    };
    for (const Case& c : cases)
        EXPECT_EQ(quranTajweedRule(c.text), c.rule) << c.what;
    EXPECT_EQ(quranTajweedRuleName(QuranTajweedRule::madd), QStringLiteral("Madd"));
    EXPECT_TRUE(quranTajweedRuleName(QuranTajweedRule::none).isEmpty());
    EXPECT_EQ(quranTajweedColor(QuranTajweedRule::ghunna, false), QColor(0x49, 0xC9, 0x48));
    // The flag chooses between white and black for text to which no rule applies.
    EXPECT_EQ(quranTajweedColor(QuranTajweedRule::none, true), QColor(Qt::white));
    EXPECT_EQ(quranTajweedColor(QuranTajweedRule::none, false), QColor(Qt::black));
}
