#pragma once

#include <QList>
#include <QString>

#include <optional>

// The kind of passage a reading trail step opens.
enum class LibraryPassageType { Quran, Hadith, Dua };

// One passage of a reading trail. The parser fills and checks these fields;
// these records only carry them.
struct LibraryTrailStep {
    QString id;
    LibraryPassageType type = LibraryPassageType::Quran;
    QString title;
    QString reference;
    std::optional<QString> verseKey;   // quran steps
    std::optional<QString> collection; // hadith collection key or dua category
    std::optional<qint64> contentId;   // hadith or dua id
    bool operator==(const LibraryTrailStep&) const = default;
};

// A reading trail: three passages of three kinds.
struct LibraryTrail {
    QString id;
    QString title;
    QString arabicTitle;
    QString description;
    QList<LibraryTrailStep> steps;
    bool operator==(const LibraryTrail&) const = default;
};
