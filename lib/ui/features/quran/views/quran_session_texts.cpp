/*
 * Turns the figures of a tracked session, the daily goal, the player and a word's letters into the
 * short texts, fills and colours that the reading screens show. The functions hold no changing
 * state and can be called in any order. The goal refusal asks the goal parser first, so the two
 * agree on what is accepted. The tajweed name and colour take the rule found by quranTajweedRule,
 * which tries the character checks of the unnamed namespace in a fixed order.
 */
#include "ui/features/quran/views/quran_session_texts.h"

#include <QRegularExpression>

#include <QColor>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

QString quranSessionTimeLabel(int seconds)
{
    return seconds >= 60 ? QString::number(seconds / 60) + QStringLiteral(" min")
                         : QString::number(std::max(0, seconds)) + QStringLiteral(" sec");
}

QString quranRemainingAyahsSentence(int remaining)
{
    static const std::array<const char*, 10> words { "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight",
        "Nine", "Ten" };
    if (remaining <= 0)
        return QStringLiteral("Your daily goal is complete.");
    // The table is zero-based, so 4 reads words[3], "Four". From 11 the index would pass the ten
    // entries, and digits are used instead.
    const QString number = remaining <= 10 ? QString::fromLatin1(words[remaining - 1]) : QString::number(remaining);
    return number + QStringLiteral(" more, at your own pace.");
}

double quranGoalSegmentFill(int count, int goal, int segment)
{
    if (goal <= 0)
        return 0;
    // With 3 of 4 read the bar stands at 7.5: segments 0 to 6 are full, 7 is half full, 8 and 9
    // are empty. The clamp also keeps a count beyond the goal at full.
    return std::clamp(double(count) / goal * 10 - segment, 0.0, 1.0);
}

std::optional<int> parseQuranDailyGoal(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < 1 || value > 100)
        return std::nullopt;
    return value;
}

std::optional<QString> quranDailyGoalRefusal(const QString& text)
{
    if (parseQuranDailyGoal(text))
        return std::nullopt;
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]+$"));
    // "4.5" fails the pattern and gets the message about digits. "0", "250" and a figure too large
    // for an int match it and get the message about the range.
    if (!wholeNumber.match(text.trimmed()).hasMatch())
        return QStringLiteral("Enter a whole number with the digits 0–9.");
    return QStringLiteral("Enter a number from 1 to 100.");
}

QList<QDate> quranReadingWeekDates(const QDate& today)
{
    QList<QDate> dates;
    for (int back = 6; back >= 0; --back)
        dates << today.addDays(-back);
    return dates;
}

QString quranWeekdayInitial(const QDate& date)
{
    static const std::array<char, 7> initials { 'M', 'T', 'W', 'T', 'F', 'S', 'S' };
    const int day = date.dayOfWeek();
    // Qt numbers Monday 1 to Sunday 7 and gives 0 for an invalid date, which yields an empty
    // string instead of an index before the table.
    return day >= 1 && day <= 7 ? QString(QLatin1Char(initials[day - 1])) : QString();
}

QString quranPlayerTimeLabel(qint64 ms)
{
    // 3725000 ms is 3725 s: 1 hour, 62 % 60 = 2 minutes and 5 seconds. Part seconds are dropped
    // and a negative time counts as zero.
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    const qint64 hours = total / 3600;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
                                          .arg(total % 60, 2, 10, QLatin1Char('0'));
    // An hour or more keeps its hour figure instead of wrapping the minutes.
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + minutesAndSeconds : minutesAndSeconds;
}

double nextQuranPlaybackSpeed(double speed)
{
    static const std::array<double, 6> speeds { 0.5, 0.75, 1.0, 1.25, 1.5, 2.0 };
    // Exact comparison works because the listed speeds are exact in binary; the modulo leads from
    // 2.0 back to 0.5.
    for (std::size_t i = 0; i < speeds.size(); ++i)
        if (speeds[i] == speed)
            return speeds[(i + 1) % speeds.size()];
    return speeds.front();
}

QString quranSpeedLabel(double speed)
{
    QString text = QString::number(speed, 'g', 4);
    // The 'g' format drops trailing zeros, so 1.0 arrives as "1" and gets its ".0" back.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

namespace {

constexpr char16_t kShadda = 0x0651;
constexpr char16_t kSukun = 0x0652;
// The pack writes sukun as the small high dotless head of khah.
constexpr char16_t kPackSukun = 0x06E1;
constexpr char16_t kMaddahAbove = 0x0653;
constexpr char16_t kTatweel = 0x0640;

bool tajweedContainsPair(const QString& text, char16_t first, char16_t second)
{
    const QString pair = QString(QChar(first)) + QChar(second);
    return text.contains(pair);
}

bool endsWithQalqalah(const QString& text)
{
    if (text.size() < 2)
        return false;
    // The sukun must be the last character and the letter directly before it; a sukun inside the
    // word does not count.
    const char16_t mark = text.at(text.size() - 1).unicode();
    if (mark != kSukun && mark != kPackSukun)
        return false;
    const char16_t letter = text.at(text.size() - 2).unicode();
    return letter == 0x0642 || letter == 0x062F || letter == 0x062C || letter == 0x0628 || letter == 0x0637;
}

bool holdsMadd(const QString& text)
{
    if (text.contains(QChar(0x0622)))
        return true;
    for (const char16_t letter : { char16_t(0x0627), char16_t(0x0648), char16_t(0x064A) })
        if (tajweedContainsPair(text, kTatweel, letter))
            return true;
    // The pack writes alef with madda as alef followed by the combining maddah.
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text.at(i).unicode() == kMaddahAbove && text.at(i - 1).isLetter())
            return true;
    return false;
}

} // namespace

QuranTajweedRule quranTajweedRule(const QString& text)
{
    // The first match wins, so a word with both a doubled noon or meem and a madd is reported as
    // ghunna.
    if (tajweedContainsPair(text, 0x0646, kShadda) || tajweedContainsPair(text, 0x0645, kShadda))
        return QuranTajweedRule::ghunna;
    if (holdsMadd(text))
        return QuranTajweedRule::madd;
    if (endsWithQalqalah(text))
        return QuranTajweedRule::qalqalah;
    return QuranTajweedRule::none;
}

QString quranTajweedRuleName(QuranTajweedRule rule)
{
    switch (rule) {
    case QuranTajweedRule::ghunna:
        return QStringLiteral("Ghunna");
    case QuranTajweedRule::madd:
        return QStringLiteral("Madd");
    case QuranTajweedRule::qalqalah:
        return QStringLiteral("Qalqalah");
    case QuranTajweedRule::none:
        break;
    }
    return {};
}

QColor quranTajweedColor(QuranTajweedRule rule, bool isDark)
{
    switch (rule) {
    case QuranTajweedRule::ghunna:
        return QColor(0xFF49C948);
    case QuranTajweedRule::madd:
        return QColor(0xFF4284DA);
    case QuranTajweedRule::qalqalah:
        return QColor(0xFFCC5500);
    case QuranTajweedRule::none:
        break;
    }
    return isDark ? QColor(Qt::white) : QColor(Qt::black);
}
