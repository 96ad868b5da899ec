#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

// The figures of the journey dashboard over the 30 calendar days that end
// today: per-prayer counts (every day), weekday averages (past days that are
// not rest days) and the rest days in the window.
struct JourneyFigures {
    static constexpr int windowDays = 30;

    // Prayer name -> window days on which it is marked; the five names in prayer order.
    QList<std::pair<QString, int>> prayerCounts;
    // Monday (0) to Sunday (6).
    std::array<double, 7> weekdayAverages{};
    int restDaysInWindow = 0;

    // Day n of the window, n = 0 (today) to 29: calendar arithmetic, so a
    // change of clock neither repeats nor drops a day.
    static QDate windowDay(QDate today, int offset) { return today.addDays(-offset); }

    // `marksOf(n)` answers the flags of window day n; `restKeys` holds the day
    // keys of rest days (empty when cycle tracking is off).
    template <typename MarksOf>
    static JourneyFigures collect(QDate today, const QSet<QString>& restKeys, MarksOf&& marksOf);
    // The step of `collect` for one day, exposed so that a loader awaiting each
    // day's flags can add them one by one.
    void addDay(QDate today, int offset, const QMap<QString, bool>& marks, const QSet<QString>& restKeys);
    void finish();

    int countOf(const QString& prayer) const;
    int completion30Percent() const;
    // The length of a prayer's rhythm bar; above 1 when marks fall on rest days.
    double prayerFraction(const QString& prayer) const;
    // Earliest prayer with the highest (lowest) count; none when nothing is marked.
    std::optional<QString> strongestPrayer() const;
    std::optional<QString> weakestPrayer() const;
    bool hasWeekdayPattern() const;
    // Earliest weekday (Monday first) with the highest average.
    int bestWeekday() const;

    // The texts the cards show from these figures.
    std::optional<QString> anchorSentence() const;
    std::optional<QString> restLine() const;
    std::optional<QString> strongestDaysSentence() const;

    static JourneyFigures empty();

private:
    std::array<int, 7> _weekdayTotals{};
    std::array<int, 7> _weekdayDays{};
};

template <typename MarksOf>
JourneyFigures JourneyFigures::collect(QDate today, const QSet<QString>& restKeys, MarksOf&& marksOf)
{
    JourneyFigures figures = empty();
    for (int offset = 0; offset < windowDays; ++offset)
        figures.addDay(today, offset, marksOf(offset), restKeys);
    figures.finish();
    return figures;
}
