#pragma once

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

// A stored reading record with a missing or mistyped required member.
class QuranRecordDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True exactly for "surah:ayah" with 1..114 and 1..286, no leading zeros and
// nothing around them. The ayah is not checked against the surah's length.
bool isQuranVerseKey(const QString& text);

// A place in the Quran. Immutable.
// Has a constructor, not an aggregate: GCC 12 destroys an aggregate temporary
// inside a co_await expression twice.
struct QuranReadingPosition {
    static constexpr int lastChapter = 114;
    static constexpr int lastAyah = 286;
    static constexpr int lastPage = 604;

    QuranReadingPosition() = default;
    QuranReadingPosition(int chapter, int ayah, int page, QString surahName)
        : chapter(chapter), ayah(ayah), page(page), surahName(std::move(surahName)) {}

    int chapter = 1;
    int ayah = 1;
    int page = 1;
    QString surahName;

    QString verseKey() const;

    // {"chapter", "ayah", "page", "surahName"} in that order.
    nlohmann::ordered_json toJson() const;
    // Numbers are clamped into range; a missing or mistyped member throws QuranRecordDecodeError.
    static QuranReadingPosition fromJson(const nlohmann::ordered_json& map);

    bool operator==(const QuranReadingPosition&) const = default;
};

// What was read on one local calendar day. Immutable.
struct QuranReadingDay {
    // Verse keys in the order they were first read, no duplicates.
    QStringList ayahs;
    int seconds = 0;
    // Once true it stays true for that day.
    bool goalReached = false;

    bool contains(const QString& verseKey) const { return ayahs.contains(verseKey); }

    nlohmann::ordered_json toJson() const;
    static QuranReadingDay fromJson(const nlohmann::ordered_json& map);

    bool operator==(const QuranReadingDay&) const = default;
};

// The whole reading record. Immutable: every change builds a new record.
struct QuranReadingProgress {
    static constexpr int defaultDailyGoal = 10;
    static constexpr int minimumDailyGoal = 1;
    static constexpr int maximumDailyGoal = 100;

    int dailyGoal = defaultDailyGoal;
    std::optional<QuranReadingPosition> position;
    // Day key ("yyyy-MM-dd") -> that day.
    QMap<QString, QuranReadingDay> days;

    // The stored day of `date`, else an empty day (not added to `days`).
    QuranReadingDay day(QDate date) const;
    // Days in a row that reached the goal, ending today, or yesterday while today is unfinished.
    int streak(const QDateTime& now) const;

    // {"dailyGoal", "position" (null when none), "days"}.
    nlohmann::ordered_json toJson() const;
    static QuranReadingProgress fromJson(const nlohmann::ordered_json& map);

    bool operator==(const QuranReadingProgress&) const = default;
};
Q_DECLARE_METATYPE(QuranReadingProgress)
