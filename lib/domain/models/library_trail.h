#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

// A reading-trail catalogue entry that breaks the catalogue's format.
class TrailFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kind of passage a reading trail step opens.
enum class LibraryPassageType { Quran, Hadith, Dua };

// One passage of a reading trail.
struct LibraryTrailStep {
    QString id;
    LibraryPassageType type = LibraryPassageType::Quran;
    QString title;
    QString reference;
    std::optional<QString> verseKey;   // quran steps
    std::optional<QString> collection; // hadith collection key or dua category
    std::optional<qint64> contentId;   // hadith or dua id

    // Throws TrailFormatError; texts are stored trimmed, the collection as given.
    static LibraryTrailStep fromJson(const nlohmann::json& map);
    bool operator==(const LibraryTrailStep&) const = default;
};

// A reading trail: three passages of three kinds.
struct LibraryTrail {
    QString id;
    QString title;
    QString arabicTitle;
    QString description;
    QList<LibraryTrailStep> steps;

    // Throws TrailFormatError unless there are three steps of three kinds and three ids.
    static LibraryTrail fromJson(const nlohmann::json& map);
    bool operator==(const LibraryTrail&) const = default;
};
