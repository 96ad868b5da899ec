#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// Texts and figures of the tracked reading screens, kept apart from the
// widgets so that each rule is stated once.

// "45 sec" below a minute, whole minutes ("5 min") from 60 seconds.
QString quranSessionTimeLabel(int seconds);

// "Your daily goal is complete." at 0 or less; "Four more, at your own pace."
// for 1..10; "38 more, at your own pace." above 10.
QString quranRemainingAyahsSentence(int remaining);

// Fill (0..1) of segment 0..9 of the ten-part goal bar.
double quranGoalSegmentFill(int count, int goal, int segment);

// A whole number 1..100 with white space around it allowed; none otherwise.
std::optional<int> parseQuranDailyGoal(const QString& text);
// Why `text` is no daily goal, said to the user; none for a goal that parses.
std::optional<QString> quranDailyGoalRefusal(const QString& text);

// The seven local dates ending with `today`, oldest first (by calendar date).
QList<QDate> quranReadingWeekDates(const QDate& today);
// "M", "T", "W", "T", "F", "S", "S" from Monday.
QString quranWeekdayInitial(const QDate& date);

// "04:07"; from one hour "1:02:05".
QString quranPlayerTimeLabel(qint64 ms);

// 0.5, 0.75, 1.0, 1.25, 1.5, 2.0 and round again; a speed not in the list goes to 0.5.
double nextQuranPlaybackSpeed(double speed);
// "0.75x", "1.0x", "2.0x".
QString quranSpeedLabel(double speed);

// The rule a word's text shows, and its colour.
enum class QuranTajweedRule { none, ghunna, madd, qalqalah };
QuranTajweedRule quranTajweedRule(const QString& text);
// "Ghunna", "Madd", "Qalqalah", or empty.
QString quranTajweedRuleName(QuranTajweedRule rule);
QColor quranTajweedColor(QuranTajweedRule rule, bool isDark);
