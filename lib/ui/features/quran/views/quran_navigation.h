#pragma once

#include "domain/models/quran_reading_mode.h"
#include "domain/models/quran_reading_progress.h"
#include "domain/models/quran_text.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

// What a reader is asked to open.
struct QuranReaderRequest {
    enum class Reader { mushaf, freeRecitation, translation };
    Reader reader = Reader::freeRecitation;
    QuranReadingPosition position;
    QuranReadingMode mode = QuranReadingMode::free;
    Surah surah;
    // The free verse reader opened the mushaf: it answers where the reader was instead of opening another reader.
    bool fromVerseReader = false;
};

// Where the reader screens plug in. A reader nobody has registered opens a
// named placeholder page showing the position it was asked for.
class QuranReaders {
public:
    using Factory = std::function<QWidget*(const QuranReaderRequest& request)>;
    static void registerReader(QuranReaderRequest::Reader reader, Factory factory);
    static bool isRegistered(QuranReaderRequest::Reader reader);
    static QWidget* build(const QuranReaderRequest& request);
    // "MushafScreen", "QuranFreeRecitationScreen" or "QuranTranslationScreen".
    static QString screenName(QuranReaderRequest::Reader reader);
    static void resetForTesting();
};

// Opens a reader at `position` after checking it against the surah list;
// completes when the reader is closed. Failures end in the snack bar "Could
// not open this passage. Please retry." while `context` is still shown.
QCoro::Task<> openQuranReader(QWidget* context, QuranReadingPosition position,
    QuranReadingMode mode = QuranReadingMode::free, bool mushaf = false, bool replace = false);

// Opens the free reader at a verse key ("2:255"). Failures end in "Could not
// open this ayah. Please retry.". With `replace` the reader takes the place of
// the calling page (used by the "quran_ayah:" route).
QCoro::Task<> openQuranReference(QWidget* context, QString verseKey, bool replace = false);

// The page behind the route "quran_ayah:<surah>:<ayah>": on first show it opens
// the reference in its own place, or leaves and shows why.
QWidget* quranAyahRoutePage(const QString& verseKey);
