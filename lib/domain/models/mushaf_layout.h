#pragma once

#include "domain/models/quran_text.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// How the mushaf shows its pages; stored by index in `mushaf_read_mode`.
enum class MushafReadMode { continuous = 0, verticalPage = 1, horizontalPage = 2 };

// "_MushafReadMode.horizontalPage", ...
QString toString(MushafReadMode mode);

namespace mushaf {

constexpr int firstPage = 1;
constexpr int lastPage = 604;
constexpr int pageLines = 15;

int clampPage(int page);
// A missing preference means horizontal pages; a stored index is clamped to 0..2.
MushafReadMode readModeFromPreference(std::optional<qint64> stored);

// The two pages of the landscape spread that holds `current`: (odd, even).
std::pair<int, int> spreadPages(int current);

// One row of a text page, top to bottom.
struct Row {
    enum class Kind { words, surahHeader, basmala, empty };
    int line = 0;
    Kind kind = Kind::empty;
    int surah = 0; // the header's surah
    QList<QuranWord> words;
};

// The rows of page `pageNumber`: a line with words is always a word line; the
// lines above a surah's start carry its name header and basmala (surah 9: the
// header only; surah 1: neither). Page 1 shows only its word lines' span; every
// other page shows lines 1..15.
QList<Row> linePlan(const QuranPage& page, int pageNumber);

// The surah a page belongs to: the greatest start page not above it, the
// earlier surah on a tie (page 604 belongs to the first surah starting there).
std::optional<Surah> surahForPage(const QList<Surah>& surahs, int page);

} // namespace mushaf
