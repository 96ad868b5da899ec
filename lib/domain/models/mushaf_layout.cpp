/*
 * Holds the page arithmetic of the mushaf: read modes, page limits, landscape spreads, the rows of
 * a page and the surah a page belongs to. The functions keep no state and work only from their
 * arguments.
 */
#include "domain/models/mushaf_layout.h"

#include <QMap>

#include <algorithm>

QString toString(MushafReadMode mode)
{
    switch (mode) {
    case MushafReadMode::continuous:
        return QStringLiteral("_MushafReadMode.continuous");
    case MushafReadMode::verticalPage:
        return QStringLiteral("_MushafReadMode.verticalPage");
    case MushafReadMode::horizontalPage:
        // Leaves the switch for the return below, which also serves a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("_MushafReadMode.horizontalPage");
}

namespace mushaf {

int clampPage(int page) { return std::clamp(page, firstPage, lastPage); }

MushafReadMode readModeFromPreference(std::optional<qint64> stored)
{
    if (!stored)
        return MushafReadMode::horizontalPage;
    // Clamping comes before the cast, so 7 becomes horizontalPage and -1 becomes continuous.
    return static_cast<MushafReadMode>(std::clamp<qint64>(*stored, 0, 2));
}

std::pair<int, int> spreadPages(int current)
{
    // Pages 5 and 6 both give (5, 6). Clamping can make both sides equal: 0 gives (1, 1).
    const int even = current % 2 == 0 ? current : current + 1;
    return { clampPage(even - 1), clampPage(even) };
}

QList<Row> linePlan(const QuranPage& page, int pageNumber)
{
    const QMap<int, QList<QuranWord>> words = page.wordsByLine();
    QMap<int, Row> headers;
    const QMap<int, int> starts = page.surahStartLines();
    for (auto it = starts.begin(); it != starts.end(); ++it) {
        const int surah = it.key();
        const int line = it.value();
        if (surah == 1)
            continue;
        if (surah == 9) {
            headers.insert(line - 1, Row { line - 1, Row::Kind::surahHeader, surah, {} });
            continue;
        }
        headers.insert(line - 1, Row { line - 1, Row::Kind::basmala, surah, {} });
        headers.insert(line - 2, Row { line - 2, Row::Kind::surahHeader, surah, {} });
    }
    int first = 1;
    int last = pageLines;
    if (pageNumber == 1) {
        if (words.isEmpty())
            return {};
        first = words.firstKey();
        last = words.lastKey();
    }
    QList<Row> rows;
    for (int line = first; line <= last; ++line) {
        // Words are tested first, so a header planned for an occupied line is dropped.
        if (words.contains(line))
            rows.append(Row { line, Row::Kind::words, 0, words.value(line) });
        else if (line >= 1 && headers.contains(line))
            rows.append(headers.value(line));
        else
            rows.append(Row { line, Row::Kind::empty, 0, {} });
    }
    return rows;
}

std::optional<Surah> surahForPage(const QList<Surah>& surahs, int page)
{
    std::optional<Surah> best;
    for (const Surah& surah : surahs) {
        const int start = surah.startPage();
        // The strict comparison keeps the surah listed first when two start on the same page.
        if (start <= page && (!best || start > best->startPage()))
            best = surah;
    }
    return best;
}

} // namespace mushaf
